// The direct-play option screen: the edit rules of every row as a table of
// key presses, the lamp and combo cycles, the row cursor, and the drawn
// screen (the selected value in red, the others white).
#include "app/direct_play_option.h"

#include <gtest/gtest.h>

#include "app/virtual_key.h"
#include "chart/bms_info_data.h"
#include "platform/font.h"
#include "platform/graphics.h"

namespace q2 {
namespace {

// One key press on one row: direction is -1 for left and 1 for right, and start and expected are
// the row's value before and after. The values are doubles because the two rates have fractions;
// the whole numbers of the other rows are held exactly.
struct EditCase {
  int row;
  int direction;
  bool shift;
  double start;
  double expected;
};

// Reads and writes the numeric value of a row.
double Value(int row, const BranchConditions& c) {
  switch (row) {
    case 2:
      return c.hit_rate;
    case 3:
      return c.best_max_combo;
    case 4:
      return c.perfect_rate;
    case 5:
      return c.miss_count;
    case 6:
      return c.play_count;
    case 7:
      return c.total_play_count;
    case 8:
      return double(c.running_time);
    case 9:
      return c.total_running_time;
    case 10:
      return c.launch_count;
    case 11:
      return c.now.year;
    case 12:
      return c.now.month;
    case 13:
      return c.now.day;
    case 14:
      return c.now.hour;
    case 15:
      return c.now.minute;
    default:
      // Rows 0 and 1 are cycles of flags, not numbers, and have a test of their own. No case
      // expects -1, so a wrong row number in the table fails.
      return -1;
  }
}

void SetValue(int row, double v, BranchConditions* c) {
  // The row numbers must map to the same fields as in Value, or a case would set one field and
  // check another. Fields other than the rates drop any fraction, so their start values in the
  // table are whole.
  switch (row) {
    case 2:
      c->hit_rate = v;
      break;
    case 3:
      c->best_max_combo = int(v);
      break;
    case 4:
      c->perfect_rate = v;
      break;
    case 5:
      c->miss_count = int(v);
      break;
    case 6:
      c->play_count = int(v);
      break;
    case 7:
      c->total_play_count = int(v);
      break;
    case 8:
      c->running_time = int64_t(v);
      break;
    case 9:
      c->total_running_time = int(v);
      break;
    case 10:
      c->launch_count = int(v);
      break;
    case 11:
      c->now.year = int(v);
      break;
    case 12:
      c->now.month = int(v);
      break;
    case 13:
      c->now.day = int(v);
      break;
    case 14:
      c->now.hour = int(v);
      break;
    case 15:
      c->now.minute = int(v);
      break;
    default:
      break;
  }
}

// A step that would pass a bound lands on the opposite bound; the excess is not carried over. For
// row 3 shift steps by 100 within 0 to 10000: 9950 right would be 10050 and gives 0, 50 left would
// be -50 and gives 10000. The date and time rows wrap within their own ranges, such as months 1 to
// 12 and hours 0 to 23.
TEST(DirectPlayOptionTest, EveryRowStepsAndWrapsByItsRule) {
  const EditCase cases[] = {
      {2, -1, false, 0, 100},      {2, 1, false, 100, 0},     {2, 1, true, 50.5, 51.5},
      {3, -1, true, 50, 10000},    {3, 1, true, 9950, 0},     {3, -1, false, 7, 6},
      {4, -1, false, 0, 100},      {4, 1, false, 99.5, 0},    {5, -1, true, 5, 1000},
      {5, 1, true, 995, 0},        {5, 1, false, 3, 4},       {6, -1, true, 5, 1000},
      {6, -1, true, 15, 5},        {6, 1, true, 995, 0},      {6, -1, false, 0, 1000},
      {7, -1, true, 99, 10000},    {7, 1, true, 9950, 0},     {8, -1, true, 50, 36000},
      {8, 1, false, 36000, 0},     {9, -1, true, 99, 144000}, {9, 1, true, 143950, 0},
      {10, -1, true, 0, 10000},    {10, 1, false, 10000, 0},  {11, 1, true, 2095, 1900},
      {11, -1, false, 1900, 2100}, {12, 1, false, 12, 1},     {12, -1, false, 1, 12},
      {13, -1, false, 1, 31},      {13, 1, false, 31, 1},     {14, 1, false, 23, 0},
      {14, -1, false, 0, 23},      {15, 1, false, 59, 0},     {15, -1, false, 0, 59},
  };
  for (const EditCase& c : cases) {
    // Fresh conditions for each case, so no edit carries over into the next.
    BranchConditions conditions;
    SetValue(c.row, c.start, &conditions);
    DirectPlayOptionScreen::EditRow(c.row, c.direction, c.shift, &conditions);
    EXPECT_DOUBLE_EQ(Value(c.row, conditions), c.expected)
        << "row " << c.row << " from " << c.start << (c.direction < 0 ? " left" : " right")
        << (c.shift ? " with shift" : "");
  }
}

// One set of conditions runs through the whole test, so each loop starts where the one before it
// ended. The texts are read back through ValueText, which derives them from the flags that EditRow
// sets.
TEST(DirectPlayOptionTest, LampAndComboCycleThroughTheirFlags) {
  BranchConditions c;
  // New conditions read as NO PLAY; the fifth press wraps back to it.
  const char* lamps_right[] = {"PLAY", "EASY CLEAR", "CLEAR", "HARD CLEAR", "NO PLAY"};
  for (const char* lamp : lamps_right) {
    DirectPlayOptionScreen::EditRow(0, 1, false, &c);
    EXPECT_EQ(DirectPlayOptionScreen::ValueText(0, c), lamp);
  }
  DirectPlayOptionScreen::EditRow(0, -1, false, &c);  // from NO PLAY: all four set
  EXPECT_TRUE(c.played && c.easy_cleared && c.cleared && c.hard_cleared);
  // The press above already moved to HARD CLEAR, so this list begins one lamp below it.
  const char* lamps_left[] = {"CLEAR", "EASY CLEAR", "PLAY", "NO PLAY"};
  for (const char* lamp : lamps_left) {
    DirectPlayOptionScreen::EditRow(0, -1, false, &c);
    EXPECT_EQ(DirectPlayOptionScreen::ValueText(0, c), lamp);
  }

  // The combo has flags of its own and still stands at NOT FULL COMBO after all the lamp presses.
  const char* combos_right[] = {"FULL COMBO", "ALL GREAT", "ALL COOL", "NOT FULL COMBO"};
  for (const char* combo : combos_right) {
    DirectPlayOptionScreen::EditRow(1, 1, false, &c);
    EXPECT_EQ(DirectPlayOptionScreen::ValueText(1, c), combo);
  }
  DirectPlayOptionScreen::EditRow(1, -1, false, &c);
  EXPECT_EQ(DirectPlayOptionScreen::ValueText(1, c), "ALL COOL");
  // A higher combo keeps the flags of the lower ones: ALL COOL has all three set.
  EXPECT_TRUE(c.full_combo && c.all_great && c.all_cool);
}

TEST(DirectPlayOptionTest, KeysMoveTheRowWithWrapAndEditTheSelectedOne) {
  DirectPlayOptionScreen screen;
  BranchConditions c;
  // The cursor starts on row 0, so one step up wraps to the last row and one step down returns.
  EXPECT_TRUE(screen.Key(kVkUp, false, &c));
  EXPECT_EQ(screen.condition_row, DirectPlayOptionScreen::kSettingsRow);  // the last row
  EXPECT_TRUE(screen.Key(kVkDown, false, &c));
  EXPECT_EQ(screen.condition_row, 0);
  screen.condition_row = 3;
  // Shift with right adds 100 to the combo, and a plain left then takes 1 off: 0, 100, 99. This
  // shows that Key passes both the direction and the shift state to the selected row.
  EXPECT_TRUE(screen.Key(kVkRight, true, &c));
  EXPECT_EQ(c.best_max_combo, 100);
  EXPECT_TRUE(screen.Key(kVkLeft, false, &c));
  EXPECT_EQ(c.best_max_combo, 99);
  // Key answers false for a key that it does not use.
  EXPECT_FALSE(screen.Key(kVkSpace, false, &c));
  EXPECT_EQ(DirectPlayOptionScreen::ValueText(2, c), "0.00%");
  c.now = LocalTime{2026, 3, 7, 9, 5, 0};
  // The test adds only the blank, so the slashes and the colon come from the row texts themselves.
  // Month, day, hour and minute are padded to two digits.
  EXPECT_EQ(DirectPlayOptionScreen::ValueText(11, c) + DirectPlayOptionScreen::ValueText(12, c) +
                DirectPlayOptionScreen::ValueText(13, c) + " " +
                DirectPlayOptionScreen::ValueText(14, c) + DirectPlayOptionScreen::ValueText(15, c),
            "2026/03/07 09:05");
}

// Counts the text pixels inside a canvas rectangle that are red (red
// channel lit, green and blue dark) or white (all three lit).
enum class Ink { kRed, kWhite, kYellow };
// The right and bottom edges are excluded, so rectangles that share an edge count no pixel twice.
int CountInk(const ArgbImage& canvas, const Rect& r, Ink ink) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t p = canvas.at(x, y);
      const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      // All three inks need a lit red channel, so darker pixels are dropped here. Green or blue
      // between 32 and 95 fits no ink, which leaves blended glyph edges out: (255,255,0) is
      // yellow, (255,0,0) red, (255,60,60) nothing.
      if (red < 96) continue;
      if (ink == Ink::kRed) count += green < 32 && blue < 32;
      if (ink == Ink::kWhite) count += green >= 96 && blue >= 96;
      if (ink == Ink::kYellow) count += green >= 96 && blue < 32;
    }
  }
  return count;
}

