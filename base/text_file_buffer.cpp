/*
 * Text is cut into lines at CR, LF or NUL, and the lines are handed out in order. Load reads a
 * file and passes its bytes to LoadFromBytes, which lets SplitLines find the lines as views and
 * copies them into lines_. ReadLine then moves cursor_ through them; Clear resets both together,
 * so a new load starts at its first line.
 */
#include "base/text_file_buffer.h"

#include <cstring>

#include "platform/file_read.h"

namespace q2 {

bool TextFileBuffer::Load(const std::string& path) {
  Clear();
  std::string bytes;
  if (ReadRegularFile(path, kMaxChartFileBytes, &bytes) != FileReadStatus::kRead) return false;
  if (bytes.empty()) return false;
  LoadFromBytes(bytes);
  return true;
}

void TextFileBuffer::SplitLines(std::string_view bytes, std::vector<std::string_view>* lines) {
  lines->clear();
  // A UTF-8 byte-order mark written by an editor is not part of the first
  // line.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  auto is_end = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  size_t i = 0;
  // "\r\n\r\n#A" yields an empty line and then "#A".
  if (!bytes.empty() && is_end(bytes[0])) {
    lines->emplace_back();
    while (i < bytes.size() && is_end(bytes[i])) ++i;
  }
  const char* const data = bytes.data();
  while (i < bytes.size()) {
    const size_t start = i;
    // The line ends at the next LF, or at a CR or NUL before it.
    const void* lf = std::memchr(data + start, '\n', bytes.size() - start);
    i = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : bytes.size();
    // Each search covers only the part before the terminator found so far, so the earliest one
    // wins: in "ab", NUL, "c", CR, "d", LF the end moves from 6 to 4 to 2.
    if (const void* cr = std::memchr(data + start, '\r', i - start)) {
      i = static_cast<size_t>(static_cast<const char*>(cr) - data);
    }
    if (const void* nul = std::memchr(data + start, '\0', i - start)) {
      i = static_cast<size_t>(static_cast<const char*>(nul) - data);
    }
    std::string_view line = bytes.substr(start, i - start);
    // Indented '#' lines read as other players read them.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      const size_t first = line.find_first_not_of(" \t");
      // "  #A" becomes "#A", but "  A" and a line of blanks keep their indentation.
      if (first != std::string_view::npos && line[first] == '#') line.remove_prefix(first);
    }
    lines->push_back(line);
    while (i < bytes.size() && is_end(bytes[i])) ++i;
  }
}

void TextFileBuffer::LoadFromBytes(std::string_view bytes) {
  Clear();
  std::vector<std::string_view> views;
  SplitLines(bytes, &views);
  lines_.reserve(views.size());
  // Copied because the views point into `bytes`, which in Load is a local string.
  for (std::string_view line : views) lines_.emplace_back(line);
}

bool TextFileBuffer::ReadLine(std::string* line) {
  if (cursor_ >= lines_.size()) return false;
  *line = lines_[cursor_++];
  return true;
}

void TextFileBuffer::Clear() {
  lines_.clear();
  cursor_ = 0;
}

}  // namespace q2
