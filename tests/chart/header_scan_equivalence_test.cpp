// The header pass (BMSInfoData::ScanHeaderLines, and ScanHeader on files)
// against a plain reference pass kept here: a line-by-line upper-casing,
// tokenising scanner whose results are the definition of what the header
// pass must produce. Random charts full of odd lines, byte-level mutations
// of them and the charts of the header scan tests must give the same record
// field for field.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/bms_number_text.h"
#include "base/sha1.h"
#include "base/text_file_buffer.h"
#include "base/text_util.h"
#include "chart/bms_info_data.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace reference_scan {

// Tokens of a header line: blanks, tabs, CR and LF separate; a double quote
// starts or ends a stretch in which they do not; the quotes are dropped.
std::vector<std::string> HeaderTokens(std::string_view line) {
  std::vector<std::string> tokens;
  auto is_separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) ++i;
    // The loop above may have used up the line, so blanks at its end must not add an empty token.
    if (i >= line.size()) break;
    std::string token;
    // The quote state starts anew with each token but can change inside one: a" "b is a single
    // token of three characters. A quote that is never closed takes the rest of the line,
    // separators included.
    bool quoted = false;
    while (i < line.size() && (quoted || !is_separator(line[i]))) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        token += line[i];
      }
      ++i;
    }
    // The token is kept even when it is empty, so a lone pair of quotes counts as a value.
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Lower-case letters are refused. ChannelLine upper-cases its line before asking, so 1a and 1A are
// the same channel there.
bool IsBase36Digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// The whole word must match: #RANDOMIZE and #IF are not branch words. The word must already be in
// upper case.
bool IsBranchWord(const std::string& word) {
  return word == "#RANDOM" || word == "#SETRANDOM" || word == "#SWITCH" || word == "#SETSWITCH" ||
         word == "#STATICBRANCH";
}

// Rank 2 and numbers outside 0 to 4, such as 7, get the factor 1.0.
double RankFactor(int rank) {
  switch (rank) {
    case 0:
      return 0.36;
    case 1:
      return 0.64;
    case 3:
      return 1.2;
    case 4:
      return 1.4;
    default:
      return 1.0;
  }
}

// A plain "0" is level 0, but any other text that reads as 0, such as "00" or "x", gives -1. "12"
// gives 12.
int PlaylevelNumber(const std::string& first_token) {
  if (first_token == "0") return 0;
  int level = ReadChartInt(first_token);
  return level == 0 ? -1 : level;
}

// Without a graphics device (as ScanHeaderLines runs), so image lines only
// set their names.
class HeaderScan {
 public:
  // Keeps a reference to the caller's record and does not reset it, so what the scan finds is
  // added to what is already there.
  explicit HeaderScan(BMSInfoData* info) : info_(*info) {}

