/*
 * Packs ArgbImage pixels into PNG bytes and decodes image files back into an ArgbImage. Encoding
 * unpacks each pixel to RGBA bytes, compresses all rows with zlib and wraps the result in
 * checksummed chunks. Decoding checks the size against the same limits twice: first from the raw
 * header, when the probe knows the format, then on the surface SDL_image returns. That surface is
 * converted to ARGB8888 and copied row by row.
 */
#include "platform/texture_image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <cstring>
#include <fstream>

#include "platform/trace.h"

namespace q2 {

bool ArgbImage::IsOpaque() const {
  for (uint32_t p : pixels) {
    if ((p >> 24) != 0xFF) return false;
  }
  return true;
}

// The sides are checked before the product, which then stays at or below 2^28 and cannot overflow.
// 16384 x 1024 just fits the pixel limit; 16384 x 1025 does not.
bool ImageSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

namespace {

void PutBigEndian32(std::string* out, uint32_t v) {
  out->push_back(char(v >> 24));
  out->push_back(char(v >> 16));
  out->push_back(char(v >> 8));
  out->push_back(char(v));
}

// The length field counts only the data, while the CRC covers the type and the data, hence the
// joined body.
void PutChunk(std::string* out, const char type[4], const std::string& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out->append(body);
  uLong crc =
      crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

uint32_t GetBigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Width and height from the header of the formats whose decoders would
// otherwise allocate whatever the header claims. False when the format is
// not one of them or the header is incomplete.
bool ProbeHeaderSize(std::string_view bytes, int64_t* width, int64_t* height) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  static const unsigned char kPng[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
  if (n >= 24 && std::memcmp(p, kPng, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
    *width = GetBigEndian32(p + 16);
    *height = GetBigEndian32(p + 20);
    return true;
  }
  if (n >= 10 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) {
    *width = p[6] | p[7] << 8;
    *height = p[8] | p[9] << 8;
    return true;
  }
  if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
    // JPEG: walk the marker segments to the first start-of-frame.
    size_t i = 2;
    while (i + 4 <= n) {
      if (p[i] != 0xFF) return false;
      unsigned char marker = p[i + 1];
      // 0xFF may be repeated as fill before a marker, so step one byte and look again.
      if (marker == 0xFF) {
        ++i;
        continue;
      }
      size_t length = size_t(p[i + 2]) << 8 | p[i + 3];
      // C4, C8 and CC lie in the frame range but are not frame headers, so their bytes must not be
      // read as a size.
      bool sof =
          marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        if (i + 9 > n) return false;
        *height = p[i + 5] << 8 | p[i + 6];
        *width = p[i + 7] << 8 | p[i + 8];
        return true;
      }
      // The length counts its own two bytes, so a smaller value is malformed. A segment at 2 with
      // length 16 puts the next marker at 20.
      if (length < 2) return false;
      i += 2 + length;
    }
  }
  return false;
}

}  // namespace

std::string EncodePng(const ArgbImage& image) {
  if (image.empty() || image.pixels.size() != size_t(image.width) * image.height) return {};
  std::string raw;
  // Each row is one filter byte plus four bytes per pixel: a 2 x 2 image takes (2 * 4 + 1) * 2 =
  // 18 bytes.
  raw.reserve((size_t(image.width) * 4 + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back('\0');  // filter type none
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.at(x, y);
      raw.push_back(char(p >> 16));
      raw.push_back(char(p >> 8));
      raw.push_back(char(p));
      raw.push_back(char(p >> 24));
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                6) != Z_OK) {
    return {};
  }
  // compressBound gave the worst case; compress2 has lowered packed_size to the bytes really
  // written.
  packed.resize(packed_size);

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBigEndian32(&header, static_cast<uint32_t>(image.width));
  PutBigEndian32(&header, static_cast<uint32_t>(image.height));
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  PutChunk(&out, "IHDR", header);
  PutChunk(&out, "IDAT", packed);
  PutChunk(&out, "IEND", std::string());
  return out;
}

bool WritePng(const ArgbImage& image, const std::string& path) {
  std::string bytes = EncodePng(image);
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool DecodeImageWithSdl(std::string_view bytes, ArgbImage* image) {
  *image = ArgbImage();
  if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return false;
  int64_t claimed_w = 0, claimed_h = 0;
  if (ProbeHeaderSize(bytes, &claimed_w, &claimed_h) && !ImageSizeAllowed(claimed_w, claimed_h)) {
    DebugTrace("DecodeImageWithSdl: %lldx%lld is too large\n", static_cast<long long>(claimed_w),
               static_cast<long long>(claimed_h));
    return false;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  // The 1 makes SDL_image close rw, on failure too.
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) {
    DebugTrace("DecodeImageWithSdl: %s\n", SDL_GetError());
    return false;
  }
  bool ok = false;
  // Formats the probe does not know reach their size check only here, before the ARGB copy is
  // made.
  if (ImageSizeAllowed(loaded->w, loaded->h)) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
      *image = ArgbImage(argb->w, argb->h);
      SDL_LockSurface(argb);
      for (int y = 0; y < argb->h; ++y) {
        // SDL may pad surface rows, so pitch, in bytes, steps the source while width, in pixels,
        // steps the tightly packed destination.
        std::memcpy(&image->pixels[size_t(y) * argb->w],
                    static_cast<const unsigned char*>(argb->pixels) + size_t(y) * argb->pitch,
                    size_t(argb->w) * 4);
      }
      SDL_UnlockSurface(argb);
      SDL_FreeSurface(argb);
      ok = true;
    }
  }
  SDL_FreeSurface(loaded);
  return ok;
}

}  // namespace q2
