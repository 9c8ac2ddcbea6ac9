// Chart texts as other tools write them: a UTF-8 byte-order mark, indented
// lines and LF+CR line ends read like the plain text, through the branch
// pre-processor and the parser as the game loads a chart, and through the
// header scan.
#include <gtest/gtest.h>

#include <string>

#include "base/text_file_buffer.h"
#include "chart/bms_branch.h"
#include "chart/bms_info_data.h"
#include "chart/bms_play_data.h"
#include "tests/chart/load_chart_text.h"

namespace q2 {
namespace {

// The lines of one chart, joined with `end` after each and `indent` before
// each.
std::string Chart(const std::string& indent, const std::string& end) {
  const char* lines[] = {"#TITLE forms", "#ARTIST someone", "#BPM 150", "#RANDOM 1",
                         "#IF 1",        "#00111:0101",     "#ENDIF",   "#ENDRANDOM",
                         "#00112:01",    "#00213:010101"};
  std::string text;
  for (const char* line : lines) text += indent + line + end;
  return text;
}

struct Loaded {
  std::string title, artist, scanned_title;
  double bpm = 0;
  int notes = -1;
};

Loaded LoadAsTheGameDoes(const std::string& text) {
  q2test::ScratchDir dir;
  const std::string path = dir.Write("chart.bms", text);
  Loaded loaded;
  BMSInfoData scanned;
  if (scanned.ScanHeader(path)) loaded.scanned_title = scanned.title;
  BranchConditions conditions;
  const std::string resolved = BMSBranchParseMain("", path, conditions, dir.path());
  BMSPlayData data;
  if (resolved.empty() || !data.Load(resolved, dir.path(), nullptr, nullptr, nullptr, 0))
    return loaded;
  loaded.title = data.info.title;
  loaded.artist = data.info.artist;
  loaded.bpm = data.initial_bpm;
  loaded.notes = data.notes_count;
  return loaded;
}

TEST(ChartLineFormsTest, ByteOrderMarkIndentsAndLfCrReadAsThePlainText) {
  const Loaded plain = LoadAsTheGameDoes(Chart("", "\n"));
  ASSERT_EQ(plain.title, "forms");
  ASSERT_EQ(plain.notes, 6);
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"CR LF", Chart("", "\r\n")},
      {"byte-order mark", "\xEF\xBB\xBF" + Chart("", "\r\n")},
      {"spaces", Chart("  ", "\n")},
      {"tabs and spaces", Chart("\t \t", "\r\n")},
      {"LF CR", Chart("", "\n\r")},
      {"byte-order mark, LF CR, indented", "\xEF\xBB\xBF" + Chart(" ", "\n\r")},
      {"CR alone", Chart("", "\r")},
  };
  for (const Case& c : cases) {
    const Loaded loaded = LoadAsTheGameDoes(c.text);
    EXPECT_EQ(loaded.title, plain.title) << c.name;
    EXPECT_EQ(loaded.scanned_title, plain.title) << c.name;
    EXPECT_EQ(loaded.artist, plain.artist) << c.name;
    EXPECT_EQ(loaded.bpm, plain.bpm) << c.name;
    EXPECT_EQ(loaded.notes, plain.notes) << c.name;
  }
}

TEST(ChartLineFormsTest, OnlyBlanksBeforeTheHashAreSkipped) {
  TextFileBuffer buffer;
  buffer.LoadFromBytes("\xEF\xBB\xBF#A 1\n x#B 2\n \t#C 3\n  \n#D\xEF\xBB\xBF\n");
  EXPECT_EQ(buffer.lines(),
            (std::vector<std::string>{"#A 1", " x#B 2", "#C 3", "  ", "#D\xEF\xBB\xBF"}));
  // A UTF-16 chart stays what it is: no line starts with '#'.
  buffer.LoadFromBytes(std::string("\xFF\xFE#\0T\0", 6));
  for (const std::string& line : buffer.lines()) {
    EXPECT_TRUE(line.empty() || line[0] != '#') << line;
  }
  constexpr char kUtf16[] =
      "\xFF\xFE#\0B\0P\0M\0 \0"
      "1\0\n\0";
  const Loaded utf16 = LoadAsTheGameDoes(std::string(kUtf16, sizeof kUtf16 - 1));
  EXPECT_EQ(utf16.scanned_title, "");
  EXPECT_EQ(utf16.notes, -1);  // the load fails
}

}  // namespace
}  // namespace q2
