// The settings screen's logic: four pages of rows the player walks with the
// keys, every change saved at once to "system.xml" or to a layout's key
// file in the folder given at construction (the data root's "settings").
//
// Pages and rows (row 0 of every page picks the page with Left / Right):
//   keys     the layout (Left / Right among those whose key file exists),
//            then one row per lane with its keys and controller inputs;
//            Enter waits for the new key or button (Esc cancels, Delete
//            clears the lane), which replaces the lane's keyboard key or
//            controller input and leaves any other lane of the layout that
//            had it
//   offsets  judge_offset_ms, visual_offset_ms, and the calibration: Enter
//            starts a steady beat (kBeatIntervalMs, after a lead-in); the
//            player presses any key or button with it; after
//            kCalibrationPresses presses the mean offset is offered, and
//            Enter takes it as judge_offset_ms
//   sound    master, key-sound and background volume (0-100 %), the audio
//            buffer size (frames; used from the next start)
//   display  window width and height, full screen, max_fps (0 = the
//            display's rate), vsync
// Left / Right step a number (left Shift: bigger steps) or flip a boolean;
// Enter on a number opens typing: digits, '-' , Backspace, Enter to take it,
// Esc to drop it. A value out of range is refused with its range shown in
// message(). Esc leaves the screen.
//
// Time is a parameter: keys come with the millisecond clock, presses with
// the input device's own stamps (platform/input.h), so the calibration's
// offsets are as exact as the judgement's. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/game_settings.h"
#include "library/key_file.h"
#include "platform/input.h"
#include "play/play_key_assign.h"

namespace q2 {

class SettingsScreen {
 public:
  enum class Page { kKeys, kOffsets, kSound, kDisplay };
  static constexpr int kPageCount = 4;
  static constexpr uint32_t kBeatIntervalMs = 500;
  static constexpr uint32_t kLeadInMs = 1500;
  static constexpr int kCalibrationPresses = 16;

  // Keys as Windows virtual-key codes, as the scene handlers receive them.
  static constexpr int kVkBack = 0x08;
  static constexpr int kVkReturn = 0x0D;
  static constexpr int kVkEscape = 0x1B;
  static constexpr int kVkLeft = 0x25;
  static constexpr int kVkUp = 0x26;
  static constexpr int kVkRight = 0x27;
  static constexpr int kVkDown = 0x28;
  static constexpr int kVkDelete = 0x2E;
  static constexpr int kVkSubtract = 0x6D;
  static constexpr int kVkMinus = 0xBD;

  struct Row {
    std::string label;
    std::string value;
  };

  // `settings_dir` holds "system.xml" and "input/<key file>"; the settings
  // and every present key file are read now.
  SettingsScreen(std::string settings_dir, Page first_page = Page::kKeys);

  // One key press (virtual-key code) at clock time `now_ms`; `shift` is the
  // left Shift key's state. False when the press leaves the screen (Esc with
  // nothing open).
  bool Key(int virtual_key, bool shift, uint32_t now_ms);
  // One stamped change of an input code (every change the input device
  // delivers while the screen is shown).
  void Input(const InputChange& change);

  // Calibration beats in [from_ms, to_ms) of the clock, each to be sounded
  // at its time; empty unless the calibration runs.
  std::vector<uint32_t> BeatsBetween(uint32_t from_ms, uint32_t to_ms) const;
  // True for kFlashMs after each beat while the calibration runs.
  bool BeatFlash(uint32_t now_ms) const;
  static constexpr uint32_t kFlashMs = 100;

  Page page() const { return page_; }
  int cursor() const { return cursor_; }
  std::vector<Row> Rows() const;
  static const char* PageName(Page page);
  // The help of the selected row, and the last refusal, failure or notice
  // (empty when there is none).
  std::string Help() const;
  const std::string& message() const { return message_; }
  bool capturing() const { return capturing_; }
  bool typing() const { return typing_; }
  bool calibrating() const { return calibration_.running; }

  const GameSettings& settings() const { return settings_; }
  // Bumped whenever a setting or a key file was saved, so the owner knows to
  // apply them (volumes, window, key assignment).
  int saved_count() const { return saved_count_; }
  // The layouts shown (those with a key file) and the selected one.
  const std::vector<const KeyLayout*>& layouts() const { return layouts_; }
  int layout_index() const { return layout_index_; }
  const PlayKeyAssign& assignment(int layout) const { return assignments_[layout]; }
  std::string key_file_path(int layout) const;
  std::string system_xml_path() const { return settings_dir_ + "/system.xml"; }

 private:
  struct Calibration {
    bool running = false;
    bool done = false;
    uint32_t first_beat_ms = 0;
    std::vector<int32_t> offsets;  // press - nearest beat, ms
    int32_t mean_ms = 0;
  };

  int RowCount() const;
  // The setting of row `row` on the pages of settings; false for other rows.
  bool RowSetting(int row, SettingId* id) const;
  void Step(int direction, bool shift);
  void Enter(uint32_t now_ms);
  void Save(SettingId id, int value);
  void AssignCode(int lane_row, int code);
  void FinishTyping();
  void Calibrate(const InputChange& change);

  std::string settings_dir_;
  GameSettings settings_;
  std::vector<const KeyLayout*> layouts_;
  std::vector<PlayKeyAssign> assignments_;
  int layout_index_ = 0;
  Page page_ = Page::kKeys;
  int cursor_ = 0;
  std::string message_;
  bool capturing_ = false;
  // The Enter key's state from Input, and whether the down change of the
  // Enter that opened the wait is still to come (it is not the new key).
  bool enter_down_ = false;
  bool skip_enter_down_ = false;
  bool typing_ = false;
  std::string typed_;
  Calibration calibration_;
  int saved_count_ = 0;
};

}  // namespace q2
