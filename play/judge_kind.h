// Judgement kinds, result kinds and play ranks shared by the play engine, the
// play screen, the result screens and the high-score table.
#pragma once

namespace q2 {

// Also the order of the stored counters judge_count1..7. Kinds 0..3 keep the
// combo; a press inside judge_window[k] is given kind k.
enum JudgeKind : int {
  kJudgePerfect = 0,
  kJudgeCool = 1,
  kJudgeGreat = 2,
  kJudgeGood = 3,
  kJudgeSafe = 4,
  kJudgeMiss = 5,
  kJudgePoor = 6,
};
constexpr int kJudgeKindCount = 7;

// Lower is better; kResultUndecided while a play runs.
enum PlayResult : int {
  kResultAllCool = 0,
  kResultAllGreat = 1,
  kResultFullCombo = 2,
  kResultHardClear = 3,
  kResultClear = 4,
  kResultEasyClear = 5,
  kResultFailed = 6,
  kResultUndecided = 7,
};

// Play ranks 0 "ssss" .. 8 "e".
constexpr int kPlayRankCount = 9;
constexpr int kPlayRankLowest = 8;

// "perfect" .. "poor"; "?" outside 0..6.
const char* JudgeKindName(int kind);
// "allcool" .. "failed", "undecided" for 7; "?" otherwise.
const char* PlayResultName(int result);
// "ssss" .. "e"; "?" outside 0..8.
const char* PlayRankName(int rank);

}  // namespace q2
