/*
 * Reads the layout of a settings skin into slots for images and texts, then paints the current
 * state of a SettingsScreen with them. The constructor does the reading once; afterwards Advance
 * moves the cursor and beat animations, and Draw lays down the images first and the texts over
 * them. Page, rows and cursor stay with the screen and are asked for on each Draw, which also
 * works out the scroll position anew.
 */
#include "skin/settings_skin.h"

#include <tinyxml2.h>

#include <algorithm>

#include "skin/screen_parts.h"

namespace q2 {

namespace {

// Fills the text slots of `list` / `item` in file order; returns how many.
template <size_t N>
int ReadTextSlots(const tinyxml2::XMLElement* layout, const char* list, const char* item,
                  std::array<SkinTextObject, N>* slots) {
  // Items past N are visited but not stored, so the count stops at N and can serve as a bound for
  // the array.
  int count = 0;
  ForEachSkinChild(SkinChild(layout, list), item, [&](const tinyxml2::XMLElement* e) {
    if (count < static_cast<int>(N)) ReadTextObject(e, &(*slots)[static_cast<size_t>(count++)]);
  });
  return count;
}

}  // namespace

SettingsSkin::SettingsSkin(const std::string& skin_path, const WorkFolder& work_dir,
                           GraphicsDevice* device)
    : common_(device) {
  // layout points into this document, which therefore has to live until the last element has been
  // read.
  tinyxml2::XMLDocument document;
  const tinyxml2::XMLElement* layout =
      LoadScreenLayout(&common_, skin_path, work_dir, "SettingsSkin", &document);
  if (!layout) return;
  ReadSprite(SkinChild(layout, "background"), &background_);
  ReadTextObject(SkinChild(layout, "text_title"), &title_);
  ReadTextSlots(layout, "tab_list", "tab", &tabs_);
  ReadTextSlots(layout, "tab_selected_list", "tab", &tabs_selected_);
  row_slots_ = ReadTextSlots(layout, "row_label_list", "row", &labels_);
  // The longer of the two lists sets the number of slots: 8 labels and 10 values give 10.
  row_slots_ = std::max(row_slots_, ReadTextSlots(layout, "row_value_list", "row", &values_));
  ReadTextSlots(layout, "row_selected_value_list", "row", &values_selected_);
  ReadImageObject(SkinChild(layout, "row_cursor"), &cursor_);
  ReadTextObject(SkinChild(layout, "text_help"), &help_);
  ReadTextObject(SkinChild(layout, "text_message"), &message_);
  ReadImageObject(SkinChild(layout, "calibration_beat"), &beat_);
}

SettingsSkin::~SettingsSkin() = default;

void SettingsSkin::Advance(uint32_t now_ms) {
  for (SkinImageObject* object : {&cursor_, &beat_}) {
    if (object->animation_index >= 0) {
      common_.Advance(object->animation_index, &object->state, now_ms, 1);
    }
  }
}

void SettingsSkin::Draw(const SettingsScreen& screen, uint32_t now_ms) {
  common_.DrawSprite(background_);
  const std::vector<SettingsScreen::Row> rows = screen.Rows();
  const int cursor = screen.cursor();
  // Scrolling starts once the cursor passes the last slot: with 10 slots and the cursor at index
  // 12 of 15 rows, first is 3, ten rows are shown and the selected slot is 9. With no slots, shown
  // is 0 and neither rows nor cursor are drawn.
  const int first = row_slots_ > 0 ? std::max(0, cursor - row_slots_ + 1) : 0;
  const int shown = std::min(row_slots_, static_cast<int>(rows.size()) - first);
  const int selected_slot = cursor - first;
  if (selected_slot >= 0 && selected_slot < shown && cursor_.animation_index >= 0) {
    const Rect& at = labels_[static_cast<size_t>(selected_slot)].rect;
    const SkinPoint base{static_cast<float>(at.left), static_cast<float>(at.top)};
    // The copy gets the flag that makes DrawImageObject add base, so the cursor follows the
    // selected label whatever the skin says, and cursor_ stays as it was read.
    SkinImageObject placed = cursor_;
    placed.enable_base_offset = true;
    common_.DrawImageObject(placed, &base);
  }
  if (screen.BeatFlash(now_ms)) common_.DrawImageObject(beat_, nullptr);

  common_.fonts().Begin();
  if (title_.font_index >= 0) common_.DrawTextObject(&title_, nullptr, "SETTINGS");
  const int page = static_cast<int>(screen.page());
  for (int i = 0; i < SettingsScreen::kPageCount; ++i) {
    // The current page falls back to its plain tab when the skin has no selected one. The
    // reference is not const because DrawTextObject keeps its prepared text in the object.
    SkinTextObject& tab = (i == page && tabs_selected_[static_cast<size_t>(i)].font_index >= 0)
                              ? tabs_selected_[static_cast<size_t>(i)]
                              : tabs_[static_cast<size_t>(i)];
    if (tab.font_index >= 0) {
      common_.DrawTextObject(&tab, nullptr,
                             SettingsScreen::PageName(static_cast<SettingsScreen::Page>(i)));
    }
  }
  for (int slot = 0; slot < shown; ++slot) {
    const SettingsScreen::Row& row = rows[static_cast<size_t>(first + slot)];
    SkinTextObject& label = labels_[static_cast<size_t>(slot)];
    if (label.font_index >= 0) common_.DrawTextObject(&label, nullptr, row.label);
    SkinTextObject* value = &values_[static_cast<size_t>(slot)];
    if (slot == selected_slot && values_selected_[static_cast<size_t>(slot)].font_index >= 0) {
      value = &values_selected_[static_cast<size_t>(slot)];
    }
    if (value->font_index >= 0) common_.DrawTextObject(value, nullptr, row.value);
  }
  if (help_.font_index >= 0) common_.DrawTextObject(&help_, nullptr, screen.Help());
  if (message_.font_index >= 0 && !screen.message().empty()) {
    common_.DrawTextObject(&message_, nullptr, screen.message());
  }
  common_.fonts().End();
}

}  // namespace q2
