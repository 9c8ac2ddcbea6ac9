/*
 * Maps judgement, result and rank numbers to fixed lower-case names, each lookup checking its
 * range first and answering "?" outside it.
 */
#include "play/judge_kind.h"

namespace q2 {

const char* JudgeKindName(int kind) {
  static const char* const kNames[kJudgeKindCount] = {"perfect", "cool", "great", "good",
                                                      "safe",    "miss", "poor"};
  return kind >= 0 && kind < kJudgeKindCount ? kNames[kind] : "?";
}

const char* PlayResultName(int result) {
  static const char* const kNames[] = {"allcool", "allgreat",  "fullcombo", "hardclear",
                                       "clear",   "easyclear", "failed",    "undecided"};
  // kResultUndecided (7) is itself the last index of this table, so the bound is inclusive, unlike
  // the count-based checks beside it.
  return result >= 0 && result <= kResultUndecided ? kNames[result] : "?";
}

const char* PlayRankName(int rank) {
  static const char* const kNames[kPlayRankCount] = {"ssss", "sss", "ss", "s", "a",
                                                     "b",    "c",   "d",  "e"};
  return rank >= 0 && rank < kPlayRankCount ? kNames[rank] : "?";
}

}  // namespace q2
