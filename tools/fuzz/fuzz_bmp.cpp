// Fuzz target: the bitmap reader (RewriteBitmap, DecodePlainBitmap), the
// whole in-memory image decode the texture loader uses (DecodeImageBytes)
// and the PNG size probe (ReadPngSize, through a scratch file).
//
// Seeds: run with Q2_FUZZ_SEEDS=<directory> to write small valid inputs of
// every header form there (the program exits afterwards).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/bmp.h"
#include "platform/bmp_fixtures.h"
#include "platform/graphics.h"
#include "platform/texture_image.h"

namespace {

void CheckImage(const q2::ArgbImage& image) {
  if (image.empty()) {
    if (!image.pixels.empty()) __builtin_trap();
    return;
  }
  if (!q2::ImageSizeAllowed(image.width, image.height)) __builtin_trap();
  if (image.pixels.size() != size_t(image.width) * size_t(image.height)) __builtin_trap();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteSeeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  using q2test::BmpSpec;
  int n = 0;
  auto put = [&](const std::string& bytes) {
    // First byte selects the mode; 0 = bitmap paths.
    WriteFile(dir / ("seed_" + std::to_string(n++)), std::string(1, '\0') + bytes);
  };
  for (int header : {12, 40, 108, 124}) {
    for (int bits : {1, 4, 8}) {
      BmpSpec spec;
      spec.header_size = header;
      spec.width = 5;
      spec.height = 3;
      spec.bits = bits;
      for (int i = 0; i < (1 << bits) && i < 16; ++i) spec.palette.push_back(0x102030u * i);
      std::vector<std::vector<int>> rows(3, std::vector<int>(5, 1));
      rows[1][2] = 0;
      spec.pixels = q2test::PackIndexRows(rows, bits);
      put(q2test::MakeBmp(spec));
    }
    for (int bits : {24, 32}) {
      BmpSpec spec;
      spec.header_size = header;
      spec.width = 3;
      spec.height = header == 12 ? 2 : -2;
      spec.bits = bits;
      std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(3, 0x80FF8040u));
      spec.pixels = q2test::PackDirectRows(rows, bits);
      put(q2test::MakeBmp(spec));
    }
  }
  {
    BmpSpec spec;  // 16-bit
    spec.width = 2;
    spec.height = 2;
    spec.bits = 16;
    spec.pixels = std::string(8, '\x1f');
    put(q2test::MakeBmp(spec));
  }
  {
    BmpSpec spec;  // RLE8: a run, literal, end of line, delta, end of bitmap
    spec.width = 6;
    spec.height = 3;
    spec.bits = 8;
    spec.compression = 1;
    spec.palette = {0, 0xFF0000, 0x00FF00};
    spec.pixels =
        std::string("\x03\x01\x00\x03\x02\x01\x02\x00\x00\x00\x00\x02\x01\x01\x00\x01", 16);
    put(q2test::MakeBmp(spec));
  }
  {
    BmpSpec spec;  // RLE4
    spec.width = 6;
    spec.height = 2;
    spec.bits = 4;
    spec.compression = 2;
    spec.palette = {0, 0xFF0000, 0x00FF00};
    spec.pixels = std::string("\x04\x12\x00\x03\x21\x20\x00\x00\x00\x01", 10);
    put(q2test::MakeBmp(spec));
  }
  {
    BmpSpec spec;  // wrong pixel offset
    spec.width = 2;
    spec.height = 2;
    spec.bits = 24;
    spec.offset = 1000;
    spec.pixels = std::string(16, '\x7f');
    put(q2test::MakeBmp(spec));
  }
  // PNG probe: mode 1.
  q2::ArgbImage image(3, 2, 0xFF00FF00u);
  WriteFile(dir / "seed_png", std::string(1, '\x01') + q2::EncodePng(image));
}

std::string ScratchFile() {
  const auto path =
      std::filesystem::temp_directory_path() / ("q2fuzz_bmp_" + std::to_string(getpid()) + ".png");
  return path.string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("Q2_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 2;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode == 0) {
    // Force the bitmap path: the rest is the file after "BM".
    std::string file = "BM";
    file.append(bytes.size() >= 2 && bytes.substr(0, 2) == "BM" ? bytes.substr(2) : bytes);
    std::string plain;
    if (q2::RewriteBitmap(file, &plain) == q2::BitmapRewrite::kPlain) {
      q2::ArgbImage image;
      q2::DecodePlainBitmap(plain, &image);
      CheckImage(image);
    }
    // Any bytes given as a plain bitmap must be refused, not read past.
    q2::ArgbImage raw;
    q2::DecodePlainBitmap(file, &raw);
    CheckImage(raw);
    q2::ArgbImage decoded;
    if (q2::DecodeImageBytes(file, &decoded) == 0) {
      if (decoded.empty()) __builtin_trap();
    }
    CheckImage(decoded);
  } else {
    static const std::string path = ScratchFile();
    WriteFile(path, bytes);
    q2::Rect rect{};
    q2::ReadPngSize(path, &rect);
    std::remove(path.c_str());
    // Only PNG data goes on to the full decode: other formats are the image
    // library's own business (its vector-graphics reader leaks a few bytes
    // per broken file, which would drown everything else).
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
      q2::ArgbImage decoded;
      q2::DecodeImageBytes(bytes, &decoded);
      CheckImage(decoded);
    }
  }
  return 0;
}
