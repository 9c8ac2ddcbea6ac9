#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace q2 {

bool IsValidUtf8(std::string_view text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = p[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

static std::string Convert(std::string_view input, const char* to, const char* from,
                           bool replace_bad, bool* ok) {
  *ok = true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *ok = false;
    return std::string(input);
  }
  std::string out;
  out.reserve(input.size() * 2);
  char* in_ptr = const_cast<char*>(input.data());
  size_t in_left = input.size();
  char buffer[4096];
  while (in_left > 0) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, static_cast<size_t>(out_ptr - buffer));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (!replace_bad) {
      *ok = false;
      break;
    }
    // A byte that does not start a valid character (EILSEQ), or a lead byte
    // cut off at the end (EINVAL): one replacement character, then go on.
    out += "\xEF\xBF\xBD";
    ++in_ptr;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

std::string Cp932ToUtf8(std::string_view raw) {
  bool ok;
  return Convert(raw, "UTF-8", "CP932", true, &ok);
}

namespace {

// How much a decoded text reads like real Japanese or Korean: kana, Hangul
// syllables and ideographs count for it; half-width katakana (what Korean
// bytes become when read as CP932) and Hangul jamo standing alone (what
// other bytes become when read as EUC-KR) count against it.
int Plausibility(std::string_view utf8) {
  int score = 0;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t lead = uint8_t(utf8[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t cp = lead;
    if (length == 2 && i + 1 < utf8.size()) {
      cp = (uint32_t(lead & 0x1F) << 6) | (uint8_t(utf8[i + 1]) & 0x3F);
    } else if (length == 3 && i + 2 < utf8.size()) {
      cp = (uint32_t(lead & 0x0F) << 12) | (uint32_t(uint8_t(utf8[i + 1]) & 0x3F) << 6) |
           (uint8_t(utf8[i + 2]) & 0x3F);
    }
    i += length;
    if (cp >= 0x3040 && cp <= 0x30FF) {
      score += 2;  // hiragana, katakana
    } else if (cp >= 0xAC00 && cp <= 0xD7A3) {
      score += 2;  // Hangul syllables
    } else if (cp >= 0x4E00 && cp <= 0x9FFF) {
      score += 1;  // ideographs
    } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
      score -= 1;  // half-width katakana
    } else if (cp >= 0x3131 && cp <= 0x318E) {
      score -= 1;  // compatibility jamo
    } else if (cp >= 0xE000 && cp <= 0xF8FF) {
      score -= 2;  // private use: user-defined characters
    }
  }
  return score;
}

}  // namespace

std::string EucKrToUtf8(std::string_view raw) {
  bool ok;
  return Convert(raw, "UTF-8", "EUC-KR", true, &ok);
}

TextEncoding DetectTextEncoding(std::string_view raw) {
  if (IsValidUtf8(raw)) return TextEncoding::kUtf8;
  bool cp932_clean = false, euc_kr_clean = false;
  const std::string cp932 = Convert(raw, "UTF-8", "CP932", false, &cp932_clean);
  const std::string euc_kr = Convert(raw, "UTF-8", "EUC-KR", false, &euc_kr_clean);
  // glibc's EUC-KR passes single bytes 0x80..0xA0 through as C1 controls:
  // no text is written that way.
  for (size_t i = 0; euc_kr_clean && i + 1 < euc_kr.size(); ++i) {
    if (uint8_t(euc_kr[i]) == 0xC2 && uint8_t(euc_kr[i + 1]) < 0xA0) euc_kr_clean = false;
  }
  if (euc_kr_clean && (!cp932_clean || Plausibility(euc_kr) > Plausibility(cp932))) {
    return TextEncoding::kEucKr;
  }
  return TextEncoding::kCp932;
}

std::string DisplayText(std::string_view raw) {
  switch (DetectTextEncoding(raw)) {
    case TextEncoding::kUtf8:
      return std::string(raw);
    case TextEncoding::kEucKr:
      return EucKrToUtf8(raw);
    case TextEncoding::kCp932:
      break;
  }
  return Cp932ToUtf8(raw);
}

std::string Utf8ToCp932(std::string_view text) {
  bool ok;
  std::string out = Convert(text, "CP932", "UTF-8", false, &ok);
  return ok ? out : std::string(text);
}

}  // namespace q2
