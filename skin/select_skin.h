// `StandardBMSSelectSkin`: the skin of the chart select screen, used by the
// free mode and the standard course alike. Reads the information panel of
// the selected chart (images, difficulty, tempo, play level, texts, best
// result) and the row families that show the charts around the cursor, and
// draws the screen from a chart list.
//
// Rows: the selected row shows the chart at the cursor; row i of list 1 the
// chart at cursor - 1 - i, row i of list 2 the chart at cursor + 1 + i, both
// wrapping around the list. Families with variants (difficulty, result,
// rank) have one selected object and two row lists per variant; the first
// variant's lists give the number of rows, and each row draws the object at
// its index in the row chart's variant.
//
// Main thread only. Draw and advance allocate nothing (texts render again
// only when they change).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "library/package_file.h"
#include "skin/screen_parts.h"
#include "skin/skin_common.h"

namespace q2 {

class BMSInfoList;
class SelectView;
struct ChartEntry;

// The rows the screen shows: a select view's, or a plain list's in its own
// order around its cursor.
struct SelectRows {
  const BMSInfoList* list = nullptr;
  const SelectView* view = nullptr;
  // The row `offset` rows from the cursor, wrapping; null when none.
  const ChartEntry* At(int64_t offset) const;
};

// A selected object and the rows above (list 1) and below (list 2) it,
// nearest first.
template <typename T>
struct SkinRowFamily {
  T selected;
  std::vector<T> above;
  std::vector<T> below;
};

class StandardBMSSelectSkin {
 public:
  static constexpr int kDifficulties = 5;  // beginner .. append
  static constexpr int kResults = 7;       // allcool .. failed
  static constexpr int kRanks = 9;         // ssss .. e

  StandardBMSSelectSkin(const std::string& skin_path, const WorkFolder& work_dir,
                        GraphicsDevice* device);
  virtual ~StandardBMSSelectSkin();
  StandardBMSSelectSkin(const StandardBMSSelectSkin&) = delete;
  StandardBMSSelectSkin& operator=(const StandardBMSSelectSkin&) = delete;

  // One update tick: every image object steps by the animation rule, and
  // the digits of every number whose digit animation has two frames or
  // more. Nothing is restarted or hidden on this screen.
  void AdvanceSelectAnimations(uint32_t now_ms);

  // Draws the screen for `list` (its cursor is the selected chart), inside
  // the frame. `stage_number` is the course's stage counter ("num_stage"
  // shows it + 1), or -1 in the free mode (it shows 0).
  void DrawSelectScreen(const BMSInfoList& list, int stage_number);
  // The same for the rows of a view (folders, order, search), with the
  // order, the search text, the folder entered and the selected folder's
  // lamps ("text_select_order", "text_select_search", "text_select_folder",
  // "text_folder_lamps"; skins without them show none).
  void DrawSelectScreen(const SelectView& view, int stage_number);

  // The document, for tests and tools.
  SkinCommon& common() { return common_; }
  const SkinRowFamily<SkinImageObject>& difficulty_family(int index) const {
    return difficulty_rows_[size_t(index)];
  }
  const SkinRowFamily<SkinImageObject>& result_family(int index) const {
    return result_rows_[size_t(index)];
  }
  const SkinRowFamily<SkinImageObject>& rank_family(int index) const {
    return rank_rows_[size_t(index)];
  }
  const SkinRowFamily<SkinTextObject>& title_family() const { return title_rows_; }
  const SkinRowFamily<SkinTextObject>& genre_family() const { return genre_rows_; }
  const SkinRowFamily<SkinNumberObject>& playlevel_family() const { return playlevel_rows_; }
  const SkinRowFamily<SkinTextObject>& playlevel_text_family() const {
    return playlevel_text_rows_;
  }
  const SkinImageObject& result_image(int result) const { return result_images_[size_t(result)]; }
  const SkinImageObject& rank_image(int rank) const { return rank_images_[size_t(rank)]; }
  const SkinImageObject& difficulty_image(int index) const {
    return difficulty_images_[size_t(index)];
  }

  // Calls fn on every image object / number object of the skin.
  template <typename Fn>
  void ForEachImage(Fn fn);
  template <typename Fn>
  void ForEachNumber(Fn fn);

