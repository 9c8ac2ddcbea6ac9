/*
 * Repairs old bitmap files in memory, turns them into ARGB pixels and writes 24-bit ones.
 * RewriteBitmap checks the header form and builds a new file header whose pixel offset is computed
 * from the palette size, ignoring the stored one. Run-length data goes through RewriteRunLength,
 * which expands it to 8-bit indexes first. DecodePlainBitmap depends on the recomputed offset,
 * because the gap between header and pixels tells it how many palette entries there are.
 */
#include "platform/bmp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace q2 {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;

// Byte offsets inside the 40/108/124-byte info header.
constexpr size_t kInfoWidth = 4;
constexpr size_t kInfoHeight = 8;
constexpr size_t kInfoPlanes = 12;
constexpr size_t kInfoBitCount = 14;
constexpr size_t kInfoCompression = 16;
constexpr size_t kInfoSizeImage = 20;
constexpr size_t kInfoColoursUsed = 32;

// Reads little-endian with no length check, so the caller must already know that at + 1 is inside
// the view. The uint8_t casts keep a signed char from spreading its sign into the upper byte.
uint16_t Get16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}
uint32_t Get32(std::string_view s, size_t at) {
  // Each byte is widened to uint32_t before the shift, since a byte of 0x80 or more moved up by 24
  // would not fit an int.
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}
// Overwrites in place, so the string must already reach at + 1; the Append functions grow it
// instead.
void Put16(std::string* s, size_t at, uint16_t v) {
  (*s)[at] = char(v);
  (*s)[at + 1] = char(v >> 8);
}
void Put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = char(v >> (8 * i));
}
void Append16(std::string* s, uint16_t v) {
  s->push_back(char(v));
  s->push_back(char(v >> 8));
}
void Append32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(char(v >> (8 * i)));
}

// The file header for a bitmap of `total_size` bytes whose pixels start at
// `pixel_offset`.
std::string FileHeader(uint32_t total_size, uint32_t pixel_offset) {
  // Two letters, the size, a zero field and the offset make 14 bytes, the kFileHeaderSize that the
  // callers' offsets count on.
  std::string h = "BM";
  Append32(&h, total_size);
  Append32(&h, 0);
  Append32(&h, pixel_offset);
  return h;
}

// Palette bytes of an info-header bitmap: colours used x 4 capped at the bit
// count's maximum, or that maximum; -1 for a bit count without a palette.
int64_t InfoPaletteBytes(uint16_t bit_count, uint32_t colours_used) {
  int64_t max_bytes = 0;
  switch (bit_count) {
    case 1:
      max_bytes = 8;
      break;
    case 2:
      max_bytes = 16;
      break;
    case 4:
      max_bytes = 64;
      break;
    case 8:
      max_bytes = 1024;
      break;
    default:
      return -1;
  }
  if (colours_used == 0) return max_bytes;
  // Multiplied in 64 bits so that a huge count cannot wrap: at 4 bits, 10 colours give 40 bytes
  // and 1000 colours give the 64-byte cap.
  return std::min<int64_t>(int64_t(colours_used) * 4, max_bytes);
}

bool IsDirectColour(uint16_t bit_count) {
  return bit_count == 16 || bit_count == 24 || bit_count == 32;
}

