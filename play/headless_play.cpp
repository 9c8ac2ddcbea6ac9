/*
 * Runs a play on a simulated clock, one millisecond per Step, so its course follows from the
 * inputs and not from real time. Queued changes and an optional key source feed the input pass,
 * and the timeline pass follows at its own period. RunHeadlessPlay queues the presses, runs to the
 * end or the time limit and collects the result. RenderHeadlessPlayAudio does the same and mixes
 * sound from the step hook as the clock moves on.
 */
#include "play/headless_play.h"

#include <algorithm>
#include <cmath>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "platform/mixer.h"
#include "platform/sound.h"
#include "play/input_judge.h"
#include "play/lane_key_mapper.h"
#include "play/play_option.h"
#include "play/play_session.h"
#include "play/play_timeline.h"

namespace q2 {

HeadlessPlayer::HeadlessPlayer(const BMSPlayData& chart, const PlayOption& options,
                               uint32_t start_clock_ms)
    : chart_(chart),
      options_(options),
      start_(start_clock_ms),
      now_(start_clock_ms),
      next_pass_(start_clock_ms) {
  // The status is prepared before play_ is given its address. play_ also holds a pointer to
  // judgements_, so the player must stay in place while it runs.
  status_.PrepareForPlay(&chart_, &options_);
  play_.Reset(&chart_, &status_);
  play_.judgement_log = &judgements_;
  lead_in_ms_ = play_.time_map.TimeAtPosition(0);
}

HeadlessPlayer::~HeadlessPlayer() = default;

void HeadlessPlayer::SetKeySource(KeyChangeSource* source, const PlayKeyAssign& keys) {
  key_source_ = source;
  key_mapper_ = source ? std::make_unique<LaneKeyMapper>(keys) : nullptr;
}

double HeadlessPlayer::ChartMs(uint32_t clock_ms) const {
  // The unsigned difference read as signed survives a wrap of the 32-bit clock: a start of
  // 4294967290 and a clock of 4 give 10 ms. The lead-in is then taken off, so chart time is
  // negative until position 0 is reached.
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
  // Only changes not yet delivered are carried over, which is why next_change_ restarts at 0
  // below.
  std::vector<LaneChange> merged(pending_.begin() + static_cast<std::ptrdiff_t>(next_change_),
                                 pending_.end());
  merged.insert(merged.end(), added.begin(), added.end());
  // The sort is stable so that a press and a release stamped with the same millisecond keep the
  // order they were queued in. Comparing distances from start_ keeps the order right across a
  // clock wrap.
  std::stable_sort(merged.begin(), merged.end(), [this](const LaneChange& a, const LaneChange& b) {
    return a.ms - start_ < b.ms - start_;
  });
  pending_ = std::move(merged);
  next_change_ = 0;
}

void HeadlessPlayer::Step() {
  if (step_hook_) step_hook_(now_);
  batch_.clear();
  // Takes everything due by now, including changes queued with a time already past.
  while (next_change_ < pending_.size() &&
         static_cast<int32_t>(pending_[next_change_].ms - now_) <= 0) {
    batch_.push_back(pending_[next_change_++]);
  }
  if (key_source_) {
    InputChange change;
    while (key_source_->NextChange(&change)) key_mapper_->Map(change, &batch_);
  }
  // Input runs every millisecond and before the timeline, so a press stamped now is handled before
  // a timeline pass of the same millisecond.
  InputPass(play_, now_, batch_);
  if (now_ == next_pass_) {
    TimelinePass(play_, now_);
    next_pass_ += kTimelinePeriodMs;
    if (pass_hook_) pass_hook_(now_);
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
  // The limit is play time, counted from the start; RunWithin also wants it as chart time. An end
  // at 120000 with an overrun of 5000 and a lead-in of 2000 gives 125000 and 123000. If the end is
  // not finite, the overrun alone is the limit.
  const double limit = (std::isfinite(end) ? std::min(end, cap) : 0) + overrun_limit_ms;
  return RunWithin(limit - lead_in_ms_, limit);
}

void HeadlessPlayer::Finish() {
  status_.SetResult(options_);
}

namespace {

void QueuePresses(BMSPlayData& chart, const HeadlessPlaySettings& settings,
                  HeadlessPlayer* player) {
  if (settings.autoplay) {
    player->context().ScheduleAutoplaySounds();
    // The caller's own timing is used when given; otherwise the chart's time map places the
    // presses.
    if (settings.due_ms) {
      player->Queue(AutoplayScript(chart, settings.due_ms));
    } else {
      const ChartTimeMap times(chart);
      player->Queue(
          AutoplayScript(chart, [&](double position) { return times.TimeMsAt(position); }));
    }
  } else {
    player->Queue(settings.presses);
  }
}

bool EndPlay(HeadlessPlayer& player, bool ended, HeadlessPlayResult* result, std::string* error) {
  // The result is filled in before `ended` is checked, so a play cut off by the limit still
  // reports its status and judgements.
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

}  // namespace

bool RunHeadlessPlay(BMSPlayData& chart, const PlayOption& options,
                     const HeadlessPlaySettings& settings, HeadlessPlayResult* result,
                     std::string* error) {
  HeadlessPlayer player(chart, options, settings.start_clock_ms);
  QueuePresses(chart, settings, &player);
  const bool ended = player.RunToEnd(settings.overrun_limit_ms, settings.max_play_ms);
  if (settings.events) *settings.events = player.context().events;
  return EndPlay(player, ended, result, error);
}

bool RenderHeadlessPlayAudio(BMSPlayData& chart, const PlayOption& options,
                             const HeadlessPlaySettings& settings, SoundDevice* device,
                             bool scheduled, const AudioSink& sink, HeadlessPlayResult* result,
                             std::string* error) {
  HeadlessPlayer player(chart, options, settings.start_clock_ms);
  QueuePresses(chart, settings, &player);
  // The clock time of chart time 0, which is also where frame 0 of the output lies; the lead-in
  // itself is not rendered.
  const double frame0_clock_ms = player.start_clock_ms() + player.lead_in_ms();
  if (scheduled && !device->SetFixedTimeLine(frame0_clock_ms + device->output_delay_ms())) {
    if (error) *error = "the sound device cannot render offline";
    return false;
  }
  constexpr int kBlockFrames = 1024;
  std::vector<int16_t> block(static_cast<size_t>(kBlockFrames) * kSoundChannels);
  int64_t mixed = 0;
  bool sink_failed = false;
  // `target` is a frame count from the beginning, not an amount to add, so rounding in one step
  // does not build up over the play. After a sink failure it does nothing, while the play itself
  // runs on to its end.
  auto mix_to = [&](int64_t target) {
    while (mixed < target && !sink_failed) {
      const int frames = static_cast<int>(std::min<int64_t>(kBlockFrames, target - mixed));
      device->MixOffline(block.data(), frames);
      if (!sink(block.data(), frames)) sink_failed = true;
      mixed += frames;
    }
  };
  constexpr double kFramesPerMs = kSoundRate / 1000.0;
  // Up to (not including) the first frame of each millisecond before its
  // presses and passes: what they start lies at or after it.
  player.SetStepHook([&](uint32_t clock_ms) {
    const double chart_ms = player.ChartMs(clock_ms);
    if (chart_ms > 0) mix_to(static_cast<int64_t>(std::floor(chart_ms * kFramesPerMs)));
  });
  const bool ended = player.RunToEnd(settings.overrun_limit_ms, settings.max_play_ms);
  // The hook captures local variables by reference, so it is removed as soon as the run is over.
  player.SetStepHook(nullptr);
  // Rounds up to cover the last, partly filled millisecond.
  mix_to(static_cast<int64_t>(std::ceil(std::max(player.now_chart_ms(), 0.0) * kFramesPerMs)));
  // Until every sound has rung out: the longest sound a device takes lasts
  // 30 minutes.
  const int64_t tail_end = mixed + int64_t{30} * 60 * kSoundRate;
  const Mixer& mixer = *device->mixer();
  // Sounds still waiting for their start time count as well as those playing, so a late one is not
  // cut off.
  while (!sink_failed && mixed < tail_end &&
         (mixer.active_voices() > 0 || mixer.timed_waiting() > 0)) {
    mix_to(mixed + kBlockFrames);
  }
  if (settings.events) *settings.events = player.context().events;
  // Comes before the sink check so that the result is filled in even when writing failed; the
  // sink's message then replaces one about the time limit.
  const bool played = EndPlay(player, ended, result, error);
  if (sink_failed) {
    if (error) *error = "the rendered output could not be written";
    return false;
  }
  return played;
}

}  // namespace q2