 private:
  struct PlayRateRows {
    SkinNumberObject selected1, selected2;
    std::vector<SkinNumberObject> above1, above2, below1, below2;
  };

  void ReadLayout(const tinyxml2::XMLElement* layout);
  void Draw(const SelectRows& list, int stage_number);
  void DrawPanel(const SelectRows& list, const ChartEntry& entry, int stage_number);
  void DrawPlayLevelRows(const SelectRows& list);
  void DrawRows(const SelectRows& list);

  SkinCommon common_;

  SkinSprite background_, mainframe_;
  SkinPicture backbmp_, stagefile_, banner_;
  std::array<SkinPicture, 3> category_pictures_{};
  std::array<SkinImageObject, kDifficulties> difficulty_images_{};
  SkinImageObject icon_random_, icon_longnote_, icon_mine_;
  SkinTextObject order_text_, search_text_, folder_text_, lamps_text_;
  SkinTempoPanel tempo_;
  SkinChartTexts texts_;
  SkinTextObject playlevel_text_;
  SkinTextObject layout_text_;  // "text_layout": the selected chart's game layout
  SkinNumberObject playlevel_num_;
  SkinNumberObject num_stage_;
  SkinNumberObject hiscore_score_, hiscore_exscore_, hiscore_maxcombo_, hiscore_notes_;
  SkinNumberObject hiscore_playrate1_, hiscore_playrate2_;
  SkinNumberObject hiscore_combo_rate1_, hiscore_combo_rate2_;
  std::array<SkinNumberObject, 6> hiscore_judge_{};  // perfect .. miss
  std::array<SkinNumberObject, 5> hiscore_judge_rate1_{}, hiscore_judge_rate2_{};
  std::array<SkinImageObject, kResults> result_images_{};
  std::array<SkinImageObject, kRanks> rank_images_{};

  std::array<SkinRowFamily<SkinImageObject>, kDifficulties> difficulty_rows_{};
  std::array<SkinRowFamily<SkinImageObject>, kResults> result_rows_{};
  std::array<SkinRowFamily<SkinImageObject>, kRanks> rank_rows_{};
  SkinRowFamily<SkinTextObject> title_rows_, genre_rows_, playlevel_text_rows_;
  SkinRowFamily<SkinNumberObject> playlevel_rows_;
  PlayRateRows playrate_rows_;
};

template <typename Fn>
void StandardBMSSelectSkin::ForEachImage(Fn fn) {
  for (SkinImageObject& o : difficulty_images_) fn(&o);
  for (SkinImageObject* o : {&icon_random_, &icon_longnote_, &icon_mine_}) fn(o);
  tempo_.ForEachImage(fn);
  for (SkinImageObject& o : result_images_) fn(&o);
  for (SkinImageObject& o : rank_images_) fn(&o);
  auto family = [&](SkinRowFamily<SkinImageObject>& f) {
    fn(&f.selected);
    for (SkinImageObject& o : f.above) fn(&o);
    for (SkinImageObject& o : f.below) fn(&o);
  };
  for (auto& f : difficulty_rows_) family(f);
  for (auto& f : result_rows_) family(f);
  for (auto& f : rank_rows_) family(f);
}

template <typename Fn>
void StandardBMSSelectSkin::ForEachNumber(Fn fn) {
  tempo_.ForEachNumber(fn);
  for (SkinNumberObject* n :
       {&playlevel_num_, &num_stage_, &hiscore_score_, &hiscore_exscore_, &hiscore_maxcombo_,
        &hiscore_notes_, &hiscore_playrate1_, &hiscore_playrate2_, &hiscore_combo_rate1_,
        &hiscore_combo_rate2_, &playlevel_rows_.selected, &playrate_rows_.selected1,
        &playrate_rows_.selected2}) {
    fn(n);
  }
  for (SkinNumberObject& n : hiscore_judge_) fn(&n);
  for (SkinNumberObject& n : hiscore_judge_rate1_) fn(&n);
  for (SkinNumberObject& n : hiscore_judge_rate2_) fn(&n);
  for (auto* rows : {&playlevel_rows_.above, &playlevel_rows_.below, &playrate_rows_.above1,
                     &playrate_rows_.above2, &playrate_rows_.below1, &playrate_rows_.below2}) {
    for (SkinNumberObject& n : *rows) fn(&n);
  }
}

}  // namespace q2
