// Seven judgement-window multipliers, one per JudgeKind (perfect .. poor).
#pragma once

#include <array>
#include <string_view>

namespace q2 {

class BMSJudgeRange {
 public:
  virtual ~BMSJudgeRange() = default;

  // "a,b,c,d,e,f[,...]": with at least six comma-separated pieces the first
  // six multipliers take the leading real number of each piece (0 when
  // none); the seventh never changes. Fewer pieces leave the record as is.
  void Parse(std::string_view text);

  std::array<double, 7> multiplier{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
};

}  // namespace q2
