// Fuzz target: the common skin loader on arbitrary bytes (the skin file),
// then every placed-object reader on every "layout" child and every draw
// routine on what was read, on the software renderer.
#include <tinyxml2.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "platform/graphics.h"
#include "skin/skin_common.h"

namespace {

struct Scratch {
  std::filesystem::path dir;
  std::unique_ptr<q2::GraphicsDevice> device;
};

// Built on the first call and returned by value into the static, which works because no member
// points at another. Later inputs reuse the device and the directory, and only skin.xml is
// rewritten.
Scratch& Shared() {
  static Scratch scratch = [] {
    Scratch s;
    s.dir = std::filesystem::temp_directory_path() / ("q2fuzz-skin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s.dir / "work");
    q2::ArgbImage picture(64, 32, 0xFF336699);
    q2::WritePng(picture, (s.dir / "a.png").string());
    s.device = q2::GraphicsDevice::CreateOffscreen();
    return s;
  }();
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch& scratch = Shared();
  const std::filesystem::path file = scratch.dir / "skin.xml";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  q2::SkinCommon skin(scratch.device.get());
  // Owns every element reached through root, so it has to outlive the loop below.
  tinyxml2::XMLDocument document;
  const tinyxml2::XMLElement* root =
      skin.Load(file.string(), (scratch.dir / "work").string(), q2::SkinLoadOptions{}, &document);
  if (!root) return 0;
  const tinyxml2::XMLElement* layout = root->FirstChildElement("layout");
  if (!layout) return 0;
  scratch.device->BeginFrame();
  const q2::SkinPoint base{12.5f, -7.25f};
  const double values[] = {0, 1, -5, 5000, 1e300, std::numeric_limits<double>::quiet_NaN()};
  int count = 0;
  // Stops after 64 children, which bounds the time a single input can take.
  for (const tinyxml2::XMLElement* e = layout->FirstChildElement(); e && count < 64;
       e = e->NextSiblingElement(), ++count) {
    // Fresh objects for each element, so nothing read from one child leaks into the next. Every
    // reader runs whatever the element's tag is.
    q2::SkinSprite sprite;
    q2::SkinPicture picture;
    q2::SkinImageObject image;
    q2::SkinPairObject pair;
    q2::SkinTextObject text;
    q2::SkinNumberObject number;
    q2::SkinBarObject bar;
    q2::ReadSprite(e, &sprite);
    q2::ReadPicture(e, &picture);
    q2::ReadImageObject(e, &image);
    q2::ReadPairObject(e, &pair);
    q2::ReadTextObject(e, &text);
    q2::ReadNumberObject(e, &number);
    q2::ReadBarObject(e, skin.animations(), &bar);
    for (int tick = 0; tick < 4; ++tick) {
      // Time also runs backwards: tick 0 advances the image to 200, then tick 1 starts it again at
      // 40.
      const uint32_t now = uint32_t(tick) * 40;
      skin.Start(image.animation_index, &image.state, now, 1.5);
      skin.Advance(image.animation_index, &image.state, now + 200, 0.5, q2::SkinLastFrame::kHide);
      // Takes -1, 0, 1 and -1 over the four ticks.
      pair.active = tick % 3 - 1;
      skin.Advance(pair.animation_index[1], &pair.state[1], now, 1);
      skin.StartNumber(&number, now, 2);
      skin.AdvanceNumber(&number, now + 500, 2, 1);
    }
    skin.DrawSprite(sprite, &base);
    // A skin may load without textures, and indexing the empty list would be invalid, so null is
    // passed instead.
    skin.DrawPicture(picture, skin.textures().empty() ? nullptr : skin.textures()[0].get());
    skin.DrawImageObject(image, &base);
    skin.DrawPairObject(pair, &base);
    for (double v : values) {
      // Converting NaN or 1e300 to int64_t is undefined behaviour, so both are replaced by 0; the
      // v == v test fails only for NaN.
      skin.DrawNumber(number, &base, static_cast<int64_t>(v == v && v < 1e18 ? v : 0));
      skin.DrawBar(bar, &base, v, 10000);
      // Here the varying value is the last argument, so it is also tried as zero, negative, huge
      // and NaN.
      skin.DrawBar(bar, nullptr, 3, v);
    }
    // The smallest int64_t has no positive counterpart, so code that simply negates it to get the
    // digits would overflow.
    skin.DrawNumber(number, nullptr, std::numeric_limits<int64_t>::min());
    skin.fonts().Begin();
    // GetText gives null for an element without leading text. The substitute holds printf
    // conversions, which must be drawn as plain characters.
    skin.DrawTextObject(&text, &base, e->GetText() ? e->GetText() : "%s%n%x");
    skin.fonts().End();
  }
  return 0;
}
