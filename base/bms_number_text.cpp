/*
 * Numbers are read from the start of a text up to the first character that does not fit,
 * independent of the locale. ScanReal finds the extent of a real itself, hands that span to
 * std::from_chars and reports values a double cannot hold through Range; ReadChartReal turns those
 * into 0, while LeadingReal clamps them. The integer readers accumulate digit by digit and
 * saturate. Nothing is shared between calls.
 */
#include "base/bms_number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace q2 {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The 99 lies above the largest radix, 36, so the callers' test `digit >= radix` stops both at a
// character that is no digit and at a digit too large for the radix.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

}  // namespace

namespace bms_numbers {

enum class Range { kInRange, kTiny, kHuge };

// The real at the start of `text`. A value beyond the range of a double
// sets `range` and comes back as +-1 (only its sign matters then).
double ScanReal(std::string_view text, Range* range) {
  *range = Range::kInRange;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The span starts after the sign because from_chars does not accept a '+'; the sign is applied
  // to the result.
  const size_t start = i;
  size_t mantissa_digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++mantissa_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return 0.0;
  size_t end = i;
  bool negative_exponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // An exponent counts only when a digit follows it: "3e" and "3e+" leave `end` behind the
    // mantissa and read as 3.
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      end = j;
    } else {
      negative_exponent = false;
    }
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data() + start, text.data() + end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on range errors: decide by the exponent.
    *range = negative_exponent ? Range::kTiny : Range::kHuge;
    return negative ? -1.0 : 1.0;
  }
  if (result.ec != std::errc()) return 0.0;
  if (!std::isfinite(value)) {
    *range = Range::kHuge;
    return negative ? -1.0 : 1.0;
  }
  return negative ? -value : value;
}

}  // namespace bms_numbers

int ReadChartInt(std::string_view text, int radix) {
  if (radix < 2 || radix > 36) return 0;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One more than INT_MAX, 2147483648, is the magnitude of INT_MIN, so "-2147483648" is read
  // exactly, while the same digits without the sign are clamped to 2147483647.
  constexpr int64_t kMagnitudeCap = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= radix) break;
    // Capping at each step keeps the product within 64 bits however many digits follow, and a
    // capped value stays at the cap.
    value = std::min<int64_t>(value * radix + digit, kMagnitudeCap);
  }
  if (negative) value = -value;
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double ReadChartReal(std::string_view text) {
  bms_numbers::Range range;
  const double value = bms_numbers::ScanReal(text, &range);
  // The range needs its own test: an out-of-range number comes back as +-1, which would pass the
  // magnitude check.
  if (range != bms_numbers::Range::kInRange || std::fabs(value) > kMaxChartNumber) return 0.0;
  return value;
}

}  // namespace q2

namespace q2::bms_numbers {

int64_t LeadingInt64(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so that INT64_MIN is reachable.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool clamped = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    int digit = text[i] - '0';
    if (clamped) continue;
    // Tests whether value * 10 - digit would fall below kMin, without computing it. At
    // -922337203685477580 a digit 8 still passes and gives kMin exactly; for a 9 the bound is
    // -922337203685477579, so the value is clamped. Later digits are then only skipped.
    if (value < (kMin + digit) / 10) {
      clamped = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (clamped) return negative ? kMin : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  // kMin has no positive counterpart in 64 bits, so it must not be negated.
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

int LeadingInt(std::string_view text) {
  return ReadChartInt(text, 10);
}

double LeadingReal(std::string_view text) {
  Range range;
  const double value = ScanReal(text, &range);
  switch (range) {
    case Range::kTiny:
      return value < 0 ? -0.0 : 0.0;
    case Range::kHuge:
      // ScanReal returned +-1 here, so only the sign is taken from `value`.
      return std::copysign(std::numeric_limits<double>::max(), value);
    case Range::kInRange:
      break;
  }
  return value;
}

int LeadingDigits(std::string_view text, int radix) {
  if (radix < 2 || radix > 36) return 0;
  int64_t value = 0;
  for (char c : text) {
    int digit = DigitValue(c);
    if (digit >= radix) break;
    // In radix 16, "1Fz" gives 1, then 1 * 16 + 15 = 31, and stops at 'z'. Returning once INT_MAX
    // is passed keeps this product small.
    value = value * radix + digit;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  }
  return static_cast<int>(value);
}

}  // namespace q2::bms_numbers
