// Pictures in main memory: 32-bit ARGB pixels (0xAARRGGBB in a uint32_t),
// row by row from the top, no row padding. The texture loader decodes every
// image file into one of these before it becomes a texture, the headless
// renderer reads its canvas back into one, and the content tool draws its
// pictures into them. Plain data: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q2 {

// Largest side and largest pixel count an image file may decode to. Larger
// claims in a file header are refused before anything is allocated.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = 16LL * 1024 * 1024;

struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height

  ArgbImage() = default;
  ArgbImage(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}

  bool empty() const { return width <= 0 || height <= 0; }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  // True when every pixel has alpha 0xFF.
  bool IsOpaque() const;
};

// True when width x height is within the limits above (and both positive).
bool ImageSizeAllowed(int64_t width, int64_t height);

// PNG file bytes (8-bit RGBA, deflate through zlib) of `image`; empty on
// failure. Deterministic: the same image gives the same bytes.
std::string EncodePng(const ArgbImage& image);
// EncodePng written to `path`; false when the file cannot be written.
bool WritePng(const ArgbImage& image, const std::string& path);

// Decodes any image file SDL2_image reads (PNG, JPEG, GIF, TGA, ...,
// bitmaps handed over unchanged) from memory. False, with `image` emptied,
// when the data cannot be decoded or is too large.
bool DecodeImageWithSdl(std::string_view bytes, ArgbImage* image);

}  // namespace q2
