// Shared scratch of the screen skin fuzz targets: a private directory with
// the picture the seed skins name ("screen.png"), a work directory and a
// software-rendered device. Each input is written as the skin file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/texture_image.h"

namespace q2fuzz {

struct ScreenScratch {
  std::filesystem::path dir;
  std::unique_ptr<q2::GraphicsDevice> device;
  q2::CDXGFont8 shared_font;

  std::string work() const { return (dir / "work").string(); }
  // Writes the input as the skin file and returns its path.
  std::string WriteSkin(const uint8_t* data, size_t size) const {
    const std::filesystem::path file = dir / "skin.xml";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file.string();
  }
};

inline ScreenScratch& SharedScreenScratch(const char* name) {
  static ScreenScratch* scratch = [name] {
    auto* s = new ScreenScratch;
    s->dir = std::filesystem::temp_directory_path() /
             (std::string("q2fuzz-") + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s->dir / "work");
    q2::ArgbImage picture(256, 128, 0xFF446688);
    q2::WritePng(picture, (s->dir / "screen.png").string());
    s->device = q2::GraphicsDevice::CreateOffscreen();
    s->shared_font.SetDevice(s->device.get());
    s->shared_font.AddFont(12, q2::kFwNormal, false, "ＭＳ ゴシック");
    s->shared_font.AddFont(18, q2::kFwNormal, false, "ＭＳ ゴシック");
    return s;
  }();
  return *scratch;
}

// Byte `i` of the input, or `fallback` past its end.
inline int InputByte(const uint8_t* data, size_t size, size_t i, int fallback) {
  return i < size ? data[i] : fallback;
}

}  // namespace q2fuzz
