// A whole play without threads, window or sound card: the real input and
// timeline passes driven by a manual millisecond clock. The timeline runs
// every 16 ms, the input pass every millisecond (as the input thread, which
// waits at most 1 ms for a change), and every key change is delivered with
// its own stamp. Deterministic: the same chart and presses give the same
// result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "play/bms_play_status.h"
#include "play/key_script.h"
#include "play/play_context.h"

namespace q2 {

class BMSPlayData;
class KeyChangeSource;
class LaneKeyMapper;
class PlayKeyAssign;
class PlayOption;
class SoundDevice;

// Steps one play by hand. Construction resets the play of `chart`, prepares
// the status with `options` and starts the play clock at `start_clock_ms`
// (the first timeline pass). Chart times are ms from the start of measure
// 0; the play starts `lead_in_ms()` before it. What happened collects in
// context().events until a frame takes it (TakeFrame).
class HeadlessPlayer {
 public:
  static constexpr uint32_t kTimelinePeriodMs = 16;
  // Six hours of play, far beyond any real chart.
  static constexpr uint32_t kDefaultMaxPlayMs = 6u * 60 * 60 * 1000;

  HeadlessPlayer(const BMSPlayData& chart, const PlayOption& options,
                 uint32_t start_clock_ms = 100000);
  ~HeadlessPlayer();
  HeadlessPlayer(const HeadlessPlayer&) = delete;
  HeadlessPlayer& operator=(const HeadlessPlayer&) = delete;

  // Adds key changes to deliver (merged in time order after those already
  // queued at the same time). A change before the current time is delivered
  // at the next step with its own stamp.
  void Queue(const std::vector<ScriptedKeyChange>& changes);

  // Runs the clock millisecond by millisecond up to chart time `chart_ms`
  // (inclusive) or until the play ends; true once it has ended. Never past
  // 2e9 ms of play time (the clock stamp range): when measure 0 is never
  // reached (a tempo of 1e-307 before it), no chart time is.
  bool RunUntil(double chart_ms);
  // Runs until the play ends by itself, at most `overrun_limit_ms` past the
  // time the position reaches the chart's end, and never past
  // `max_play_ms` + `overrun_limit_ms` of play time (a chart of absurd
  // length, such as a tempo of 0.001 or a measure of 1e15 beats, would
  // otherwise keep the millisecond loop busy for hours); true when it ended.
  bool RunToEnd(uint32_t overrun_limit_ms = 60000, uint32_t max_play_ms = kDefaultMaxPlayMs);
  // The end-of-play computation (SetResult with the options).
  void Finish();

  // Called at the start of every millisecond step with its clock time,
  // before that millisecond's key changes and passes (none when empty).
  void SetStepHook(std::function<void(uint32_t clock_ms)> hook) { step_hook_ = std::move(hook); }
  // Called right after every timeline pass with its clock time (none when
  // empty): where a screen drawn at the timeline's rate takes its frame.
  void SetPassHook(std::function<void(uint32_t clock_ms)> hook) { pass_hook_ = std::move(hook); }

  // The play as a frame at `now_ms` with notes placed at `note_ms`
  // (PlayContext::TakeFrame).
  void TakeFrame(uint32_t now_ms, uint32_t note_ms, PlayFrame* frame) {
    play_.TakeFrame(now_ms, note_ms, frame);
  }

  // Also takes the key changes of `source` (input codes, stamped in clock
  // time) at every millisecond step, after the step hook, mapped to lanes
  // through `keys` as the input thread maps them. `source` and `keys` must
  // outlive the player; a null source takes none.
  void SetKeySource(KeyChangeSource* source, const PlayKeyAssign& keys);

  bool ended() const { return play_.finished; }
  double now_chart_ms() const { return ChartMs(now_); }
  double lead_in_ms() const { return lead_in_ms_; }
  uint32_t start_clock_ms() const { return start_; }
  double ChartMs(uint32_t clock_ms) const;
  uint32_t ClockMs(double chart_ms) const;

