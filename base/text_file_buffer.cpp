#include "base/text_file_buffer.h"

#include <cstdio>

namespace q2 {

bool TextFileBuffer::Load(const std::string& path) {
  Clear();
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || bytes.empty()) return false;
  LoadFromBytes(bytes);
  return true;
}

void TextFileBuffer::LoadFromBytes(std::string_view bytes) {
  Clear();
  auto is_end = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  size_t i = 0;
  if (!bytes.empty() && is_end(bytes[0])) {
    lines_.emplace_back();
    while (i < bytes.size() && is_end(bytes[i])) ++i;
  }
  while (i < bytes.size()) {
    size_t start = i;
    while (i < bytes.size() && !is_end(bytes[i])) ++i;
    lines_.emplace_back(bytes.substr(start, i - start));
    while (i < bytes.size() && is_end(bytes[i])) ++i;
  }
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
