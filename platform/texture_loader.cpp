// The texture loader: image files to textures. Bitmaps are rewritten and
// decoded by our own code (platform/bmp.h) because chart and skin images come
// from many old tools; every other format goes to SDL2_image.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/bmp.h"
#include "platform/file_read.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// Image files larger than kMaxImageFileBytes, and anything but a regular
// file, are refused unread.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  return ReadRegularFile(path, kMaxImageFileBytes, bytes) == FileReadStatus::kRead;
}

int SquareSide(int width, int height) {
  int side = 2;
  while (side < width || side < height) side *= 2;
  return side;
}

// Four bits per channel, as a 16-bit texture format would keep them.
void ReduceTo4444(ArgbImage* image) {
  for (uint32_t& p : image->pixels) {
    uint32_t high = p & 0xF0F0F0F0u;
    p = high | high >> 4;
  }
}

// `image` placed at the top-left corner of a width x height picture,
// cropped or surrounded by transparent black.
ArgbImage PlaceTopLeft(const ArgbImage& image, int width, int height) {
  ArgbImage out(width, height, 0);
  const int copy_w = std::min(width, image.width);
  const int copy_h = std::min(height, image.height);
  for (int y = 0; y < copy_h; ++y) {
    std::copy_n(&image.pixels[size_t(y) * image.width], copy_w, &out.pixels[size_t(y) * width]);
  }
  return out;
}

bool IsPngWithHeader(std::string_view bytes) {
  static const char kStart[16] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n',
                                  0,      0,   0,   13,  'I',  'H',  'D',    'R'};
  return bytes.size() >= 24 && std::memcmp(bytes.data(), kStart, sizeof kStart) == 0;
}

}  // namespace

int DecodeImageBytes(std::string_view bytes, ArgbImage* image) {
  *image = ArgbImage();
  if (bytes.size() <= 13) return kD3DErrInvalidCall;
  if (bytes[0] != 'B' || bytes[1] != 'M') {
    return DecodeImageWithSdl(bytes, image) ? 0 : kD3DXErrInvalidData;
  }
  std::string plain;
  switch (RewriteBitmap(bytes, &plain)) {
    case BitmapRewrite::kRefused:
      DebugTrace("LoadTexture: bitmap form refused\n");
      return kD3DErrInvalidCall;
    case BitmapRewrite::kPassThrough: {
      // The header was read by RewriteBitmap, so the size fields exist.
      auto little_endian = [&](size_t at) {
        return int32_t(uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                       uint32_t(uint8_t(bytes[at + 2])) << 16 |
                       uint32_t(uint8_t(bytes[at + 3])) << 24);
      };
      const int32_t w = little_endian(18);
      const int32_t h = little_endian(22);
      const int64_t rows = h < 0 ? -int64_t(h) : int64_t(h);
      if (!ImageSizeAllowed(w, rows)) return kD3DXErrInvalidData;
      return DecodeImageWithSdl(bytes, image) ? 0 : kD3DXErrInvalidData;
    }
    case BitmapRewrite::kPlain:
      return DecodePlainBitmap(plain, image) ? 0 : kD3DXErrInvalidData;
  }
  return kD3DErrInvalidCall;
}

int LoadImageFile(std::string_view path, ArgbImage* image) {
  *image = ArgbImage();
  if (path.empty()) return kD3DErrInvalidCall;
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(path), &bytes)) return kD3DErrInvalidCall;
  return DecodeImageBytes(bytes, image);
}

int LoadTexture(GraphicsDevice* device, std::string_view path, int width, int height, int flags,
                std::unique_ptr<Texture>* texture, Rect* image_rect) {
  if (!device || !device->renderer() || !texture) return kD3DErrInvalidCall;
  if (path.empty()) return kD3DErrInvalidCall;
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(path), &bytes)) return kD3DErrInvalidCall;
  ArgbImage image;
  const int result = DecodeImageBytes(bytes, &image);
  if (result != 0) {
    DebugTrace("LoadTexture(%.*s): failed\n", int(path.size()), path.data());
    return result;
  }
  int texture_w = width > 0 ? width : image.width;
  int texture_h = height > 0 ? height : image.height;
  // The square power-of-two side applies to bitmaps and to pictures whose
  // PNG header gives their size; other formats keep the requested size.
  const bool bitmap = bytes[0] == 'B' && bytes[1] == 'M';
  if ((flags & kTextureSquarePowerOfTwo) && (bitmap || IsPngWithHeader(bytes))) {
    texture_w = texture_h = SquareSide(image.width, image.height);
  }
  if (!(flags & kTexture32Bit)) ReduceTo4444(&image);
  const int image_w = image.width, image_h = image.height;
  if (texture_w != image.width || texture_h != image.height) {
    if (!ImageSizeAllowed(texture_w, texture_h)) return kD3DErrInvalidCall;
    image = PlaceTopLeft(image, texture_w, texture_h);
  }
  std::unique_ptr<Texture> made = CreateTextureFromImage(device, image);
  if (!made) return kD3DXErrInvalidData;
  *texture = std::move(made);
  if (image_rect) *image_rect = Rect{0, 0, image_w, image_h};
  return 0;
}

int LoadTexture(GraphicsDevice* device, std::string_view path, std::unique_ptr<Texture>* texture,
                Rect* image_rect) {
  return LoadTexture(device, path, 0, 0, kTexture32Bit, texture, image_rect);
}

bool ReadPngSize(std::string_view path, Rect* rect) {
  if (path.empty()) return false;
  const std::string resolved = ResolvePath(path);
  if (!IsRegularFile(resolved)) return false;  // never block on a FIFO
  std::FILE* file = std::fopen(resolved.c_str(), "rb");
  if (!file) return false;
  unsigned char head[24];
  const bool read = std::fread(head, 1, sizeof head, file) == sizeof head;
  std::fclose(file);
  static const unsigned char kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
  static const unsigned char kHeaderChunk[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (!read || std::memcmp(head, kSignature, 8) != 0 ||
      std::memcmp(head + 8, kHeaderChunk, 8) != 0) {
    return false;
  }
  auto big_endian = [&](int at) {
    return int(uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
               uint32_t(head[at + 2]) << 8 | head[at + 3]);
  };
  if (rect) *rect = Rect{0, 0, big_endian(16), big_endian(20)};
  return true;
}

}  // namespace q2
