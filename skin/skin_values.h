// The value syntaxes of skin files. Every value is an element's whole text;
// these functions read such a text and never fail: a malformed text gives
// the documented fallback. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics.h"

namespace q2 {

// A canvas point in pixels.
struct SkinPoint {
  float x = 0;
  float y = 0;
};

// Decimal integer: leading blanks and a sign allowed, the digits up to the
// first non-digit; 0 when there are none. Values beyond the int range are
// clamped to it.
int ParseSkinInt(std::string_view text);

// True when the text contains the lower-case "true" anywhere.
bool ParseSkinFlag(std::string_view text);

// Four comma-separated integers left, top, right, bottom (empty tokens
// dropped). False, with `*rect` unchanged, unless there are exactly four.
bool ParseSkinRect(std::string_view text, Rect* rect);

// Two comma-separated numbers, each read as an integer; (0,0) unless there
// are exactly two.
SkinPoint ParseSkinPoint(std::string_view text);

// Two comma-separated real numbers; (1,1) unless there are exactly two (a
// component that is not a finite number also gives 1).
SkinPoint ParseSkinScale(std::string_view text);

// Four comma-separated integers alpha, red, green, blue, each taken modulo
// 256, as 0xAARRGGBB; opaque white unless there are exactly four.
uint32_t ParseSkinColour(std::string_view text);

// The text cut to at most `limit` bytes.
std::string ParseSkinText(std::string_view text, size_t limit);

}  // namespace q2
