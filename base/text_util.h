// Small text, path and number helpers shared by every subsystem. The numeric
// functions are pure and safe on any thread; RandomAlnumText draws from the
// generator it is given (the process generator by default).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random.h"

namespace q2 {

// Cuts `text` at every occurrence of any character of `separators`; empty
// pieces are dropped.
std::vector<std::string> SplitText(std::string_view text, std::string_view separators);

// The pieces of `text` between commas, as views into it. kKeep keeps empty
// pieces (lists whose numbers count by position: "1,,3" has three, "" one);
// kDrop drops them ("1,,3" has two, "" none).
enum class EmptyPieces { kKeep, kDrop };
std::vector<std::string_view> SplitAtCommas(std::string_view text, EmptyPieces empty);

// tokens[first..last] joined with `separator` (last is lowered to the final
// index); empty when first is past the end.
std::string JoinTokens(const std::vector<std::string>& tokens, int first, int last,
                       std::string_view separator);
std::string JoinTokens(const std::vector<std::string>& tokens, int first,
                       std::string_view separator);

// Replaces `out` with the tokens of `text` split at any delimiter character
// (no empty tokens), each cut to 1023 characters.
void SplitToBuffers(std::string_view text, std::string_view delimiters,
                    std::vector<std::string>* out);

// The text after the last '.' of the whole path (the whole path when there is
// no dot). Compared case-sensitively with "q2x" / "q2s" by the loaders.
std::string GetPathExtension(std::string_view path);

// `name` inside `directory`: one "/" between them (none added after a
// directory that ends in one), `name` alone for an empty directory.
std::string JoinPath(std::string_view directory, std::string_view name);

// True when `path` opens for binary reading (a regular file).
bool FileExists(const std::string& path);

// Fills buffer[0..size-2] with letters and digits drawn from `random` (one
// draw each) and terminates it; false for a null buffer or size 0.
bool RandomAlnumText(char* buffer, size_t size, RandomSource& random = ProcessRandomSource());
std::string RandomAlnumText(size_t length, RandomSource& random = ProcessRandomSource());

double RoundHalfUp(double x);
double AbsValue(double x);

// Index of the first element larger than every earlier one and larger than
// 0; 0 when no element is above 0.
int IndexOfMax(const int* values, int count);
int IndexOfMax(const double* values, int count);

// value + step kept in low..high: past an end it goes to the other end when
// `wrap` is 1, else it stays at the end it passed.
int StepInRange(int value, int step, int low, int high, int wrap);
double StepInRange(double value, double step, double low, double high, int wrap);

// Upper-cases ASCII letters up to `length` or the first terminator.
void ToUpperInPlace(char* buffer, size_t length);
std::string ToUpper(std::string_view text);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The local calendar time of `seconds` since 1970 (WallClockSeconds()).
LocalTime LocalTimeAt(int64_t seconds);
LocalTime LocalTimeNow();

}  // namespace q2
