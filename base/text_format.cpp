/*
 * A printf-like format is filled one argument at a time. Each << renders its value as text for
 * 's', 'd', 'u' and 'f', and Put appends the one that the next conversion asks for, so these
 * letters work with each argument type. NextConversion copies the literal text before the
 * conversion to out_ and moves cursor_ past it; str() adds the literal text that follows.
 */
#include "base/text_format.h"

#include <cinttypes>
#include <cstdio>

namespace q2 {

TextFormat::TextFormat(std::string_view format) : format_(format) {}

// Returns the letter after the next '%', or 0 when the format is used up, in which case the
// argument is dropped. Only one character is taken, so a conversion cannot carry a width or
// precision.
char TextFormat::NextConversion() {
  while (cursor_ < format_.size()) {
    char c = format_[cursor_];
    if (c != '%') {
      out_ += c;
      ++cursor_;
      continue;
    }
    if (cursor_ + 1 >= format_.size()) {
      // A single '%' at the very end is kept as text.
      out_ += '%';
      ++cursor_;
      return 0;
    }
    char next = format_[cursor_ + 1];
    cursor_ += 2;
    if (next == '%') {
      out_ += '%';
      continue;
    }
    return next;
  }
  return 0;
}

static std::string FixedSix(double value) {
  // The largest double has 309 digits before the point, so with sign, point, six decimals and the
  // NUL it fits.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%f", value);
  return buf;
}

void TextFormat::Put(char conversion, const std::string& as_s, const std::string& as_d,
                     const std::string& as_u, const std::string& as_f) {
  switch (conversion) {
    case 's':
      out_ += as_s;
      break;
    case 'd':
      out_ += as_d;
      break;
    case 'u':
      out_ += as_u;
      break;
    case 'f':
      out_ += as_f;
      break;
    default:
      break;  // no conversion left, or one this formatter does not know
  }
}

TextFormat& TextFormat::operator<<(std::string_view text) {
  std::string s(text);
  Put(NextConversion(), s, s, s, s);
  return *this;
}

TextFormat& TextFormat::operator<<(int32_t value) {
  std::string d = std::to_string(value);
  // For 'u' the value wraps modulo 2^32: -1 prints as 4294967295.
  Put(NextConversion(), d, d, std::to_string(static_cast<uint32_t>(value)), FixedSix(value));
  return *this;
}

TextFormat& TextFormat::operator<<(uint32_t value) {
  std::string u = std::to_string(value);
  Put(NextConversion(), u, u, u, FixedSix(value));
  return *this;
}

TextFormat& TextFormat::operator<<(int64_t value) {
  std::string d = std::to_string(value);
  Put(NextConversion(), d, d, std::to_string(static_cast<uint64_t>(value)),
      FixedSix(static_cast<double>(value)));
  return *this;
}

TextFormat& TextFormat::operator<<(double value) {
  std::string f = FixedSix(value);
  Put(NextConversion(), f, std::to_string(static_cast<int64_t>(value)),
      std::to_string(static_cast<uint64_t>(value < 0 ? 0 : value)), f);
  return *this;
}

// Works on a copy, so it can be called midway and more arguments can still follow.
std::string TextFormat::str() const {
  // Copy the literal tail without consuming a further conversion.
  std::string out = out_;
  for (size_t i = cursor_; i < format_.size(); ++i) {
    if (format_[i] == '%' && i + 1 < format_.size()) {
      if (format_[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      // Stops at the first conversion without an argument: "a %d b" with none given returns "a ".
      break;
    }
    out += format_[i];
  }
  return out;
}

}  // namespace q2
