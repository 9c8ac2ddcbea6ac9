// The header scan (BMSInfoData::ScanHeaderText, ScanHeaderLines and
// ScanHeader of a file) against the plain line-by-line pass of
// tools/fuzz/header_scan_reference.h, field for field: on the chart files
// of the tests, the fuzz seeds and the content tool's tree, on random texts
// made of tricky lines, odd bytes and every kind of line end, and on byte
// mutations of library-shaped charts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha1.h"
#include "chart/bms_header_keywords.h"
#include "chart/bms_info_data.h"
#include "tests/support/test_util.h"
#include "tools/fuzz/header_scan_reference.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;
namespace reference = header_scan_reference;

std::string Escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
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

// The text in a heap block of exactly its size, so that a read past its end
// is caught by the address sanitizer.
class ExactCopy {
 public:
  explicit ExactCopy(std::string_view text)
      : bytes_(new char[text.size() == 0 ? 1 : text.size()]), size_(text.size()) {
    std::copy(text.begin(), text.end(), bytes_.get());
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

// A record as the library scan prepares it, or one already filled by
// another chart (filled slots, a tempo range, marks set), which the scan
// must continue the same way.
void Prepare(BMSInfoData* info, const std::string& file_name, std::string_view before) {
  info->ResetFields();
  info->bms_filename = file_name;
  if (!before.empty()) reference::ScanText(info, before);
}

// ScanHeaderText and ScanHeaderLines over the text's lines against the
// reference; true when all agree.
bool SameAsReference(std::string_view text, const std::string& label,
                     const std::string& file_name = "chart.bms", std::string_view before = {}) {
  BMSInfoData expected;
  Prepare(&expected, file_name, before);
  reference::ScanText(&expected, text);
  const std::string want = reference::DescribeRecord(expected);

  BMSInfoData from_text;
  Prepare(&from_text, file_name, before);
  const ExactCopy copy(text);
  from_text.ScanHeaderText(copy.view());
  const std::string got = reference::DescribeRecord(from_text);
  EXPECT_EQ(want, got) << label << " (text), bytes: " << Escaped(text);

  std::vector<std::string_view> lines;
  reference::SplitLines(copy.view(), &lines);
  BMSInfoData from_lines;
  Prepare(&from_lines, file_name, before);
  from_lines.ScanHeaderLines(lines);
  const std::string got_lines = reference::DescribeRecord(from_lines);
  EXPECT_EQ(want, got_lines) << label << " (lines), bytes: " << Escaped(text);
  return want == got && want == got_lines;
}

// Lines at the edges of the scan's rules: keywords in any case, with
// quotes, tabs, "#" inside, values missing; channel lines of every kind,
// short and malformed; branch words; #LNOBJ anywhere.
const std::vector<std::string>& TrickyLines() {
  static const std::vector<std::string> lines = {
      "#TITLE t",
      "#title lower",
      "#TiTlE mixed",
      "#TITLE\ttab\tseparated",
      "#TITLE",
      "#TITLE   ",
      "#TITLE \"quoted  blank\" and more",
      "#TIT\"LE\" q",
      "\"#TITLE\" x",
      "#TITLE\"\" e",
      "#TITLE a#b",
      "##TITLE twice",
      "#SUBTITLE s",
      "#GENRE g",
      "#GENRE\"",
      "#ARTIST a  b",
      "#ARTIST \"",
      "#SUBARTIST",
      "#SUBARTIST a",
      "#subartist b",
      "#SUBARTIST \"open",
      "#PLAYLEVEL",
      "#PLAYLEVEL 0",
      "#PLAYLEVEL 00",
      "#PLAYLEVEL \"0\"",
      "#PLAYLEVEL x y",
      "#PLAYLEVEL 12",
      "#COMMENT it's",
      "#COMMENT\t\"a\tb\"",
      "#STAGEFILE s.bmp",
      "#BANNER b.png",
      "#BACKBMP bb.bmp",
      "#CATEGORYIMAGE a",
      "#categoryimage b",
      "#DISPLAYBPM",
      "#displaybpm ???",
      "#DISPLAYBPM 120,180",
      "#DISPLAYBPM ,180",
      "#DISPLAYBPM 0",
      "#DISPLAYBPM -0",
      "#DISPLAYBPM a?b",
      "#DisplayBpm 150",
      "#DIFFICULTY 4",
      "#DIFFICULTY 6",
      "#DIFFICULTY",
      "#BPM 120",
      "#BPM",
      "#bpm 0",
      "#BPM -1",
      "#BPM 1e999",
      "#BPM01 90",
      "#bpmzz 200.5",
      "#BPM03",
      "#EXBPM01 300",
      "#exbpm 1",
      "#EXBPM0 5",
      "#A#BPM 7",
      "#BPMX 8",
      "#BP 9",
      "#BPM: 3",
      "#B\"PM\"1 4",
      "#XEXBPM1 6",
      "#RANK 0",
      "#RANK 3",
      "#rank x",
      "#DEFEXRANK 500",
      "#DEFEXRANK -1",
      "#DEFEXRANK",
      "#DEMO 10,20",
      "#DEMO 15",
      "#DEMO ,",
      "#demo 1,2,3",
      "#DEMOFILE d.ogg",
      "#LANETYPE 9",
      "#BMSFMT_QRLSETSKIN s.xml",
      "#PLAYER 1",
      "#PLAYER 3",
      "#player 2",
      "#PLAYER",
      "#TOTAL 300",
      "#LNOBJ ZZ",
      "#lnobj zz",
      "#LNOBJ",
      "#LnObj 0Z",
      "#LNOBJZZ 0Z",
      "#LNOB J ZZ",
      "#\"LNOBJ\" ZZ",
      "#TITLE x #lnobj ZZ",
      "#WAVZZ #LnObj 01",
      "#00111:01#LNOBJ",
      "#RANDOM",
      "#random 2",
      "#SETRANDOM 1",
      "#SWITCH",
      "#setswitch 1",
      "#STATICBRANCH PLAY = TRUE",
      "#RANDOMIZE 2",
      "#RAN\"DOM\" 2",
      "#IF 1",
      "#ENDIF",
      "#WAV01 a.wav",
      "#wav0z key 1.ogg",
      "#WAVZZ \"q q.wav\"",
      "#BMP01 b.bmp",
      "#bmp02 c.png",
      "#BGA01 x",
      "#00103:78B4",
      "#00103:78b4",
      "#00103:00F0007",
      "#00103:G1F0",
      "#00103:::78",
      "#00103:78:B4",
      "#00103 :78",
      "#0010:3:78",
      "#00111:01ZZ",
      "#00121:0zz0",
      "#00131:ZZ",
      "#00151:",
      "#00151::",
      "#00151:00",
      "#00151:01",
      "#0026a:01",
      "#00261:0101",
      "#00222:0100",
      "#00218:01",
      "#00119:0001",
      "#00116:01",
      "#001d1:01",
      "#001E9:01",
      "#001e9 :01",
      "#00:51:0101",
      "#0151:0000000",
      "#00151",
      "#00111:\"0Z\"",
      "#001\"51:01\"",
      "#\"00151\":01",
      "#00111:0\t1",
      "#00111:z z",
      "#00111: ZZ",
      "#00112:0000000000000001",
      "#",
      "#:",
      "#00103",
      "#0010:",
      "#00103:",
      "*comment",
      "TITLE no hash",
      " #TITLE indented",
      "\t#BPM 200",
      " \t #00151:01",
      "  *x",
      "#\x81\x40",
      "#TITLE \x83\x65\x83\x58\x83\x67",
      "#\xe0\x40\x81:01",
      "#00111:\x81\x40ZZ",
      // Keywords with a ":" where a channel line has its one.
      "#BPM01: 120",
      "#RANK :1",
      "#TITLE:x",
      "#lnobj:zz",
      "#EXBPM:3 5",
      "#GENRE :a:b",
      "#Bpm0z:",
      "#PLAYER:3",
      "#WAV01:a",
      "#BMP01:1111",
  };
  return lines;
}

// Random texts of the tricky lines, lines of odd bytes and long lines, with
// any line ends.
class TextGenerator {
 public:
  explicit TextGenerator(uint32_t seed) : random_(seed) {}

  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  std::string Text() {
    std::string text;
    if (Below(8) == 0) text += "\xEF\xBB\xBF";
    if (Below(8) == 0) text += End();
    const int count = Below(40) + 1;
    for (int i = 0; i < count; ++i) {
      if (Below(10) == 0) text += Below(2) ? " " : " \t";
      text += Line();
      if (i + 1 < count || Below(2)) text += End();
    }
    return text;
  }

  std::string End() {
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\n", "\n\n", "\r\r\n", "\n\r"};
    if (Below(12) == 0) return std::string(1, '\0');
    return kEnds[Below(7)];
  }

  std::string Line() {
    const std::vector<std::string>& tricky = TrickyLines();
    switch (Below(6)) {
      case 0:
        return OddBytes(Below(3) == 0 ? 100 : 20);
      case 1: {
        // A note line long enough to cross several blocks of bytes.
        std::string line = "#" + Digits(3) + Pick({"11", "03", "15", "51", "D1", "29", "01"}) + ":";
        const int slots = Below(120);
        for (int i = 0; i < slots; ++i) line += Pick({"00", "01", "ZZ", "zz", "0Z", "G1", "FF"});
        return line;
      }
      default:
        return tricky[Below(static_cast<int>(tricky.size()))];
    }
  }

  // Bytes that steer the scan, in any order.
  std::string OddBytes(int most) {
    static const char kSteering[] = {
        ' ', '\t', '"', '#', ':', '\0', '\r', '\n', ',', '?', 'a', 'Z',    '0',    '1',    '3',
        '5', 'd',  'L', 'n', 'B', 'P',  'M',  'e',  'x', 'O', 'j', '\x81', '\xe0', '\xff', '\xEF'};
    std::string out = Below(2) ? "#" : "";
    const int n = Below(most) + 1;
    for (int i = 0; i < n; ++i) out += kSteering[Below(sizeof kSteering)];
    return out;
  }

  // `text` changed at the byte level: bytes inserted, replaced or removed,
  // and letters flipped in case.
  void Mutate(std::string* text) {
    const int edits = Below(6) + 1;
    for (int e = 0; e < edits; ++e) {
      const size_t at = static_cast<size_t>(Below(static_cast<int>(text->size()) + 1));
      const std::string odd = OddBytes(1);
      const char c = odd.back();
      switch (Below(4)) {
        case 0:
          text->insert(at, 1, c);
          break;
        case 1:
          if (at < text->size()) (*text)[at] = c;
          break;
        case 2:
          if (at < text->size()) text->erase(at, 1);
          break;
        default:
          if (at < text->size() && (((*text)[at] | 0x20) >= 'a' && ((*text)[at] | 0x20) <= 'z')) {
            (*text)[at] = static_cast<char>((*text)[at] ^ 0x20);
          }
          break;
      }
    }
  }

 private:
  std::string Pick(std::initializer_list<const char*> items) {
    return items.begin()[Below(static_cast<int>(items.size()))];
  }
  std::string Digits(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>('0' + Below(10));
    return out;
  }

  std::mt19937 random_;
};

// A chart as the library holds thousands of: a header, a sound list and
// note channels, in the shape the library bench writes.
std::string LibraryChart(std::mt19937* random, size_t size) {
  std::string text =
      "#PLAYER 1\r\n#GENRE generated\r\n#TITLE chart\r\n#ARTIST bench\r\n#BPM 150\r\n"
      "#PLAYLEVEL 7\r\n#RANK 2\r\n#TOTAL 300\r\n";
  for (int i = 1; i < 200; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "#WAV%02X key%03d.wav\r\n", i % 256, i);
    text += line;
  }
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int measure = 0;
  while (text.size() < size) {
    char head[16];
    std::snprintf(head, sizeof head, "#%03d%02d:", measure % 1000,
                  11 + static_cast<int>((*random)() % 9));
    text += head;
    for (int slot = 0; slot < 32; ++slot) {
      unsigned r = (*random)();
      text += r % 3 ? '0' : kDigits[r % 36];
      text += r % 3 ? '0' : kDigits[(r / 36) % 36];
    }
    text += "\r\n";
    if ((*random)() % 4 == 0) ++measure;
  }
  return text;
}

// The keyword table's lookup against a plain walk over the table: every
// name in any case, cut short, lengthened, and with the bytes around the
// letters' range in its first places.
TEST(HeaderScanDiffTest, KeywordLookups) {
  const char* const names[] = {"#LANETYPE",
                               "#BMSFMT_QRLSETSKIN",
                               "#TITLE",
                               "#SUBTITLE",
                               "#GENRE",
                               "#ARTIST",
                               "#SUBARTIST",
                               "#PLAYLEVEL",
                               "#COMMENT",
                               "#STAGEFILE",
                               "#BANNER",
                               "#BACKBMP",
                               "#CATEGORYIMAGE",
                               "#DISPLAYBPM",
                               "#DIFFICULTY",
                               "#BPM",
                               "#TOTAL",
                               "#RANK",
                               "#DEFEXRANK",
                               "#LNOBJ",
                               "#POORBGA",
                               "#OPTION",
                               "#DEFJUDGERANGE",
                               "#DEMO",
                               "#DEMOFILE",
                               "#PLAYER",
                               "#RANDOM",
                               "#SETRANDOM",
                               "#SWITCH",
                               "#SETSWITCH",
                               "#STATICBRANCH",
                               "#WAV",
                               "#BMP",
                               "#EXBPM",
                               "#IF",
                               "#STOP"};
  std::vector<std::string> tokens = {"", "#", "##", "#0", "#@", "#[", "#`", "#{", "TITLE"};
  for (const char* name : names) {
    const std::string word = name;
    std::string lower = word, mixed = word;
    for (size_t i = 0; i < word.size(); ++i) {
      lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
      if (i % 2) mixed[i] = lower[i];
    }
    for (const std::string& form : {word, lower, mixed}) {
      for (size_t cut = 0; cut <= form.size(); ++cut) tokens.push_back(form.substr(0, cut));
      for (const char* tail : {"1", "X", "_", " ", "\x81"}) tokens.push_back(form + tail);
      tokens.push_back(form + std::string(1, '\0'));
      tokens.push_back(std::string(1, '\0') + form.substr(1));
      for (char first : {'@', '[', '`', '{', '\xc1'}) {
        std::string changed = form;
        if (changed.size() > 1) changed[1] = first;
        tokens.push_back(changed);
      }
    }
  }
  for (const std::string& token : tokens) {
    EXPECT_EQ(FindHeaderKeyword(token), reference::FindKeyword(token)) << Escaped(token);
  }
}

TEST(HeaderScanDiffTest, TrickyLinesAloneAndAfterStateChanges) {
  for (const std::string& line : TrickyLines()) {
    SameAsReference(line, "line [" + Escaped(line) + "]");
    for (const char* other : {"#LNOBJ ZZ\n", "#lnobj zz\n", "#DISPLAYBPM\n", "#00151:01\n",
                              "#BPM 120\n", "#RANDOM 2\n"}) {
      SameAsReference(other + line, "line [" + Escaped(line) + "] after " + other);
      SameAsReference(line + "\n" + other, "line [" + Escaped(line) + "] before " + other);
    }
  }
}

TEST(HeaderScanDiffTest, EveryLineEndAndTextEnd) {
  // Each tricky line as the last of a text, cut at every length, after
  // every kind of line end: the scan must stop exactly at the text's end.
  const std::string ends[] = {
      "", "\r", "\n", "\r\n", std::string(1, '\0'), "\n\r\n", std::string("\0\r", 2)};
  for (const std::string& line : TrickyLines()) {
    for (size_t cut = 1; cut <= line.size(); ++cut) {
      for (const std::string& end : ends) {
        const std::string text = "#TITLE x" + end + line.substr(0, cut);
        if (!SameAsReference(text, "cut line")) return;
        if (!SameAsReference(end + line.substr(0, cut) + end, "cut line framed")) return;
      }
    }
  }
  for (const char* text :
       {"", "\xEF\xBB\xBF", "\xEF\xBB", "\xEF\xBB\xBF#TITLE bom", "\r\n\r\n", "\r", " \t ", "#",
        "\xEF\xBB\xBF\r\n#TITLE x", "#TITLE a\rb\r\r#GENRE c"}) {
    SameAsReference(text, std::string("text [") + Escaped(text) + "]");
  }
}

TEST(HeaderScanDiffTest, RandomTexts) {
  TextGenerator generator(20261231u);
  int disagreements = 0;
  for (int n = 0; n < 4000 && disagreements < 5; ++n) {
    const std::string text = generator.Text();
    const std::string name = n % 7 == 0 ? "chart.PMS" : "chart.bme";
    const std::string before = n % 5 == 0 ? generator.Text() : std::string();
    if (!SameAsReference(text, "random text " + std::to_string(n), name, before)) ++disagreements;
  }
}

TEST(HeaderScanDiffTest, MutatedLibraryCharts) {
  TextGenerator generator(4242u);
  std::mt19937 random(7);
  int disagreements = 0;
  for (int n = 0; n < 300 && disagreements < 5; ++n) {
    std::string text = LibraryChart(&random, 4096 + static_cast<size_t>(generator.Below(8192)));
    // Lines that change the outcome late in the file.
    if (n % 3 == 0) text += generator.Line() + generator.End();
    if (n % 4 == 0) text += "#LNOBJ " + std::string(n % 8 == 0 ? "0Z" : "ZZ") + "\r\n";
    if (n % 2) generator.Mutate(&text);
    if (!SameAsReference(text, "library chart " + std::to_string(n))) ++disagreements;
  }
}

// Lines handed in as they stand (a caller's own table may hold CR, LF and
// NUL bytes inside a line), in both forms of ScanHeaderLines.
TEST(HeaderScanDiffTest, LinesWithAnyBytes) {
  TextGenerator generator(99u);
  int disagreements = 0;
  for (int n = 0; n < 3000 && disagreements < 5; ++n) {
    std::vector<std::string> lines;
    const int count = generator.Below(30) + 1;
    for (int i = 0; i < count; ++i) {
      std::string line = generator.Line();
      if (generator.Below(4) == 0)
        line.insert(static_cast<size_t>(generator.Below(static_cast<int>(line.size()) + 1)),
                    generator.End());
      lines.push_back(line);
    }
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    BMSInfoData expected, from_strings, from_views;
    for (BMSInfoData* info : {&expected, &from_strings, &from_views}) Prepare(info, "a.bms", {});
    reference::ScanLines(&expected, views);
    from_strings.ScanHeaderLines(lines);
    from_views.ScanHeaderLines(views);
    const std::string want = reference::DescribeRecord(expected);
    std::string shown;
    for (const std::string& line : lines) shown += "[" + Escaped(line) + "] ";
    EXPECT_EQ(want, reference::DescribeRecord(from_strings)) << shown;
    EXPECT_EQ(want, reference::DescribeRecord(from_views)) << shown;
    if (want != reference::DescribeRecord(from_strings) ||
        want != reference::DescribeRecord(from_views)) {
      ++disagreements;
    }
  }
}

// The chart files kept with the tests and the fuzz seeds, and every chart
// of the content tool's tree, as texts and through ScanHeader of the file.
TEST(HeaderScanDiffTest, ChartFilesOfTheTreeAndTheTests) {
  q2test::ScratchDir content;
  ASSERT_TRUE(q2test::CopyContentTree(content.path()));
  std::vector<fs::path> roots = {fs::path(Q2_SOURCE_DIR) / "tests",
                                 fs::path(Q2_SOURCE_DIR) / "tools/fuzz/corpus", content.path()};
  int charts = 0;
  for (const fs::path& root : roots) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::string extension = entry.path().extension().string();
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (extension != ".bms" && extension != ".bme" && extension != ".bml" &&
          extension != ".pms") {
        continue;
      }
      ++charts;
      const std::string path = entry.path().string();
      const std::string bytes = q2test::ReadFileBytes(path);
      SameAsReference(bytes, path, entry.path().filename().string());

      BMSInfoData expected;
      expected.ResetFields();
      expected.bms_directory = entry.path().parent_path().string();
      expected.bms_filename = entry.path().filename().string();
      expected.bms_hash = Sha1OfText(bytes);
      reference::ScanText(&expected, bytes);
      BMSInfoData from_file;
      EXPECT_EQ(from_file.ScanHeader(path), !bytes.empty()) << path;
      if (bytes.empty()) continue;
      EXPECT_EQ(reference::DescribeRecord(expected), reference::DescribeRecord(from_file)) << path;
    }
  }
  EXPECT_GE(charts, 20);
}

}  // namespace
}  // namespace q2
