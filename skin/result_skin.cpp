// The result and total-result skins.
#include "skin/result_skin.h"

#include <tinyxml2.h>

#include <string>

#include "chart/bms_info_data.h"
#include "play/bms_play_status.h"

namespace q2 {

namespace {

// Turns an index that comes from play into a slot, or null when it lies outside the table. The
// difficulty index starts at -1, for instance, so it finds no image until SetDifficultyIndex gives
// it 0..4. Callers must test the result before using it.
template <size_t N>
const SkinSprite* SlotAt(const std::array<SkinSprite, N>& slots, int index) {
  return index >= 0 && index < int(N) ? &slots[size_t(index)] : nullptr;
}
// The overload for arrays that may be changed. AdvanceImage needs it because it writes the
// animation state held in the slot.
template <size_t N>
SkinImageObject* SlotAt(std::array<SkinImageObject, N>& slots, int index) {
  return index >= 0 && index < int(N) ? &slots[size_t(index)] : nullptr;
}

// The backdrop by play rank, or "background" when that slot has none.
const SkinSprite& RankBackdrop(const std::array<SkinSprite, 9>& ranks, const SkinSprite& fallback,
                               int playrank) {
  const SkinSprite* by_rank = SlotAt(ranks, playrank);
  // Two cases end in the fallback: a rank outside 0..8, and a slot the skin did not fill. With
  // three rank backdrops listed, ranks 0..2 use their own and rank 5 gets "background". The result
  // refers to the caller's own sprite, so nothing is copied.
  return by_rank && by_rank->texture_index >= 0 ? *by_rank : fallback;
}

// Moves one image's animation on to `now_ms`. A null image (index out of range) or a negative
// animation index (slot not filled) is passed over, so Update can hand in whatever SlotAt returns.
void AdvanceImage(const SkinCommon& common, SkinImageObject* image, uint32_t now_ms) {
  if (image && image->animation_index >= 0) {
    common.Advance(image->animation_index, &image->state, now_ms, 1);
  }
}

}  // namespace

// Copies the figures as they stand. `play_rate` keeps its 0..10000 scale here and is turned into a
// percentage in ResultNumberObjects::Draw, so it must not be divided here as well.
ResultNumbers ResultNumbersOf(const BMSPlayStatus& status) {
  ResultNumbers n;
  n.score = status.score;
  n.ex_score = status.ex_score;
  n.max_combo = status.max_combo;
  n.notes_count = status.notes_count;
  n.play_rate = status.play_rate;
  n.combo_rate = status.combo_rate;
  // Bounded by both arrays, so a count the status does not have stays 0.
  for (size_t i = 0; i < n.judge_count.size() && i < status.judge_count.size(); ++i) {
    n.judge_count[i] = status.judge_count[i];
  }
  // Bounded by the five rates of the result alone, so the status must hold at least five.
  for (size_t i = 0; i < n.judge_rate.size(); ++i) n.judge_rate[i] = status.judge_rate[i];
  return n;
}

void ResultNumberObjects::Read(const tinyxml2::XMLElement* layout) {
  ReadNumberObject(SkinChild(layout, "num_score"), &score);
  ReadNumberObject(SkinChild(layout, "num_exscore"), &ex_score);
  ReadNumberObject(SkinChild(layout, "num_maxcombo"), &max_combo);
  ReadNumberObject(SkinChild(layout, "num_notes"), &notes);
  ReadNumberObject(SkinChild(layout, "num_playrate1"), &play_rate1);
  ReadNumberObject(SkinChild(layout, "num_playrate2"), &play_rate2);
  ReadNumberObject(SkinChild(layout, "num_maxcombo_rate1"), &combo_rate1);
  ReadNumberObject(SkinChild(layout, "num_maxcombo_rate2"), &combo_rate2);
  // The order is a contract: position i here is the index into `judge`, `judge_rate1`,
  // `judge_rate2` and the play's `judge_count`. Reordering the names would show counts under the
  // wrong judge.
  static const char* const kJudges[6] = {"perfect", "cool", "great", "good", "safe", "miss"};
  for (size_t i = 0; i < judge.size(); ++i) {
    const std::string name = std::string("num_judge_") + kJudges[i];
    ReadNumberObject(SkinChild(layout, name.c_str()), &judge[i]);
    // There are six judge counts but five rates. "miss" (i = 5) stops here, since the rate arrays
    // have no slot for it.
    if (i >= judge_rate1.size()) continue;
    ReadNumberObject(SkinChild(layout, (name + "_rate1").c_str()), &judge_rate1[i]);
    ReadNumberObject(SkinChild(layout, (name + "_rate2").c_str()), &judge_rate2[i]);
  }
}

void ResultNumberObjects::Draw(const SkinCommon& common, const ResultNumbers& numbers,
                               bool with_combo_rate) const {
  common.DrawNumber(score, nullptr, numbers.score);
  common.DrawNumber(ex_score, nullptr, numbers.ex_score);
  common.DrawNumber(max_combo, nullptr, numbers.max_combo);
  common.DrawNumber(notes, nullptr, numbers.notes_count);
  // A rate of 8567 becomes 85.67: the first number shows 85 and the second, with two figures,
  // shows 67. The combo rate below is a percentage already and is not divided.
  DrawSkinFraction(common, play_rate1, play_rate2, numbers.play_rate / 100.0);
  if (with_combo_rate) DrawSkinFraction(common, combo_rate1, combo_rate2, numbers.combo_rate);
  for (size_t i = 0; i < 5; ++i) common.DrawNumber(judge[i], nullptr, numbers.judge_count[i]);
  // Slot 5 shows counts 5 and 6 together, so 3 and 4 appear as 7. Both are widened before the
  // addition so that the sum cannot overflow an int.
  common.DrawNumber(judge[5], nullptr,
                    int64_t(numbers.judge_count[5]) + int64_t(numbers.judge_count[6]));
  for (size_t i = 0; i < judge_rate1.size(); ++i) {
    DrawSkinFraction(common, judge_rate1[i], judge_rate2[i], numbers.judge_rate[i]);
  }
}

StandardResultSkin::StandardResultSkin(const std::string& skin_path, const WorkFolder& work_dir,
                                       GraphicsDevice* device)
    : common_(device) {
  // The layout element belongs to this document, so the document has to live until ReadLayout
  // returns. It is released when the constructor ends.
  tinyxml2::XMLDocument document;
  ReadLayout(LoadScreenLayout(&common_, skin_path, work_dir, "StandardResultSkin", &document));
}

StandardResultSkin::~StandardResultSkin() = default;

void StandardResultSkin::ReadLayout(const tinyxml2::XMLElement* layout) {
  // With no layout, each member keeps its default and the constructor still completes. The slots
  // then stay unfilled, which the index tests in Update and RankBackdrop allow for.
  if (!layout) return;
  ReadSprite(SkinChild(layout, "background"), &background_);
  ReadSpriteSlots(layout, "playrank_background_list", "playrank_background",
                  rank_backgrounds_.data(), rank_backgrounds_.size());
  ReadSpriteSlots(layout, "result_background_list", "result_background", result_backgrounds_.data(),
                  result_backgrounds_.size());
  ReadSprite(SkinChild(layout, "mainframe"), &mainframe_);
  // The struct carries pointers to this skin's members, so ReadChartPictures fills them in place.
  ReadChartPictures(layout, SkinChartPictures{&backbmp_, &stagefile_, &banner_, &category_pictures_,
                                              &difficulty_images_});
  // False leaves out the chart's comment text, which this screen does not read.
  texts_.Read(layout, false);
  numbers_.Read(layout);
  ReadImageSlots(layout, "playrank_image_list", "playrank_image", rank_images_.data(),
                 rank_images_.size());
  ReadImageSlots(layout, "result_image_list", "result_image", result_images_.data(),
                 result_images_.size());
  failed_playrank_image_disp_ = ReadFlag(SkinChild(layout, "failed_playrank_image_disp"));
  timing_.Read(layout);
}

void StandardResultSkin::Update(uint32_t now_ms, const BMSPlayStatus& status) {
  AdvanceImage(common_, SlotAt(difficulty_images_, difficulty_index_), now_ms);
  AdvanceImage(common_, SlotAt(rank_images_, status.playrank), now_ms);
  AdvanceImage(common_, SlotAt(result_images_, status.result), now_ms);
  // A number the layout did not define keeps a negative number set index and has no digits to
  // animate.
  numbers_.ForEach([&](SkinNumberObject* n) {
    if (n->numberset_index >= 0) common_.AdvanceNumber(n, now_ms, 1, 2);
  });
}

// Paints from back to front: backdrop, chart pictures, frame, banner and images, then numbers,
// timing shapes and texts. Each step may cover the ones before it, so the order is part of the
// look.
void StandardResultSkin::DrawResultScreen(const BMSPlayStatus& status, const BMSInfoData& chart) {
  const int result = status.result;
  // Slot 0 stands for the whole list, because ReadSpriteSlots fills from the front. Once it is
  // filled, result backdrops take precedence over rank backdrops.
  if (result >= 0 && result <= 6 && result_backgrounds_[0].texture_index >= 0) {
    common_.DrawSprite(result_backgrounds_[size_t(result)]);
  } else {
    common_.DrawSprite(RankBackdrop(rank_backgrounds_, background_, status.playrank));
  }
  common_.DrawPicture(backbmp_, ChartBackImage(chart));
  common_.DrawPicture(stagefile_, ChartStageImage(chart));
  common_.DrawSprite(mainframe_);
  common_.DrawPicture(banner_, ChartBanner(chart));
  DrawCategoryPictures(common_, category_pictures_, chart);
  if (const SkinImageObject* image = SlotAt(difficulty_images_, difficulty_index_)) {
    common_.DrawImageObject(*image, nullptr);
  }
  // Result 6 and anything outside 0..6 count alike here. When the skin sets its flag, these hide
  // the rank image; the rank backdrop above is not affected.
  const bool failed_or_open = result == 6 || result < 0 || result > 6;
  if (!(failed_playrank_image_disp_ && failed_or_open)) {
    if (const SkinImageObject* image = SlotAt(rank_images_, status.playrank)) {
      common_.DrawImageObject(*image, nullptr);
    }
  }
  if (const SkinImageObject* image = SlotAt(result_images_, result)) {
    common_.DrawImageObject(*image, nullptr);
  }
  numbers_.Draw(common_, ResultNumbersOf(status), true);
  timing_.DrawShapes(common_, status);
  // Texts go between Begin and End, so the shapes are drawn before this and both groups of texts
  // share one pair.
  common_.fonts().Begin();
  texts_.Draw(&common_, chart);
  timing_.DrawTexts(common_, status);
  common_.fonts().End();
}

TotalResultSkin::TotalResultSkin(const std::string& skin_path, const WorkFolder& work_dir,
                                 GraphicsDevice* device)
    : common_(device) {
  // As in StandardResultSkin, the document must outlive the ReadLayout call that walks its
  // elements.
  tinyxml2::XMLDocument document;
  ReadLayout(LoadScreenLayout(&common_, skin_path, work_dir, "TotalResultSkin", &document));
}

TotalResultSkin::~TotalResultSkin() = default;

void TotalResultSkin::ReadLayout(const tinyxml2::XMLElement* layout) {
  if (!layout) return;
  ReadSprite(SkinChild(layout, "background"), &background_);
  ReadSpriteSlots(layout, "playrank_background_list", "playrank_background",
                  rank_backgrounds_.data(), rank_backgrounds_.size());
  ReadSprite(SkinChild(layout, "mainframe"), &mainframe_);
  ReadNumberObject(SkinChild(layout, "num_stage"), &num_stage_);
  numbers_.Read(layout);
  ReadImageSlots(layout, "playrank_image_list", "playrank_image", rank_images_.data(),
                 rank_images_.size());
}

void TotalResultSkin::Update(uint32_t now_ms, int playrank) {
  AdvanceImage(common_, SlotAt(rank_images_, playrank), now_ms);
  auto advance = [&](SkinNumberObject* n) {
    if (n->numberset_index >= 0) common_.AdvanceNumber(n, now_ms, 1, 2);
  };
  // The stage number is not part of ResultNumberObjects, so ForEach does not reach it and it is
  // advanced on its own.
  advance(&num_stage_);
  numbers_.ForEach(advance);
}

void TotalResultSkin::DrawTotalResultScreen(const TotalResultState& course) {
  common_.DrawSprite(RankBackdrop(rank_backgrounds_, background_, course.playrank));
  common_.DrawSprite(mainframe_);
  if (const SkinImageObject* image = SlotAt(rank_images_, course.playrank)) {
    common_.DrawImageObject(*image, nullptr);
  }
  // The stage counts from 0, so stage 3 is shown as 4. It is widened first so that adding 1 cannot
  // overflow an int.
  common_.DrawNumber(num_stage_, nullptr, int64_t(course.current_stage) + 1);
  // The combo rate numbers are read but not shown on this screen.
  numbers_.Draw(common_, course.numbers, false);
}

}  // namespace q2
