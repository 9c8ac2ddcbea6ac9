// Replays for the play engine's tests: a chart and a presses script played
// headless, with the judgements written one per line as
// "<chart ms> <side>:<lane> <kind>[ start| end]", and the play's events
// described one per line.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "play/headless_play.h"
#include "play/judge_kind.h"
#include "play/play_frame.h"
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
                                     int level = 0, std::vector<q2::PlayEvent>* events = nullptr) {
  q2::HeadlessPlaySettings settings;
  std::string error;
  EXPECT_TRUE(q2::ParseKeyScript(script, &settings.presses, &error)) << error;
  settings.events = events;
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

// An event as a line: "judgement 1:1 perfect", "ln start 1:2 great", "ln end
// 1:2 safe", "mine 1:3", "beam 1:1 held" / "beam 1:1 released", "judge display
// 3", "combo cool", "beat sync", "result effect allcool".
inline std::string DescribeEvent(const q2::PlayEvent& e) {
  const std::string lane = std::to_string(e.side) + ":" + std::to_string(e.lane);
  switch (e.type) {
    case q2::PlayEventType::kJudgement: {
      const char* what = e.note == q2::JudgedNote::kLongNoteStart ? "ln start "
                         : e.note == q2::JudgedNote::kLongNoteEnd ? "ln end "
                                                                  : "judgement ";
      return what + lane + " " + q2::JudgeKindName(e.value);
    }
    case q2::PlayEventType::kMineHit:
      return "mine " + lane;
    case q2::PlayEventType::kKeyBeam:
      return "beam " + lane + (e.value ? " held" : " released");
    case q2::PlayEventType::kJudgeDisplay:
      return "judge display " + std::to_string(e.value);
    case q2::PlayEventType::kCombo:
      return std::string("combo ") + q2::JudgeKindName(e.value);
    case q2::PlayEventType::kBeatSync:
      return "beat sync";
    case q2::PlayEventType::kResultEffect:
      return std::string("result effect ") + q2::PlayResultName(e.value);
  }
  return "?";
}

// How many of `events` DescribeEvent gives as `line`.
inline int CountEvents(const std::vector<q2::PlayEvent>& events, const std::string& line) {
  int n = 0;
  for (const q2::PlayEvent& e : events) n += DescribeEvent(e) == line;
  return n;
}

}  // namespace q2test
