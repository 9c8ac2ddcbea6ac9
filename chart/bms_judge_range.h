// The judgement windows: the window table, the rank factors of the judge
// rank lines, and the seven window multipliers of a judge range, one per
// JudgeKind (perfect .. poor).
#pragma once

#include <array>
#include <string_view>

namespace q2 {

// judge_window[k] = tempo * kJudgeWindowFactors[k] * rank factor, in ticks.
inline constexpr std::array<double, 7> kJudgeWindowFactors{0.15, 0.3, 0.6, 0.9, 1.2, 1.8, 2.4};

// The seven windows at tempo `bpm` and rank factor `rank`.
std::array<double, 7> JudgeWindowsAt(double bpm, double rank);

// The rank factor of "#RANK n": 0.36, 0.64, 1.0, 1.2, 1.4 for 0..4; 1.0
// for any other n.
double RankFactorOfRank(int rank);

// A rank factor of "#DEFEXRANK" / "#EXRANKxx" (the percentage / 100), kept
// within 0.01..2.0.
double ClampRankFactor(double factor);

class BMSJudgeRange {
 public:
  virtual ~BMSJudgeRange() = default;

  // "a,b,c,d,e,f[,...]": with at least six comma-separated pieces the first
  // six multipliers take the leading real number of each piece, read as
  // every chart number is (ReadChartReal: 0 when none, and for "inf", "nan"
  // or hex forms); the seventh never changes. Fewer pieces leave the record as is.
  void Parse(std::string_view text);

  std::array<double, 7> multiplier{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
};

}  // namespace q2
