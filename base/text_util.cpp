/*
 * Cuts and joins text, builds and checks paths, draws random text, steps numbers within a range
 * and reads the local time. SplitText does the cutting for SplitToBuffers and GetPathExtension, so
 * both inherit its dropping of empty pieces. Where a function has a buffer form and a string form,
 * the buffer form does the work. The functions hold no changing state of their own; random text
 * advances the generator passed in.
 */
#include "base/text_util.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/clock.h"
#include "platform/random.h"

namespace q2 {

std::vector<std::string> SplitText(std::string_view text, std::string_view separators) {
  // A table of the separators: one look per byte (find_first_of asks
  // memchr of the separator set for every byte of the text).
  bool is_separator[256] = {};
  // The cast keeps bytes above 127 from becoming negative indices where char is signed.
  for (char c : separators) is_separator[static_cast<unsigned char>(c)] = true;
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !is_separator[static_cast<unsigned char>(text[end])]) ++end;
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    // `end` is at a separator or at the end of the text, so this steps over it. "a,,b" gives "a",
    // then an empty stretch at 2 that is skipped, then "b" at 3.
    start = end + 1;
  }
  return pieces;
}

std::string JoinTokens(const std::vector<std::string>& tokens, int first, int last,
                       std::string_view separator) {
  std::string out;
  int size = static_cast<int>(tokens.size());
  // With 3 tokens, -2..9 becomes 0..2. An empty list gives last = -1, so the loop never runs.
  if (first < 0) first = 0;
  if (last > size - 1) last = size - 1;
  for (int i = first; i <= last; ++i) {
    if (i > first) out += separator;
    out += tokens[i];
  }
  return out;
}

std::string JoinTokens(const std::vector<std::string>& tokens, int first,
                       std::string_view separator) {
  return JoinTokens(tokens, first, static_cast<int>(tokens.size()) - 1, separator);
}

std::vector<std::string_view> SplitAtCommas(std::string_view text, EmptyPieces empty) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string_view::npos ? text.size() : comma;
    if (end > start || empty == EmptyPieces::kKeep)
      pieces.push_back(text.substr(start, end - start));
    // The exit comes after the push, so the piece behind the last comma counts too: "1," with
    // kKeep gives "1" and "".
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pieces;
}

void SplitToBuffers(std::string_view text, std::string_view delimiters,
                    std::vector<std::string>* out) {
  // `text` must not view a string inside `out`, because this destroys those strings before the
  // split reads them.
  out->clear();
  for (std::string& piece : SplitText(text, delimiters)) {
    if (piece.size() > 1023) piece.resize(1023);
    out->push_back(std::move(piece));
  }
}

std::string GetPathExtension(std::string_view path) {
  // A trailing dot adds no empty piece: "a.q2x." gives "q2x", just as "a.q2x" does.
  std::vector<std::string> pieces = SplitText(path, ".");
  if (pieces.empty()) return "";
  return pieces.back();
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty directory gets no slash, which would turn a relative name into an absolute path.
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool FileExists(const std::string& path) {
  struct stat st;
  // fopen can open a directory for reading on Linux, hence the type check; the fopen below then
  // tests read permission.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool RandomAlnumText(char* buffer, size_t size, RandomSource& random) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (!buffer || size == 0) return false;
  // The 62 leaves out the terminator of kAlphabet. Writing i + 1 < size avoids the wrap that size
  // - 1 would risk at 0.
  for (size_t i = 0; i + 1 < size; ++i) buffer[i] = kAlphabet[random.Next() % 62];
  buffer[size - 1] = '\0';
  return true;
}

std::string RandomAlnumText(size_t length, RandomSource& random) {
  // One character more than asked for takes the terminator that the buffer form writes; the resize
  // drops it again.
  std::string text(length + 1, '\0');
  RandomAlnumText(text.data(), text.size(), random);
  text.resize(length);
  return text;
}

double RoundHalfUp(double x) {
  // Ties go towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
  return std::floor(x + 0.5);
}

double AbsValue(double x) {
  return std::fabs(x);
}

template <typename T>
static int IndexOfMaxImpl(const T* values, int count) {
  int index = 0;
  T best = 0;
  for (int i = 0; i < count; ++i) {
    // The strict comparison keeps the first of equal maxima: {3, 7, 7} gives 1.
    if (values[i] > best) {
      best = values[i];
      index = i;
    }
  }
  return index;
}

int IndexOfMax(const int* values, int count) {
  return IndexOfMaxImpl(values, count);
}
int IndexOfMax(const double* values, int count) {
  return IndexOfMaxImpl(values, count);
}

template <typename T>
static T StepInRangeImpl(T value, T step, T low, T high, int wrap) {
  T v = value + step;
  // The overshoot is not carried over: 9 + 3 in 0..10 gives 0 with wrap, not 1.
  if (v > high) return wrap == 1 ? low : high;
  if (v < low) return wrap == 1 ? high : low;
  return v;
}

int StepInRange(int value, int step, int low, int high, int wrap) {
  return StepInRangeImpl(value, step, low, high, wrap);
}
double StepInRange(double value, double step, double low, double high, int wrap) {
  return StepInRangeImpl(value, step, low, high, wrap);
}

void ToUpperInPlace(char* buffer, size_t length) {
  if (!buffer) return;
  for (size_t i = 0; i < length && buffer[i] != '\0'; ++i) {
    if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
  }
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  ToUpperInPlace(out.data(), out.size());
  return out;
}

LocalTime LocalTimeAt(int64_t seconds) {
  std::time_t now = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTime LocalTimeNow() {
  return LocalTimeAt(WallClockSeconds());
}

}  // namespace q2