  void Run(const std::vector<std::string>& lines) {
    // This pass must come first: the long-note end text may be declared after the notes that use
    // it, and ChannelLine needs it when it meets those notes.
    PreScan(lines);
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] == '#') ScanLine(line);
    }
    // The start tempo belongs to the range of a chart that changes tempo.
    if (start_tempo_seen_ && !display_tempo_seen_ && info_.bpm_min > 0) {
      // A bpm_min above 0 means that a tempo range is known. With #BPM 100 and #BPM01 150 the
      // changes alone give a minimum of 150, and the start tempo lowers it to 100. A display tempo
      // takes precedence and leaves the range alone.
      TempoCandidate(info_.bpm_default);
    }
  }

 private:
  void PreScan(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (line.empty() || line[0] != '#') continue;
      std::string upper = ToUpper(line);
      std::vector<std::string> tokens = HeaderTokens(upper);
      // The word is searched for in the whole line, not just in the keyword. "#TITLE x #lnobj ZZ"
      // thus sets the end text to X, its second token. Such a line is not tested for a branch word
      // either, so "#RANDOM #LNOBJ" does not set use_random.
      if (upper.find("#LNOBJ") != std::string::npos) {
        // The last such line with a second token wins, and a #LNOBJ without a value leaves the
        // earlier text in place.
        if (tokens.size() >= 2) longnote_end_ = tokens[1];
      } else if (!tokens.empty() && IsBranchWord(tokens[0])) {
        info_.use_random = true;
      }
    }
  }

  // A negative bpm_min counts as not set, so the next candidate replaces it: after -5 a candidate
  // of 90 makes the minimum 90.
  void TempoCandidate(double v) {
    if (v > info_.bpm_max) info_.bpm_max = v;
    if (v < info_.bpm_min || info_.bpm_min < 0) info_.bpm_min = v;
  }

  void ScanLine(const std::string& line) {
    // The tokens are cut from the line as written, so that titles and file names keep their case.
    // The keyword alone is upper-cased for the comparisons.
    std::vector<std::string> tokens = HeaderTokens(line);
    if (tokens.empty()) return;
    std::string keyword = ToUpper(tokens[0]);
    bool has_value = tokens.size() >= 2;
    // The value is put together from the tokens, so a run of separators between them becomes one
    // blank, while blanks inside quotes stay. "My   Song" in quotes followed by a tab and (long)
    // gives My   Song (long).
    std::string value = JoinTokens(tokens, 1, " ");
    const std::string& first = has_value ? tokens[1] : value;

    if (keyword == "#LANETYPE") {
      // The plain text fields take the value even if it is empty, so a later line wins and a bare
      // keyword clears the field.
      info_.lanetype = value;
    } else if (keyword == "#BMSFMT_QRLSETSKIN") {
      info_.skin_filename = value;
    } else if (keyword == "#TITLE") {
      info_.title = value;
    } else if (keyword == "#SUBTITLE") {
      info_.subtitle = value;
    } else if (keyword == "#GENRE") {
      info_.genre = value;
    } else if (keyword == "#ARTIST") {
      info_.artist = value;
    } else if (keyword == "#SUBARTIST") {
      // Takes the first empty slot of three. A fourth artist finds none and is dropped, and a line
      // without a value leaves its slot empty for the next one.
      for (std::string* slot : {&info_.subartist1, &info_.subartist2, &info_.subartist3}) {
        if (slot->empty()) {
          *slot = value;
          break;
        }
      }
    } else if (keyword == "#PLAYLEVEL") {
      if (!has_value) return;
      info_.playlevel = PlaylevelNumber(first);
      // The number comes from the first token, but the text keeps the whole value: "hard one"
      // gives the level -1 and the text "hard one".
      info_.playlevel_text = value;
    } else if (keyword == "#COMMENT") {
      info_.comment = value;
    } else if (keyword == "#STAGEFILE") {
      info_.stagefile_filename = value;
    } else if (keyword == "#BANNER") {
      info_.banner_filename = value;
    } else if (keyword == "#BACKBMP") {
      info_.backbmp_filename = value;
    } else if (keyword == "#CATEGORYIMAGE") {
      std::string* names[3] = {&info_.categoryimage1_filename, &info_.categoryimage2_filename,
                               &info_.categoryimage3_filename};
      for (int i = 0; i < 3; ++i) {
        if (names[i]->empty()) {
          *names[i] = value;
          break;
        }
      }
    } else if (keyword == "#DISPLAYBPM") {
      // Set even when the line has no value. From here on the #BPM, #BPMxx and #EXBPMxx lines are
      // ignored, while those above this line have already counted. Channel 03 still widens the
      // range.
      display_tempo_seen_ = true;
      if (has_value) DisplayTempo(first);
    } else if (keyword == "#DIFFICULTY") {
      if (!has_value) return;
      int difficulty = ReadChartInt(value);
      // A number outside 1 to 5 becomes 2, so 6 is stored as 2 and not as the nearest limit.
      info_.difficulty = difficulty >= 1 && difficulty <= 5 ? difficulty : 2;
    } else if (keyword == "#BPM") {
      if (!has_value || display_tempo_seen_) return;
      double bpm = ReadChartReal(value);
      // Zero, a negative number or text without a number gives 130, so the start tempo set here is
      // positive.
      info_.bpm_default = bpm <= 0 ? 130.0 : bpm;
      start_tempo_seen_ = true;
    } else if ((keyword.find("#BPM") != std::string::npos && keyword.size() > 4) ||
               (keyword.find("#EXBPM") != std::string::npos && keyword.size() > 6)) {
      // The name may stand anywhere in a keyword that is longer than the name itself. #BPM01 and
      // #A#BPM are tempo definitions, but a bare #EXBPM is not.
      if (!has_value || display_tempo_seen_) return;
      // The value goes in unchecked, so 0 and negative numbers reach the range too. Channel 03
      // below is stricter and drops them.
      TempoCandidate(ReadChartReal(first));
    } else if (keyword == "#RANK") {
      if (has_value) info_.rank = RankFactor(ReadChartInt(value));
    } else if (keyword == "#DEFEXRANK") {
      if (!has_value) return;
      double rank = ReadChartReal(value) * 0.01;
      // The value is a percentage, held between 0.01 and 2.0: 500 becomes 5.0 and then 2.0, and -1
      // becomes 0.01. #RANK writes the same field, so the later of the two lines wins.
      info_.rank = rank < 0.01 ? 0.01 : (rank > 2.0 ? 2.0 : rank);
    } else if (keyword == "#DEMO") {
      if (!has_value) return;
      // A single number is a start without an end, marked by -1. With a comma the first two parts
      // are start and end, and if the split gives fewer than two, both fields stay as they were.
      if (first.find(',') == std::string::npos) {
        info_.demo_start = ReadChartInt(first);
        info_.demo_end = -1;
      } else {
        std::vector<std::string> parts = SplitText(first, ",");
        if (parts.size() >= 2) {
          info_.demo_start = ReadChartInt(parts[0]);
          info_.demo_end = ReadChartInt(parts[1]);
        }
      }
    } else if (keyword == "#DEMOFILE") {
      info_.demo_filename = value;
    } else if (line.size() >= 9 && line[6] == ':') {
      // Reached only by lines that no keyword above has claimed. The colon must be at index 6 and
      // two bytes must follow, so "#00151:" with no data does not mark the chart as having long
      // notes.
      ChannelLine(line);
    }
  }

  void DisplayTempo(const std::string& t) {
    if (t.find('?') != std::string::npos) info_.bpm_question_mark = true;
    if (t.find(',') != std::string::npos) {
      std::vector<std::string> parts = SplitText(t, ",");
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

  void ChannelLine(const std::string& line) {
    // The line is upper-cased here and the end text was upper-cased in PreScan, so "zz" in the
    // notes matches a declared "ZZ".
    std::vector<std::string> parts = SplitText(ToUpper(line), ":");
    // The part before the colon must be "#", three measure characters and two channel characters.
    // The measure characters are not checked for being digits.
    if (parts.size() < 2 || parts[0].size() != 6) return;
    char high = parts[0][4], low = parts[0][5];
    if (!IsBase36Digit(high) || !IsBase36Digit(low)) return;
    const std::string& data = parts[1];
    if (high == '0' && low == '3') {
      // Steps through whole pairs and leaves an odd last character unread: "00F0007" gives 00, F0
      // and 00, and the 7 is dropped.
      for (size_t i = 0; i + 2 <= data.size(); i += 2) {
        int bpm = ReadChartInt(std::string_view(data).substr(i, 2), 16);
        // 00 is an empty slot and no tempo, so it must not pull the minimum down to 0. F0 counts
        // as 240.
        if (bpm >= 1 && bpm <= 255) TempoCandidate(bpm);
      }
    } else if (high == '1' || high == '2') {
      // The end text is looked for at any offset and not slot by slot, so "0ZZ0" matches ZZ across
      // two slots. An empty end text has to be ruled out first, because find would report it in
      // any data.
      if (!longnote_end_.empty() && !info_.use_longnote &&
          data.find(longnote_end_) != std::string::npos) {
        info_.use_longnote = true;
      }
    } else if (high == '5' || high == '6') {
      // The channel alone sets the mark, even if all its slots are empty as in "#00151:0000". The
      // mine channels below work the same way.
      info_.use_longnote = true;
    } else if (high == 'D' || high == 'E') {
      info_.use_mine = true;
    }
  }

  BMSInfoData& info_;
  // Upper-cased, and empty as long as no usable #LNOBJ line has been met.
  std::string longnote_end_;
  bool display_tempo_seen_ = false;
  bool start_tempo_seen_ = false;
};

// Each call makes a new scanner, so the long-note end text and the display tempo flag do not carry
// over from an earlier call. Only the contents of the record do.
void ScanHeaderLines(BMSInfoData* info, const std::vector<std::string>& lines) {
  HeaderScan(info).Run(lines);
}

}  // namespace reference_scan

