// The header scan of a chart's text as a plain line-by-line pass: the text
// split into a table of lines, each "#" line classified with memchr and a
// linear keyword table, keyword lines upper-cased and tokenised into fresh
// strings. It is the definition the engine's header scan
// (BMSInfoData::ScanHeaderText and ScanHeaderLines) is checked against,
// field for field, by the header-scan tests, the fuzz target and the
// header-scan bench. Test code only: nothing in the engine includes it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/bms_number_text.h"
#include "base/text_util.h"
#include "chart/bms_header_keywords.h"
#include "chart/bms_info_data.h"
#include "chart/bms_judge_range.h"
#include "chart/bms_object_builder.h"
#include "chart/game_layout.h"

namespace q2::header_scan_reference {

// The lines of a text: CR, LF and NUL end a line and a run of them ends one
// line only; a leading UTF-8 byte-order mark is dropped, and the blanks
// before a "#" that starts an indented line.
inline void SplitLines(std::string_view bytes, std::vector<std::string_view>* lines) {
  // The views stored here point into `bytes`, so the caller's buffer must outlive the table.
  // Clearing first lets one vector be reused for several texts.
  lines->clear();
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  auto is_end = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  size_t i = 0;
  // A text that opens with line ends gives one empty line for the whole run: "\r\n\r\n#A" becomes
  // "" and "#A". Later runs give no empty line, because the skip at the end of the main loop
  // swallows them.
  if (!bytes.empty() && is_end(bytes[0])) {
    lines->emplace_back();
    while (i < bytes.size() && is_end(bytes[i])) ++i;
  }
  const char* const data = bytes.data();
  while (i < bytes.size()) {
    const size_t start = i;
    // Each search looks inside the stretch the one before it left, so `i` ends at the nearest of
    // the three terminators. For "#A\r\n#B" the LF is found at 3, then the CR at 2, and the line
    // is "#A".
    const void* lf = std::memchr(data + start, '\n', bytes.size() - start);
    i = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : bytes.size();
    if (const void* cr = std::memchr(data + start, '\r', i - start)) {
      i = static_cast<size_t>(static_cast<const char*>(cr) - data);
    }
    if (const void* nul = std::memchr(data + start, '\0', i - start)) {
      i = static_cast<size_t>(static_cast<const char*>(nul) - data);
    }
    std::string_view line = bytes.substr(start, i - start);
    // An indented line without a "#" after its blanks keeps them, and a line of blanks alone is
    // stored as it is.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      const size_t first = line.find_first_not_of(" \t");
      if (first != std::string_view::npos && line[first] == '#') line.remove_prefix(first);
    }
    lines->push_back(line);
    while (i < bytes.size() && is_end(bytes[i])) ++i;
  }
}

// Works on ASCII whatever the locale; bytes of multi-byte text pass through unchanged.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Lower-case letters are rejected, so callers reading raw text fold the character with UpperAscii
// first.
inline bool IsBase36Digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

inline bool IsAsciiLetter(char c) {
  return UpperAscii(c) >= 'A' && UpperAscii(c) <= 'Z';
}

// Folds `text` alone: `word` must already be upper case, or its letters can't match.
inline bool EqualsUpper(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperAscii(text[i]) != word[i]) return false;
  }
  return true;
}

inline bool StartsWithUpper(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && EqualsUpper(text.substr(0, word.size()), word);
}

