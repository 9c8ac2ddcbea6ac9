// Display conversion of raw texts. Charts and skins keep their texts as raw
// bytes (hashes are over the raw file); the screen and JSON output show
// valid UTF-8 as it is and read anything else as CP932 (Shift-JIS with the
// Microsoft extensions), with U+FFFD for each byte that does not convert.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace q2 {

bool IsValidUtf8(std::string_view text);

std::string DisplayText(std::string_view raw);

// CP932 bytes to UTF-8 (bad bytes become U+FFFD), whatever the input is.
std::string Cp932ToUtf8(std::string_view raw);

// UTF-8 to CP932; the input unchanged when it does not convert.
std::string Utf8ToCp932(std::string_view text);

}  // namespace q2
