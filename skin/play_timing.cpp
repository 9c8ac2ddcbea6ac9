/*
 * Turns the state of the running play into the timing texts and the lane cover. Read stores the
 * skin's positions, formats and colours once; the draw methods then combine them with a PlayFrame.
 * The free functions do the arithmetic and formatting from the status alone, without a device.
 * DrawLaneCover fills rectangles directly, while DrawTexts goes through the shared text objects.
 * Timed texts compare their end time with the frame's clock, so nothing here counts time itself.
 */
#include "skin/play_timing.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics.h"
#include "play/bms_play_status.h"
#include "play/green_number.h"
#include "play/play_frame.h"
#include "skin/skin_values.h"

namespace q2 {
namespace {

constexpr const char kFinishPrompt[] = "press Enter to finish";

const tinyxml2::XMLElement* Child(const tinyxml2::XMLElement* parent, const char* name) {
  return parent ? parent->FirstChildElement(name) : nullptr;
}

}  // namespace

std::string TimingText(int timing, double offset_ms, bool with_ms) {
  if (timing != BMSPlayStatus::kTimingFast && timing != BMSPlayStatus::kTimingSlow) return "";
  const char* word = timing == BMSPlayStatus::kTimingFast ? "FAST" : "SLOW";
  if (!with_ms || !std::isfinite(offset_ms)) return word;
  // Rounds half up on the magnitude, so -12.5 shows as 13. The cap comes before the cast because a
  // huge double doesn't fit an int.
  const double ms = std::min(std::floor(std::fabs(offset_ms) + 0.5), 99999.0);
  char text[32];
  std::snprintf(text, sizeof text, "%s %dms", word, static_cast<int>(ms));
  return text;
}

std::string BestGapText(const BMSPlayStatus& status, int64_t best_ex_score) {
  // A negative best means there is none to compare with, and the note count is a divisor below.
  if (best_ex_score < 0 || status.notes_count <= 0) return "";
  int64_t judged = 0;
  for (int k = 0; k <= kJudgeMiss; ++k) judged += status.judge_count[size_t(k)];
  // The cap keeps the pace from rising above the best score itself.
  judged = std::min<int64_t>(judged, status.notes_count);
  // Best 1500 with 400 of 1000 notes judged gives a pace of 600; an EX score of 612 then shows
  // "+12".
  const double pace = std::floor(double(best_ex_score) * double(judged) / status.notes_count + 0.5);
  const int64_t gap = status.ex_score - static_cast<int64_t>(pace);
  char text[32];
  std::snprintf(text, sizeof text, "%+lld", static_cast<long long>(gap));
  return text;
}

double RunningRate(const BMSPlayStatus& status) {
  int64_t judged = 0;
  for (int k = 0; k <= kJudgeMiss; ++k) judged += status.judge_count[size_t(k)];
  if (judged <= 0 || status.notes_count <= 0) return 0;
  // The division by 100 treats play_rate as hundredths of a percent: 4000 with 500 of 1000 notes
  // judged becomes 80.0.
  const double rate = status.play_rate * status.notes_count / double(judged) / 100.0;
  return std::isfinite(rate) ? std::clamp(rate, 0.0, 100.0) : 0.0;
}

void PlayTimingSkin::Read(const tinyxml2::XMLElement* layout) {
  if (const auto* e = Child(layout, "timing_display")) {
    ReadTextObject(e, &timing_);
    if (HasChild(e, "color_fast")) fast_colour_ = ParseSkinColour(ChildText(e, "color_fast"));
    if (HasChild(e, "color_slow")) slow_colour_ = ParseSkinColour(ChildText(e, "color_slow"));
  }
  ReadTextObject(Child(layout, "text_green_number"), &green_number_);
  ReadTextObject(Child(layout, "text_ex_score"), &ex_score_);
  ReadTextObject(Child(layout, "text_play_rate"), &play_rate_);
  ReadTextObject(Child(layout, "text_best_gap"), &best_gap_);
  ReadTextObject(Child(layout, "text_finish_prompt"), &finish_prompt_);
  if (const auto* e = Child(layout, "lane_cover")) {
    Rect rect;
    // An unreadable or empty rectangle leaves the cover absent, so DrawLaneCover draws nothing,
    // though the colours are still read.
    if (ParseSkinRect(ChildText(e, "position_range"), &rect) && rect.width() > 0 &&
        rect.height() > 0) {
      cover_present_ = true;
      cover_rect_ = rect;
    }
    if (HasChild(e, "color")) cover_colour_ = ParseSkinColour(ChildText(e, "color"));
    if (HasChild(e, "lift_color")) lift_colour_ = ParseSkinColour(ChildText(e, "lift_color"));
    cover_base_offset_ = ReadFlag(e->FirstChildElement("enable_base_offset"));
  }
}

float PlayTimingSkin::CoverPixels(int cover, double lane_px) {
  // Derived from the visible height with no lift, so the cover and the green number share one
  // calculation.
  const double visible_below = VisibleLanePixels(lane_px, cover, 0);
  return float(std::floor(std::max(lane_px, 0.0) - visible_below + 0.5));
}

float PlayTimingSkin::LiftPixels(int cover, int lift, double lane_px) {
  cover = std::clamp(cover, 0, kLaneCoverScale);
  // The lift gets at most what the cover leaves: cover 700 and lift 500 become a lift of 300, or
  // 165 px of a 550 px lane.
  lift = std::clamp(lift, 0, kLaneCoverScale - cover);
  return float(std::floor(std::max(lane_px, 0.0) * lift / kLaneCoverScale + 0.5));
}

void PlayTimingSkin::DrawLaneCover(SkinCommon& common, const SkinPoint& base,
                                   const PlayFrame& frame) const {
  GraphicsDevice* device = common.device();
  if (!cover_present_ || !device) return;
  Rect area = cover_rect_;
  if (cover_base_offset_) {
    // One truncated shift is used for all four edges, so the area keeps its size wherever the base
    // lies.
    const int dx = int(std::trunc(base.x)), dy = int(std::trunc(base.y));
    area = Rect{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
  }
  const double height = area.height();
  const int cover = int(CoverPixels(frame.lane_cover, height));
  const int lift = int(LiftPixels(frame.lane_cover, frame.lane_lift, height));
  if (cover > 0) {
    device->FillRect(Rect{area.left, area.top, area.right, area.top + cover}, cover_colour_);
  }
  if (lift > 0) {
    device->FillRect(Rect{area.left, area.bottom - lift, area.right, area.bottom}, lift_colour_);
  }
}

void PlayTimingSkin::DrawTexts(SkinCommon& common, const SkinPoint& base, const PlayFrame& frame,
                               double lane_px) {
  const BMSPlayStatus& status = frame.status;
  const uint32_t now_ms = frame.now_ms;
  if (status.last_timing != BMSPlayStatus::kTimingNone &&
      static_cast<int32_t>(status.last_timing_until - now_ms) > 0) {
    // Changes the stored text object on each draw, which is why this method isn't const.
    timing_.colour = status.last_timing == BMSPlayStatus::kTimingFast ? fast_colour_ : slow_colour_;
    common.DrawTextObject(
        &timing_, &base,
        TimingText(status.last_timing, status.last_offset_ms, frame.show_timing_ms));
  }
  if (static_cast<int32_t>(frame.green_number_until_ms - now_ms) > 0) {
    // Uses the height left by both cover and lift, so the number follows either of them.
    const double visible = VisibleLanePixels(lane_px, frame.lane_cover, frame.lane_lift);
    const double green = GreenNumberMs(visible, frame.scroll_multiplier, frame.bpm);
    char text[48];
    std::snprintf(text, sizeof text, "%d (x%.2f)", int(std::min(green, 99999.0) + 0.5),
                  frame.scroll_multiplier);
    common.DrawTextObject(&green_number_, &base, text);
  }
  common.DrawTextObject(&ex_score_, &base, std::to_string(status.ex_score));
  char rate[24];
  std::snprintf(rate, sizeof rate, "%.2f%%", RunningRate(status));
  common.DrawTextObject(&play_rate_, &base, rate);
  const std::string gap = BestGapText(status, frame.best_ex_score);
  if (!gap.empty()) common.DrawTextObject(&best_gap_, &base, gap);
  // Shown only between the last judgement and the end of the play.
  if (frame.all_judged && !frame.finished) {
    common.DrawTextObject(&finish_prompt_, &base, kFinishPrompt);
  }
}

}  // namespace q2
