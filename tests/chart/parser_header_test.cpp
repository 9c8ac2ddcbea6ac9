// Header lines of chart loading: id mode, keywords, tokens, numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/text_file_buffer.h"
#include "chart/bms_load_sounds.h"
#include "chart/bms_object_builder.h"
#include "tests/chart/load_chart_text.h"

namespace q2 {
namespace {

// The header pass alone over an inline text.
struct Header {
  // The tables and the play data are both filled by one pass. Ids resolved by later lines (BPM,
  // stop, rank) stay in the tables, while titles, texts and measure lengths go to the play data,
  // so the tests look in both.
  BMSParseTables tables;
  BMSPlayData data;
  // Sound lines only queue an id and a file name here. No audio is loaded, so the tests can name
  // files that do not exist.
  std::vector<ChartSoundRequest> sounds;

  // The order matters: the id mode is detected first, because the three per-id vectors below take
  // their length from id_capacity, 1296 or 9999. Parsing comes last, when every slot it may write
  // exists and holds its default.
  explicit Header(const std::string& text) {
    TextFileBuffer buffer;
    buffer.LoadFromBytes(text);
    tables.DetectIdMode(buffer.lines());
    tables.Reset();
    data.id_capacity = tables.id_capacity;
    data.sounds.resize(static_cast<size_t>(tables.id_capacity));
    data.texts.assign(static_cast<size_t>(tables.id_capacity), "");
    data.judge_ranges.assign(static_cast<size_t>(tables.id_capacity), BMSJudgeRange());
    ParseHeaderLines(buffer.lines(), &tables, &data, &sounds);
  }
};

// Reading stops at the first character that does not fit the radix, and a text with no usable
// prefix gives 0 instead of an error. Callers therefore cannot tell a bad number from a written
// zero.
TEST(ChartNumbersTest, ReadAsTheCLibraryReadsThem) {
  struct Case {
    const char* text;
    int radix;
    int want;
  };
  // Worked values: "ZZ" in base 36 is 35*36+35 = 1295 in either case, and "B4" in base 16 is
  // 11*16+4 = 180. "GG" has no base 16 digit, so it gives 0. Integers too large for an int stop at
  // INT_MAX or INT_MIN.
  const Case ints[] = {{"12abc", 10, 12},
                       {"  -3", 10, -3},
                       {"+7", 10, 7},
                       {"abc", 10, 0},
                       {"", 10, 0},
                       {"ZZ", 36, 1295},
                       {"zz", 36, 1295},
                       {"0Z", 36, 35},
                       {"GG", 16, 0},
                       {"B4", 16, 180},
                       {"0001", 10, 1},
                       {"99999999999", 10, INT_MAX},
                       {"-99999999999", 10, INT_MIN}};
  for (const Case& c : ints) EXPECT_EQ(ReadChartInt(c.text, c.radix), c.want) << c.text;

  struct RealCase {
    const char* text;
    double want;
  };
  // Reals differ from strtod on purpose-made cases: "inf", "nan" and the hexadecimal "0x10" give
  // 0. Size is limited too, and an excessive value becomes 0 instead of being clamped: 1e15 is
  // kept, 2e15 is not. "3e" has no exponent digits, so only the 3 counts.
  const RealCase reals[] = {{"0.75", 0.75},  {" -1.5x", -1.5}, {".5", 0.5},    {"5.", 5.0},
                            {"1e3", 1000.0}, {"2E-1", 0.2},    {"3e", 3.0},    {"inf", 0.0},
                            {"nan", 0.0},    {"0x10", 0.0},    {"1e400", 0.0}, {"2e15", 0.0},
                            {"1e15", 1e15},  {"abc", 0.0}};
  for (const RealCase& c : reals) EXPECT_DOUBLE_EQ(ReadChartReal(c.text), c.want) << c.text;
}

TEST(ChartTokensTest, BlanksCollapseAndQuotesGroup) {
  std::vector<std::string> tokens;
  // A quote does not end a token. The e right after the closing quote joins the quoted part,
  // giving "c  de", and a bare pair of quotes still yields an empty token.
  SplitHeaderTokens("#TITLE  a\t\tb \"c  d\"e \"\"", &tokens);
  EXPECT_EQ(tokens, (std::vector<std::string>{"#TITLE", "a", "b", "c  de", ""}));
  // The vector still holds the five tokens of the call before, so the split has to clear its
  // output even when the line is blank.
  SplitHeaderTokens("   \t ", &tokens);
  EXPECT_TRUE(tokens.empty());
}

TEST(ChartIdModeTest, WholeUpperCasedLineDecidesFirstMatchWins) {
  struct Case {
    const char* text;
    int capacity;
  };
  // The capacity shows which mode was taken. In the fourth case #HEXMODE comes first and settles
  // the mode, so the decimal line after it has no effect.
  const Case cases[] = {
      {"#TITLE x\n", 1296},
      {"#dicimalmode\n", 9999},
      {"#DICIMALMODE \n", 1296},  // trailing blank: no match
      {"#HEXMODE\n#DICIMALMODE\n", 1296},
      {"#hexmode\n", 1296},
      {"#TITLE a\n#DicimalMode\n", 9999},
  };
  for (const Case& c : cases) EXPECT_EQ(Header(c.text).tables.id_capacity, c.capacity) << c.text;
}

TEST(ChartHeaderTest, DecimalModeIdsHaveFourDigits) {
  // Ids run from 0 to capacity - 1, so 9998 is the last one in decimal mode and 9999 is dropped.
  // "#WAV01" is dropped as well, since its id has two digits where four are required.
  Header h(
      "#DICIMALMODE\n#WAV0001 one.wav\n#WAV01 short.wav\n#WAV9998 last.wav\n#WAV9999 over.wav\n");
  ASSERT_EQ(h.sounds.size(), 2u);
  EXPECT_EQ(h.sounds[0].id, 1);
  EXPECT_EQ(h.sounds[0].file, "one.wav");
  EXPECT_EQ(h.sounds[1].id, 9998);
}

TEST(ChartHeaderTest, TextsKeepWordsWithSingleBlanksOrQuotedBlanks) {
  // Titles are rebuilt from tokens joined by one blank, so runs of blanks survive only inside
  // quotes. #TEXT takes just the first token after the keyword, hence "two" for slot 1. A fourth
  // #SUBARTIST finds its three fields filled and is ignored.
  Header h(
      "#TITLE  Red \t  Sky\n#subtitle \"Red   Sky\"\n#GENRE\n#ARTIST me\n"
      "#SUBARTIST one\n#SUBARTIST two\n#SUBARTIST three\n#SUBARTIST four\n"
      "#PLAYLEVEL 12 (hard)\n#TEXT01 two words\n#TEXT02 \"two  words\"\n");
  EXPECT_EQ(h.data.info.title, "Red Sky");
  EXPECT_EQ(h.data.info.subtitle, "Red   Sky");
  EXPECT_EQ(h.data.info.genre, "");
  EXPECT_EQ(h.data.info.artist, "me");
  EXPECT_EQ(h.data.info.subartist1, "one");
  EXPECT_EQ(h.data.info.subartist2, "two");
  EXPECT_EQ(h.data.info.subartist3, "three");
  EXPECT_EQ(h.data.info.playlevel_text, "12 (hard)");
  EXPECT_EQ(h.data.texts[1], "two");
  EXPECT_EQ(h.data.texts[2], "two  words");
}

TEST(ChartHeaderTest, NumericKeywordsWithTheirDefaultsAndClamps) {
  struct Case {
    const char* text;
    double bpm, total, rank;
    int difficulty, poorbga;
  };
  // #TOTAL and #DEFEXRANK are percentages: 350 becomes 3.5 and 80 becomes 0.8. #DEFEXRANK is
  // clamped to 0.01 at the low end and 2.0 at the high end, whereas an unknown #RANK such as 7
  // keeps the default 1.0. A zero or negative tempo or total also leaves the default.
  const Case cases[] = {
      {"", 130, 3.0, 1.0, 2, 0},
      {"#BPM 150.5\n#TOTAL 350\n#RANK 3\n#DIFFICULTY 4\n#POORBGA 2\n", 150.5, 3.5, 1.2, 4, 2},
      {"#BPM 0\n#TOTAL 0\n#RANK 2\n#DIFFICULTY 6\n#POORBGA 3\n", 130, 3.0, 1.0, 2, 0},
      {"#BPM -5\n#TOTAL -1\n#RANK 7\n#DIFFICULTY 0\n", 130, 3.0, 1.0, 2, 0},
      {"#BPM\n#RANK 0\n", 130, 3.0, 0.36, 2, 0},
      {"#RANK 1\n", 130, 3.0, 0.64, 2, 0},
      {"#RANK 4\n", 130, 3.0, 1.4, 2, 0},
      {"#DEFEXRANK 500\n", 130, 3.0, 2.0, 2, 0},
      {"#DEFEXRANK 0\n", 130, 3.0, 0.01, 2, 0},
      {"#DEFEXRANK 100\n#RANK 0\n", 130, 3.0, 0.36, 2, 0},  // the later line wins
      {"#RANK 0\n#DEFEXRANK 80\n", 130, 3.0, 0.8, 2, 0},
      {"#bpm 1e99\n", 130, 3.0, 1.0, 2, 0},  // not a chart number
  };
  for (const Case& c : cases) {
    Header h(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(h.data.initial_bpm, c.bpm);
    EXPECT_DOUBLE_EQ(h.data.total, c.total);
    EXPECT_DOUBLE_EQ(h.data.initial_rank, c.rank);
    EXPECT_EQ(h.data.info.difficulty, c.difficulty);
    EXPECT_EQ(h.data.poorbga, c.poorbga);
  }
}

TEST(ChartHeaderTest, LnObjInTheIdRadix) {
  // In base 36, "100" is 1*36*36 = 1296 and "101" is 1297, just past the limit. In decimal mode
  // "0042" must give 42; base 36 would make it 4*36+2 = 146.
  EXPECT_EQ(Header("#LNOBJ ZZ\n").tables.lnobj, 1295);
  EXPECT_EQ(Header("#LNOBJ\n").tables.lnobj, 0);
  EXPECT_EQ(Header("#LNOBJ 100\n").tables.lnobj, 1296);  // equal to the capacity is kept
  EXPECT_EQ(Header("#LNOBJ 101\n").tables.lnobj, 0);
  EXPECT_EQ(Header("#DICIMALMODE\n#LNOBJ 0042\n").tables.lnobj, 42);
}

TEST(ChartHeaderTest, IdTablesAndTheirRanges) {
  // Slots without a valid line keep their defaults: rank 1.0, tempo 130, colour 0xFFFFFFFF. #BPMxx
  // and #EXBPMxx fill the same table. Rank id 0 is ignored, and "10" in base 36 is slot 36.
  Header h(
      "#EXRANK01 50\n#EXRANK02 500\n#EXRANK00 50\n#BPM01 200\n#EXBPM02 90.5\n#BPMZZ 1\n"
      "#STOP01 96\n#STOP02 -1\n#CHANGEOPTION03 a b\n#ARGB04 255,256,-1,3\n#ARGB05 1,2,3\n"
      "#SETCURSOR06 1,2\n#SETCURSOR07 1,2,3\n#SETCURSOR08 5\n#SEEK09 77\n#EXRANK10\n");
  EXPECT_DOUBLE_EQ(h.tables.ex_rank[1], 0.5);
  EXPECT_DOUBLE_EQ(h.tables.ex_rank[2], 2.0);
  EXPECT_DOUBLE_EQ(h.tables.ex_rank[0], 1.0);
  EXPECT_DOUBLE_EQ(h.tables.ex_rank[36], 1.0);
  EXPECT_DOUBLE_EQ(h.tables.ex_bpm[1], 200);
  EXPECT_DOUBLE_EQ(h.tables.ex_bpm[2], 90.5);
  EXPECT_DOUBLE_EQ(h.tables.ex_bpm[1295], 1);
  EXPECT_DOUBLE_EQ(h.tables.ex_bpm[3], 130);
  EXPECT_DOUBLE_EQ(h.tables.stop_value[1], 96);
  EXPECT_DOUBLE_EQ(h.tables.stop_value[2], -1);
  EXPECT_EQ(h.tables.change_option[3], "a");
  // Each component keeps its low eight bits: 255 is FF, 256 wraps to 00, -1 becomes FF and 3 is
  // 03. With only three numbers, slot 5 stays at its default.
  EXPECT_EQ(h.tables.argb[4], 0xFF00FF03u);
  EXPECT_EQ(h.tables.argb[5], 0xFFFFFFFFu);
  // Two numbers are enough for a cursor, and the third then becomes 192. A single number leaves
  // the slot at zeros.
  EXPECT_EQ(h.tables.cursor[6], (std::array<int, 3>{1, 2, 192}));
  EXPECT_EQ(h.tables.cursor[7], (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(h.tables.cursor[8], (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(h.tables.seek[9], 77);
}

TEST(ChartHeaderTest, JudgeRanges) {
  // Six numbers are needed and only six are used, so the 9 in seventh place leaves that multiplier
  // at 1. The default range is also copied to the current range.
  Header h("#DEFJUDGERANGE 2,2,2,2,2,2,9\n#JUDGERANGE01 1,2,3,4,5\n#JUDGERANGE02 0.5,1,1,1,1,1\n");
  EXPECT_EQ(h.data.default_judge_range.multiplier, (std::array<double, 7>{2, 2, 2, 2, 2, 2, 1}));
  EXPECT_EQ(h.data.current_judge_range.multiplier, h.data.default_judge_range.multiplier);
  EXPECT_EQ(h.data.judge_ranges[1].multiplier[0], 1.0);  // five numbers: unchanged
  EXPECT_EQ(h.data.judge_ranges[2].multiplier[0], 0.5);
}

TEST(ChartHeaderTest, MeasureLengthsNeedTheWholeLineAsKeyword) {
  // The value is part of the keyword token, so a blank after the colon splits it off and the line
  // has no length. Negative lengths are stored as written.
  Header h("#00102:0.75\n#00202: 0.5\n#00302:2\n#99902:-1\n#00402:\n");
  EXPECT_DOUBLE_EQ(h.data.measure_length[1], 0.75);
  EXPECT_DOUBLE_EQ(h.data.measure_length[2], 1.0);  // a blank after the colon: ignored
  EXPECT_DOUBLE_EQ(h.data.measure_length[3], 2.0);
  EXPECT_DOUBLE_EQ(h.data.measure_length[999], -1.0);
  EXPECT_DOUBLE_EQ(h.data.measure_length[4], 1.0);
}

TEST(ChartHeaderTest, HeaderImageNamesAreStored) {
  // Category images fill three fields in the order of their lines, and the fourth is dropped.
  // Quotes keep the blank within a file name.
  Header h(
      "#STAGEFILE stage.png\n#BANNER \"my banner.png\"\n#BACKBMP back.bmp\n#CATEGORYIMAGE c1.png\n"
      "#CATEGORYIMAGE c2.png\n#CATEGORYIMAGE c3.png\n#CATEGORYIMAGE c4.png\n");
  EXPECT_EQ(h.data.info.stagefile_filename, "stage.png");
  EXPECT_EQ(h.data.info.banner_filename, "my banner.png");
  EXPECT_EQ(h.data.info.backbmp_filename, "back.bmp");
  EXPECT_EQ(h.data.info.categoryimage1_filename, "c1.png");
  EXPECT_EQ(h.data.info.categoryimage2_filename, "c2.png");
  EXPECT_EQ(h.data.info.categoryimage3_filename, "c3.png");
}

TEST(ChartHeaderTest, BadLinesAreSkippedAndTheRestLoads) {
  // The good lines stand last, so their values prove that parsing went on after each bad line. Id
  // 0 takes no text, and a sound line without a file name queues nothing.
  Header h(
      "#WAVZZZ x.wav\n#WAV01\n#FOO 1\n#TEXT00 zero\n#STOPZZZ 5\n#BPMX 5\n\"#TITLE no\n#\n"
      "#TITLE kept\n#WAV02 two.wav\n#BPM01 180\n");
  EXPECT_EQ(h.data.info.title, "kept");
  ASSERT_EQ(h.sounds.size(), 1u);
  EXPECT_EQ(h.sounds[0].id, 2);
  EXPECT_EQ(h.data.texts[0], "");
  EXPECT_DOUBLE_EQ(h.tables.ex_bpm[1], 180);
}

}  // namespace
}  // namespace q2
