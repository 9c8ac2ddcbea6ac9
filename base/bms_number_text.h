// The chart number reader: numbers as chart lines write them, read from the
// start of a text the way the C library's atoi/atof/strtol read them, but
// locale-independent, with out-of-range values clamped instead of undefined,
// and 0 when the text does not begin with a number. The chart parser and the
// header scan of the library read every number of a chart through
// ReadChartInt and ReadChartReal, so the library shows what plays.
// Thread-safe (pure).
#pragma once

#include <cstdint>
#include <string_view>

namespace q2 {

// Leading blanks skipped, an optional sign.
// An integer in `radix` (2..36, letters either case), saturated to int.
int ReadChartInt(std::string_view text, int radix = 10);
// A decimal real: digits with an optional point and exponent (no hex, no
// "inf"/"nan"). A number whose magnitude exceeds kMaxChartNumber reads as 0,
// so every position, tempo and length derived from a chart stays finite.
double ReadChartReal(std::string_view text);
constexpr double kMaxChartNumber = 1e15;

}  // namespace q2

// The same reading for the branch commands and settings, whose values are
// compared rather than played: 64-bit integers, and reals clamped to the
// largest finite double instead of read as 0.
namespace q2::bms_numbers {

// Optional blanks, an optional sign and decimal digits.
int64_t LeadingInt64(std::string_view text);
// LeadingInt64 clamped to the int range (ReadChartInt in radix 10).
int LeadingInt(std::string_view text);
// ReadChartReal's syntax ("1.5", "-.25", "3e2"; no "inf", "nan" or hex
// forms); results beyond the range of a double are clamped to the largest
// finite double.
double LeadingReal(std::string_view text);
// The leading digits of `text` in `radix` (2..36, letters in either case),
// without sign or blanks; 0 when there are none. Clamped to the int range.
int LeadingDigits(std::string_view text, int radix);

}  // namespace q2::bms_numbers
