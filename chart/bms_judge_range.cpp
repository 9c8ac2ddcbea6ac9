#include "chart/bms_judge_range.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace q2 {

void BMSJudgeRange::Parse(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    pieces.emplace_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (pieces.size() < 6) return;
  for (int k = 0; k < 6; ++k) multiplier[k] = std::strtod(pieces[k].c_str(), nullptr);
}

}  // namespace q2