namespace {

// Bytes made printable for failure messages.
std::string Escaped(std::string_view text) {
  std::string out;
  // The loop variable is unsigned because a plain char may be negative from 0x80 on, which would
  // fail the range test and print extra digits in the hex form.
  for (unsigned char c : text) {
    // The backslash is escaped as well, so a real byte 0x81 and the four characters \x81 cannot
    // look the same in a description.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// The bit pattern tells apart values that compare as equal: 0 ends in all zero digits, while -0
// starts with 8000.
std::string Real(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a [%016llx]", v,
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
  return text;
}

// Every field the header pass can fill, one per line, reals bit for bit.
std::string Describe(const BMSInfoData& i) {
  // The tests compare these texts and nothing else, so a field that is missing here is not
  // checked. A new header field needs its own line.
  std::string out;
  auto text = [&](const char* name, const std::string& v) {
    out += std::string(name) + "=" + Escaped(v) + "\n";
  };
  auto number = [&](const char* name, long long v) {
    out += std::string(name) + "=" + std::to_string(v) + "\n";
  };
  auto real = [&](const char* name, double v) { out += std::string(name) + "=" + Real(v) + "\n"; };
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
  return out;
}

// The brackets make blanks at the ends of a line visible and show an empty line as [].
std::string DescribeLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  [" + Escaped(line) + "]\n";
  return out;
}

// Both passes over `lines`, each into a record prepared by `prepare`.
// Returns true when they agree; reports the chart when they do not.
template <typename Prepare>
bool SameAsReference(const std::vector<std::string>& lines, const std::string& label,
                     Prepare prepare) {
  // The preparation runs once for each record and has to do the same both times, or the comparison
  // fails before either pass has read a line.
  BMSInfoData expected, actual;
  prepare(&expected);
  prepare(&actual);
  reference_scan::ScanHeaderLines(&expected, lines);
  actual.ScanHeaderLines(lines);
  const std::string want = Describe(expected), got = Describe(actual);
  EXPECT_EQ(want, got) << label << ", chart:\n" << DescribeLines(lines);
  // The EXPECT above has already recorded the failure. The result lets the loops count
  // disagreements and stop early.
  return want == got;
}

// The usual start is a record with freshly reset fields, so the result depends on the lines alone.
bool SameAsReference(const std::vector<std::string>& lines, const std::string& label) {
  return SameAsReference(lines, label, [](BMSInfoData* info) { info->ResetFields(); });
}

// ---------------------------------------------------------------------------
// Random charts

class ChartGenerator {
 public:
  // The generator state runs on from chart to chart, so a fixed seed fixes the whole series and a
  // failing chart number can be reached again.
  explicit ChartGenerator(uint32_t seed) : random_(seed) {}

  std::vector<std::string> Chart() {
    std::vector<std::string> lines;
    // A shared long-note end text so that note channels can contain it.
    lnobj_ = Pick({"ZZ", "zz", "Zz", "0Z", "1", "01", "A", "\"Z Z\"", "Z:Z", "ZZZ"});
    // 1 to 60 lines. The end text has to be picked before them because Line, Value and Data insert
    // it.
    const int count = Below(60) + 1;
    for (int i = 0; i < count; ++i) lines.push_back(Line());
    return lines;
  }

  // A line of `lines` changed at the byte level: bytes that steer the
  // scanner (blanks, quotes, '#', ':', NUL, CR, case) inserted, replaced or
  // removed.
  void Mutate(std::vector<std::string>* lines) {
    if (lines->empty()) return;
    // 1 to 4 edits, each on a line picked anew, so one line may be changed more than once and may
    // even become empty.
    const int edits = Below(4) + 1;
    for (int e = 0; e < edits; ++e) {
      std::string& line = (*lines)[Below(static_cast<int>(lines->size()))];
      // The position may be one past the last byte, which is a valid place to insert. The other
      // edits test for it and then leave the line as it is.
      const size_t at =
          line.empty() ? 0 : static_cast<size_t>(Below(static_cast<int>(line.size()) + 1));
      static const char kSteering[] = {' ', '\t', '"', '#', ':', '\0', '\r',   '\n',   ',',   '?',
                                       'a', 'Z',  '0', '3', '5', 'd',  '\x81', '\xe0', '\xff'};
      // The table is an array of single characters without a closing NUL, so sizeof is exactly its
      // number of entries and the NUL listed in it can be picked too.
      const char c = kSteering[Below(sizeof kSteering)];
      switch (Below(4)) {
        case 0:
          line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        case 1:
          if (at < line.size()) line[at] = c;
          break;
        case 2:
          if (at < line.size()) line.erase(at, 1);
          break;
        default:
          // Flip the case of one letter.
          if (at < line.size() && ((line[at] | 0x20) >= 'a' && (line[at] | 0x20) <= 'z')) {
            // Upper and lower case of an ASCII letter differ in the bit 0x20 alone, so flipping
            // that bit turns a into A and back.
            line[at] = static_cast<char>(line[at] ^ 0x20);
          }
          break;
      }
    }
  }

  // Gives 0 to n - 1. n must be above 0, since the remainder by 0 is undefined.
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

 private:
  // Each entry has the same chance, so listing one several times makes it more frequent, as the
  // plain blank in Gap and the plain colon in Channel.
  std::string Pick(std::initializer_list<const char*> items) {
    return items.begin()[Below(static_cast<int>(items.size()))];
  }

  // A keyword in the case the chart writer chose.
  std::string Cased(const std::string& word) {
    std::string out = word;
    // One word in four becomes all lower case, one in four has its letters changed at random, and
    // the other half stay as written.
    switch (Below(4)) {
      case 0:
        for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        break;
      case 1:
        for (char& c : out) {
          if (c >= 'A' && c <= 'Z' && Below(2)) c = static_cast<char>(c + 32);
        }
        break;
      default:
        break;
    }
    return out;
  }

  // CR and LF are among the gaps because HeaderTokens treats them as separators too. Lines given
  // to the scan directly can hold them in the middle.
  std::string Gap() { return Pick({" ", " ", " ", "\t", "  ", " \t ", "\r", "\n"}); }

  std::string ShiftJis() {
    std::string out;
    const int n = Below(3) + 1;
    for (int i = 0; i < n; ++i) {
      // The first byte is 0x81 to 0x9F or 0xE0 to 0xFC, the second 0x40 to 0xFC. The second can
      // thus equal an ASCII letter or a backslash, which upper-casing byte by byte may change, and
      // both passes must treat it alike.
      out += static_cast<char>(Below(2) ? 0x81 + Below(0x1f) : 0xe0 + Below(0x1d));
      out += static_cast<char>(0x40 + Below(0xbd));
    }
    return out;
  }

  // Mixes ordinary numbers with ones that strain a parser: too large, signed, without a leading
  // digit, followed by letters, or no number at all.
  std::string Number() {
    return Pick({"0",
                 "1",
                 "5",
                 "7",
                 "12",
                 "-3",
                 "0.5",
                 "150",
                 "120.5",
                 "1e2",
                 "-0",
                 "+4",
                 "99999999999999999999",
                 "1e999",
                 ".25",
                 "3x",
                 "abc",
                 "",
                 "0x10",
                 "  8"});
  }

  std::string Value() {
    switch (Below(10)) {
      case 0:
        return Number();
      case 1:
        return Number() + "," + Number();
      case 2:
        return Pick({"???", "?", ",180", "120,", "1,2,3", ",", "150?", "12,34?"});
      case 3:
        return ShiftJis();
      case 4:
        // Quotes keep the inner blanks and tabs together. The text added after the closing quote
        // either joins the same token or, with a leading blank, starts a new one.
        return "\"" + Pick({"a  b", "x", "", "q\"uo", "t\tab"}) + "\"" + Pick({"", " tail", "x"});
      case 5:
        return Pick({"word", "two words", "file.bmp", "dir\\file.png", "it's", "#BPM"});
      case 6:
        return Number() + Gap() + Pick({"more", "7", "x y"});
      case 7:
        return lnobj_;
      case 8:
        return "";
      default:
        return Pick({"song", "Artist", "9"}) + ShiftJis();
    }
  }

  std::string Channel() {
    static const char kBase36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string channel;
    // Half of the cases aim at the channels that the scan reacts to: tempo, notes, long notes and
    // mines. One case gives fixed channels that are mostly of no interest or malformed, and the
    // other three give any two characters.
    switch (Below(8)) {
      case 0:
        channel = "03";
        break;
      case 1:
        channel = std::string(1, "12"[Below(2)]) + kBase36[Below(62)];
        break;
      case 2:
        channel = std::string(1, "56"[Below(2)]) + kBase36[Below(62)];
        break;
      case 3:
        channel = std::string(1, "DEde"[Below(4)]) + kBase36[Below(62)];
        break;
      case 4:
        channel = Pick({"01", "02", "04", "08", "09", "0A", "3Z", "F1", "_1", "1_", "\x81@"});
        break;
      default:
        channel = std::string(1, kBase36[Below(62)]) + kBase36[Below(62)];
        break;
    }
    char measure[8];
    std::snprintf(measure, sizeof measure, "%03d", Below(1000));
    std::string head = std::string("#") + measure + channel;
    // One head in four is damaged, so that the colon that closes it is no longer at index 6. The
    // scan must then judge the line by its actual bytes and not by its general look.
    switch (Below(12)) {
      case 0:
        head.erase(1, 1);  // short channel part
        break;
      case 1:
        head.insert(2, ":");  // colon inside the channel part
        break;
      case 2:
        head += Pick({"x", "0", " "});  // long channel part
        break;
      default:
        break;
    }
    // A doubled colon or blanks around it test where the channel part ends and where the data
    // starts.
    return head + Pick({":", ":", ":", ":", "::", " :", ":  "}) + Data();
  }

  std::string Data() {
    static const char kHex[] = "0123456789ABCDEFabcdef";
    std::string data;
    const int slots = Below(40);
    for (int i = 0; i < slots; ++i) {
      // Nine slots in twelve are plain hex pairs. The others insert the end text, two-byte
      // characters or odd pieces, and a piece with an odd number of bytes shifts all the pairs
      // after it.
      switch (Below(12)) {
        case 0:
          data += lnobj_;
          break;
        case 1:
          data += Pick({"00", "0", "", ":", " ", "\t", "\"", "#", "ZZ", "zz", "G1", "1G", "FF"});
          break;
        case 2:
          data += ShiftJis();
          break;
        default:
          data += kHex[Below(22)];
          data += kHex[Below(22)];
          break;
      }
    }
    return data;
  }

  std::string Line() {
    // Cases 0 to 5 give six lines in 22 to the channels, which have the most rules. The other
    // cases each aim at one group of keywords or one kind of odd line.
    switch (Below(22)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
        return Channel();
      case 6: {
        // Every keyword of the header pass, in any case, with or without a value.
        std::string keyword = Pick({"#LANETYPE",      "#BMSFMT_QRLSETSKIN",
                                    "#TITLE",         "#SUBTITLE",
                                    "#GENRE",         "#ARTIST",
                                    "#SUBARTIST",     "#PLAYLEVEL",
                                    "#COMMENT",       "#STAGEFILE",
                                    "#BANNER",        "#BACKBMP",
                                    "#CATEGORYIMAGE", "#DISPLAYBPM",
                                    "#DIFFICULTY",    "#BPM",
                                    "#RANK",          "#DEFEXRANK",
                                    "#DEMO",          "#DEMOFILE"});
        std::string line = Cased(keyword);
        // Five lines in six get a value. A missing value matters because some keywords then clear
        // their field and others leave it alone.
        if (Below(6)) line += Gap() + Value();
        if (Below(4) == 0) line += Gap() + Value();
        // A separator at the end must not turn into a further token.
        if (Below(8) == 0) line += Gap();
        return line;
      }
      case 7:
      case 8: {
        // Tempo definitions and their look-alikes.
        std::string keyword = Pick({"#BPM", "#BPM01", "#bpmZZ", "#EXBPM01", "#exbpm", "#EXBPM",
                                    "#BPMX", "#A#BPM", "#XEXBPM1", "#BP", "#BPM:", "#EXBPM0",
                                    "#BPM\"01\"", "#B\"PM\"1", "#DISPLAYBPM", "#DisplayBpm"});
        // The list mixes real tempo keywords with near misses, so the search for a name inside a
        // keyword and its length limits are both tried.
        std::string line = Cased(keyword);
        if (Below(5)) line += Gap() + Pick({"120", "90", "200.5", "-5", "0", "abc", "1e3", "300"});
        if (Below(5) == 0) line += Gap() + Number();
        return line;
      }
      case 9: {
        std::string line = Cased("#LNOBJ");
        if (Below(5)) line += Gap() + lnobj_;
        if (Below(6) == 0) line += Gap() + Value();
        return line;
      }
      case 10:
        // #LNOBJ hidden inside other lines.
        return Pick({"#TITLE x #lnobj ZZ", "#WAVZZ #LnObj 01", "#00111:01#LNOBJ", "#RANDOM #LNOBJ",
                     "#LNOBJZZ 0Z", "#LNOB J ZZ", "#\"LNOBJ\" ZZ"});
      case 11: {
        // Branch words, exact and near misses.
        std::string word = Pick({"#RANDOM", "#SETRANDOM", "#SWITCH", "#SETSWITCH", "#STATICBRANCH",
                                 "#IF", "#ENDIF", "#ENDRANDOM", "#RANDOMIZE", "#RAN\"DOM\"",
                                 "#\"SWITCH\"", "#ELSE", "#CASE", "#DEF"});
        // Quoted spellings such as #RAN"DOM" become the real word once the quotes are dropped, and
        // #RANDOMIZE must not pass for #RANDOM.
        std::string line = Cased(word);
        if (Below(2)) line += Gap() + Pick({"2", "1", "PLAY = TRUE", "\"\"", "x"});
        return line;
      }
      case 12:
        return Cased("#WAV") + Pick({"01", "ZZ", "0z"}) + Gap() +
               Pick({"a.wav", "key 1.ogg", "\"q q.wav\""}) + (Below(3) ? "" : ShiftJis());
      case 13:
        return Cased("#BMP") + "01" + Gap() + "b.bmp";
      case 14:
        // These lines do not start with '#', or are too short or misshapen to hold channel data.
        // "#00103:" has just seven bytes where nine are needed.
        return Pick({"", " ", "*comment", "TITLE no hash", " #TITLE leading blank", "\t#BPM 200",
                     "##TITLE twice", "#", "#:", "#00103", "#0010:", "#00103:"});
      case 15:
        // Quotes and separators in the keyword.
        return Pick({"#TIT\"LE\" quoted keyword", "\"#TITLE\" x", "#TITLE\"\" empty quote",
                     "#\"00151\":01", "#001\"51:01\"", "#00151\":01", "#GENRE\"", "#ARTIST \"",
                     "#SUBARTIST \"open", "#COMMENT\t\"a\tb\"", "#TITLE\rx", "#TITLE\nx"});
      case 16: {
        // NUL bytes in any place.
        std::string line = Pick({"#TITLE a", "#lnobj zz", "#00111:zz", "#00103:78b4", "#bpm01 90",
                                 "#random 1", "#00151:01", "#001d1:01", "#title b"});
        // The byte may land anywhere, both ends included. A std::string holds it like any other
        // byte, so a scan that treated the line as a C string would stop early and disagree.
        line.insert(static_cast<size_t>(Below(static_cast<int>(line.size()) + 1)), 1, '\0');
        return line;
      }
      case 17:
        // "0" is level 0 and "00" gives -1, while a quoted 0 is level 0 again because the quotes
        // are gone before the comparison.
        return Cased("#PLAYLEVEL") + Gap() + Pick({"0", "00", "-1", "12", "x", "0 1", "\"0\""});
      case 18:
        return Cased("#DEMO") + Gap() + Pick({"10,20", "15", ",5", "5,", "1,2,3", "a,b", "-4,9"});
      case 19:
        return Cased("#DISPLAYBPM") + Gap() +
               Pick({"???", "120,180", "150", "0", ",180", "a?b", "1,2?", "abc", "-0", "90,abc"});
      case 20:
        // Long lines.
        return "#" + std::string(static_cast<size_t>(Below(200) + 9), "0123"[Below(4)]);
      default:
        // Tempo channels get a case of their own, as Channel yields them less often. The head has
        // no letters, so Cased cannot change it.
        return Cased("#00103:") + Data();
    }
  }

  std::mt19937 random_;
  std::string lnobj_;
};

TEST(HeaderScanEquivalenceTest, RandomCharts) {
  ChartGenerator generator(20240611u);
  int disagreements = 0;
  // Stops after five disagreements, since each one prints its whole chart and one cause tends to
  // break many charts.
  for (int n = 0; n < 3000 && disagreements < 5; ++n) {
    std::vector<std::string> lines = generator.Chart();
    if (!SameAsReference(lines, "random chart " + std::to_string(n))) ++disagreements;
  }
}

TEST(HeaderScanEquivalenceTest, MutatedCharts) {
  ChartGenerator generator(777u);
  int disagreements = 0;
  for (int n = 0; n < 3000 && disagreements < 5; ++n) {
    std::vector<std::string> lines = generator.Chart();
    // The edits go into charts that are already odd, so they reach places such as a colon or quote
    // moved by one byte that Line does not build on purpose.
    generator.Mutate(&lines);
    if (!SameAsReference(lines, "mutated chart " + std::to_string(n))) ++disagreements;
  }
}

// The pass adds to the record it is given: a record already filled by
// another chart (filled slots, a known tempo range, marks already set) must
// be continued the same way.
TEST(HeaderScanEquivalenceTest, ContinuesAFilledRecord) {
  ChartGenerator generator(4242u);
  int disagreements = 0;
  for (int n = 0; n < 800 && disagreements < 5; ++n) {
    std::vector<std::string> before = generator.Chart();
    std::vector<std::string> lines = generator.Chart();
    // Odd rounds also change bytes, while even rounds keep the chart as generated.
    if (n % 2) generator.Mutate(&lines);
    auto prepare = [&](BMSInfoData* info) {
      info->ResetFields();
      // The reference pass fills both records, so they are equal before the second chart. A
      // disagreement then comes from the pass under test continuing the record and not from how it
      // was filled.
      reference_scan::ScanHeaderLines(info, before);
    };
    if (!SameAsReference(lines, "continued chart " + std::to_string(n), prepare)) {
      ++disagreements;
    }
  }
}

// Hand-made lines at the edges of each rule, one chart each and all together.
TEST(HeaderScanEquivalenceTest, EdgeLines) {
  // The lines with a NUL inside are built with an explicit length or from pieces, because a
  // std::string made from a plain literal ends at the first NUL.
  const std::vector<std::string> lines = {
      "#title lower case",
      "#TiTlE mixed",
      "#TITLE\ttab\tseparated",
      "#TITLE",
      "#TITLE   ",
      "#GENRE \x83\x65\x83\x4c\x83\x58\x83\x67",
      "#ARTIST \"quoted  blank\" and more",
      "#SUBARTIST",
      "#SUBARTIST a",
      "#subartist b",
      "#SUBARTIST c",
      "#SUBARTIST d",
      "#PLAYLEVEL",
      "#PLAYLEVEL 0",
      "#PLAYLEVEL 00",
      "#PLAYLEVEL \"0\"",
      "#PLAYLEVEL x y",
      "#DISPLAYBPM",
      "#displaybpm ???",
      "#DISPLAYBPM 120,180",
      "#DISPLAYBPM ,180",
      "#DISPLAYBPM 0",
      "#DISPLAYBPM -0",
      "#BPM 120",
      "#BPM",
      "#BPM 0",
      "#BPM -1",
      "#BPM01 90",
      "#bpm02 200.5",
      "#BPM03",
      "#EXBPM01 300",
      "#EXBPM 1",
      "#EXBPM0 5",
      "#A#BPM 7",
      "#BPMX 8",
      "#BP 9",
      "#00103:78B4",
      "#00103:78b4",
      "#00103:00F0007",
      "#00103:G1F0",
      "#00103:::78",
      "#00103:78:B4",
      "#00103 :78",
      "#0010:3:78",
      "#LNOBJ ZZ",
      "#lnobj zz",
      "#LNOBJ",
      "#00111:01ZZ",
      "#00121:0zz0",
      "#00131:ZZ",
      "#00151:",
      "#00151::",
      "#00151:00",
      "#0026a:01",
      "#001d1:01",
      "#001E9:01",
      "#001e9 :01",
      "#00:51:0101",
      "#0151:0000000",
      "#00151",
      "#RANDOM",
      "#random 2",
      "#SETRANDOM 1",
      "#SWITCH",
      "#setswitch 1",
      "#STATICBRANCH PLAY = TRUE",
      "#RANDOMIZE 2",
      "#RANK 0",
      "#RANK 3",
      "#RANK x",
      "#DEFEXRANK 500",
      "#DEFEXRANK -1",
      "#DEFEXRANK",
      "#DEMO 10,20",
      "#DEMO 15",
      "#DEMO ,",
      "#DEMO 1,2,3",
      "#DIFFICULTY 6",
      "#DIFFICULTY 4",
      "#DIFFICULTY",
      "#CATEGORYIMAGE a",
      "#CATEGORYIMAGE b",
      "#CATEGORYIMAGE c",
      "#CATEGORYIMAGE d",
      "#STAGEFILE s.bmp",
      "#BANNER b.png",
      "#BACKBMP bb.bmp",
      "#DEMOFILE d.ogg",
      "#LANETYPE 9",
      "#BMSFMT_QRLSETSKIN s.xml",
      "#COMMENT it's",
      std::string("#TITLE a\0b", 10),
      std::string("#lnobj\0 zz", 10),
      std::string("#0") + '\0' + "011:ZZ",
      std::string("#00111:\0zz", 10),
      std::string("#001d1:\0", 8),
      "#TITLE\rCR",
      "#00111:01\r",
      "\r#TITLE x",
      "#\r",
  };
  int agreeing = 0;
  for (const std::string& line : lines) {
    // Each line is tried alone first, so a failure names the exact line. The sum of all these
    // results is checked after the loop.
    if (SameAsReference({line}, "line [" + Escaped(line) + "]")) ++agreeing;
    // Each line after each of the others that change the pass's state.
    for (const char* before : {"#LNOBJ ZZ", "#lnobj zz", "#DISPLAYBPM", "#00151:01"}) {
      // Both orders are needed: #LNOBJ also acts on the notes above it, while #DISPLAYBPM stops
      // just the tempo lines below it. These results are not counted, but a difference still fails
      // the test.
      SameAsReference({before, line}, "line [" + Escaped(line) + "] after " + before);
      SameAsReference({line, before}, "line [" + Escaped(line) + "] before " + before);
    }
  }
  EXPECT_EQ(agreeing, static_cast<int>(lines.size()));
  // All lines in one chart, where later ones overwrite fields, the artist and image slots fill up,
  // and a display tempo stands above the tempo lines.
  SameAsReference(lines, "all edge lines");
}

// The charts of the header scan tests and a library-sized generated chart.
TEST(HeaderScanEquivalenceTest, FixtureCharts) {
  const std::vector<std::string> charts = {
      "#TITLE  \"My   Song\"\t(long)\n#subtitle sub\n#GENRE g\n#ARTIST a  b\n#COMMENT c\n"
      "#LANETYPE 9\n#BMSFMT_QRLSETSKIN skin.xml\n#DEMOFILE demo.ogg\n#STAGEFILE st.bmp\n"
      "#BANNER ba.png\n#BACKBMP bb.bmp\n",
      "#SUBARTIST s1\n#SUBARTIST s2\n#SUBARTIST s3\n#SUBARTIST s4\n#CATEGORYIMAGE c1.bmp\n"
      "#CATEGORYIMAGE c2.bmp\n#CATEGORYIMAGE c3.bmp\n#CATEGORYIMAGE c4.bmp\n",
      "#PLAYLEVEL 0\n",
      "#PLAYLEVEL hard one\n",
      "#PLAYLEVEL 12\n#PLAYLEVEL\n",
      "#DIFFICULTY 6\n",
      "#DIFFICULTY 4\n",
      "#RANK 3\n",
      "#RANK 7\n",
      "#DEFEXRANK 500\n",
      "#DEFEXRANK 0\n#RANK 0\n#DEFEXRANK 0\n",
      "#DEMO 10,20\n",
      "#DEMO 15\n",
      "#WAV01 a.wav\n",
      "#DISPLAYBPM 150\n#BPM 120\n",
      "#BPM 120\n#DISPLAYBPM 150\n",
      "#DISPLAYBPM 120,180\n",
      "#DISPLAYBPM ???\n",
      "#DISPLAYBPM ,180\n",
      "#BPM 0\n",
      "#00103:78B4\n",
      "#00103:00F0007\n",
      "#BPM01 90\n#EXBPM02 200.5\n#BPM 150\n",
      "#DISPLAYBPM\n#BPM 99\n#BPM01 90\n#00103:C8\n",
      "#00151:0000\n",
      "#0026A:01\n",
      "#LNOBJ zz\n#00111:01ZZ\n",
      "#LNOBJ ZZ\n#00111:0102\n",
      "#RANDOM 2\n#lnobj ZZ\n#00121:ZZ00\n",
      "#LNOBJ ZZ\n#00131:ZZ\n",
      "#001D1:0101\n",
      "#001E9:01\n",
      "#RANDOM 2\n#IF 1\n#ENDIF\n",
      "#setrandom 1\n",
      "#SWITCH 3\n",
      "#STATICBRANCH PLAY = TRUE\n",
      "#RANDOMIZE 2\n",
      "#0151:0000000\n",
      "#00151:\n",
      "#SUBARTIST old\n#RANDOM 2\n#00151:01\n#BPM01 300\n#CATEGORYIMAGE a\n",
      "#TITLE packed\n#PLAYLEVEL 7\n",
      "#STAGEFILE stage.BMP\n#BANNER missing.bmp\n#CATEGORYIMAGE nope.bmp\n"
      "#CATEGORYIMAGE cat.bmp\n",
  };
  for (size_t n = 0; n < charts.size(); ++n) {
    TextFileBuffer text;
    // The text goes through the same buffer that splits chart files, so the passes see lines as
    // they would come from a file.
    text.LoadFromBytes(charts[n]);
    SameAsReference(text.lines(), "fixture chart " + std::to_string(n));
  }

  // A chart as the library holds thousands of: header, sound list and note
  // channels, with a long-note end text declared after the notes.
  std::mt19937 random(99);
  std::string chart = "#PLAYER 1\r\n#GENRE generated\r\n#TITLE chart\r\n#BPM 150\r\n";
  for (int i = 1; i < 200; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "#WAV%02X key%03d.wav\r\n", i % 256, i);
    chart += line;
  }
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int measure = 0; measure < 300; ++measure) {
    char head[16];
    // 11 plus 0 to 8 gives the channels 11 to 19 as plain decimal digits, all of them note
    // channels of side 1.
    std::snprintf(head, sizeof head, "#%03d%02d:", measure, 11 + static_cast<int>(random() % 9));
    chart += head;
    for (int slot = 0; slot < 32; ++slot) {
      unsigned r = random();
      // One test on r decides both characters, so about two slots in three are exactly 00. In the
      // rest r is a multiple of 3, so the first character is one of 0, 3, 6 and so on up to X, and
      // a Z can only be the second.
      chart += r % 3 ? '0' : kDigits[r % 36];
      chart += r % 3 ? '0' : kDigits[(r / 36) % 36];
    }
    chart += "\r\n";
  }
  // The three endings give no end text, one declared below all the notes, and two of which the
  // last, QQQ, wins. The last ending also adds a tempo of 96 hex, which is 150.
  for (const char* tail : {"", "#LNOBJ ZZ\r\n", "#LNOBJ Z\r\n#00103:96\r\n#LNOBJ QQQ\r\n"}) {
    TextFileBuffer text;
    text.LoadFromBytes(chart + tail);
    SameAsReference(text.lines(), std::string("library chart with tail [") + Escaped(tail) + "]");
  }
}

