/*
 * Turns the raw text of a skin element into integers, flags, rectangles, points, scales, colours
 * and cut strings, giving a fallback where the text does not fit. The comma lists go through
 * SplitCommas, whose tokens are views into the caller's text and must not outlive it. Except for
 * scales, their tokens then go through ParseSkinInt, so " 12px" still counts as 12. No state is
 * kept between calls.
 */
#include "skin/skin_values.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace q2 {

namespace {

// The comma-separated tokens of `text`, empty ones dropped; stops counting
// past `max_tokens` + 1 (callers only need to know "exactly N").
int SplitCommas(std::string_view text, std::string_view* tokens, int max_tokens) {
  int count = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      if (count < max_tokens) tokens[count] = text.substr(start, end - start);
      ++count;
      // One token too many already answers "not exactly N", so the rest of a long text is not
      // scanned.
      if (count > max_tokens) return count;
    }
    start = end + 1;
  }
  return count;
}

}  // namespace

int ParseSkinInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // Clamped on each digit so that a long run cannot overflow int64_t. The ceiling is one above
    // INT_MAX, so "-2147483648" still comes out as INT_MIN.
    if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;
    ++i;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

bool ParseSkinFlag(std::string_view text) {
  return text.find("true") != std::string_view::npos;
}

bool ParseSkinRect(std::string_view text, Rect* rect) {
  std::string_view tokens[4];
  if (SplitCommas(text, tokens, 4) != 4) return false;
  rect->left = ParseSkinInt(tokens[0]);
  rect->top = ParseSkinInt(tokens[1]);
  rect->right = ParseSkinInt(tokens[2]);
  rect->bottom = ParseSkinInt(tokens[3]);
  return true;
}

SkinPoint ParseSkinPoint(std::string_view text) {
  std::string_view tokens[2];
  if (SplitCommas(text, tokens, 2) != 2) return SkinPoint{};
  return SkinPoint{float(ParseSkinInt(tokens[0])), float(ParseSkinInt(tokens[1]))};
}

SkinPoint ParseSkinScale(std::string_view text) {
  std::string_view tokens[2];
  if (SplitCommas(text, tokens, 2) != 2) return SkinPoint{1, 1};
  float values[2];
  for (int i = 0; i < 2; ++i) {
    // strtod needs a terminated string, which a view into a longer text is not.
    const std::string token(tokens[i]);
    const double v = std::strtod(token.c_str(), nullptr);
    // Each component falls back alone: "2,inf" gives (2,1), and so does "2,1000000".
    values[i] = std::isfinite(v) && std::fabs(v) < 1e6 ? float(v) : 1.0f;
  }
  return SkinPoint{values[0], values[1]};
}

uint32_t ParseSkinColour(std::string_view text) {
  std::string_view tokens[4];
  if (SplitCommas(text, tokens, 4) != 4) return kColourWhite;
  uint32_t colour = 0;
  for (const std::string_view& token : tokens) {
    // The unsigned cast makes negative values wrap as well: -1 gives 0xFF, 256 gives 0.
    // "255,0,128,256" becomes 0xFF008000.
    colour = colour << 8 | (static_cast<uint32_t>(ParseSkinInt(token)) & 0xFFu);
  }
  return colour;
}

std::string ParseSkinText(std::string_view text, size_t limit) {
  return std::string(text.substr(0, std::min(limit, text.size())));
}

}  // namespace q2
