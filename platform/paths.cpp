/*
 * Maps file names to what is on disk by walking the path one component at a time, scanning a
 * directory only where the exact name is missing. Each name found becomes part of the directory
 * searched for the next one. Nothing is cached, so every call looks at the disk again.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/text_encoding.h"

namespace q2 {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Only A to Z change, so the bytes of multi-byte UTF-8 characters stay intact.
std::string FoldAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The entry of `directory` that matches `name` ignoring ASCII case, or as
// the UTF-8 form of a CP932 name; "" when none does.
std::string FindEntry(const std::string& directory, const std::string& name) {
  std::string folded = FoldAscii(name);
  std::string folded_utf8;
  if (!IsValidUtf8(name)) folded_utf8 = FoldAscii(Cp932ToUtf8(name));
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return "";
  std::string exact_utf8, match;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string entry_name = entry->d_name;
    std::string folded_entry = FoldAscii(entry_name);
    if (folded_entry == folded) {
      match = entry_name;
      break;
    }
    // The converted name is only a fallback: the scan goes on, since a later entry that matches
    // the name as written wins.
    if (!folded_utf8.empty() && folded_entry == folded_utf8 && match.empty()) match = entry_name;
  }
  ::closedir(dir);
  return match;
}

}  // namespace

std::string NormalizeSeparators(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// With only bgm/song.wav on disk, BGM\Song.WAV becomes BGM/Song.WAV, then resolves to bgm/ and
// finally to bgm/song.wav.
std::string ResolvePath(std::string_view path) {
  std::string normalized = NormalizeSeparators(path);
  if (normalized.empty() || Exists(normalized)) return normalized;

  bool absolute = normalized[0] == '/';
  std::vector<std::string> components;
  size_t start = 0;
  // Empty components are dropped, so a//b gives a and b.
  while (start <= normalized.size()) {
    size_t slash = normalized.find('/', start);
    if (slash == std::string::npos) slash = normalized.size();
    if (slash > start) components.push_back(normalized.substr(start, slash - start));
    start = slash + 1;
  }
  bool trailing_slash = normalized.back() == '/';

  std::string resolved = absolute ? "/" : "";
  bool lost = false;  // once a component is missing, the rest stay as written
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    std::string candidate = resolved + component;
    if (!lost && component != "." && component != ".." && !Exists(candidate)) {
      std::string found = FindEntry(resolved, component);
      if (found.empty()) {
        lost = true;
      } else {
        candidate = resolved + found;
      }
    }
    resolved = candidate;
    // The slash turns the path so far into the directory that the next component is looked up in.
    if (i + 1 < components.size() || trailing_slash) resolved += '/';
  }
  return resolved;
}

std::string CurrentDirectory() {
  // With no buffer, getcwd allocates what the path needs, also past PATH_MAX.
  char* path = getcwd(nullptr, 0);
  if (!path) return std::string();
  std::string current(path);
  std::free(path);
  return current;
}

}  // namespace q2
