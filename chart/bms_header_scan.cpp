// The header-only pass over a chart file that fills a BMSInfoData record for
// the chart library, and the loading of the record's images.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "archive/zip_extend_archiver.h"
#include "base/bms_number_text.h"
#include "base/sha1.h"
#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "chart/bms_header_keywords.h"
#include "chart/bms_info_data.h"
#include "chart/bms_judge_range.h"
#include "chart/bms_object_builder.h"
#include "chart/bmson.h"
#include "platform/file_read.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace q2 {
namespace {

// ASCII upper case, as ToUpper applies it to a text without NUL bytes.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBase36Digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiLetter(char c) {
  return UpperAscii(c) >= 'A' && UpperAscii(c) <= 'Z';
}

// `text` upper-cased equals `word` (given in upper case).
bool EqualsUpper(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperAscii(text[i]) != word[i]) return false;
  }
  return true;
}

bool StartsWithUpper(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && EqualsUpper(text.substr(0, word.size()), word);
}

// `text` upper-cased contains `needle` (compared as it stands).
bool ContainsUpper(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < needle.size() && UpperAscii(text[at + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

// Whether a keyword of the table is one the full line treatment acts on:
// the keywords the library record reads, and the branch words.
bool IsActiveWord(HeaderKeyword word) {
  switch (word) {
    case HeaderKeyword::kLaneType:
    case HeaderKeyword::kSkin:
    case HeaderKeyword::kTitle:
    case HeaderKeyword::kSubtitle:
    case HeaderKeyword::kGenre:
    case HeaderKeyword::kArtist:
    case HeaderKeyword::kSubartist:
    case HeaderKeyword::kPlaylevel:
    case HeaderKeyword::kComment:
    case HeaderKeyword::kStageFile:
    case HeaderKeyword::kBanner:
    case HeaderKeyword::kBackBmp:
    case HeaderKeyword::kCategoryImage:
    case HeaderKeyword::kDisplayBpm:
    case HeaderKeyword::kDifficulty:
    case HeaderKeyword::kRank:
    case HeaderKeyword::kDefExRank:
    case HeaderKeyword::kDemo:
    case HeaderKeyword::kDemoFile:
    case HeaderKeyword::kPlayer:
      return true;
    default:
      return IsBranchKeyword(word);
  }
}

// Whether a "#" line whose first token is `keyword` (no quotes in it, and no
// other "#" in the line), which the keyword table reads as `word`, can do
// anything but be a channel line: an active word, or a tempo definition or
// #LNOBJ by its prefix.
bool IsActiveKeyword(std::string_view keyword, HeaderKeyword word) {
  if (IsActiveWord(word)) return true;
  switch (UpperAscii(keyword[1])) {
    case 'B':
      return StartsWithUpper(keyword, header_id_prefix::kBpm);
    case 'E':
      return StartsWithUpper(keyword, header_id_prefix::kExBpm);
    case 'L':
      return StartsWithUpper(keyword, header_id_prefix::kLnObj);
    default:
      return false;
  }
}

// ASCII letters upper-cased up to the first NUL byte, as ToUpper does.
void UpperCaseInPlace(std::string* text) {
  for (char& c : *text) {
    if (c == '\0') return;
    c = UpperAscii(c);
  }
}

// Whether `line` upper-cased as ToUpper does it (its letters up to the
// first NUL byte) holds `word` (upper case, not starting with a letter).
bool UpperCasedHolds(std::string_view line, std::string_view word) {
  for (size_t at = line.find(word[0]);
       at != std::string_view::npos && at + word.size() <= line.size();
       at = line.find(word[0], at + 1)) {
    if (!EqualsUpper(line.substr(at, word.size()), word)) continue;
    // Past a NUL byte the letters stay as they are.
    const size_t nul = line.find('\0');
    bool holds = true;
    for (size_t k = 0; k < word.size() && holds; ++k) {
      if (at + k >= nul && line[at + k] != word[k]) holds = false;
    }
    if (holds) return true;
  }
  return false;
}

bool IsTokenEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"';
}

bool IsTokenSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the bytes after a line's first one hold a "#" (which may start
// "#LNOBJ" or "#BPM") or a NUL (where the upper-casing of ToUpper stops):
// such a line gets the full treatment.
bool NeedsFullTreatment(std::string_view line) {
  const std::string_view rest = line.substr(1);
  return std::memchr(rest.data(), '#', rest.size()) != nullptr ||
         std::memchr(rest.data(), '\0', rest.size()) != nullptr;
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n' || c == '\0';
}

// The end of the line that goes on at `from` (the first CR, LF or NUL, or
// `end`), whether the bytes before it hold a "#" or a quote, which steer
// the scan of a line, and how many ":" they hold.
struct LineEnd {
  const char* end;
  bool steering_bytes;
  int colons;  // 0, 1, or 2 for two or more
};

// 0, 1, or 2 for two or more bits set (without a popcount instruction,
// which the baseline x86-64 lacks).
int OneTwoOrMore(unsigned bits) {
  return (bits != 0) + ((bits & (bits - 1)) != 0);
}

LineEnd FindLineEnd(const char* from, const char* end) {
  const char* p = from;
  bool steering = false;
  int colons = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while they lie inside the text.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  const __m128i hash = _mm_set1_epi8('#');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i colon = _mm_set1_epi8(':');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i line_ends =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                     _mm_cmpeq_epi8(bytes, nul));
    const __m128i steering_bytes =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, hash), _mm_cmpeq_epi8(bytes, quote));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(line_ends));
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(steering_bytes));
    const unsigned colon_bits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, colon)));
    if (stops != 0) {
      const int at = __builtin_ctz(stops);
      const unsigned before = (1u << at) - 1;
      steering = steering || (marks & before) != 0;
      colons += OneTwoOrMore(colon_bits & before);
      return {p + at, steering, std::min(colons, 2)};
    }
    steering = steering || marks != 0;
    colons += OneTwoOrMore(colon_bits);
    p += 16;
  }
