// Sprite draw cost on the software renderer: opaque-white draws (no
// modulation set, no blending for opaque pictures) against colour- and
// alpha-modulated draws of the same pictures. Prints each time per frame and
// the ratios, measured side by side in one run (rounds interleaved).
//
//   bench_sprite_draw [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/graphics.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Variant {
  const char* name;
  q2::Texture* texture;
  uint32_t colour;
  double total_ms = 0;
};

// One frame: 48 sprites of 128x128 over the canvas, as a busy play screen.
double DrawFrame(q2::GraphicsDevice& device, q2::Texture& texture, uint32_t colour) {
  const auto start = Clock::now();
  device.BeginFrame();
  for (int i = 0; i < 48; ++i) {
    device.DrawSprite(texture, nullptr, float((i % 8) * 120), float((i / 8) * 120), colour);
  }
  device.EndFrame();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  auto device = q2::GraphicsDevice::CreateOffscreen();
  if (!device) {
    std::fprintf(stderr, "no software renderer\n");
    return 1;
  }
  q2::ArgbImage opaque(128, 128), translucent(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const uint32_t rgb = uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | 0x40;
      opaque.at(x, y) = 0xFF000000u | rgb;
      translucent.at(x, y) = uint32_t((x + y) & 0xFF) << 24 | rgb;
    }
  }
  auto opaque_texture = q2::CreateTextureFromImage(device.get(), opaque);
  auto translucent_texture = q2::CreateTextureFromImage(device.get(), translucent);
  if (!opaque_texture || !translucent_texture) return 1;

  std::vector<Variant> variants = {
      {"opaque picture, white", opaque_texture.get(), q2::kColourWhite},
      {"opaque picture, colour-modulated", opaque_texture.get(), 0xFFFF8040},
      {"opaque picture, alpha-modulated", opaque_texture.get(), 0xC0FFFFFF},
      {"translucent picture, white", translucent_texture.get(), q2::kColourWhite},
      {"translucent picture, colour-modulated", translucent_texture.get(), 0xFFFF8040},
  };
  for (Variant& v : variants) DrawFrame(*device, *v.texture, v.colour);  // warm-up
  for (int r = 0; r < rounds; ++r) {
    for (Variant& v : variants) v.total_ms += DrawFrame(*device, *v.texture, v.colour);
  }

  std::printf("software renderer, 48 sprites of 128x128 per frame, %d frames each\n", rounds);
  const double base = variants[0].total_ms;
  for (const Variant& v : variants) {
    std::printf("  %-40s %8.3f ms/frame  x%.2f of opaque white\n", v.name, v.total_ms / rounds,
                v.total_ms / base);
  }
  std::printf("colour-modulated / white, opaque picture:      %.2f\n", variants[1].total_ms / base);
  std::printf("colour-modulated / white, translucent picture: %.2f\n",
              variants[4].total_ms / variants[3].total_ms);
  return 0;
}
