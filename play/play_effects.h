// The play skin's play-time operations, as the play engine calls them. The
// play screen implements them on its skin; tests record them; headless play
// uses NullPlayEffects.
//
// Threads: called by the input thread and the timeline thread, always under
// the play lock (PlaySession::lock()). `now_ms` is the millisecond time of
// the judgement or pass; `beat_divisor` is the chart's scroll factor (BPM /
// 120) in force at that time.
#pragma once

#include <cstdint>

namespace q2 {

class PlayEffects {
 public:
  virtual ~PlayEffects() = default;

  // The lane's key beam: `held` on a press, released on a release.
  virtual void StartLineBackground(int side, int lane, bool held, uint32_t now_ms,
                                   double beat_divisor) = 0;
  // A normal note judged with `kind` 0..4.
  virtual void StartExplosion(int side, int lane, int kind, uint32_t now_ms,
                              double beat_divisor) = 0;
  // A long note's start judged with `kind` 0..4.
  virtual void StartLongNoteExplosion(int side, int lane, int kind, uint32_t now_ms,
                                      double beat_divisor) = 0;
  // A long note ended (released or passed): close the lane's running
  // long-note explosions.
  virtual void ReleaseLongNoteExplosions(int side, int lane, uint32_t now_ms,
                                         double beat_divisor) = 0;
  // A judgement of `kind` 0..3: the combo number of slot kind + 1.
  virtual void StartComboNumber(int kind, uint32_t now_ms, double beat_divisor) = 0;
  // The judgement image of `slot` (the status's last_judge_display, 1..6).
  virtual void StartJudgeDisplay(int slot, uint32_t now_ms, double beat_divisor) = 0;
  virtual void StartMineExplosion(int side, int lane, uint32_t now_ms, double beat_divisor) = 0;
  // Once per play, when the position first reaches 0.
  virtual void InitBeatSync(uint32_t now_ms, double beat_divisor) = 0;
  // The play reached its last object with `result` 0 (all cool), 1 (all
  // great) or 2 (full combo).
  virtual void StartResultEffect(int result, uint32_t now_ms, double beat_divisor) = 0;
  // The per-pass animation step of the timeline.
  virtual void AdvancePlayAnimations(uint32_t now_ms, double beat_divisor) = 0;
};

// Does nothing; for headless play.
class NullPlayEffects final : public PlayEffects {
 public:
  void StartLineBackground(int, int, bool, uint32_t, double) override {}
  void StartExplosion(int, int, int, uint32_t, double) override {}
  void StartLongNoteExplosion(int, int, int, uint32_t, double) override {}
  void ReleaseLongNoteExplosions(int, int, uint32_t, double) override {}
  void StartComboNumber(int, uint32_t, double) override {}
  void StartJudgeDisplay(int, uint32_t, double) override {}
  void StartMineExplosion(int, int, uint32_t, double) override {}
  void InitBeatSync(uint32_t, double) override {}
  void StartResultEffect(int, uint32_t, double) override {}
  void AdvancePlayAnimations(uint32_t, double) override {}
};

}  // namespace q2