#endif
  for (; p < end && !IsLineEnd(*p); ++p) {
    if (*p == '#' || *p == '"') steering = true;
    if (*p == ':') ++colons;
  }
  return {p, steering, std::min(colons, 2)};
}

// "#WAVxx" and "#BMPxx" in any case: sound and image definitions, the most
// common lines after the channel lines, which no keyword of the scan starts
// like.
bool IsSoundOrImageDefinition(std::string_view line) {
  if (line.size() < 4) return false;
  const char a = UpperAscii(line[1]), b = UpperAscii(line[2]), c = UpperAscii(line[3]);
  return (a == 'W' && b == 'A' && c == 'V') || (a == 'B' && b == 'M' && c == 'P');
}

// The first two non-empty pieces of `text` between commas (as SplitAtCommas
// with EmptyPieces::kDrop gives them); false when there are fewer.
bool FirstTwoPieces(std::string_view text, std::string_view* first, std::string_view* second) {
  std::string_view* const pieces[2] = {first, second};
  int found = 0;
  size_t start = 0;
  while (found < 2 && start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) *pieces[found++] = text.substr(start, comma - start);
    start = comma + 1;
  }
  return found == 2;
}

// #PLAYLEVEL as a number: 0 only for a written "0", otherwise the leading
// integer with 0 (no number) taken as -1.
int PlaylevelNumber(std::string_view first_token) {
  if (first_token == "0") return 0;
  int level = ReadChartInt(first_token);
  return level == 0 ? -1 : level;
}

void LoadSlot(GraphicsDevice* device, const std::string& file, std::unique_ptr<Texture>* slot) {
  if (!device) return;
  slot->reset();
  LoadTexture(device, file, slot);
}

