// `StandardResultSkin` and `TotalResultSkin`: the skins of the result
// screen after one play and of the total result after a standard course.
// Each shows a backdrop chosen by the result or play rank, the rank and
// result images and the play's (or the course's) numbers.
//
// Main thread only. Drawing allocates nothing once the texts are rendered.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "library/package_file.h"
#include "skin/result_timing.h"
#include "skin/screen_parts.h"
#include "skin/skin_common.h"

namespace q2 {

class BMSInfoData;
class BMSPlayStatus;

// The numbers of one play, or of a whole course, as the result screens
// show them.
struct ResultNumbers {
  int64_t score = 0;
  int64_t ex_score = 0;
  int max_combo = 0;
  int notes_count = 0;
  double play_rate = 0;   // 0..10000
  double combo_rate = 0;  // percent
  std::array<int, 7> judge_count{};
  std::array<double, 5> judge_rate{};  // percent, perfect .. safe
};

// The numbers of a play's scoring state.
ResultNumbers ResultNumbersOf(const BMSPlayStatus& status);

// What the total result screen shows of a course.
struct TotalResultState {
  int current_stage = 0;  // "num_stage" shows it + 1
  int playrank = 8;       // 0 ssss .. 8 e
  ResultNumbers numbers;
};

// The numbers both result skins read: score, EX score, max combo, notes,
// play rate, combo rate, judge counts (miss the sum of miss and poor) and
// judge rates.
struct ResultNumberObjects {
  void Read(const tinyxml2::XMLElement* layout);
  void Draw(const SkinCommon& common, const ResultNumbers& numbers, bool with_combo_rate) const;
  template <typename Fn>
  void ForEach(Fn fn) {
    for (SkinNumberObject* n : {&score, &ex_score, &max_combo, &notes, &play_rate1, &play_rate2,
                                &combo_rate1, &combo_rate2}) {
      fn(n);
    }
    for (SkinNumberObject& n : judge) fn(&n);
    for (SkinNumberObject& n : judge_rate1) fn(&n);
    for (SkinNumberObject& n : judge_rate2) fn(&n);
  }

  SkinNumberObject score, ex_score, max_combo, notes, play_rate1, play_rate2, combo_rate1,
      combo_rate2;
  std::array<SkinNumberObject, 6> judge{};  // perfect .. safe, miss
  std::array<SkinNumberObject, 5> judge_rate1{}, judge_rate2{};
};

class StandardResultSkin {
 public:
  StandardResultSkin(const std::string& skin_path, const WorkFolder& work_dir,
                     GraphicsDevice* device);
  virtual ~StandardResultSkin();
  StandardResultSkin(const StandardResultSkin&) = delete;
  StandardResultSkin& operator=(const StandardResultSkin&) = delete;

  // The chart's difficulty - 1 (0..4 shows a difficulty image).
  void SetDifficultyIndex(int index) { difficulty_index_ = index; }
  int difficulty_index() const { return difficulty_index_; }

  // The update tick: the difficulty image, the rank image of the play's
  // rank, the result image of its result, and the digits whose animation
  // has more than one frame.
  void Update(uint32_t now_ms, const BMSPlayStatus& status);

  // Draws the result of `status` for `chart`, inside the frame.
  void DrawResultScreen(const BMSPlayStatus& status, const BMSInfoData& chart);

  SkinCommon& common() { return common_; }
  const SkinSprite& result_background(int result) const {
    return result_backgrounds_[size_t(result)];
  }
  const SkinSprite& rank_background(int rank) const { return rank_backgrounds_[size_t(rank)]; }
  const SkinImageObject& result_image(int result) const { return result_images_[size_t(result)]; }
  const SkinImageObject& rank_image(int rank) const { return rank_images_[size_t(rank)]; }
  bool hides_failed_rank() const { return failed_playrank_image_disp_; }
  const ResultTimingSkin& timing() const { return timing_; }

 private:
  void ReadLayout(const tinyxml2::XMLElement* layout);

  SkinCommon common_;
  SkinSprite background_, mainframe_;
  std::array<SkinSprite, 9> rank_backgrounds_{};
  std::array<SkinSprite, 7> result_backgrounds_{};
  ResultTimingSkin timing_;
  SkinPicture backbmp_, stagefile_, banner_;
  std::array<SkinPicture, 3> category_pictures_{};
  std::array<SkinImageObject, 5> difficulty_images_{};
  SkinChartTexts texts_;
  ResultNumberObjects numbers_;
  std::array<SkinImageObject, 9> rank_images_{};
  std::array<SkinImageObject, 7> result_images_{};
  bool failed_playrank_image_disp_ = false;
  int difficulty_index_ = -1;
};

class TotalResultSkin {
 public:
  TotalResultSkin(const std::string& skin_path, const WorkFolder& work_dir, GraphicsDevice* device);
  virtual ~TotalResultSkin();
  TotalResultSkin(const TotalResultSkin&) = delete;
  TotalResultSkin& operator=(const TotalResultSkin&) = delete;

  // The update tick: the rank image of the course's rank and the digits
  // whose animation has more than one frame.
  void Update(uint32_t now_ms, int playrank);

  void DrawTotalResultScreen(const TotalResultState& course);

  SkinCommon& common() { return common_; }
  const SkinSprite& rank_background(int rank) const { return rank_backgrounds_[size_t(rank)]; }
  const SkinImageObject& rank_image(int rank) const { return rank_images_[size_t(rank)]; }

 private:
  void ReadLayout(const tinyxml2::XMLElement* layout);

  SkinCommon common_;
  SkinSprite background_, mainframe_;
  std::array<SkinSprite, 9> rank_backgrounds_{};
  SkinNumberObject num_stage_;
  ResultNumberObjects numbers_;
  std::array<SkinImageObject, 9> rank_images_{};
};

}  // namespace q2
