// The play screen's timing elements: FAST / SLOW with the press offset
// beside the judgement, the green number after a speed change, the lane
// cover and lift, EX score, running rate and the gap to the best on the
// side panel, and the finish prompt once every note is judged. Read from the
// play skin's "layout" like its other elements; a skin without them draws
// none of them:
//
//   <timing_display>           a text object (font_index, position_range,
//     <color_fast>255,90,170,255</color_fast>    align, enable_base_offset)
//     <color_slow>255,255,130,90</color_slow>    drawing "FAST 12ms" /
//   </timing_display>                            "SLOW 12ms" for 1 s
//   <text_green_number>        text objects with a "%s" format (see the
//   <text_ex_score>            README for the values each one receives)
//   <text_play_rate>
//   <text_best_gap>
//   <text_finish_prompt>
//   <lane_cover>               the lane area from its top to the judge line
//     <position_range>l,t,r,b</position_range>
//     <color>255,20,20,28</color>          the cover, from the top
//     <lift_color>255,20,20,28</lift_color> the lift, from the judge line
//   </lane_cover>
//
// Main thread: read with the skin, drawn from the play's frame.
#pragma once

#include <cstdint>
#include <string>

#include "skin/skin_common.h"

namespace q2 {

class BMSPlayStatus;
struct PlayFrame;

class PlayTimingSkin {
 public:
  // Reads the elements under `layout` (may be null).
  void Read(const tinyxml2::XMLElement* layout);

  // The part of a lane `lane_px` high covered from the top / lifted from
  // the bottom by `cover` and `lift` thousandths, in whole pixels (the lift
  // gives way to the cover).
  static float CoverPixels(int cover, double lane_px);
  static float LiftPixels(int cover, int lift, double lane_px);

  // The cover and the lift of `frame` over the lane area.
  void DrawLaneCover(SkinCommon& common, const SkinPoint& base, const PlayFrame& frame) const;
  // The texts of `frame`; inside the fonts' Begin/End. `lane_px` is the
  // lane's height for the green number.
  void DrawTexts(SkinCommon& common, const SkinPoint& base, const PlayFrame& frame, double lane_px);

  bool has_lane_cover() const { return cover_present_; }
  const Rect& lane_cover_rect() const { return cover_rect_; }

 private:
  SkinTextObject timing_;
  uint32_t fast_colour_ = 0xFF5AAAFFu;
  uint32_t slow_colour_ = 0xFFFF825Au;
  SkinTextObject green_number_;
  SkinTextObject ex_score_;
  SkinTextObject play_rate_;
  SkinTextObject best_gap_;
  SkinTextObject finish_prompt_;
  bool cover_present_ = false;
  Rect cover_rect_;
  uint32_t cover_colour_ = 0xFF141418u;
  uint32_t lift_colour_ = 0xFF141418u;
  bool cover_base_offset_ = false;
};

// "FAST 12ms", "SLOW 3ms" (`with_ms` false: "FAST", "SLOW"); "" without a
// shown timing. The ms are the offset's magnitude rounded to whole ms.
std::string TimingText(int timing, double offset_ms, bool with_ms);
// The EX score gap to the best's pace: the EX score minus the best's share
// for the notes judged so far (best x judged / notes, rounded), signed
// ("+12", "-3", "+0").
std::string BestGapText(const BMSPlayStatus& status, int64_t best_ex_score);
// The rate (percent) over the notes judged so far: play_rate scaled from
// all notes to the judged ones; 0 before the first judgement.
double RunningRate(const BMSPlayStatus& status);

}  // namespace q2