// The header pass over a chart, fed its whole text or one line at a time.
//
// What the pass computes is defined line by line on the upper-cased line
// and its tokens: a pre-scan over all lines finds the long-note end text
// (#LNOBJ, last one wins) and the branch words, then the main pass reads
// the keywords and the channel lines. Both happen here in one pass: the
// note-channel data that the long-note end text is looked for in is kept
// (as views into the caller's text) until the last line has been seen.
//
// Most lines are channel lines ("#mmmcc:data") or definitions the pass
// ignores (#WAVxx, #BMPxx). The text is read in one pass that finds each
// line's end and, on the way, whether it holds a "#" after its first byte
// or a quote, and its colons. A line without "#" and quotes is classified
// without copying it: a channel line with one ":" is read in place at
// once, #WAVxx and #BMPxx by their prefix, any other by its first token,
// which decides whether it is a keyword. Every other "#" line (keywords, branch words, #LNOBJ, and
// any line with an odd byte) gets the full treatment of upper-casing and tokenising, into buffers
// the scan keeps for its next lines.
class HeaderScan {
 public:
  HeaderScan(BMSInfoData* info, GraphicsDevice* device) : info_(*info), device_(device) {}

  // The lines of `bytes` as TextFileBuffer::SplitLines splits them: CR, LF
  // and NUL end a line, a leading byte-order mark is skipped, and so are
  // the blanks before the "#" of an indented line. Lines that are empty or
  // do not start with "#" do nothing, so they are only passed over.
  // `bytes` stays alive for the call.
  void RunText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // A line of notes holds about 70 bytes.
    pending_notes_.reserve(bytes.size() / 64 + 16);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      while (p < end && IsLineEnd(*p)) ++p;
      if (p == end) break;
      const char* start = p;
      if (*start == ' ' || *start == '\t') {
        const char* first = start;
        while (first < end && (*first == ' ' || *first == '\t')) ++first;
        if (first < end && *first == '#') start = first;
      }
      const LineEnd line_end = FindLineEnd(start + 1, end);
      p = line_end.end;
      if (*start != '#') continue;
      const std::string_view line(start, static_cast<size_t>(line_end.end - start));
      if (line_end.steering_bytes) {
        Line(line);
      } else if (line_end.colons == 1 && line.size() >= 9 && line[6] == ':' &&
                 !IsAsciiLetter(line[1])) {
        // A channel line whose one ":" ends the channel part: its data is
        // the rest of the line.
        ChannelData<true>(line, line.substr(7));
      } else {
        PlainLine(line, false);
      }
    }
    Finish();
  }

  // `lines` are views into text that stays alive for the call; they may
  // hold any bytes.
  void RunLines(const std::vector<std::string_view>& lines) {
    pending_notes_.reserve(lines.size());
    for (std::string_view line : lines) Line(line);
    Finish();
  }

  void RunLines(const std::vector<std::string>& lines) {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    RunLines(views);
  }

 private:
  // `line` must stay alive until Finish.
  void Line(std::string_view line) {
    if (line.empty() || line[0] != '#') return;
    if (NeedsFullTreatment(line)) return FullLine(line);
    PlainLine(line, std::memchr(line.data(), '"', line.size()) != nullptr);
  }

  // A "#" line without a "#" after its first byte and without NUL bytes;
  // `quote`: it holds a quote somewhere.
  void PlainLine(std::string_view line, bool quote) {
    // The first token ends at a blank, CR, LF or quote; a quote in it needs
    // the full treatment. Only a token with a letter after its "#" can be a
    // keyword, so a channel line without quotes needs no look at its token.
    const bool letter = line.size() >= 2 && IsAsciiLetter(line[1]);
    if (letter && !quote && IsSoundOrImageDefinition(line)) {
      // No active keyword starts like these.
    } else if (letter || quote) {
      size_t keyword_end = 1;
      while (keyword_end < line.size() && !IsTokenEnd(line[keyword_end])) ++keyword_end;
      if (keyword_end < line.size() && line[keyword_end] == '"') return FullLine(line);
      if (letter) {
        // The token is the line's first token as SplitHeaderTokens cuts it.
        const std::string_view keyword = line.substr(0, keyword_end);
        const HeaderKeyword word = FindHeaderKeyword(keyword);
        if (IsActiveKeyword(keyword, word)) {
          // No "#" but the first: #LNOBJ can only start the line.
          SplitTokens(line);
          return KeywordLine(line, word, StartsWithUpper(keyword, header_id_prefix::kLnObj));
        }
      }
    }
    if (line.size() >= 9 && line[6] == ':') ChannelLine<true>(line);
  }

  // The tokens of `line` as SplitHeaderTokens cuts them (blanks, tabs, CR
  // and LF separate, quotes join and are dropped), as views into
  // token_bytes_, valid until the next call.
  void SplitTokens(std::string_view line) {
    tokens_.clear();
    // Every token byte is a byte of the line.
    if (token_bytes_.size() < line.size()) token_bytes_.resize(line.size());
    char* const bytes = token_bytes_.data();
    size_t out = 0;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsTokenSeparator(line[i])) ++i;
      if (i >= line.size()) break;
      const size_t begin = out;
      bool quoted = false;
      for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
          quoted = !quoted;
        } else if (!quoted && IsTokenSeparator(c)) {
          break;
        } else {
          bytes[out++] = c;
        }
      }
      tokens_.emplace_back(bytes + begin, out - begin);
    }
  }

  // The tokens after the first joined by single blanks (a view into the
  // tokens or into value_).
  std::string_view Value() {
    if (tokens_.size() < 2) return {};
    if (tokens_.size() == 2) return tokens_[1];
    value_.clear();
    for (size_t i = 1; i < tokens_.size(); ++i) {
      if (i > 1) value_ += ' ';
      value_ += tokens_[i];
    }
    return value_;
  }

  // A "#" line as the definition reads it: the pre-scan step, then the
  // keyword table on its tokens.
  void FullLine(std::string_view line) {
    SplitTokens(line);
    KeywordLine(line, tokens_.empty() ? HeaderKeyword::kNone : FindHeaderKeyword(tokens_[0]),
                UpperCasedHolds(line, header_id_prefix::kLnObj));
  }

  // The full treatment of `line`, cut into tokens_, whose first token the
  // keyword table reads as `word`; `holds_lnobj`: the upper-cased line
  // holds "#LNOBJ".
  void KeywordLine(std::string_view line, HeaderKeyword word, bool holds_lnobj) {
    // The tokens of the upper-cased line are those of the line upper-cased
    // (case changes no separator or quote), and the keyword table ignores
    // case, so the line's own first token tells a branch word.
    if (holds_lnobj) {
      // The text as the upper-cased line holds it (ToUpper stops at a NUL).
      upper_.assign(line);
      UpperCaseInPlace(&upper_);
      std::vector<std::string> upper_tokens;
      SplitHeaderTokens(upper_, &upper_tokens);
      if (upper_tokens.size() >= 2) longnote_end_ = upper_tokens[1];
    } else if (IsBranchKeyword(word)) {
      info_.use_random = true;
    }

    if (tokens_.empty()) return;
    const bool has_value = tokens_.size() >= 2;
    const std::string_view value = Value();
    const std::string_view first = has_value ? tokens_[1] : value;

    switch (word) {
      case HeaderKeyword::kLaneType: {
        info_.lanetype = value;
        return;
      }
      case HeaderKeyword::kSkin: {
        info_.skin_filename = value;
        return;
      }
      case HeaderKeyword::kTitle: {
        info_.title = value;
        return;
      }
      case HeaderKeyword::kSubtitle: {
        info_.subtitle = value;
        return;
      }
      case HeaderKeyword::kGenre: {
        info_.genre = value;
        return;
      }
      case HeaderKeyword::kArtist: {
        info_.artist = value;
        return;
      }
      case HeaderKeyword::kSubartist: {
        for (std::string* slot : {&info_.subartist1, &info_.subartist2, &info_.subartist3}) {
          if (slot->empty()) {
            *slot = value;
            break;
          }
        }
        return;
      }
      case HeaderKeyword::kPlaylevel: {
        if (!has_value) return;
        info_.playlevel = PlaylevelNumber(first);
        info_.playlevel_text = value;
        return;
      }
      case HeaderKeyword::kComment: {
        info_.comment = value;
        return;
      }
      case HeaderKeyword::kStageFile: {
        info_.stagefile_filename = value;
        LoadSlot(device_, info_.stagefile_filename, &info_.stagefile_texture);
        return;
      }
      case HeaderKeyword::kBanner: {
        info_.banner_filename = value;
        LoadSlot(device_, info_.banner_filename, &info_.banner_texture);
        return;
      }
      case HeaderKeyword::kBackBmp: {
        info_.backbmp_filename = value;
        LoadSlot(device_, info_.backbmp_filename, &info_.backbmp_texture);
        return;
      }
      case HeaderKeyword::kCategoryImage: {
        std::string* names[3] = {&info_.categoryimage1_filename, &info_.categoryimage2_filename,
                                 &info_.categoryimage3_filename};
        for (int i = 0; i < 3; ++i) {
          if (names[i]->empty()) {
            *names[i] = value;
            LoadSlot(device_, *names[i], &info_.category_textures[i]);
            break;
          }
        }
        return;
      }
      case HeaderKeyword::kDisplayBpm: {
        display_tempo_seen_ = true;
        DebugTrace("#DISPLAYBPM\n");
        if (has_value) DisplayTempo(first);
        return;
      }
      case HeaderKeyword::kDifficulty: {
        if (!has_value) return;
        int difficulty = ReadChartInt(value);
        info_.difficulty = difficulty >= 1 && difficulty <= 5 ? difficulty : 2;
        return;
      }
      case HeaderKeyword::kBpm: {
        if (!has_value || display_tempo_seen_) return;
        double bpm = ReadChartReal(value);
        info_.bpm_default = bpm <= 0 ? 130.0 : bpm;
        start_tempo_seen_ = true;
        DebugTrace("bpm_default: %lf\n", info_.bpm_default);
        return;
      }
      case HeaderKeyword::kRank: {
        if (has_value) info_.rank = RankFactorOfRank(ReadChartInt(value));
        return;
      }
      case HeaderKeyword::kDefExRank: {
        if (!has_value) return;
        info_.rank = ClampRankFactor(ReadChartReal(value) * 0.01);
        return;
      }
      case HeaderKeyword::kDemo: {
        if (!has_value) return;
        if (first.find(',') == std::string_view::npos) {
          info_.demo_start = ReadChartInt(first);
          info_.demo_end = -1;
        } else {
          std::string_view start, end;
          if (FirstTwoPieces(first, &start, &end)) {
            info_.demo_start = ReadChartInt(start);
            info_.demo_end = ReadChartInt(end);
          }
        }
        return;
      }
      case HeaderKeyword::kDemoFile: {
        info_.demo_filename = value;
        return;
      }
      case HeaderKeyword::kPlayer: {
        if (has_value) lane_use_.player = ReadChartInt(first);
        return;
      }
      default:
        break;
    }
    // The first token upper-cased as ToUpper does (up to a NUL).
    keyword_.assign(tokens_[0]);
    UpperCaseInPlace(&keyword_);
    if ((keyword_.find(header_id_prefix::kBpm) != std::string::npos && keyword_.size() > 4) ||
        (keyword_.find(header_id_prefix::kExBpm) != std::string::npos && keyword_.size() > 6)) {
      if (!has_value || display_tempo_seen_) return;
      TempoCandidate(ReadChartReal(first));
      DebugTrace("bpm_min/max: %lf - %lf\n", info_.bpm_min, info_.bpm_max);
    } else if (line.size() >= 9 && line[6] == ':') {
      // The upper-cased copy as it stands (ToUpper stops at a NUL byte).
      upper_.assign(line);
      UpperCaseInPlace(&upper_);
      ChannelLine<false>(upper_);
    }
  }

  void TempoCandidate(double v) {
    if (v > info_.bpm_max) info_.bpm_max = v;
    if (v < info_.bpm_min || info_.bpm_min < 0) info_.bpm_min = v;
  }

  void DisplayTempo(std::string_view t) {
    if (t.find('?') != std::string_view::npos) info_.bpm_question_mark = true;
    if (t.find(',') != std::string_view::npos) {
      std::string_view low, high;
      if (FirstTwoPieces(t, &low, &high)) {
        info_.bpm_min = ReadChartReal(low);
        info_.bpm_max = ReadChartReal(high);
      } else {
        info_.bpm_string = t;
      }
    } else {
      info_.bpm_default = ReadChartReal(t);
      if (info_.bpm_default == 0) info_.bpm_string = t;
    }
  }

  // "#mmmcc:data" split at ":" (empty pieces dropped): the channel part must
  // be the six bytes before the first ":", the data is the next piece. Reads
  // the tempo objects of channel 03 and the marks of long notes (channels
  // 5x / 6x, or the #LNOBJ text in 1x / 2x) and mines (Dx / Ex).
  //
  // kRaw: `line` is the chart's line, without NUL bytes, read as its
  // upper-cased form; the data is a view into it. Otherwise `line` is
  // already the upper-cased copy, a temporary, whose data is copied when
  // it must be kept.
  template <bool kRaw>
  void ChannelLine(std::string_view line) {
    const size_t first_colon = line.find(':', 1);
    if (first_colon != 6) return;
    size_t begin = 7;
    while (begin < line.size() && line[begin] == ':') ++begin;
    if (begin == line.size()) return;
    const size_t end = std::min(line.find(':', begin), line.size());
    ChannelData<kRaw>(line, line.substr(begin, end - begin));
  }

  // The objects of a channel line ("#mmmcc" then ":" at 6, no other ":"
  // before `data`) whose data piece is `data`, a view into `line`.
  template <bool kRaw>
  void ChannelData(std::string_view line, std::string_view data) {
    const char high = kRaw ? UpperAscii(line[4]) : line[4];
    const char low = kRaw ? UpperAscii(line[5]) : line[5];
    if (!IsBase36Digit(high) || !IsBase36Digit(low)) return;
    if (high == '1' || high == '2' || high == '5' || high == '6' || high == 'D' || high == 'E') {
      MarkLaneUse(high, low, data);
    }
    if (high == '0' && low == '3') {
      // Hex digits read the same in either case.
      for (size_t i = 0; i + 2 <= data.size(); i += 2) {
        int bpm = ReadChartInt(data.substr(i, 2), 16);
        if (bpm >= 1 && bpm <= 255) TempoCandidate(bpm);
      }
    } else if (high == '1' || high == '2') {
      // Looked for once the final long-note end text is known.
      if (info_.use_longnote) return;
      if (kRaw) {
        pending_notes_.push_back(data);
      } else {
        pending_upper_notes_.emplace_back(data);
      }
    } else if (high == '5' || high == '6') {
      MarkLongNotes();
    } else if (high == 'D' || high == 'E') {
      info_.use_mine = true;
      DebugTrace("use_mine\n");
    }
  }

  // A note channel whose data holds an object (any slot digit but 0) marks
  // its lane as used for the layout.
  void MarkLaneUse(char high, char low, std::string_view data) {
    const int side = high == '1' || high == '5' || high == 'D' ? 1 : 2;
    const int lane = low >= '0' && low <= '9' ? low - '0' : low - 'A' + 10;
    if (lane_use_.Used(side, lane)) return;
    for (char c : data) {
      if (c != '0' && IsBase36Digit(UpperAscii(c))) {
        lane_use_.Mark(side, lane);
        return;
      }
    }
  }

  void MarkLongNotes() {
    info_.use_longnote = true;
    pending_notes_.clear();
    pending_upper_notes_.clear();
    DebugTrace("use_longnote\n");
  }

  // After the last line: the note channels against the long-note end text
  // of the whole chart, the tempo range and the layout.
  void Finish() {
    MatchLongNoteEnd();
    StartTempoInRange();
    info_.layout = DetectGameLayout(lane_use_, IsNineButtonFileName(info_.bms_filename));
  }

  // The note channels against the long-note end text of the whole chart.
  void MatchLongNoteEnd() {
    if (info_.use_longnote || longnote_end_.empty()) return;
    for (std::string_view data : pending_notes_) {
      if (ContainsUpper(data, longnote_end_)) return MarkLongNotes();
    }
    for (const std::string& data : pending_upper_notes_) {
      if (data.find(longnote_end_) != std::string::npos) return MarkLongNotes();
    }
  }

  // A chart that changes tempo plays its start tempo too: 120 with changes
  // to 180 only is the range 120-180, not 180 alone. A display tempo is
  // what the chart asks to show and stays as it is.
  void StartTempoInRange() {
    if (!start_tempo_seen_ || display_tempo_seen_ || info_.bpm_min <= 0) return;
    TempoCandidate(info_.bpm_default);
  }

  BMSInfoData& info_;
  GraphicsDevice* device_;
  std::string longnote_end_;
  bool display_tempo_seen_ = false;
  bool start_tempo_seen_ = false;
  // Data of the 1x / 2x lines seen while use_longnote is not set: views
  // into lines read in place, copies of upper-cased lines otherwise.
  std::vector<std::string_view> pending_notes_;
  std::vector<std::string> pending_upper_notes_;
  ChartLaneUse lane_use_;
  // The full treatment's buffers, kept from line to line.
  std::string upper_;
  std::string token_bytes_;
  std::vector<std::string_view> tokens_;
  std::string value_;
  std::string keyword_;
};

