// Token reading for chart lines.
#include <string>

#include "chart/bms_object_builder.h"

namespace q2 {

// Quote marks toggle grouping and are dropped, so `A "b c"d` yields `A` and `b cd`; an unclosed
// quote runs to the end of the line.
void SplitHeaderTokens(std::string_view line, std::vector<std::string>* tokens) {
  tokens->clear();
  auto is_separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) ++i;
    // Without this check, trailing separators would add an empty token.
    if (i >= line.size()) break;
    std::string token;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && is_separator(c)) {
        break;
      } else {
        token.push_back(c);
      }
    }
    tokens->push_back(std::move(token));
  }
}

}  // namespace q2
