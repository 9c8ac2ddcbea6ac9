/*
 * Small helpers for reading mode files: absent elements and numbers become an empty string or 0,
 * and relative paths count from the directory that is current at the call.
 */
#include "modes/mode_files.h"

#include <tinyxml2.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "library/package_file.h"
#include "platform/paths.h"

namespace q2 {

std::string CurrentDirectoryPath() {
  return CurrentDirectory();
}

std::string AbsoluteFileOf(const std::string& text) {
  if (text.empty()) return std::string();
  std::string resolved = ResolvePath(text);
  if (!resolved.empty() && resolved[0] == '/') return resolved;
  const std::string current = CurrentDirectoryPath();
  if (current.empty()) return resolved;
  // The root already ends in a slash: there a.xml gives /a.xml, not //a.xml.
  return current == "/" ? "/" + resolved : current + "/" + resolved;
}

std::string ElementTextOf(const tinyxml2::XMLElement* parent, const char* name) {
  if (!parent) return std::string();
  const tinyxml2::XMLElement* element = parent->FirstChildElement(name);
  const char* text = element ? element->GetText() : nullptr;
  return text ? std::string(text) : std::string();
}

int LeadingInteger(const char* text, bool* found) {
  if (found) *found = false;
  if (!text) return 0;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // No digits were read, which found keeps apart from a real 0; trailing text is accepted, so
  // 12abc gives 12.
  if (end == text) return 0;
  if (found) *found = true;
  // strtoll stops at the limits of long long, so even longer digit strings end at the int limits
  // here.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool ChangeToDirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return true;
  return ChangeDirectoryStepwise(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string UnpackedPathOf(const std::string& path, const WorkFolder& work_dir) {
  if (GetPathExtension(path) != "q2x") return path;
  return ExtractPackageFile(ResolvePath(path), work_dir);
}

}  // namespace q2