TEST(DirectPlayOptionTest, TheSelectedValueIsDrawnRed) {
  // Without this font there may be no glyphs to count, so the test is skipped instead of failing
  // on a machine that lacks it.
  if (ResolveFontFile("ＭＳ ゴシック").empty()) GTEST_SKIP() << "no font installed";
  auto device = GraphicsDevice::CreateOffscreen();
  ASSERT_NE(device, nullptr);
  CDXGFont8 font;
  font.SetDevice(device.get());
  font.AddFont(12, kFwNormal, false, "ＭＳ ゴシック");
  font.AddFont(18, kFwNormal, false, "ＭＳ ゴシック");
  BMSInfoData chart;
  chart.title = "Title";
  BranchConditions c;
  DirectPlayOptionScreen screen;
  // The cursor is set directly, since only the drawing is under test here.
  screen.condition_row = 7;  // total play count, right column
  device->BeginFrame();
  screen.Draw(device.get(), &font, chart, c);
  ArgbImage canvas;
  ASSERT_TRUE(device->ReadPixels(&canvas));
  // The value rows are 20 pixels high and touch at y = 210, so a highlight that spilled into the
  // neighbouring row would be counted there.
  const Rect selected{480, 210, 640, 230};  // row 7's value
  const Rect other{480, 190, 640, 210};     // row 6's value
  EXPECT_GT(CountInk(canvas, selected, Ink::kRed), 0);
  // The zero counts matter as much as the others: they show that the selected value is not also
  // drawn in white and that the red stays on its own row.
  EXPECT_EQ(CountInk(canvas, selected, Ink::kWhite), 0);
  EXPECT_EQ(CountInk(canvas, other, Ink::kRed), 0);
  EXPECT_GT(CountInk(canvas, other, Ink::kWhite), 0);
  const Rect title{10, 40, 800, 70};  // yellow header line
  EXPECT_GT(CountInk(canvas, title, Ink::kYellow), 0);
  font.Release();
}

}  // namespace
}  // namespace q2
