// File names as charts, skins, lists and archives write them, resolved on a
// case-sensitive Linux file system. Charts come from Windows: `\` and `/`
// are both separators, names may differ in case from the files on disk, and
// names may be written in Shift-JIS while the files carry UTF-8 names.
// Thread-safe (reads directories; keeps no state).
#pragma once

#include <string>
#include <string_view>

namespace q2 {

// `\` -> `/`.
std::string NormalizeSeparators(std::string_view path);

// The path on disk for `path` (relative to the current directory, or
// absolute): every component that does not exist as written is looked up in
// its directory case-insensitively and, when it is not valid UTF-8, also as
// its CP932 -> UTF-8 form. Components that cannot be found are kept as
// written, so opening the result fails as opening a missing file does.
// The result uses `/`.
std::string ResolvePath(std::string_view path);

// The current directory as an absolute path of any length; "" when it cannot
// be read (removed, or no permission on a folder above it).
std::string CurrentDirectory();

}  // namespace q2
