/*
 * Lets the player edit a BranchConditions by keyboard and shows it as rows of text. Key either
 * moves condition_row or passes that row to EditRow, which changes the caller's struct in place;
 * ValueText turns the same fields back into text when Draw runs. The screen itself keeps only the
 * cursor, so the values belong to the caller. The row numbers tie EditRow, ValueText, RowPlace and
 * kRowLabels together and must be changed in all four at once.
 */
#include "app/direct_play_option.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "app/virtual_key.h"
#include "base/text_util.h"
#include "chart/bms_info_data.h"
#include "platform/font.h"
#include "platform/graphics.h"

namespace q2 {

namespace {

// The colours are laid out as 0xAARRGGBB, so kRed has just the alpha and red bytes full.
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kDarkened = 0xFF808080;

// Rows 6..10: left below the step gives the maximum, right past it 0.
template <typename T>
T StepCount(T value, int direction, T step, T maximum) {
  // The two ends differ on purpose of the arithmetic: with step 10 and maximum 1000, going left
  // from 5 gives 1000, while going right from 990 gives 1000 and from 995 gives 0. Testing before
  // subtracting keeps the result from dropping below 0.
  if (direction < 0) return value < step ? maximum : value - step;
  return value + step > maximum ? 0 : value + step;
}

// The flags run from lowest to highest lamp. Going right sets the flag above the highest one set
// and keeps the lower ones, so PLAY with EASY CLEAR gains the cleared flag and reads CLEAR. Going
// left removes the highest flag. Past either end the whole set flips: HARD CLEAR goes right to no
// flags, and no flags goes left to all four.
void StepLamp(int direction, BranchConditions* c) {
  bool* flags[] = {&c->played, &c->easy_cleared, &c->cleared, &c->hard_cleared};
  if (direction > 0) {
    if (c->hard_cleared) {
      for (bool* flag : flags) *flag = false;
      return;
    }
    // Starts at 2 because flags[3] was ruled out above, which keeps flags[i + 1] inside the array.
    for (int i = 2; i >= 0; --i) {
      if (*flags[i]) {
        *flags[i + 1] = true;
        return;
      }
    }
    c->played = true;
    return;
  }
  for (int i = 3; i >= 0; --i) {
    if (*flags[i]) {
      *flags[i] = false;
      return;
    }
  }
  for (bool* flag : flags) *flag = true;
}

// Works like StepLamp on three flags: right from ALL COOL clears them, and left from NOT FULL
// COMBO sets them all.
void StepCombo(int direction, BranchConditions* c) {
  bool* flags[] = {&c->full_combo, &c->all_great, &c->all_cool};
  if (direction > 0) {
    if (c->all_cool) {
      for (bool* flag : flags) *flag = false;
      return;
    }
    for (int i = 1; i >= 0; --i) {
      if (*flags[i]) {
        *flags[i + 1] = true;
        return;
      }
    }
    c->full_combo = true;
    return;
  }
  for (int i = 2; i >= 0; --i) {
    if (*flags[i]) {
      *flags[i] = false;
      return;
    }
  }
  for (bool* flag : flags) *flag = true;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Holds 63 characters and the terminator; vsnprintf cuts longer text instead of overrunning,
  // which is ample for one number.
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

struct RowLabel {
  const char* text;
  Rect label;
  Rect value;
};

// Positions of the rows' labels and values on the canvas.
RowLabel RowPlace(int row) {
  // Rows 0 to 5 fill the left column, 20 pixels apart: row 0 starts at y 190 and row 5 at 290.
  if (row <= 5) {
    const int y = 190 + 20 * row;
    return {nullptr, {30, y, 180, y + 20}, {180, y, 320, y + 20}};
  }
  if (row <= 10) {
    const int y = 190 + 20 * (row - 6);
    return {nullptr, {330, y, 480, y + 20}, {480, y, 640, y + 20}};
  }
  if (row == DirectPlayOptionScreen::kSettingsRow) {
    return {nullptr, {30, 330, 180, 350}, {180, 330, 320, 350}};
  }
  static const int kTimeLeft[] = {480, 510, 530, 560, 580};
  static const int kTimeRight[] = {510, 530, 550, 580, 600};
  // Rows 11 to 15 share one line at y 290 and differ only in their horizontal span. Row 13 gives i
  // = 2, so the day sits between x 530 and 550. Another row number here would index outside the
  // two tables.
  const int i = row - 11;
  return {nullptr, {330, 290, 480, 310}, {kTimeLeft[i], 290, kTimeRight[i], 310}};
}

// Indexed by row for rows 0 to 11. The last label covers the whole date and time line, so rows 12
// to 15 have no entry, and the settings row uses kSettingsLabel.
const char* const kRowLabels[] = {
    "クリアランプ",       "フルコンボ",         "達成率",         "MAX COMBO",
    "PERFECT 率",         "MISS カウント",      "BMS プレー回数", "総プレー回数",
    "今回の起動時間(秒)", "累計の起動時間(分)", "累計の起動回数", "時刻",
};
constexpr const char kSettingsLabel[] = "設定";

}  // namespace

void DirectPlayOptionScreen::MoveRow(int delta) {
  // In C++ the remainder of a negative number is not positive, hence the added kRowCount: from row
  // 0, -1 gives -1, then 16, the settings row.
  condition_row = ((condition_row + delta) % kRowCount + kRowCount) % kRowCount;
}

bool DirectPlayOptionScreen::Key(int virtual_key, bool shift, BranchConditions* conditions) {
  switch (virtual_key) {
    case kVkUp:
      MoveRow(-1);
      return true;
    case kVkDown:
      MoveRow(1);
      return true;
    case kVkLeft:
      EditRow(condition_row, -1, shift, conditions);
      return true;
    case kVkRight:
      EditRow(condition_row, 1, shift, conditions);
      return true;
    default:
      return false;
  }
}

void DirectPlayOptionScreen::EditRow(int row, int direction, bool shift, BranchConditions* c) {
  // Reduces direction to a single step, so its size never multiplies the shift step; zero counts
  // as right.
  const int d = direction < 0 ? -1 : 1;
  switch (row) {
    case 0:
      StepLamp(d, c);
      break;
    case 1:
      StepCombo(d, c);
      break;
    case 2:
      c->hit_rate = StepInRange(c->hit_rate, double(d), 0.0, 100.0, 1);
      break;
    case 3:
      c->best_max_combo = StepInRange(c->best_max_combo, d * (shift ? 100 : 1), 0, 10000, 1);
      break;
    case 4:
      c->perfect_rate = StepInRange(c->perfect_rate, double(d), 0.0, 100.0, 1);
      break;
    case 5:
      c->miss_count = StepInRange(c->miss_count, d * (shift ? 10 : 1), 0, 1000, 1);
      break;
    case 6:
      c->play_count = StepCount(c->play_count, d, shift ? 10 : 1, 1000);
      break;
    case 7:
      c->total_play_count = StepCount(c->total_play_count, d, shift ? 100 : 1, 10000);
      break;
    case 8:
      // The type is named because running_time is 64-bit while the step and maximum are int, and
      // template deduction would find conflicting types.
      c->running_time = StepCount<int64_t>(c->running_time, d, shift ? 100 : 1, 36000);
      break;
    case 9:
      c->total_running_time = StepCount(c->total_running_time, d, shift ? 100 : 1, 144000);
      break;
    case 10:
      c->launch_count = StepCount(c->launch_count, d, shift ? 100 : 1, 10000);
      break;
    case 11:
      c->now.year = StepInRange(c->now.year, d * (shift ? 10 : 1), 1900, 2100, 1);
      break;
    case 12:
      c->now.month = StepInRange(c->now.month, d, 1, 12, 1);
      break;
    case 13:
      c->now.day = StepInRange(c->now.day, d, 1, 31, 1);
      break;
    case 14:
      c->now.hour = StepInRange(c->now.hour, d, 0, 23, 1);
      break;
    case 15:
      c->now.minute = StepInRange(c->now.minute, d, 0, 59, 1);
      break;
    default:
      break;
  }
}

std::string DirectPlayOptionScreen::ValueText(int row, const BranchConditions& c) {
  switch (row) {
    case 0:
      // Lower flags stay set under a higher one, so the tests run from the highest lamp down; the
      // reverse order would show PLAY for a cleared chart.
      if (c.hard_cleared) return "HARD CLEAR";
      if (c.cleared) return "CLEAR";
      if (c.easy_cleared) return "EASY CLEAR";
      if (c.played) return "PLAY";
      return "NO PLAY";
    case 1:
      if (c.all_cool) return "ALL COOL";
      if (c.all_great) return "ALL GREAT";
      if (c.full_combo) return "FULL COMBO";
      return "NOT FULL COMBO";
    case 2:
      return Format("%3.2f%%", c.hit_rate);
    case 3:
      return Format("%d", c.best_max_combo);
    case 4:
      return Format("%3.2f%%", c.perfect_rate);
    case 5:
      return Format("%d", c.miss_count);
    case 6:
      return Format("%d", c.play_count);
    case 7:
      return Format("%d", c.total_play_count);
    case 8:
      return Format("%" PRId64, c.running_time);
    case 9:
      return Format("%d", c.total_running_time);
    case 10:
      return Format("%d", c.launch_count);
    case 11:
      return Format("%d/", c.now.year);
    case 12:
      return Format("%02d/", c.now.month);
    case 13:
      return Format("%02d", c.now.day);
    case 14:
      return Format("%02d:", c.now.hour);
    case 15:
      return Format("%02d", c.now.minute);
    case kSettingsRow:
      return "Enter で開く";
    default:
      return "";
  }
}

void DirectPlayOptionScreen::Draw(GraphicsDevice* device, CDXGFont8* font, const BMSInfoData& chart,
                                  const BranchConditions& conditions) const {
  if (device && chart.backbmp_texture) {
    const Rect source{0, 0, 640, 480};
    // A scale of 1.6 takes the 640 by 480 source to 1024 by 768.
    device->DrawSprite(*chart.backbmp_texture, &source, 0, 0, kDarkened, 1.6f, 1.6f);
  }
  if (device && chart.banner_texture) {
    const Rect source{0, 0, 300, 80};
    device->DrawSprite(*chart.banner_texture, &source, 674, 50);
  }
  // The images need only the device, so they are drawn even without a font; the text is skipped.
  if (!font) return;
  font->Begin();
  font->Draw(0, 10, 20, 800, 40, kDtScreenFormat, kYellow, chart.genre);
  font->Draw(1, 10, 40, 800, 70, kDtScreenFormat, kYellow, chart.title);
  font->Draw(0, 10, 70, 800, 90, kDtScreenFormat, kYellow, chart.artist);
  font->Draw(0, 10, 110, 200, 130, kDtScreenFormat, kYellow, "テストプレー条件設定");
  font->Draw(0, 20, 150, 320, 170, kDtScreenFormat, kWhite, "プレー状況");
  font->Draw(0, 320, 150, 640, 170, kDtScreenFormat, kWhite, "累積プレー情報・環境情報");
  for (int row = 0; row < kRowCount; ++row) {
    const RowLabel place = RowPlace(row);
    if (row <= 11 || row == kSettingsRow) {
      const Rect& r = place.label;
      font->Draw(0, r.left, r.top, r.right, r.bottom, kDtScreenFormat, kWhite,
                 row == kSettingsRow ? kSettingsLabel : kRowLabels[row]);
    }
    const Rect& v = place.value;
    // Only the value turns red on the selected row; its label stays white.
    const uint32_t colour = row == condition_row ? kRed : kWhite;
    font->Draw(0, v.left, v.top, v.right, v.bottom, kDtScreenFormat, colour,
               ValueText(row, conditions));
  }
  font->End();
}

}  // namespace q2