  BMSPlayStatus& status() { return status_; }
  PlayContext& context() { return play_; }
  const std::vector<JudgementRecord>& judgements() const { return judgements_; }

 private:
  void Step();
  // RunUntil, also stopping after `max_play_ms` of play time.
  bool RunWithin(double chart_ms, double max_play_ms);

  const BMSPlayData& chart_;
  const PlayOption& options_;
  BMSPlayStatus status_;
  PlayContext play_;
  std::vector<JudgementRecord> judgements_;
  std::vector<LaneChange> pending_;  // in time order
  size_t next_change_ = 0;
  uint32_t start_;
  uint32_t now_;  // the next millisecond to run
  uint32_t next_pass_;
  double lead_in_ms_ = 0;
  std::vector<LaneChange> batch_;
  std::function<void(uint32_t)> step_hook_;
  std::function<void(uint32_t)> pass_hook_;
  KeyChangeSource* key_source_ = nullptr;
  std::unique_ptr<LaneKeyMapper> key_mapper_;
};

struct HeadlessPlaySettings {
  // Play every note at its due time (the presses below are then ignored);
  // the notes' key sounds are handed to the mixer before they are due.
  bool autoplay = false;
  std::vector<ScriptedKeyChange> presses;  // in time order
  // Chart time (ms from the start of measure 0) of a position, for the
  // autoplay presses. When empty, the chart time map (chart/chart_timing.h).
  std::function<double(double)> due_ms;
  // When set, every event of the play is appended here in order.
  std::vector<PlayEvent>* events = nullptr;
  uint32_t start_clock_ms = 100000;
  // How long (play ms) to wait past the chart's end for the play to end.
  uint32_t overrun_limit_ms = 60000;
  // The longest chart played (play ms to the chart's end); a longer one
  // fails as a play that did not end.
  uint32_t max_play_ms = HeadlessPlayer::kDefaultMaxPlayMs;
};

struct HeadlessPlayResult {
  BMSPlayStatus status;                     // after SetResult
  std::vector<JudgementRecord> judgements;  // `ms` in clock time
  bool finished = false;                    // the play ended by itself
  uint32_t start_clock_ms = 0;
  double lead_in_ms = 0;  // play time at which measure 0 starts

  // Chart time (ms from the start of measure 0) of a clock time.
  double ChartMs(uint32_t clock_ms) const {
    return static_cast<double>(static_cast<int32_t>(clock_ms - start_clock_ms)) - lead_in_ms;
  }
};

// Plays `chart` (loaded) with `options` (game
// level) and `settings`, then runs SetResult. False with `error` when the
// play did not end within the overrun limit (the result is still filled).
bool RunHeadlessPlay(BMSPlayData& chart, const PlayOption& options,
                     const HeadlessPlaySettings& settings, HeadlessPlayResult* result,
                     std::string* error);

// Receives rendered output: `frames` frames of interleaved 16-bit stereo at
// kSoundRate. False stops the render (the output could not be kept).
using AudioSink = std::function<bool(const int16_t* samples, int frames)>;

// RunHeadlessPlay, also rendering the play's mixed output through the real
// mixer of `device`, a device from SoundDevice::CreateSilent that holds the
// chart's sounds (loaded on it) and has not been mixed yet. Output frame 0
// is chart time 0 (the start of measure 0) with the device's fixed output
// delay taken out: a sound due at chart time t starts at frame t x 44.1.
// A sound due before it starts at frame 0. With `scheduled` false the
// device gets no clock line, so every sound starts at the pass or press
// that plays it, as on a device that cannot schedule (for comparison). The
// render goes on past the end of the play until every sound has rung out.
// False with `error` when the play did not end within the overrun limit or
// the sink refused the output.
bool RenderHeadlessPlayAudio(BMSPlayData& chart, const PlayOption& options,
                             const HeadlessPlaySettings& settings, SoundDevice* device,
                             bool scheduled, const AudioSink& sink, HeadlessPlayResult* result,
                             std::string* error);

}  // namespace q2
