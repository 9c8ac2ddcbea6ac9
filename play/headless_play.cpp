#include "play/headless_play.h"

#include <algorithm>
#include <cmath>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "play/input_judge.h"
#include "play/play_option.h"
#include "play/play_timeline.h"

namespace q2 {

HeadlessPlayer::HeadlessPlayer(BMSPlayData& chart, const PlayOption& options, PlayEffects* effects,
                               uint32_t start_clock_ms)
    : chart_(chart),
      options_(options),
      start_(start_clock_ms),
      now_(start_clock_ms),
      next_pass_(start_clock_ms) {
  chart_.ResetForPlay();
  status_.PrepareForPlay(&chart_, &options_);
  play_.Reset(&chart_, &status_, effects ? effects : &null_effects_);
  play_.judgement_log = &judgements_;
  lead_in_ms_ = play_.time_map.TimeAtPosition(0);
}

double HeadlessPlayer::ChartMs(uint32_t clock_ms) const {
  return static_cast<double>(static_cast<int32_t>(clock_ms - start_)) - lead_in_ms_;
}

uint32_t HeadlessPlayer::ClockMs(double chart_ms) const {
  // Stamps are whole milliseconds; times before the start get the start.
  const double play_ms = std::clamp(std::round(chart_ms + lead_in_ms_), 0.0, 2.0e9);
  return start_ + static_cast<uint32_t>(play_ms);
}

void HeadlessPlayer::Queue(const std::vector<ScriptedKeyChange>& changes) {
  std::vector<LaneChange> added;
  added.reserve(changes.size());
  for (const ScriptedKeyChange& c : changes) {
    added.push_back(LaneChange{ClockMs(c.chart_ms), c.side, c.lane, c.down});
  }
  std::vector<LaneChange> merged(pending_.begin() + static_cast<std::ptrdiff_t>(next_change_),
                                 pending_.end());
  merged.insert(merged.end(), added.begin(), added.end());
  std::stable_sort(merged.begin(), merged.end(), [this](const LaneChange& a, const LaneChange& b) {
    return a.ms - start_ < b.ms - start_;
  });
  pending_ = std::move(merged);
  next_change_ = 0;
}

void HeadlessPlayer::Step() {
  batch_.clear();
  while (next_change_ < pending_.size() &&
         static_cast<int32_t>(pending_[next_change_].ms - now_) <= 0) {
    batch_.push_back(pending_[next_change_++]);
  }
  InputPass(play_, now_, batch_);
  if (now_ == next_pass_) {
    TimelinePass(play_, now_);
    next_pass_ += kTimelinePeriodMs;
  }
  ++now_;
}

bool HeadlessPlayer::RunUntil(double chart_ms) {
  return RunWithin(chart_ms, 2.0e9);
}

bool HeadlessPlayer::RunWithin(double chart_ms, double max_play_ms) {
  // The play-time bound matters when the lead-in is not finite: chart times
  // are then -infinity and every limit in chart time holds for ever.
  while (!play_.finished && ChartMs(now_) <= chart_ms &&
         static_cast<double>(static_cast<int32_t>(now_ - start_)) <= max_play_ms) {
    Step();
  }
  return play_.finished;
}

bool HeadlessPlayer::RunToEnd(uint32_t overrun_limit_ms, uint32_t max_play_ms) {
  const double end = play_.time_map.TimeAtPosition(chart_.chart_end);
  const double cap = std::min(static_cast<double>(max_play_ms), 2.0e9);
  const double limit = (std::isfinite(end) ? std::min(end, cap) : 0) + overrun_limit_ms;
  return RunWithin(limit - lead_in_ms_, limit);
}

void HeadlessPlayer::Finish() {
  status_.SetResult(options_);
}

bool RunHeadlessPlay(BMSPlayData& chart, const PlayOption& options,
                     const HeadlessPlaySettings& settings, HeadlessPlayResult* result,
                     std::string* error) {
  HeadlessPlayer player(chart, options, settings.effects, settings.start_clock_ms);
  if (settings.autoplay) {
    if (settings.due_ms) {
      player.Queue(AutoplayScript(chart, settings.due_ms));
    } else {
      const ChartTimeMap times(chart);
      player.Queue(
          AutoplayScript(chart, [&](double position) { return times.TimeMsAt(position); }));
    }
  } else {
    player.Queue(settings.presses);
  }
  const bool ended = player.RunToEnd(settings.overrun_limit_ms, settings.max_play_ms);
  player.Finish();
  result->status = player.status();
  result->judgements = player.judgements();
  result->finished = ended;
  result->start_clock_ms = player.start_clock_ms();
  result->lead_in_ms = player.lead_in_ms();
  if (!ended) {
    if (error) *error = "the play did not end within the time limit";
    return false;
  }
  return true;
}

}  // namespace q2
