// Numbers as chart lines write them: read from the start of a text, the way
// the C library's atoi/atof/strtol read them, but locale-independent, with
// out-of-range values clamped instead of undefined, and 0 when the text does
// not begin with a number. Thread-safe (pure).
#pragma once

#include <cstdint>
#include <string_view>

namespace q2::bms_numbers {

// Optional blanks, an optional sign and decimal digits.
int64_t LeadingInt64(std::string_view text);
// LeadingInt64 clamped to the int range.
int LeadingInt(std::string_view text);
// Optional blanks, an optional sign, digits with an optional fraction and an
// optional exponent ("1.5", "-.25", "3e2"); no "inf", "nan" or hex forms.
// Infinite results are clamped to the largest finite double.
double LeadingReal(std::string_view text);
// The leading digits of `text` in `radix` (2..36, letters in either case),
// without sign or blanks; 0 when there are none. Clamped to the int range.
int LeadingDigits(std::string_view text, int radix);

}  // namespace q2::bms_numbers