// Whole files through ScanHeader: every kind of line end (CR only, CR LF,
// LF, NUL, runs of them) and a leading terminator, against the reference
// pass over the lines the file splits into.
TEST(HeaderScanEquivalenceTest, ChartFiles) {
  ChartGenerator generator(31337u);
  q2test::ScratchDir dir;
  // The NUL needs the count form of the constructor, as a literal would give an empty string and
  // run the lines together.
  const std::string kEnds[] = {"\r\n", "\r", "\n", std::string(1, '\0'), "\n\n\r"};
  int disagreements = 0;
  for (int n = 0; n < 150 && disagreements < 5; ++n) {
    std::vector<std::string> lines = generator.Chart();
    if (n % 3 == 0) generator.Mutate(&lines);
    // Every fifth file starts with a line end, so its first line is not at the first byte.
    std::string bytes = n % 5 == 0 ? std::string("\r\n") : std::string();
    // 0 to 4 use one kind of line end for the whole file, and 5 picks a new kind after each line.
    const int end_kind = generator.Below(6);
    for (const std::string& line : lines) {
      bytes += line;
      bytes += kEnds[end_kind == 5 ? generator.Below(5) : end_kind];
    }
    const std::string path = dir.Write("chart" + std::to_string(n) + ".bms", bytes);

    BMSInfoData expected;
    expected.ResetFields();
    expected.bms_directory = dir.path();
    expected.bms_filename = "chart" + std::to_string(n) + ".bms";
    // The hash covers the bytes of the file as written, line ends included, so two charts that
    // differ only in their line ends have different hashes.
    expected.bms_hash = Sha1OfText(bytes);
    // The file is split again instead of reusing the generated lines, because those may hold CR,
    // LF or NUL inside and then become several lines in the file.
    TextFileBuffer text;
    const bool readable = text.Load(path);
    reference_scan::ScanHeaderLines(&expected, text.lines());

    // This record is not reset here, so ScanHeader has to bring it to the same starting values by
    // itself, and to fill in the folder, file name and hash that were set by hand above.
    BMSInfoData actual;
    // The result must agree with whether the text buffer could load the file.
    EXPECT_EQ(actual.ScanHeader(path), readable) << "file " << n;
    const std::string want = Describe(expected), got = Describe(actual);
    EXPECT_EQ(want, got) << "file " << n << ": " << Escaped(bytes);
    if (want != got) ++disagreements;
  }
}

}  // namespace
}  // namespace q2
