/*
 * Draws shapes and text into an ArgbImage by working out how much of each pixel a shape covers and
 * compositing that share through Blend. VerticalGradient is the exception: it overwrites pixels
 * directly. The shape functions walk only the part of their bounding box that lies inside the
 * image, and the rounded ones turn a signed distance into coverage. TextPainter resolves the font
 * file and starts SDL_ttf when constructed, then opens the font afresh in each call under one
 * process-wide lock, so Draw and Width depend on that start having succeeded.
 */
#include "tools/content/canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/font.h"

namespace q2content {
namespace {

// SDL_ttf keeps global state: every call into it takes this lock, so the
// generators may draw texts from several threads.
std::mutex& TtfLock() {
  // Built on first use, which C++ makes thread-safe, so no caller can meet an unconstructed lock.
  static std::mutex lock;
  return lock;
}

// Clamping comes before the cast because a value outside 0..255 would wrap round in uint8_t.
uint8_t Channel(double v) {
  return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Signed distance from (px, py) to a rounded rectangle (negative inside).
double RoundedDistance(double px, double py, double left, double top, double right, double bottom,
                       double corner) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double hw = (right - left) / 2, hh = (bottom - top) / 2;
  // A corner larger than half the shorter side would push the arc centres past each other; a 10 by
  // 4 box asked for corner 8 gets 2 and becomes a capsule.
  corner = std::min({corner, hw, hh});
  const double qx = std::abs(px - cx) - (hw - corner);
  const double qy = std::abs(py - cy) - (hh - corner);
  // Only one of the two terms is non-zero. For a box 0..10 with corner 2, the point (9.5, 9.5) has
  // qx = qy = 1.5, so the result is 2.12 + 0 - 2 = 0.12, just outside the arc; the centre gives 0
  // - 3 - 2 = -5.
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  const double inside = std::min(std::max(qx, qy), 0.0);
  return outside + inside - corner;
}

}  // namespace

Colour Mix(Colour a, Colour b, double t) {
  // RoundedRect passes rows slightly beyond its edges, which must take the end colours rather than
  // extrapolate.
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The top byte is ignored, so Blend can pass a whole ARGB pixel.
Colour Hex(uint32_t rgb) {
  return {double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF)};
}

void Blend(ArgbImage* image, int x, int y, Colour colour, double alpha) {
  // Callers such as TextPainter::Draw rely on this clipping, which has to precede the access to
  // the pixel.
  if (x < 0 || y < 0 || x >= image->width || y >= image->height || alpha <= 0) return;
  alpha = std::min(alpha, 1.0);
  uint32_t& p = image->at(x, y);
  const double da = double(p >> 24) / 255.0;
  const Colour old = Hex(p);
  // Colours are stored unmultiplied, hence the division by the combined alpha below. Alpha 0.5
  // over a pixel of alpha 0.5 gives 0.75, with the new colour weighing 2/3 and the old 1/3.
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
    // Dividing by height - 1 makes the last row exactly `bottom`; the max avoids 0/0 in an image
    // one row high.
    const Colour c = Mix(top, bottom, double(y) / std::max(1, image->height - 1));
    for (int x = 0; x < image->width; ++x) {
      image->at(x, y) =
          0xFF000000u | uint32_t(Channel(c.r)) << 16 | uint32_t(Channel(c.g)) << 8 | Channel(c.b);
    }
  }
}

void Glow(ArgbImage* image, double cx, double cy, double radius, Colour colour, double alpha) {
  for (int y = std::max(0, int(cy - radius)); y < std::min(image->height, int(cy + radius) + 1);
       ++y) {
    for (int x = std::max(0, int(cx - radius)); x < std::min(image->width, int(cx + radius) + 1);
         ++x) {
      const double d = std::hypot(x - cx, y - cy) / radius;
      // The falloff is quadratic: halfway to the radius a quarter of `alpha` remains.
      if (d < 1) Blend(image, x, y, colour, alpha * (1 - d) * (1 - d));
    }
  }
}

void FillRect(ArgbImage* image, double left, double top, double right, double bottom, Colour colour,
              double alpha) {
  for (int y = std::max(0, int(std::floor(top)));
       y < std::min(image->height, int(std::ceil(bottom))); ++y) {
    // The length of the pixel row inside the rectangle: from top 2.25 to bottom 4.5, rows 2, 3 and
    // 4 get 0.75, 1 and 0.5.
    const double cover_y = std::min(bottom, y + 1.0) - std::max(top, double(y));
    for (int x = std::max(0, int(std::floor(left)));
         x < std::min(image->width, int(std::ceil(right))); ++x) {
      const double cover_x = std::min(right, x + 1.0) - std::max(left, double(x));
      Blend(image, x, y, colour, alpha * cover_x * cover_y);
    }
  }
}