// Decodes run-length pixels (RLE8, or RLE4 with `four_bit`) into 8-bit
// indexes, `rows` rows of `stride` bytes, rows in file order. Stops at the
// end of the input, at the end-of-bitmap escape or when it runs past the last
// row; pixels beyond the row width are dropped. Indexes at or above
// `colours_used` (when non-zero) become 0.
std::vector<uint8_t> DecodeRunLength(std::string_view src, bool four_bit, int width, int rows,
                                     size_t stride, uint32_t colours_used) {
  // Zero-filled, so pixels that a delta or a short line skips, or that the data never reaches,
  // have index 0.
  std::vector<uint8_t> out(stride * size_t(rows), 0);
  int64_t x = 0, y = 0;
  // x advances even when a pixel is dropped, so an overlong literal run does not wrap into the
  // next row; y moves only through the escapes.
  auto put = [&](uint8_t value) {
    if (x >= 0 && x < width && y >= 0 && y < rows) {
      if (colours_used != 0 && value >= colours_used) value = 0;
      out[size_t(y) * stride + size_t(x)] = value;
    }
    ++x;
  };
  size_t i = 0;
  const size_t n = src.size();
  // Codes come in byte pairs, so a lone last byte ends the decoding.
  while (i + 2 <= n && y < rows) {
    const uint8_t count = uint8_t(src[i]);
    const uint8_t value = uint8_t(src[i + 1]);
    i += 2;
    if (count > 0) {
      // A run: `count` pixels of one byte (two alternating nibbles in RLE4).
      for (int k = 0; k < count && x < width; ++k) {
        // The high nibble comes first: count 5 with value 0x12 gives 1, 2, 1, 2, 1.
        put(four_bit ? uint8_t((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: right and down
      // Both distances are unsigned bytes, so the position never moves back; it may leave the
      // picture, which put and the loop condition handle.
      if (i + 2 > n) break;
      x += uint8_t(src[i]);
      y += uint8_t(src[i + 1]);
      i += 2;
    } else {  // literal run of `value` pixels, padded to an even byte count
      // A run of 5 pixels takes 3 bytes padded to 4 in RLE4, and 5 bytes padded to 6 in RLE8.
      const size_t bytes = four_bit ? (size_t(value) + 1) / 2 : value;
      const size_t padded = (bytes + 1) & ~size_t(1);
      for (int k = 0; k < value; ++k) {
        const size_t at = i + (four_bit ? size_t(k) / 2 : size_t(k));
        // A run cut off by the end of the input keeps the pixels read so far; adding the padded
        // length then puts i past n, which ends the outer loop.
        if (at >= n) break;
        const uint8_t b = uint8_t(src[at]);
        put(four_bit ? uint8_t((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      i += padded;
    }
  }
  return out;
}

// The rewrite of a run-length bitmap with an info header of `header_size`
// bytes into an uncompressed 8-bit one.
BitmapRewrite RewriteRunLength(std::string_view file, size_t header_size, bool four_bit,
                               std::string* plain) {
  std::string_view header = file.substr(kFileHeaderSize, header_size);
  const int32_t width = int32_t(Get32(header, kInfoWidth));
  const int32_t height = int32_t(Get32(header, kInfoHeight));
  const uint32_t size_image = Get32(header, kInfoSizeImage);
  uint32_t colours_used = Get32(header, kInfoColoursUsed);
  // INT32_MIN is refused because negating it for the row count would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) return BitmapRewrite::kRefused;
  const int rows = height < 0 ? -height : height;
  if (!ImageSizeAllowed(width, rows)) return BitmapRewrite::kRefused;

  const int64_t palette_bytes = InfoPaletteBytes(four_bit ? 4 : 8, colours_used);
  const size_t palette_at = kFileHeaderSize + header_size;
  if (palette_at + size_t(palette_bytes) > file.size()) return BitmapRewrite::kRefused;
  std::string palette(file.substr(palette_at, size_t(palette_bytes)));
  // An RLE4 file with 10 colours supplies 40 palette bytes, and zeros fill the rest up to 64.
  if (four_bit) {
    palette.resize(16 * 4, '\0');  // the 8-bit image keeps a 16-entry palette
    if (colours_used == 0) colours_used = 16;
  }
  // Uses the palette length found in the file, not the padded one, because this locates data in
  // the input.
  const size_t data_at = palette_at + size_t(palette_bytes);
  // The size field may claim more than the file holds, so it is cut to the bytes that remain.
  std::string_view data = file.substr(data_at, std::min<size_t>(size_image, file.size() - data_at));

  const size_t stride = (size_t(width) + 3) & ~size_t(3);
  // Passes the colour count as stored, where 0 turns the index check off; a nibble cannot exceed
  // 15, so RLE4 without a count needs no check.
  std::vector<uint8_t> pixels =
      DecodeRunLength(data, four_bit, width, rows, stride, Get32(header, kInfoColoursUsed));

  // Copying the header keeps the sign of the height, so rows left in file order are still read as
  // bottom-up or top-down correctly.
  std::string new_header(header);
  Put16(&new_header, kInfoPlanes, 1);
  Put16(&new_header, kInfoBitCount, 8);
  Put32(&new_header, kInfoCompression, kCompressionNone);
  Put32(&new_header, kInfoSizeImage, static_cast<uint32_t>(pixels.size()));
  Put32(&new_header, kInfoColoursUsed, colours_used);

  // Counts the padded palette, which makes DecodePlainBitmap find 16 entries for an RLE4 source.
  const size_t offset = kFileHeaderSize + header_size + palette.size();
  const size_t total = offset + pixels.size();
  *plain = FileHeader(static_cast<uint32_t>(total), static_cast<uint32_t>(offset));
  plain->append(new_header);
  plain->append(palette);
  plain->append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  return BitmapRewrite::kPlain;
}

}  // namespace

BitmapRewrite RewriteBitmap(std::string_view file, std::string* plain) {
  plain->clear();
  // The 4 extra bytes make the header-size field readable before its value is checked.
  if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') {
    return BitmapRewrite::kRefused;
  }
  const size_t header_size = Get32(file, kFileHeaderSize);
  if (header_size != kCoreHeaderSize && header_size != kInfoHeaderSize && header_size != 108 &&
      header_size != 124) {
    return BitmapRewrite::kRefused;
  }
  // After this check the fixed fields of the header form can be read without further tests.
  if (file.size() < kFileHeaderSize + header_size) return BitmapRewrite::kRefused;
  std::string_view body = file.substr(kFileHeaderSize);  // header, palette, pixels

  // The 12-byte header has 3-byte palette entries and no colour count, so a full palette is
  // assumed: 4 bits give 16 x 3 = 48 bytes.
  if (header_size == kCoreHeaderSize) {
    const uint16_t bit_count = Get16(body, 10);
    size_t palette_bytes = 0;
    switch (bit_count) {
      case 1:
        palette_bytes = 6;
        break;
      case 2:
        palette_bytes = 12;
        break;
      case 4:
        palette_bytes = 48;
        break;
      case 8:
        palette_bytes = 768;
        break;
      case 16:
      case 24:
      case 32:
        palette_bytes = 0;
        break;
      default:
        return BitmapRewrite::kRefused;
    }
    const size_t offset = kFileHeaderSize + kCoreHeaderSize + palette_bytes;
    *plain = FileHeader(static_cast<uint32_t>(file.size()), static_cast<uint32_t>(offset));
    plain->append(body);
    Put16(plain, kFileHeaderSize + 8, 1);  // planes
    return BitmapRewrite::kPlain;
  }

  const uint16_t bit_count = Get16(body, kInfoBitCount);
  const uint32_t compression = Get32(body, kInfoCompression);
  const uint32_t size_image = Get32(body, kInfoSizeImage);
  switch (compression) {
    case kCompressionNone: {
      int64_t palette_bytes = 0;
      // Direct-colour pixels are taken to start right after the header, whatever colour count it
      // gives.
      if (!IsDirectColour(bit_count)) {
        palette_bytes = InfoPaletteBytes(bit_count, Get32(body, kInfoColoursUsed));
        if (palette_bytes < 0) return BitmapRewrite::kRefused;
      }
      // In a truncated file this offset can lie past the end; DecodePlainBitmap compares it with
      // the real size.
      const size_t offset = kFileHeaderSize + header_size + size_t(palette_bytes);
      *plain = FileHeader(static_cast<uint32_t>(file.size()), static_cast<uint32_t>(offset));
      plain->append(body);
      Put16(plain, kFileHeaderSize + kInfoPlanes, 1);
      return BitmapRewrite::kPlain;
    }
    case kCompressionRle8:
      // The size field bounds the encoded data, so 0 would leave nothing to decode.
      if (bit_count != 8 || size_image == 0) return BitmapRewrite::kRefused;
      return RewriteRunLength(file, header_size, false, plain);
    case kCompressionRle4:
      if (bit_count != 4 || size_image == 0) return BitmapRewrite::kRefused;
      return RewriteRunLength(file, header_size, true, plain);
    default:
      return BitmapRewrite::kPassThrough;
  }
}

// Checks the headers again instead of assuming that RewriteBitmap made them, and allocates the
// pixels only after the last check, so each failure leaves the image empty.
bool DecodePlainBitmap(std::string_view plain, ArgbImage* image) {
  *image = ArgbImage();
  if (plain.size() < kFileHeaderSize + 4 || plain[0] != 'B' || plain[1] != 'M') return false;
  const size_t offset = Get32(plain, 10);
  const size_t header_size = Get32(plain, kFileHeaderSize);
  if (header_size != kCoreHeaderSize && header_size != kInfoHeaderSize && header_size != 108 &&
      header_size != 124) {
    return false;
  }
  if (plain.size() < kFileHeaderSize + header_size) return false;
  std::string_view header = plain.substr(kFileHeaderSize, header_size);

  int64_t width = 0, height = 0;
  uint16_t bit_count = 0;
  size_t entry_size = 4;
  bool top_down = false;
  if (header_size == kCoreHeaderSize) {
    width = Get16(header, 4);
    height = Get16(header, 6);
    bit_count = Get16(header, 10);
    entry_size = 3;
  } else {
    // Read as signed and widened to 64 bits, so that even INT32_MIN can be negated below.
    width = int32_t(Get32(header, kInfoWidth));
    height = int32_t(Get32(header, kInfoHeight));
    bit_count = Get16(header, kInfoBitCount);
    if (Get32(header, kInfoCompression) != kCompressionNone) return false;
    if (height < 0) {
      top_down = true;
      height = -height;
    }
  }
  if (!ImageSizeAllowed(width, height)) return false;
  if (bit_count != 1 && bit_count != 2 && bit_count != 4 && bit_count != 8 &&
      !IsDirectColour(bit_count)) {
    return false;
  }

  const size_t palette_at = kFileHeaderSize + header_size;
  if (offset < palette_at || offset > plain.size()) return false;
  uint32_t palette[256];
  size_t palette_entries = 0;
  if (!IsDirectColour(bit_count)) {
    // Limited by the gap before the pixels and by the bit count, so at most 256 entries are
    // written to the array. A 48-byte core palette gives 48 / 3 = 16.
    palette_entries = std::min<size_t>((offset - palette_at) / entry_size, size_t(1) << bit_count);
    for (size_t e = 0; e < palette_entries; ++e) {
      const size_t at = palette_at + e * entry_size;
      // Entries are stored blue, green, red; the fourth byte of the longer form is ignored and the
      // colour made opaque.
      palette[e] = 0xFF000000u | uint32_t(uint8_t(plain[at + 2])) << 16 |
                   uint32_t(uint8_t(plain[at + 1])) << 8 | uint8_t(plain[at]);
    }
  }

  const size_t row_bits = size_t(width) * bit_count;
  // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, which round up to 16 bytes.
  const size_t stride = (row_bits + 31) / 32 * 4;
  // The last row's padding may be missing: some writers stop at its last pixel.
  const size_t needed = stride * size_t(height - 1) + (row_bits + 7) / 8;
  // The offset is known not to exceed the size, so the subtraction cannot wrap. Two rows of that
  // 5-pixel width need 16 + 15 = 31 bytes.
  if (plain.size() - offset < needed) return false;
  const auto* pixels = reinterpret_cast<const uint8_t*>(plain.data() + offset);

  *image = ArgbImage(int(width), int(height));
  bool any_alpha = false;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* src = pixels + size_t(row) * stride;
    // In a bottom-up picture of height 3, file row 0 lands at y = 2.
    const int64_t y = top_down ? row : height - 1 - row;
    uint32_t* dst = &image->pixels[size_t(y) * size_t(width)];
    for (int64_t x = 0; x < width; ++x) {
      uint32_t argb = 0;
      switch (bit_count) {
        case 1:
        case 2:
        case 4:
        case 8: {
          const size_t bit = size_t(x) * bit_count;
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12, so the
          // shift is 0 and the index is the low nibble of byte 1.
          const unsigned shift = 8 - bit_count - unsigned(bit % 8);
          const unsigned index = (src[bit / 8] >> shift) & ((1u << bit_count) - 1);
          // An index beyond the stored palette becomes opaque black, since those array entries
          // were never set.
          argb = index < palette_entries ? palette[index] : 0xFF000000u;
          break;
        }
        case 16: {  // X1R5G5B5
          const unsigned v = src[x * 2] | src[x * 2 + 1] << 8;
          const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
          // Repeating the top three bits at the bottom stretches 5 bits over the full 8-bit range:
          // 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
          argb = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
          break;
        }
        case 24:
          argb = 0xFF000000u | uint32_t(src[x * 3 + 2]) << 16 | uint32_t(src[x * 3 + 1]) << 8 |
                 src[x * 3];
          break;
        case 32:
          argb = uint32_t(src[x * 4 + 3]) << 24 | uint32_t(src[x * 4 + 2]) << 16 |
                 uint32_t(src[x * 4 + 1]) << 8 | src[x * 4];
          any_alpha = any_alpha || src[x * 4 + 3] != 0;
          break;
      }
      dst[x] = argb;
    }
  }
  // Can be decided only once the whole picture is read, as a single non-zero alpha byte keeps all
  // alpha values as stored.
  if (bit_count == 32 && !any_alpha) {
    for (uint32_t& p : image->pixels) p |= 0xFF000000u;
  }
  return true;
}

std::string EncodeBmp24(const ArgbImage& image) {
  if (image.empty()) return {};
  // A width of 5 takes 15 bytes, rounded up to 16.
  const size_t stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
  const size_t offset = kFileHeaderSize + kInfoHeaderSize;
  const size_t total = offset + stride * size_t(image.height);
  std::string out = FileHeader(static_cast<uint32_t>(total), static_cast<uint32_t>(offset));
  Append32(&out, kInfoHeaderSize);
  Append32(&out, static_cast<uint32_t>(image.width));
  // A positive height declares the rows bottom-up, so the loop below must start from the last y.
  Append32(&out, static_cast<uint32_t>(image.height));
  Append16(&out, 1);
  Append16(&out, 24);
  Append32(&out, kCompressionNone);
  Append32(&out, static_cast<uint32_t>(stride * size_t(image.height)));
  Append32(&out, 2835);  // 72 dpi
  Append32(&out, 2835);
  Append32(&out, 0);
  Append32(&out, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    const size_t row_start = out.size();
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.at(x, y);
      // Low byte first stores blue, green, red, the order DecodePlainBitmap reads back.
      out.push_back(char(p));
      out.push_back(char(p >> 8));
      out.push_back(char(p >> 16));
    }
    // Fills the row with zeros up to the stride, measured from row_start because the string
    // already holds the headers and earlier rows.
    out.resize(row_start + stride, '\0');
  }
  return out;
}

}  // namespace q2