std::string DirectoryPart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// Reads, enters the chart's directory and scans. `chart_file` is the file
// to read (relative to the current directory), `chart_dir` the directory
// that file lies in, entered for the scan ("" = stay).
bool ScanChartFile(BMSInfoData* info, const std::string& chart_file, const std::string& chart_dir,
                   GraphicsDevice* device, const std::string& work_dir, bool in_package,
                   const ravo::ArchiveSecrets* archive_secrets) {
  // The chart's bytes, read once for the hash and the lines (a packed chart
  // is hashed as the archive and read as the chart it unpacks to).
  std::string bytes;
  const bool packed = in_package && GetPathExtension(info->bms_filename) == "q2s";
  const bool read =
      !packed && ReadRegularFile(chart_file, kMaxChartFileBytes, &bytes) == FileReadStatus::kRead;
  info->bms_hash = read ? Sha1OfText(bytes) : Sha1OfFile(chart_file);

  if (packed && GetPathExtension(info->bms_filename) == "q2s") {
    // The packed chart unpacks from inside its directory; the work directory
    // must therefore not depend on the current one.
    std::error_code ec;
    std::string destination = std::filesystem::absolute(work_dir, ec).string();
    std::string unpacked;
    {
      SmartChangeDirectory guard;
      if (!ChangeDirectoryStepwise(chart_dir)) {
        DebugTrace("_chdir() failed.\n");
        return false;
      }
      unpacked = ExtractPackageFile(ResolvePath(LastComponent(chart_file)), destination,
                                    archive_secrets ? *archive_secrets : ravo::ArchiveSecrets());
    }
    if (ReadRegularFile(unpacked, kMaxChartFileBytes, &bytes) != FileReadStatus::kRead) {
      return false;
    }
  } else if (!read) {
    return false;
  }
  if (bytes.empty()) return false;  // an empty chart is no chart
  if (LooksLikeBmson(bytes)) {
    if (!info->ScanBmsonHeader(bytes)) return false;
    SmartChangeDirectory guard;
    if (!ChangeDirectoryStepwise(chart_dir)) {
      DebugTrace("_chdir() failed.\n");
      return false;
    }
    if (device) {
      LoadSlot(device, info->stagefile_filename, &info->stagefile_texture);
      LoadSlot(device, info->banner_filename, &info->banner_texture);
      LoadSlot(device, info->backbmp_filename, &info->backbmp_texture);
    }
    return true;
  }
  SmartChangeDirectory guard;
  if (!ChangeDirectoryStepwise(chart_dir)) {
    DebugTrace("_chdir() failed.\n");
    return false;
  }
  HeaderScan(info, device).RunText(bytes);
  return true;
}

}  // namespace