// Substring search that folds `text` alone, so `needle` must be upper case. An empty needle
// matches at once, which is why Finish returns early when no long-note end was given.
inline bool ContainsUpper(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < needle.size() && UpperAscii(text[at + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

// The keyword table, looked up entry by entry.
inline HeaderKeyword FindKeyword(std::string_view token) {
  struct KeywordName {
    std::string_view name;
    HeaderKeyword keyword;
  };
  static constexpr KeywordName kNames[] = {
      {"#LANETYPE", HeaderKeyword::kLaneType},
      {"#BMSFMT_QRLSETSKIN", HeaderKeyword::kSkin},
      {"#TITLE", HeaderKeyword::kTitle},
      {"#SUBTITLE", HeaderKeyword::kSubtitle},
      {"#GENRE", HeaderKeyword::kGenre},
      {"#ARTIST", HeaderKeyword::kArtist},
      {"#SUBARTIST", HeaderKeyword::kSubartist},
      {"#PLAYLEVEL", HeaderKeyword::kPlaylevel},
      {"#COMMENT", HeaderKeyword::kComment},
      {"#STAGEFILE", HeaderKeyword::kStageFile},
      {"#BANNER", HeaderKeyword::kBanner},
      {"#BACKBMP", HeaderKeyword::kBackBmp},
      {"#CATEGORYIMAGE", HeaderKeyword::kCategoryImage},
      {"#DISPLAYBPM", HeaderKeyword::kDisplayBpm},
      {"#DIFFICULTY", HeaderKeyword::kDifficulty},
      {"#BPM", HeaderKeyword::kBpm},
      {"#TOTAL", HeaderKeyword::kTotal},
      {"#RANK", HeaderKeyword::kRank},
      {"#DEFEXRANK", HeaderKeyword::kDefExRank},
      {"#LNOBJ", HeaderKeyword::kLnObj},
      {"#POORBGA", HeaderKeyword::kPoorBga},
      {"#OPTION", HeaderKeyword::kOption},
      {"#DEFJUDGERANGE", HeaderKeyword::kDefJudgeRange},
      {"#DEMO", HeaderKeyword::kDemo},
      {"#DEMOFILE", HeaderKeyword::kDemoFile},
      {"#PLAYER", HeaderKeyword::kPlayer},
      {"#RANDOM", HeaderKeyword::kRandom},
      {"#SETRANDOM", HeaderKeyword::kSetRandom},
      {"#SWITCH", HeaderKeyword::kSwitch},
      {"#SETSWITCH", HeaderKeyword::kSetSwitch},
      {"#STATICBRANCH", HeaderKeyword::kStaticBranch},
  };
  // The whole token must match, so "#BPM01" is not found here as kBpm; such numbered forms are
  // recognised by prefix or substring elsewhere. No name occurs twice, so the order of the table
  // doesn't affect the result.
  for (const KeywordName& entry : kNames) {
    if (EqualsUpper(token, entry.name)) return entry.keyword;
  }
  return HeaderKeyword::kNone;
}

inline bool IsBranch(HeaderKeyword keyword) {
  return keyword == HeaderKeyword::kRandom || keyword == HeaderKeyword::kSetRandom ||
         keyword == HeaderKeyword::kSwitch || keyword == HeaderKeyword::kSetSwitch ||
         keyword == HeaderKeyword::kStaticBranch;
}

// The keywords for which FullLine has work to do. kBpm and kLnObj are absent because
// IsActiveKeyword catches them by prefix; words such as kTotal or kOption are absent because
// FullLine stores nothing for them. A keyword newly handled in FullLine must be added here too, or
// its plain lines will be passed over.
inline bool IsActiveWord(HeaderKeyword word) {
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
      return IsBranch(word);
  }
}

inline bool IsActiveKeyword(std::string_view keyword) {
  if (keyword.size() < 2 || !IsAsciiLetter(keyword[1])) return false;
  if (IsActiveWord(FindKeyword(keyword))) return true;
  // These three also count with something attached, such as "#BPM01" or "#EXBPM02", since FullLine
  // looks for them as substrings and not as whole names.
  for (std::string_view prefix : {"#BPM", "#EXBPM", "#LNOBJ"}) {
    if (StartsWithUpper(keyword, prefix)) return true;
  }
  return false;
}

inline bool IsTokenEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"';
}

// The line must not be empty, which Line has checked. A second "#" matters because FullLine
// searches for "#LNOBJ" anywhere in the line and for "#BPM" anywhere in the keyword, so the cheap
// keyword test could miss it. A NUL can come in through ScanLines, whose lines may hold any bytes;
// SplitLines leaves none.
inline bool NeedsFullTreatment(std::string_view line) {
  const std::string_view rest = line.substr(1);
  return std::memchr(rest.data(), '#', rest.size()) != nullptr ||
         std::memchr(rest.data(), '\0', rest.size()) != nullptr;
}

// Separates a written "0", which stays 0, from any other text that ReadChartInt reads as 0, which
// becomes -1.
inline int PlaylevelNumber(const std::string& first_token) {
  if (first_token == "0") return 0;
  int level = ReadChartInt(first_token);
  return level == 0 ? -1 : level;
}

// The pass over a chart's lines, without a graphics device.
class HeaderScan {
 public:
  // `info` must not be null and must outlive the scan. Nothing in the record is reset: empty text
  // slots and a negative bpm_min are taken as "not set yet", so the values already in it affect
  // the result. The scan's own state isn't reset either, so use one object per chart.
  explicit HeaderScan(BMSInfoData* info) : info_(*info) {}

  void Run(const std::vector<std::string_view>& lines) {
    // A line adds at most one pending note text, so this vector doesn't grow during the pass.
    pending_notes_.reserve(lines.size());
    for (std::string_view line : lines) Line(line);
    // Has to wait for the last line, since "#LNOBJ" may stand below the notes it applies to.
    Finish();
    // The start tempo joins the range only when another tempo has set it and no "#DISPLAYBPM" was
    // seen. With "#BPM 150" and one change to 120, the range first holds 120 and is then widened
    // to 150.
    if (start_tempo_seen_ && !display_tempo_seen_ && info_.bpm_min > 0) {
      TempoCandidate(info_.bpm_default);
    }
    // Comes last because it needs the lanes marked and the "#PLAYER" value from all lines.
    info_.layout = DetectGameLayout(lane_use_, IsNineButtonFileName(info_.bms_filename));
  }

 private:
  // Sends each line down one of two ways: FullLine for those that may carry a keyword, or the raw
  // channel reader, which avoids copying the text. Lines that fit neither, such as "#WAV01
  // kick.wav" with a blank at index 6, change nothing.
  void Line(std::string_view line) {
    if (line.empty() || line[0] != '#') return;
    if (NeedsFullTreatment(line)) return FullLine(line);
    const bool letter = line.size() >= 2 && IsAsciiLetter(line[1]);
    // A line without a letter after "#" is still examined if it holds a quote, because a quote
    // directly after the first word sends it to FullLine even when that word is a channel number.
    if (letter || std::memchr(line.data(), '"', line.size()) != nullptr) {
      size_t keyword_end = 1;
      while (keyword_end < line.size() && !IsTokenEnd(line[keyword_end])) ++keyword_end;
      if (keyword_end < line.size() && line[keyword_end] == '"') return FullLine(line);
      if (letter && IsActiveKeyword(line.substr(0, keyword_end))) return FullLine(line);
    }
    // The shortest channel line is "#00111:01": "#", three characters of measure, two of channel
    // at indexes 4 and 5, the colon at 6 and one pair of data, nine characters in all.
    if (line.size() >= 9 && line[6] == ':') ChannelLine<true>(line);
  }

  void FullLine(std::string_view line) {
    const std::string upper = ToUpper(line);
    {
      std::vector<std::string> tokens;
      SplitHeaderTokens(upper, &tokens);
      // The marker may stand anywhere in the line, yet the value is the line's second token. It is
      // taken from the upper-cased copy because Finish compares it with upper-cased data; a later
      // "#LNOBJ" replaces an earlier one.
      if (upper.find("#LNOBJ") != std::string::npos) {
        if (tokens.size() >= 2) longnote_end_ = tokens[1];
      } else if (!tokens.empty() && IsBranch(FindKeyword(tokens[0]))) {
        info_.use_random = true;
      }
    }
    // Split again from the line as written, so titles and file names keep their case; only the
    // keyword is folded.
    std::vector<std::string> tokens;
    SplitHeaderTokens(line, &tokens);
    if (tokens.empty()) return;
    std::string keyword = ToUpper(tokens[0]);
    bool has_value = tokens.size() >= 2;
    std::string value = JoinTokens(tokens, 1, " ");
    const std::string& first = has_value ? tokens[1] : value;

    switch (FindKeyword(keyword)) {
      case HeaderKeyword::kLaneType:
        info_.lanetype = value;
        return;
      case HeaderKeyword::kSkin:
        info_.skin_filename = value;
        return;
      case HeaderKeyword::kTitle:
        info_.title = value;
        return;
      case HeaderKeyword::kSubtitle:
        info_.subtitle = value;
        return;
      case HeaderKeyword::kGenre:
        info_.genre = value;
        return;
      case HeaderKeyword::kArtist:
        info_.artist = value;
        return;
      case HeaderKeyword::kSubartist:
        // Each line fills the first empty slot, so the first three values are kept in order and a
        // fourth is dropped. An empty value takes no slot.
        for (std::string* slot : {&info_.subartist1, &info_.subartist2, &info_.subartist3}) {
          if (slot->empty()) {
            *slot = value;
            break;
          }
        }
        return;
      case HeaderKeyword::kPlaylevel:
        if (!has_value) return;
        // The number comes from the first token alone, while the text keeps all of them.
        info_.playlevel = PlaylevelNumber(first);
        info_.playlevel_text = value;
        return;
      case HeaderKeyword::kComment:
        info_.comment = value;
        return;
      case HeaderKeyword::kStageFile:
        info_.stagefile_filename = value;
        return;
      case HeaderKeyword::kBanner:
        info_.banner_filename = value;
        return;
      case HeaderKeyword::kBackBmp:
        info_.backbmp_filename = value;
        return;
      case HeaderKeyword::kCategoryImage:
        for (std::string* slot : {&info_.categoryimage1_filename, &info_.categoryimage2_filename,
                                  &info_.categoryimage3_filename}) {
          if (slot->empty()) {
            *slot = value;
            break;
          }
        }
        return;
      case HeaderKeyword::kDisplayBpm:
        // Set even when the value is missing: from here on "#BPM" and the numbered tempo
        // definitions are ignored. Tempos already gathered stay in the range until a pair given
        // here overwrites them.
        display_tempo_seen_ = true;
        if (has_value) DisplayTempo(first);
        return;
      case HeaderKeyword::kDifficulty: {
        if (!has_value) return;
        int difficulty = ReadChartInt(value);
        // Anything outside 1 to 5 becomes 2, so both 0 and 9 give 2.
        info_.difficulty = difficulty >= 1 && difficulty <= 5 ? difficulty : 2;
        return;
      }
      case HeaderKeyword::kBpm: {
        if (!has_value || display_tempo_seen_) return;
        double bpm = ReadChartReal(value);
        // Zero and negative tempos fall back to 130. The value isn't put in the range yet; Run
        // does that after the last line.
        info_.bpm_default = bpm <= 0 ? 130.0 : bpm;
        start_tempo_seen_ = true;
        return;
      }
      case HeaderKeyword::kRank:
        if (has_value) info_.rank = RankFactorOfRank(ReadChartInt(value));
        return;
      case HeaderKeyword::kDefExRank:
        if (!has_value) return;
        // The value is a percentage: 120 becomes a factor of 1.2 before clamping. It shares its
        // field with "#RANK", so whichever line comes later wins.
        info_.rank = ClampRankFactor(ReadChartReal(value) * 0.01);
        return;
      case HeaderKeyword::kDemo:
        if (!has_value) return;
        // A single number sets the start and marks the end with -1. With a comma, empty pieces are
        // dropped: "10,,20" gives 10 and 20, while "10," leaves one piece and changes neither
        // field.
        if (first.find(',') == std::string::npos) {
          info_.demo_start = ReadChartInt(first);
          info_.demo_end = -1;
        } else {
          const std::vector<std::string_view> parts = SplitAtCommas(first, EmptyPieces::kDrop);
          if (parts.size() >= 2) {
            info_.demo_start = ReadChartInt(parts[0]);
            info_.demo_end = ReadChartInt(parts[1]);
          }
        }
        return;
      case HeaderKeyword::kDemoFile:
        info_.demo_filename = value;
        return;
      case HeaderKeyword::kPlayer:
        if (has_value) lane_use_.player = ReadChartInt(first);
        return;
      default:
        break;
    }
    // The length tests ask for something beyond the bare name, as in "#BPM01" (6 characters, over
    // 4). The value counts as a tempo of the chart whether or not any note line uses the
    // definition.
    if ((keyword.find("#BPM") != std::string::npos && keyword.size() > 4) ||
        (keyword.find("#EXBPM") != std::string::npos && keyword.size() > 6)) {
      if (!has_value || display_tempo_seen_) return;
      TempoCandidate(ReadChartReal(first));
    } else if (line.size() >= 9 && line[6] == ':') {
      // Passes the folded copy, which dies when this call returns; ChannelLine<false> therefore
      // copies any data it keeps.
      ChannelLine<false>(upper);
    }
  }

  // A negative bpm_min means no tempo has been seen, so the first candidate replaces it whatever
  // its size.
  void TempoCandidate(double v) {
    if (v > info_.bpm_max) info_.bpm_max = v;
    if (v < info_.bpm_min || info_.bpm_min < 0) info_.bpm_min = v;
  }

  // Handles three forms. "120,180" sets the range and leaves bpm_default alone; "150" sets
  // bpm_default; a comma text with fewer than two pieces, or a single value that reads as 0, is
  // kept as text. A "?" raises its flag, and the text is still read as above.
  void DisplayTempo(const std::string& t) {
    if (t.find('?') != std::string::npos) info_.bpm_question_mark = true;
    if (t.find(',') != std::string::npos) {
      const std::vector<std::string_view> parts = SplitAtCommas(t, EmptyPieces::kDrop);
      if (parts.size() >= 2) {
        info_.bpm_min = ReadChartReal(parts[0]);
        info_.bpm_max = ReadChartReal(parts[1]);
      } else {
        info_.bpm_string = t;
      }
    } else {
      info_.bpm_default = ReadChartReal(t);
      if (info_.bpm_default == 0) info_.bpm_string = t;
    }
  }

  // With kRaw the line is a view of the chart text in its original case, so letters are folded as
  // they are read and views may be kept. Without it the line is FullLine's temporary upper-case
  // copy.
  template <bool kRaw>
  void ChannelLine(std::string_view line) {
    // The callers know that index 6 holds a colon, but not that it is the first: "#00:11:01"
    // passes their test and is rejected here.
    const size_t first_colon = line.find(':', 1);
    if (first_colon != 6) return;
    const char high = kRaw ? UpperAscii(line[4]) : line[4];
    const char low = kRaw ? UpperAscii(line[5]) : line[5];
    if (!IsBase36Digit(high) || !IsBase36Digit(low)) return;
    // A run of colons counts as one separator, and the data stops at the next colon:
    // "#00111::01:02" yields "01".
    size_t begin = 7;
    while (begin < line.size() && line[begin] == ':') ++begin;
    if (begin == line.size()) return;
    const size_t end = std::min(line.find(':', begin), line.size());
    const std::string_view data = line.substr(begin, end - begin);

    if (high == '1' || high == '2' || high == '5' || high == '6' || high == 'D' || high == 'E') {
      // Runs before the long-note shortcut below, so lanes are still counted once long notes are
      // known.
      MarkLaneUse(high, low, data);
    }
    if (high == '0' && low == '3') {
      // Reads hexadecimal pairs: "0078" gives 0, which is no tempo and is skipped, then 120. An
      // odd last character is ignored.
      for (size_t i = 0; i + 2 <= data.size(); i += 2) {
        int bpm = ReadChartInt(data.substr(i, 2), 16);
        if (bpm >= 1 && bpm <= 255) TempoCandidate(bpm);
      }
    } else if (high == '1' || high == '2') {
      // Note data is held only to search it for the long-note end, so it is useless once long
      // notes are established.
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
    }
  }

  void MarkLaneUse(char high, char low, std::string_view data) {
    // `high` must be one of the six digits tested by the caller; whatever isn't 1, 5 or D counts
    // as side 2.
    const int side = high == '1' || high == '5' || high == 'D' ? 1 : 2;
    // Lanes run from 0 to 35: "9" gives 9, "A" gives 10 and "Z" gives 35.
    const int lane = low >= '0' && low <= '9' ? low - '0' : low - 'A' + 10;
    if (lane_use_.Used(side, lane)) return;
    // One base-36 character other than "0" shows that the lane holds an object: "0100" marks it,
    // "0000" does not.
    for (char c : data) {
      if (c != '0' && IsBase36Digit(UpperAscii(c))) {
        lane_use_.Mark(side, lane);
        return;
      }
    }
  }

  void MarkLongNotes() {
    info_.use_longnote = true;
    // The answer is settled, so the held data can go. This invalidates Finish's loops over these
    // vectors, which is why they return straight after the call.
    pending_notes_.clear();
    pending_upper_notes_.clear();
  }

  void Finish() {
    if (info_.use_longnote || longnote_end_.empty()) return;
    for (std::string_view data : pending_notes_) {
      // A plain substring test, not aligned to pairs: with "ZZ" as the end marker, "0ZZ0" matches
      // too.
      if (ContainsUpper(data, longnote_end_)) return MarkLongNotes();
    }
    for (const std::string& data : pending_upper_notes_) {
      if (data.find(longnote_end_) != std::string::npos) return MarkLongNotes();
    }
  }

  BMSInfoData& info_;
  std::string longnote_end_;
  bool display_tempo_seen_ = false;
  bool start_tempo_seen_ = false;
  // Views into the scanned text, which must stay in place until Run returns.
  std::vector<std::string_view> pending_notes_;
  // Copies, because the folded line they come from lives only as long as one FullLine call.
  std::vector<std::string> pending_upper_notes_;
  ChartLaneUse lane_use_;
};

// The pass over the lines given (which may hold any bytes).
inline void ScanLines(BMSInfoData* info, const std::vector<std::string_view>& lines) {
  HeaderScan(info).Run(lines);
}

// The pass over a chart's text.
inline void ScanText(BMSInfoData* info, std::string_view bytes) {
  std::vector<std::string_view> lines;
  // The table and its views live only for this call; the record receives strings of its own.
  SplitLines(bytes, &lines);
  HeaderScan(info).Run(lines);
}

// Every field the header scan fills, one per line: texts with their odd
// bytes escaped, reals bit for bit. Two records agree when these agree.
inline std::string DescribeRecord(const BMSInfoData& i) {
  // A field missing from this list can differ without any comparison noticing, so a new scanned
  // field needs its line here.
  std::string out;
  auto text = [&](const char* name, const std::string& v) {
    out += name;
    out += '=';
    // The unsigned type keeps bytes from 0x80 up from being sign-extended into a longer
    // hexadecimal number.
    for (unsigned char c : v) {
      // The backslash is escaped as well, so a text that spells out "\x0a" can't look like a real
      // line feed, and an escaped line feed can't break the one-line form.
      if (c >= 0x20 && c < 0x7f && c != '\\') {
        out += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
      }
    }
    out += '\n';
  };
  auto number = [&](const char* name, long long v) {
    out += std::string(name) + "=" + std::to_string(v) + "\n";
  };
  auto real = [&](const char* name, double v) {
    char bits[64];
    // The bit pattern stands beside the readable form because %a alone need not tell two different
    // NaNs apart.
    std::snprintf(bits, sizeof bits, "%a [%016llx]", v,
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
    out += std::string(name) + "=" + bits + "\n";
  };
  text("bms_hash", i.bms_hash);
  text("bms_directory", i.bms_directory);
  text("bms_filename", i.bms_filename);
  text("lanetype", i.lanetype);
  text("skin_filename", i.skin_filename);
  text("title", i.title);
  text("subtitle", i.subtitle);
  text("genre", i.genre);
  text("artist", i.artist);
  text("subartist1", i.subartist1);
  text("subartist2", i.subartist2);
  text("subartist3", i.subartist3);
  number("playlevel", i.playlevel);
  text("playlevel_text", i.playlevel_text);
  text("comment", i.comment);
  text("stagefile_filename", i.stagefile_filename);
  text("banner_filename", i.banner_filename);
  text("backbmp_filename", i.backbmp_filename);
  text("categoryimage1_filename", i.categoryimage1_filename);
  text("categoryimage2_filename", i.categoryimage2_filename);
  text("categoryimage3_filename", i.categoryimage3_filename);
  number("difficulty", i.difficulty);
  real("bpm_default", i.bpm_default);
  real("bpm_max", i.bpm_max);
  real("bpm_min", i.bpm_min);
  number("bpm_question_mark", i.bpm_question_mark);
  text("bpm_string", i.bpm_string);
  real("rank", i.rank);
  number("use_random", i.use_random);
  number("use_mine", i.use_mine);
  number("use_longnote", i.use_longnote);
  number("demo_start", i.demo_start);
  number("demo_end", i.demo_end);
  text("demo_filename", i.demo_filename);
  number("layout", static_cast<long long>(i.layout));
  return out;
}

}  // namespace q2::header_scan_reference
