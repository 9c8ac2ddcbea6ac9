// Replays for the play engine's tests: a chart and a presses script played
// headless, with the judgements written one per line as
// "<chart ms> <side>:<lane> <kind>[ start| end]", and a PlayEffects that
// records every call.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "play/headless_play.h"
#include "play/judge_kind.h"
#include "play/play_effects.h"
#include "tests/play/play_test_chart.h"

namespace q2test {

inline std::vector<std::string> DescribeJudgements(const q2::HeadlessPlayResult& result) {
  std::vector<std::string> lines;
  for (const q2::JudgementRecord& j : result.judgements) {
    char text[96];
    std::snprintf(text, sizeof text, "%g %d:%d %s%s", result.ChartMs(j.ms), j.side, j.lane,
                  q2::JudgeKindName(j.kind),
                  j.long_note_start ? " start"
                  : j.long_note_end ? " end"
                                    : "");
    lines.push_back(text);
  }
  return lines;
}

// Plays `chart` with the presses script `script` (the presses-file format)
// on game level `level`. Fails the test when the script does not parse or
// the play does not end by itself.
inline q2::HeadlessPlayResult Replay(q2::BMSPlayData& chart, const std::string& script,
                                     int level = 0, q2::PlayEffects* effects = nullptr) {
  q2::HeadlessPlaySettings settings;
  std::string error;
  EXPECT_TRUE(q2::ParseKeyScript(script, &settings.presses, &error)) << error;
  settings.effects = effects;
  q2::PlayOption options = OptionsWithLevel(level);
  q2::HeadlessPlayResult result;
  EXPECT_TRUE(q2::RunHeadlessPlay(chart, options, settings, &result, &error)) << error;
  return result;
}

inline q2::HeadlessPlayResult Autoplay(q2::BMSPlayData& chart, int level = 0) {
  q2::HeadlessPlaySettings settings;
  settings.autoplay = true;
  q2::PlayOption options = OptionsWithLevel(level);
  q2::HeadlessPlayResult result;
  std::string error;
  EXPECT_TRUE(q2::RunHeadlessPlay(chart, options, settings, &result, &error)) << error;
  return result;
}

class RecordingEffects final : public q2::PlayEffects {
 public:
  void StartLineBackground(int side, int lane, bool held, uint32_t, double) override {
    Add("beam " + Lane(side, lane) + (held ? " held" : " released"));
  }
  void StartExplosion(int side, int lane, int kind, uint32_t, double) override {
    Add("explosion " + Lane(side, lane) + " " + q2::JudgeKindName(kind));
  }
  void StartLongNoteExplosion(int side, int lane, int kind, uint32_t, double) override {
    Add("ln explosion " + Lane(side, lane) + " " + q2::JudgeKindName(kind));
  }
  void ReleaseLongNoteExplosions(int side, int lane, uint32_t, double) override {
    Add("ln release " + Lane(side, lane));
  }
  void StartComboNumber(int kind, uint32_t, double) override {
    Add(std::string("combo ") + q2::JudgeKindName(kind));
  }
  void StartJudgeDisplay(int slot, uint32_t, double) override {
    Add("judge display " + std::to_string(slot));
  }
  void StartMineExplosion(int side, int lane, uint32_t, double) override {
    Add("mine " + Lane(side, lane));
  }
  void InitBeatSync(uint32_t, double) override { Add("beat sync"); }
  void StartResultEffect(int result, uint32_t, double) override {
    Add(std::string("result effect ") + q2::PlayResultName(result));
  }
  void AdvancePlayAnimations(uint32_t, double) override { ++animation_steps; }

  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }

  std::vector<std::string> calls;
  int animation_steps = 0;

 private:
  static std::string Lane(int side, int lane) {
    return std::to_string(side) + ":" + std::to_string(lane);
  }
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace q2test