bool BMSInfoData::ScanHeader(const std::string& chart_path) {
  ResetFields();
  bms_directory = DirectoryPart(chart_path);
  bms_filename = LastComponent(chart_path);
  std::string resolved = ResolvePath(chart_path);
  return ScanChartFile(this, resolved, DirectoryPart(resolved), nullptr, "", false, nullptr);
}

bool BMSInfoData::ScanHeader(const std::string& file_name, const std::string& directory,
                             GraphicsDevice* device, const std::string& work_dir, bool in_package,
                             const ravo::ArchiveSecrets* archive_secrets) {
  ResetFields();
  bms_directory = directory;
  bms_filename = file_name;
  // Direct play names the chart by its directory and file name from the
  // program's directory; the library scan calls from inside the chart's
  // directory, where `directory` may be written relative to somewhere else.
  if (!directory.empty() && !IsAbsolute(file_name)) {
    std::string joined = directory;
    if (joined.back() != '/' && joined.back() != '\\') joined += '/';
    std::string resolved = ResolvePath(joined + file_name);
    if (FileExists(resolved)) {
      return ScanChartFile(this, resolved, DirectoryPart(resolved), device, work_dir, in_package,
                           archive_secrets);
    }
  }
  std::string resolved = ResolvePath(file_name);
  return ScanChartFile(this, resolved, DirectoryPart(resolved), device, work_dir, in_package,
                       archive_secrets);
}

