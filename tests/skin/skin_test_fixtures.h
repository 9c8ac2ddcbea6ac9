// Small pictures and skin texts shared by the skin tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/texture_image.h"

namespace q2test {

// A row of ten 10x10 digit cells, digit d filled with DigitColour(d).
inline uint32_t DigitColour(int d) {
  return 0xFF000000u | uint32_t(20 + d * 20) << 16 | 0x0000FFu;
}
inline q2::ArgbImage DigitStrip() {
  q2::ArgbImage image(100, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 100; ++x) image.at(x, y) = DigitColour(x / 10);
  }
  return image;
}

inline q2::ArgbImage Solid(int width, int height, uint32_t colour) {
  return q2::ArgbImage(width, height, colour);
}

// Animations 0..9: one frame each, the digit cells of the texture `texture`.
inline std::string DigitAnimations(int texture) {
  std::string xml;
  for (int d = 0; d < 10; ++d) {
    xml += "<animation><texture_index>" + std::to_string(texture) +
           "</texture_index><range_list><range>" + std::to_string(d * 10) + ",0," +
           std::to_string(d * 10 + 10) + ",10</range></range_list></animation>\n";
  }
  return xml;
}

inline std::string DigitNumberSet(int first_animation) {
  std::string xml = "<numberset><animation_list>";
  for (int d = 0; d < 10; ++d) {
    xml += "<animation_index>" + std::to_string(first_animation + d) + "</animation_index>";
  }
  return xml + "</animation_list></numberset>\n";
}

}  // namespace q2test
