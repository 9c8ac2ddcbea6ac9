// The executable's resource pictures, drawn from code:
//   quorel2_data/resource/100.png  window icon (64x64)
//   quorel2_data/resource/101.bmp  option-panel picture (640x480, drawn at 1.6x)
//   quorel2_data/resource/102.bmp  splash picture (1024x768)
// Texts are rendered with the CJK font the game itself uses; without one the
// pictures are made without their texts.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/bmp.h"
#include "platform/font.h"
#include "platform/texture_image.h"
#include "tools/content/generator.h"

namespace q2content {
namespace {

using q2::ArgbImage;

struct Colour {
  double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Hex(uint32_t rgb) {
  return {double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF)};
}

uint8_t Channel(double v) {
  return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Blends `colour` with coverage `alpha` (0..1) over the pixel at x, y,
// keeping the result's alpha as the union of both.
void Blend(ArgbImage* image, int x, int y, Colour colour, double alpha) {
  if (x < 0 || y < 0 || x >= image->width || y >= image->height || alpha <= 0) return;
  alpha = std::min(alpha, 1.0);
  uint32_t& p = image->at(x, y);
  const double da = double(p >> 24) / 255.0;
  const Colour old = Hex(p);
  const double out_a = alpha + da * (1 - alpha);
  Colour out{0, 0, 0};
  if (out_a > 0) {
    out = {(colour.r * alpha + old.r * da * (1 - alpha)) / out_a,
           (colour.g * alpha + old.g * da * (1 - alpha)) / out_a,
           (colour.b * alpha + old.b * da * (1 - alpha)) / out_a};
  }
  p = uint32_t(Channel(out_a * 255)) << 24 | uint32_t(Channel(out.r)) << 16 |
      uint32_t(Channel(out.g)) << 8 | Channel(out.b);
}

void VerticalGradient(ArgbImage* image, Colour top, Colour bottom) {
  for (int y = 0; y < image->height; ++y) {
    const Colour c = Mix(top, bottom, double(y) / std::max(1, image->height - 1));
    for (int x = 0; x < image->width; ++x) {
      image->at(x, y) =
          0xFF000000u | uint32_t(Channel(c.r)) << 16 | uint32_t(Channel(c.g)) << 8 | Channel(c.b);
    }
  }
}

// A soft round glow: `alpha` at the centre falling to 0 at `radius`.
void Glow(ArgbImage* image, double cx, double cy, double radius, Colour colour, double alpha) {
  for (int y = std::max(0, int(cy - radius)); y < std::min(image->height, int(cy + radius) + 1);
       ++y) {
    for (int x = std::max(0, int(cx - radius)); x < std::min(image->width, int(cx + radius) + 1);
         ++x) {
      const double d = std::hypot(x - cx, y - cy) / radius;
      if (d < 1) Blend(image, x, y, colour, alpha * (1 - d) * (1 - d));
    }
  }
}

void FillRect(ArgbImage* image, double left, double top, double right, double bottom, Colour colour,
              double alpha) {
  // Edge pixels get their covered fraction, so moving shapes stay smooth.
  for (int y = std::max(0, int(std::floor(top)));
       y < std::min(image->height, int(std::ceil(bottom))); ++y) {
    const double cover_y = std::min(bottom, y + 1.0) - std::max(top, double(y));
    for (int x = std::max(0, int(std::floor(left)));
         x < std::min(image->width, int(std::ceil(right))); ++x) {
      const double cover_x = std::min(right, x + 1.0) - std::max(left, double(x));
      Blend(image, x, y, colour, alpha * cover_x * cover_y);
    }
  }
}

// A rounded square filling the image with a diagonal gradient.
void RoundedSquare(ArgbImage* image, double corner, Colour from, Colour to) {
  const double w = image->width, h = image->height;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double qx = std::max(std::abs(px - w / 2) - (w / 2 - corner), 0.0);
      const double qy = std::max(std::abs(py - h / 2) - (h / 2 - corner), 0.0);
      const double distance = std::hypot(qx, qy) - corner;  // < 0 inside
      const double coverage = std::clamp(0.5 - distance, 0.0, 1.0);
      Blend(image, x, y, Mix(from, to, (px + py) / (w + h)), coverage);
    }
  }
}

// Text drawing with SDL_ttf; all calls do nothing when no font is found.
class TextPainter {
 public:
  TextPainter() {
    // The proportional face: titles look better than in the fixed-pitch one.
    file_ = q2::ResolveFontFile("ＭＳ Ｐゴシック");
    started_ = !file_.empty() && TTF_Init() == 0;
  }
  ~TextPainter() {
    if (started_) TTF_Quit();
  }
  // Draws `text` with its centre at cx and its top at `top`; returns false
  // when there is no font.
  bool Draw(ArgbImage* image, const char* text, int pixel_size, bool bold, double cx, double top,
            Colour colour, double alpha) {
    if (!started_) return false;
    TTF_Font* font = TTF_OpenFont(file_.c_str(), pixel_size);
    if (!font) return false;
    if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(font);
    if (!rendered) return false;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!argb) return false;
    const int left = int(std::lround(cx - argb->w / 2.0));
    const int y0 = int(std::lround(top));
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(argb->pixels) + size_t(y) * argb->pitch);
      for (int x = 0; x < argb->w; ++x) {
        Blend(image, left + x, y0 + y, colour, alpha * double(row[x] >> 24) / 255.0);
      }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
  }

 private:
  std::string file_;
  bool started_ = false;
};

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
