// `SettingsSkin`: the skin of the settings screen (skin/settings_screen.h).
// Elements of its "layout":
//
//   background                 sprite, drawn first
//   text_title                 text: "SETTINGS"
//   tab_list / tab             four texts: the page names, in page order
//   tab_selected_list / tab    four texts drawn instead for the current page
//   row_label_list / row       texts: the rows' labels, top to bottom
//   row_value_list / row       texts: the rows' values
//   row_selected_value_list / row  texts drawn instead for the selected row
//   row_cursor                 image object at the selected row's label
//                              rectangle's top-left corner plus its position
//   text_help                  text: help of the selected row
//   text_message               text: the last refusal (with the range) or failure
//   calibration_beat           image object shown for a moment on every beat
//
// Every element is optional (absent elements are not drawn). With more rows
// than row slots the rows scroll so that the selected one is shown.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "library/package_file.h"
#include "skin/settings_screen.h"
#include "skin/skin_common.h"

namespace q2 {

class SettingsSkin {
 public:
  static constexpr int kMaxRows = 24;

  SettingsSkin(const std::string& skin_path, const WorkFolder& work_dir, GraphicsDevice* device);
  virtual ~SettingsSkin();
  SettingsSkin(const SettingsSkin&) = delete;
  SettingsSkin& operator=(const SettingsSkin&) = delete;

  // The update tick: the cursor's and the beat's animations.
  void Advance(uint32_t now_ms);
  // Draws the screen's state at `now_ms`, inside the frame.
  void Draw(const SettingsScreen& screen, uint32_t now_ms);

  SkinCommon& common() { return common_; }
  // Row slots read from the file.
  int row_slots() const { return row_slots_; }

 private:
  SkinCommon common_;
  SkinSprite background_;
  SkinTextObject title_;
  std::array<SkinTextObject, SettingsScreen::kPageCount> tabs_{};
  std::array<SkinTextObject, SettingsScreen::kPageCount> tabs_selected_{};
  std::array<SkinTextObject, kMaxRows> labels_{};
  std::array<SkinTextObject, kMaxRows> values_{};
  std::array<SkinTextObject, kMaxRows> values_selected_{};
  int row_slots_ = 0;
  SkinImageObject cursor_;
  SkinTextObject help_;
  SkinTextObject message_;
  SkinImageObject beat_;
};

}  // namespace q2
