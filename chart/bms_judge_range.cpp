/*
 * Turns tempo, rank and comma-separated text into the numbers that set how wide the judgement
 * windows are.
 */
#include "chart/bms_judge_range.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/bms_number_text.h"
#include "base/text_util.h"

namespace q2 {

std::array<double, 7> JudgeWindowsAt(double bpm, double rank) {
  std::array<double, 7> windows;
  // At bpm 130 and rank 1.0 the windows run from 19.5 to 312 ticks.
  for (size_t k = 0; k < windows.size(); ++k) windows[k] = bpm * kJudgeWindowFactors[k] * rank;
  return windows;
}

double RankFactorOfRank(int rank) {
  switch (rank) {
    case 0:
      return 0.36;
    case 1:
      return 0.64;
    case 3:
      return 1.2;
    case 4:
      return 1.4;
    default:
      return 1.0;
  }
}

double ClampRankFactor(double factor) {
  return std::clamp(factor, 0.01, 2.0);
}

void BMSJudgeRange::Parse(std::string_view text) {
  // Empty pieces keep their place, so "1,,2,1,1,1" has six pieces and sets multiplier[1] to 0.
  const std::vector<std::string_view> pieces = SplitAtCommas(text, EmptyPieces::kKeep);
  if (pieces.size() < 6) return;
  for (size_t k = 0; k < 6; ++k) multiplier[k] = ReadChartReal(pieces[k]);
}

}  // namespace q2