void BMSInfoData::ScanHeaderLines(const std::vector<std::string>& lines) {
  HeaderScan(this, nullptr).RunLines(lines);
}

void BMSInfoData::ScanHeaderLines(const std::vector<std::string_view>& lines) {
  HeaderScan(this, nullptr).RunLines(lines);
}

void BMSInfoData::ScanHeaderText(std::string_view bytes) {
  HeaderScan(this, nullptr).RunText(bytes);
}

void BMSInfoData::LoadImages(GraphicsDevice* device) {
  struct Image {
    const std::string* name;
    std::unique_ptr<Texture>* texture;
  };
  const Image images[] = {
      {&stagefile_filename, &stagefile_texture},
      {&banner_filename, &banner_texture},
      {&backbmp_filename, &backbmp_texture},
      {&categoryimage1_filename, &category_textures[0]},
      {&categoryimage2_filename, &category_textures[1]},
      {&categoryimage3_filename, &category_textures[2]},
  };
  bool missing = false;
  for (const Image& image : images) {
    if (!image.name->empty() && !*image.texture) missing = true;
  }
  if (!missing) return;

  SmartChangeDirectory guard;
  if (!ChangeDirectoryStepwise(bms_directory)) {
    DebugTrace("_chdir() failed.\n");
    return;
  }
  if (!device) return;
  for (const Image& image : images) {
    if (!image.name->empty() && !*image.texture) LoadTexture(device, *image.name, image.texture);
  }
}

}  // namespace q2
