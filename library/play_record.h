// The outcome of one finished play as the high scores and the counters keep
// it: result, play rank, score, play rate and the counters. The library
// stores plays through this record and never reads the scoring state itself.
#pragma once

#include <array>
#include <cstdint>

#include "play/judge_kind.h"

namespace q2 {

class BMSPlayStatus;

struct PlayRecord {
  PlayRecord() = default;
  // The values of a finished play (`s` after SetResult). Implicit, so that
  // a finished scoring state can be handed to Save and AddPlay as it is.
  PlayRecord(const BMSPlayStatus& s);

  int result = kResultUndecided;   // PlayResult 0..6
  int playrank = kPlayRankLowest;  // 0 ssss .. 8 e
  int64_t score = 0;
  double play_rate = 0;  // 0..10000
  int64_t ex_score = 0;
  int notes_count = 0;
  int max_combo = 0;
  std::array<int, kJudgeKindCount> judge_count{};  // per JudgeKind
  std::array<int, 3> timing_count{};
  int mine_count = 0;
};

}  // namespace q2
