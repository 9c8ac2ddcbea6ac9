// The executable's resource pictures, drawn from code:
//   quorel2_data/resource/100.png  window icon (64x64)
//   quorel2_data/resource/101.bmp  option-panel picture (640x480, drawn at 1.6x)
//   quorel2_data/resource/102.bmp  splash picture (1024x768)
// Texts are rendered with the CJK font the game itself uses; without one the
// pictures are made without their texts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/bmp.h"
#include "platform/texture_image.h"
#include "tools/content/canvas.h"
#include "tools/content/generator.h"

namespace q2content {
namespace {

ArgbImage MakeIcon(TextPainter& text) {
  ArgbImage icon(64, 64, 0x00000000);
  RoundedSquare(&icon, 12, Hex(0x3A6BFF), Hex(0xA03CE0));
  if (!text.Draw(&icon, "Q2", 34, true, 32, 6, Hex(0xFFFFFF), 1.0)) {
    FillRect(&icon, 14, 14, 50, 36, Hex(0xFFFFFF), 0.9);
  }
  FillRect(&icon, 10, 48, 54, 51, Hex(0xFF4060), 1.0);
  FillRect(&icon, 14, 42, 28, 46, Hex(0x80D8FF), 0.95);
  FillRect(&icon, 36, 42, 50, 46, Hex(0xFFFFFF), 0.95);
  return icon;
}

ArgbImage MakeOptionPanel(TextPainter& text) {
  ArgbImage panel(640, 480);
  VerticalGradient(&panel, Hex(0x141C34), Hex(0x07090F));
  // A faint grid.
  for (int x = 0; x < panel.width; x += 20)
    FillRect(&panel, x, 0, x + 1, panel.height, Hex(0x4060A0), 0.08);
  for (int y = 0; y < panel.height; y += 20)
    FillRect(&panel, 0, y, panel.width, y + 1, Hex(0x4060A0), 0.08);
  // Title band (the heading sits at canvas y 20-50), footer band (the
  // description at canvas y 708-738), and row separators under the three
  // option rows (canvas y 120-140, 160-180, 200-220).
  FillRect(&panel, 0, 9, 640, 34, Hex(0x2A3C78), 0.85);
  FillRect(&panel, 0, 34, 640, 35.5, Hex(0xFFD040), 0.9);
  FillRect(&panel, 0, 438, 640, 466, Hex(0x2A3C78), 0.7);
  for (double row : {88.5, 113.5, 138.5})
    FillRect(&panel, 5, row, 320, row + 1, Hex(0x8090C0), 0.5);
  Glow(&panel, 560, 300, 180, Hex(0x6040C0), 0.25);
  text.Draw(&panel, "OPTION", 72, true, 520, 330, Hex(0xFFFFFF), 0.06);
  return panel;
}

ArgbImage MakeSplash(TextPainter& text) {
  ArgbImage splash(1024, 768);
  VerticalGradient(&splash, Hex(0x0A0F28), Hex(0x2A0C3A));
  Glow(&splash, 512, 230, 420, Hex(0x3050FF), 0.35);
  Glow(&splash, 512, 700, 360, Hex(0xC03080), 0.25);

  // Seven lanes with falling notes and a judge line.
  const double lane_left = 352, lane_width = 46;
  for (int lane = 0; lane < 7; ++lane) {
    const double x = lane_left + lane * lane_width;
    FillRect(&splash, x, 400, x + lane_width - 2, 720, lane % 2 ? Hex(0x1A2050) : Hex(0x101430),
             0.75);
  }
  const Colour note_colours[2] = {Hex(0xF0F0FF), Hex(0x60B8FF)};
  const int notes[][2] = {{0, 660}, {1, 600}, {2, 540}, {3, 470}, {4, 610},
                          {5, 520}, {6, 440}, {3, 640}, {1, 450}, {5, 680}};
  for (const auto& note : notes) {
    const double x = lane_left + note[0] * lane_width;
    FillRect(&splash, x + 2, note[1], x + lane_width - 4, note[1] + 10, note_colours[note[0] % 2],
             0.95);
  }
  FillRect(&splash, lane_left - 4, 700, lane_left + 7 * lane_width + 2, 704, Hex(0xFF3050), 1.0);
  Glow(&splash, 512, 702, 220, Hex(0xFF3050), 0.2);

  // Title with a glow, then the edition.
  for (int spread = 6; spread >= 2; spread -= 2) {
    for (int dx = -spread; dx <= spread; dx += spread) {
      for (int dy = -spread; dy <= spread; dy += spread) {
        text.Draw(&splash, "Quorel 2", 128, true, 512 + dx, 150 + dy, Hex(0x60A0FF), 0.05);
      }
    }
  }
  text.Draw(&splash, "Quorel 2", 128, true, 512, 150, Hex(0xFFFFFF), 1.0);
  text.Draw(&splash, "beta", 36, false, 760, 290, Hex(0xFFD040), 0.95);
  return splash;
}

bool MakePictures(const std::string& dist_dir) {
  TextPainter text;
  const std::string icon = q2::EncodePng(MakeIcon(text));
  const std::string panel = q2::EncodeBmp24(MakeOptionPanel(text));
  const std::string splash = q2::EncodeBmp24(MakeSplash(text));
  if (icon.empty() || panel.empty() || splash.empty()) return false;
  return WriteContentFile(dist_dir, "quorel2_data/resource/100.png", icon) &&
         WriteContentFile(dist_dir, "quorel2_data/resource/101.bmp", panel) &&
         WriteContentFile(dist_dir, "quorel2_data/resource/102.bmp", splash);
}

}  // namespace

Q2CONTENT_GENERATOR(pictures, MakePictures);

}  // namespace q2content
