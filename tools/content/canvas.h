// Drawing primitives of the content tool: every picture of the tree (the
// resource pictures, the skins' textures, banners and backgrounds) is drawn
// with these into an ArgbImage. Coverage is anti-aliased, so shapes at
// fractional positions stay smooth.
#pragma once

#include <cstdint>
#include <string>

#include "platform/texture_image.h"

namespace q2content {

using q2::ArgbImage;

struct Colour {
  double r, g, b;
};

Colour Mix(Colour a, Colour b, double t);
Colour Hex(uint32_t rgb);

// Blends `colour` with coverage `alpha` (0..1) over the pixel at x, y,
// keeping the result's alpha as the union of both.
void Blend(ArgbImage* image, int x, int y, Colour colour, double alpha);
void VerticalGradient(ArgbImage* image, Colour top, Colour bottom);
// A soft round glow: `alpha` at the centre falling to 0 at `radius`.
void Glow(ArgbImage* image, double cx, double cy, double radius, Colour colour, double alpha);
void FillRect(ArgbImage* image, double left, double top, double right, double bottom, Colour colour,
              double alpha);
// A rectangle with rounded corners, filled with a vertical gradient.
void RoundedRect(ArgbImage* image, double left, double top, double right, double bottom,
                 double corner, Colour top_colour, Colour bottom_colour, double alpha);
// The outline of a rounded rectangle, `width` pixels wide.
void RoundedFrame(ArgbImage* image, double left, double top, double right, double bottom,
                  double corner, double width, Colour colour, double alpha);
// A rounded square filling the image with a diagonal gradient.
void RoundedSquare(ArgbImage* image, double corner, Colour from, Colour to);
// A ring (circle outline) of the given radius and width.
void Ring(ArgbImage* image, double cx, double cy, double radius, double width, Colour colour,
          double alpha);

// Text drawing with SDL_ttf; every call does nothing (and returns false)
// when no font is installed.
class TextPainter {
 public:
  TextPainter();
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  bool available() const { return started_; }
  // Draws UTF-8 `text` with its top at `top`; `align` 0 left edge at x, 1
  // centred on x, 2 right edge at x.
  bool Draw(ArgbImage* image, const char* text, int pixel_size, bool bold, double x, double top,
            Colour colour, double alpha, int align = 1);
  // Width in pixels of `text` at that size (0 without a font).
  int Width(const char* text, int pixel_size, bool bold);

 private:
  std::string file_;
  bool started_ = false;
};

}  // namespace q2content
