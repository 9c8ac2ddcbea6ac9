// Display conversion of raw texts. Charts and skins keep their texts as raw
// bytes (hashes are over the raw file); the screen and JSON output show
// valid UTF-8 as it is and read anything else as CP932 (Shift-JIS with the
// Microsoft extensions) or, when that reads more plausibly, as EUC-KR (many
// Korean charts carry EUC-KR titles), with U+FFFD for each byte that does
// not convert. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace q2 {

bool IsValidUtf8(std::string_view text);

enum class TextEncoding { kUtf8, kCp932, kEucKr };

// Which encoding a raw text is in: UTF-8 when it is valid UTF-8; else
// EUC-KR when it decodes cleanly as EUC-KR and either does not decode as
// CP932 or reads more plausibly as EUC-KR (Hangul syllables against the
// half-width katakana Korean bytes make in CP932); else CP932.
TextEncoding DetectTextEncoding(std::string_view raw);

std::string DisplayText(std::string_view raw);

// EUC-KR bytes to UTF-8 (bad bytes become U+FFFD).
std::string EucKrToUtf8(std::string_view raw);

// CP932 bytes to UTF-8 (bad bytes become U+FFFD), whatever the input is.
std::string Cp932ToUtf8(std::string_view raw);

// UTF-8 to CP932; the input unchanged when it does not convert.
std::string Utf8ToCp932(std::string_view text);

}  // namespace q2
