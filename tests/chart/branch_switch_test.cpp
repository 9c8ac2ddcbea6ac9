// Switch blocks of the branch pre-processor: cases, fall-through, #SKIP and
// #DEF.
#include <gtest/gtest.h>

#include "tests/chart/branch_test_support.h"

namespace q2 {
namespace {

using branch_test::PredictChoices;
using branch_test::Resolve;

// A chart and the exact text it must resolve to. There is no play record because the switch rows
// run with the default one.
struct SwitchCase {
  const char* name;
  std::vector<std::string> chart;
  std::string expected;
};

// The rows follow one scan: bodies are passed over until a case matches or a #DEF is met, then
// written up to a #SKIP or #ENDSW. A #DEF is taken where it stands, even if a matching case comes
// later. After it, #SKIP ends the writing once a further #CASE has been passed, so #C is missing
// in one row, while #E is written in the row that has no #CASE.
TEST(BranchSwitchTest, CasesSkipAndDefault) {
  const SwitchCase cases[] = {
      {"matching case up to its #SKIP",
       {"#SETSWITCH 2", "#CASE 1", "#A", "#SKIP", "#CASE 2", "#B", "#SKIP", "#CASE 3", "#C",
        "#SKIP", "#ENDSW", "#AFTER"},
       "#B\n#AFTER\n"},
      {"a case without #SKIP falls through to the next #SKIP",
       {"#SETSWITCH 1", "#CASE 1", "#A", "#CASE 2", "#B", "#SKIP", "#CASE 3", "#C", "#ENDSW"},
       "#A\n#B\n"},
      {"a case without any #SKIP writes up to #ENDSW",
       {"#SETSWITCH 2", "#CASE 1", "#A", "#SKIP", "#CASE 2", "#B", "#CASE 3", "#C", "#DEF", "#D",
        "#ENDSW", "#AFTER"},
       "#B\n#C\n#D\n#AFTER\n"},
      {"#SETSWITCH 3 takes the case for 3",
       {"#SETSWITCH 3", "#CASE 1", "#A", "#SKIP", "#CASE 3", "#C", "#SKIP", "#ENDSW"},
       "#C\n"},
      {"no match takes the #DEF met while scanning, falling through",
       {"#SETSWITCH 9", "#CASE 1", "#A", "#SKIP", "#DEF", "#D", "#CASE 2", "#B", "#SKIP", "#C",
        "#ENDSW"},
       "#D\n#B\n"},
      {"no match and no #DEF writes nothing",
       {"#SETSWITCH 9", "#CASE 1", "#A", "#SKIP", "#CASE 2", "#B", "#ENDSW", "#AFTER"},
       "#AFTER\n"},
      {"lines before the first case are written",
       {"#SETSWITCH 1", "#BEFORE", "#CASE 1", "#A", "#SKIP", "#ENDSW"},
       "#BEFORE\n#A\n"},
      {"a #DEF before the matching case takes over; #SKIP has no effect then",
       {"#SETSWITCH 2", "#DEF", "#D", "#SKIP", "#E", "#ENDSW"},
       "#D\n#E\n"},
      {"a nested switch in a passed-over case is skipped whole",
       {"#SETSWITCH 2", "#CASE 1", "#SETSWITCH 1", "#CASE 1", "#N", "#ENDSW", "#A", "#CASE 2", "#B",
        "#SKIP", "#ENDSW"},
       "#B\n"},
      {"a nested switch after #SKIP is skipped whole",
       {"#SETSWITCH 1", "#CASE 1", "#A", "#SKIP", "#SETSWITCH 1", "#CASE 1", "#N", "#ENDSW",
        "#CASE 2", "#B", "#ENDSW", "#AFTER"},
       "#A\n#AFTER\n"},
      {"a nested switch inside the taken case resolves with its own value",
       {"#SETSWITCH 1", "#CASE 1", "#SETSWITCH 2", "#CASE 1", "#N1", "#SKIP", "#CASE 2", "#N2",
        "#SKIP", "#ENDSW", "#A", "#SKIP", "#ENDSW"},
       "#N2\n#A\n"},
      {"a static block inside the taken case",
       {"#SETSWITCH 1", "#CASE 1", "#STATICBRANCH PLAY = FALSE", "#S", "#ENDSTATICBRANCH", "#SKIP",
        "#ENDSW"},
       "#S\n"},
  };
  for (const SwitchCase& c : cases) {
    // Preset to the opposite of what is expected, so a resolution that leaves the flag alone
    // fails.
    bool complete = false;
    EXPECT_EQ(Resolve(c.chart, {}, &complete), c.expected) << c.name;
    EXPECT_TRUE(complete) << c.name;
  }
}

TEST(BranchSwitchTest, SwitchDrawsItsValue) {
  const std::vector<std::string> chart = {"#SWITCH 3", "#CASE 1", "#A",      "#SKIP", "#CASE 2",
                                          "#B",        "#SKIP",   "#CASE 3", "#C",    "#ENDSW"};
  // The choice, 1 to 3, is used as the index. Entry 0 is a filler that no draw selects.
  const char* bodies[] = {"", "#A\n", "#B\n", "#C\n"};
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    // The prediction leaves the generator seeded again, so the #SWITCH in the chart draws the same
    // number. For a choice of 2 the output must be the body of #CASE 2.
    int chosen = PredictChoices(seed, {3})[0];
    EXPECT_EQ(Resolve(chart), bodies[chosen]) << "seed " << seed;
  }
}

// After #SKIP the rest of the switch is searched for its #ENDSW, and here the text ends first. The
// flag must then turn false, which is why it starts as true, but the output written before that
// point is kept.
TEST(BranchSwitchTest, UnterminatedSwitchStopsTheResolution) {
  bool complete = true;
  std::string out =
      Resolve({"#SETSWITCH 1", "#CASE 1", "#A", "#SKIP", "#CASE 2", "#B"}, {}, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(out, "#A\n");
}

}  // namespace
}  // namespace q2
