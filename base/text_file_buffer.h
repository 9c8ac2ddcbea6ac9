// The lines of one text file as raw bytes (charts are Shift-JIS; nothing is
// converted). CR, LF and NUL end a line; a run of them ends one line only,
// so blank lines disappear, except that a file starting with terminators
// yields one empty first line. A leading UTF-8 byte-order mark is skipped,
// and so are the spaces and tabs before a line's first character when that
// is '#' (indented chart lines). Main thread or one thread per buffer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q2 {

class TextFileBuffer {
 public:
  // False for an empty path, an unreadable file, a file that is not a
  // regular file (FIFO, device), one larger than kMaxChartFileBytes or an
  // empty file; the buffer is then empty. Never blocks.
  bool Load(const std::string& path);
  // Splits `bytes` as Load splits a file's contents.
  void LoadFromBytes(std::string_view bytes);
  // The same lines as views into `bytes` (which must outlive them), without
  // copying: what a reader that only looks at the lines uses.
  static void SplitLines(std::string_view bytes, std::vector<std::string_view>* lines);
  bool ReadLine(std::string* line);
  void Clear();

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  size_t cursor_ = 0;
};

}  // namespace q2