void RoundedRect(ArgbImage* image, double left, double top, double right, double bottom,
                 double corner, Colour top_colour, Colour bottom_colour, double alpha) {
  for (int y = std::max(0, int(top) - 1); y < std::min(image->height, int(bottom) + 1); ++y) {
    const Colour c = Mix(top_colour, bottom_colour, (y + 0.5 - top) / std::max(1.0, bottom - top));
    for (int x = std::max(0, int(left) - 1); x < std::min(image->width, int(right) + 1); ++x) {
      const double d = RoundedDistance(x + 0.5, y + 0.5, left, top, right, bottom, corner);
      // Coverage falls from 1 half a pixel inside the edge to 0 half a pixel outside, which is why
      // the loops reach past the rectangle.
      Blend(image, x, y, c, alpha * std::clamp(0.5 - d, 0.0, 1.0));
    }
  }
}

void RoundedFrame(ArgbImage* image, double left, double top, double right, double bottom,
                  double corner, double width, Colour colour, double alpha) {
  for (int y = std::max(0, int(top) - 1); y < std::min(image->height, int(bottom) + 1); ++y) {
    for (int x = std::max(0, int(left) - 1); x < std::min(image->width, int(right) + 1); ++x) {
      const double d = RoundedDistance(x + 0.5, y + 0.5, left, top, right, bottom, corner);
      // The second factor cuts out the interior, so the line lies wholly inside the rectangle's
      // edge. With width 2, coverage is 1 at d = -1, 0.5 at d = -2 and 0 at d = -3.
      const double cover = std::clamp(0.5 - d, 0.0, 1.0) * std::clamp(0.5 + d + width, 0.0, 1.0);
      Blend(image, x, y, colour, alpha * cover);
    }
  }
}

void RoundedSquare(ArgbImage* image, double corner, Colour from, Colour to) {
  const double w = image->width, h = image->height;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double distance = RoundedDistance(px, py, 0, 0, w, h, corner);
      const double coverage = std::clamp(0.5 - distance, 0.0, 1.0);
      // Outside the corners coverage is 0 and Blend leaves the pixel as it was.
      Blend(image, x, y, Mix(from, to, (px + py) / (w + h)), coverage);
    }
  }
}

void Ring(ArgbImage* image, double cx, double cy, double radius, double width, Colour colour,
          double alpha) {
  const double outer = radius + width / 2 + 1;
  for (int y = std::max(0, int(cy - outer)); y < std::min(image->height, int(cy + outer) + 1);
       ++y) {
    for (int x = std::max(0, int(cx - outer)); x < std::min(image->width, int(cx + outer) + 1);
         ++x) {
      const double d = std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius);
      // `d` is the distance from the ring's centre line; for width 4 coverage is 0.5 at d = 2 and
      // 0 from d = 2.5.
      Blend(image, x, y, colour, alpha * std::clamp(width / 2 + 0.5 - d, 0.0, 1.0));
    }
  }
}

TextPainter::TextPainter() {
  // The proportional face: titles look better than in the fixed-pitch one.
  file_ = q2::ResolveFontFile("ＭＳ Ｐゴシック");
  std::lock_guard<std::mutex> lock(TtfLock());
  // An empty path skips TTF_Init, so started_ is true only when there is a TTF_Quit to make in the
  // destructor.
  started_ = !file_.empty() && TTF_Init() == 0;
}

TextPainter::~TextPainter() {
  std::lock_guard<std::mutex> lock(TtfLock());
  if (started_) TTF_Quit();
}

int TextPainter::Width(const char* text, int pixel_size, bool bold) {
  if (!started_) return 0;
  std::lock_guard<std::mutex> lock(TtfLock());
  TTF_Font* font = TTF_OpenFont(file_.c_str(), pixel_size);
  if (!font) return 0;
  if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, text, &w, &h) != 0) w = 0;
  TTF_CloseFont(font);
  return w;
}

bool TextPainter::Draw(ArgbImage* image, const char* text, int pixel_size, bool bold, double x,
                       double top, Colour colour, double alpha, int align) {
  if (!started_ || !text[0]) return false;
  SDL_Surface* rendered = nullptr;
  {
    std::lock_guard<std::mutex> lock(TtfLock());
    TTF_Font* font = TTF_OpenFont(file_.c_str(), pixel_size);
    if (!font) return false;
    if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    // Rendered in white because only the alpha is used, as coverage; the colour is applied by
    // Blend.
    rendered = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(font);
  }
  if (!rendered) return false;
  // The loop below needs 32-bit pixels with alpha in the top byte. The surface belongs to this
  // call alone, so this work runs without the lock.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!argb) return false;
  // Centred at x = 100, a text 41 pixels wide has offset 20.5 and starts at 79.5, rounded to 80.
  const double offset = align == 0 ? 0 : align == 1 ? argb->w / 2.0 : argb->w;
  const int left = int(std::lround(x - offset));
  const int y0 = int(std::lround(top));
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    // The pitch counts bytes and may include padding, so the row is found on a byte pointer before
    // the cast.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        size_t(y) * argb->pitch);
    for (int px = 0; px < argb->w; ++px) {
      Blend(image, left + px, y0 + y, colour, alpha * double(row[px] >> 24) / 255.0);
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}

}  // namespace q2content
