// Helpers of the branch pre-processor tests: charts written as one line per
// vector element, and predictions of the process generator's draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/bms_branch.h"
#include "platform/random.h"

namespace q2::branch_test {

// The lines joined with "\n", each ending in one.
inline std::string Chart(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

inline std::string Resolve(const std::vector<std::string>& lines,
                           const BranchConditions& conditions = {}, bool* complete = nullptr) {
  return ResolveBranches(Chart(lines), conditions, complete);
}

// The values 1..n that the next draws after seeding with `seed` choose.
inline std::vector<int> PredictChoices(uint32_t seed, const std::vector<int>& declared) {
  SeedProcessRandom(seed);
  std::vector<int> choices;
  for (int n : declared) choices.push_back(ProcessRandom() % n + 1);
  SeedProcessRandom(seed);
  return choices;
}

// A seed whose first draw chooses `value` of `declared`.
inline uint32_t SeedChoosing(int declared, int value) {
  for (uint32_t seed = 1;; ++seed) {
    SeedProcessRandom(seed);
    if (ProcessRandom() % declared + 1 == value) {
      SeedProcessRandom(seed);
      return seed;
    }
  }
}

}  // namespace q2::branch_test
