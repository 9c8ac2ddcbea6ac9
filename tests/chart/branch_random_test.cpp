// Random blocks of the branch pre-processor, and the line handling every
// block shares.
#include <gtest/gtest.h>

#include "tests/chart/branch_test_support.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using branch_test::Chart;
using branch_test::PredictChoices;
using branch_test::Resolve;
using branch_test::SeedChoosing;

// Charts are handed over as lines, and what survives is compared as one string. The choices come
// from the process generator unless one is passed in, so tests first call PredictChoices, which
// tells the values a seed gives for blocks of the listed sizes in drawing order, or SeedChoosing,
// which finds a seed for a wanted value. Both leave the generator seeded for the Resolve call that
// follows, and nothing may draw in between.
TEST(BranchRandomTest, ChosenValueFollowsTheGeneratorAndBlockClosesAtHighestEndif) {
  // No #ENDRANDOM: the #ENDIF of #IF 2 closes the block, and the lines after
  // it are top-level lines again.
  const std::vector<std::string> chart = {"#TITLE x", "#RANDOM 2", "#IF 1",  "#BODY1",
                                          "#ENDIF",   "#IF 2",     "#BODY2", "#ENDIF",
                                          "#AFTER",   "#IF 1",     "#ENDIF"};
  bool seen[3] = {false, false, false};
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    int chosen = PredictChoices(seed, {2})[0];
    bool complete = false;
    std::string out = Resolve(chart, {}, &complete);
    EXPECT_TRUE(complete);
    std::string body = chosen == 1 ? "#BODY1\n" : "#BODY2\n";
    EXPECT_EQ(out, "#TITLE x\n" + body + "#AFTER\n#IF 1\n#ENDIF\n") << "seed " << seed;
    seen[chosen] = true;
  }
  EXPECT_TRUE(seen[1] && seen[2]);
}

TEST(BranchRandomTest, RandomOfZeroTakesOnlyTheIfForZero) {
  // No seed is set, since the result cannot depend on a draw: the value is 0, outside the range
  // from 1 that other sizes give.
  std::string out = Resolve(
      {"#RANDOM 0", "#IF 1", "#ONE", "#ENDIF", "#IF 0", "#ZERO", "#ENDIF", "#ENDRANDOM", "#END"});
  EXPECT_EQ(out, "#ZERO\n#END\n");
}

TEST(BranchRandomTest, ElseFlipsTheBranchAndLinesOutsideIfAreWritten) {
  // The value is 2 of 3, so #IF 2 is taken and its #ELSE is not, while #IF 1 fails and its #ELSE
  // is written. #BETWEEN belongs to no #IF and is written for any value.
  SeedChoosing(3, 2);
  std::string out =
      Resolve({"#RANDOM 3", "#BETWEEN", "#IF 2", "#TWO", "#ELSE", "#NOT_TWO", "#ENDIF", "#IF 1",
               "#ONE", "#ELSE", "#NOT_ONE", "#ENDIF", "#ENDRANDOM"});
  EXPECT_EQ(out, "#BETWEEN\n#TWO\n#NOT_ONE\n");
}

TEST(BranchRandomTest, NestedRandomDrawsInsideTheActiveBranchOnly) {
  // The inner blocks have no #ENDRANDOM: each closes at the #ENDIF of its highest #IF, and the
  // second #ENDIF in a row then closes the outer #IF.
  const std::vector<std::string> chart = {
      "#RANDOM 2",                                                                 //
      "#IF 1",     "#RANDOM 3", "#IF 1",      "#A1",    "#ENDIF", "#IF 2", "#A2",  //
      "#ENDIF",    "#IF 3",     "#A3",        "#ENDIF", "#ENDIF",                  //
      "#IF 2",     "#RANDOM 2", "#IF 1",      "#B1",    "#ENDIF", "#IF 2", "#B2",  //
      "#ENDIF",    "#ENDIF",    "#ENDRANDOM", "#TAIL"};
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::vector<int> draws = PredictChoices(seed, {2, 3});
    std::string expected;
    if (draws[0] == 1) {
      expected = "#A" + std::to_string(draws[1]) + "\n";
    } else {
      // The inner block of branch 2 has two sides, not three, so the same seed is predicted again
      // with the sizes that are really drawn.
      expected = "#B" + std::to_string(PredictChoices(seed, {2, 2})[1]) + "\n";
    }
    EXPECT_EQ(Resolve(chart), expected + "#TAIL\n") << "seed " << seed;
  }
}

TEST(BranchRandomTest, SkippedNestedBlocksLeakNothingAndDrawNothing) {
  // With the outer value 2, branch 1 holds blocks of every kind that must
  // be skipped whole, including a nested random closed by its highest #IF.
  const std::vector<std::string> chart = {"#RANDOM 2", "#IF 1",
                                          "#RANDOM 2", "#IF 1",
                                          "#X1",       "#ENDIF",
                                          "#IF 2",     "#X2",
                                          "#ENDIF",    "#SWITCH 2",
                                          "#CASE 1",   "#S1",
                                          "#ENDSW",    "#STATICBRANCH PLAY = TRUE",
                                          "#P",        "#STATICBRANCH_ELSE",
                                          "#Q",        "#ENDSTATICBRANCH",
                                          "#ENDIF",    "#IF 2",
                                          "#RANDOM 5", "#IF 1",
                                          "#Y1",       "#ENDIF",
                                          "#IF 2",     "#Y2",
                                          "#ENDIF",    "#IF 3",
                                          "#Y3",       "#ENDIF",
                                          "#IF 4",     "#Y4",
                                          "#ENDIF",    "#IF 5",
                                          "#Y5",       "#ENDIF",
                                          "#ENDIF",    "#ENDRANDOM"};
  // This makes the outer value 2; the seed is kept so that the sequence can be predicted again
  // with the inner size of 5.
  uint32_t seed = SeedChoosing(2, 2);
  // The second draw (of the nested #RANDOM 5 in branch 2) is the generator's
  // second value: nothing was drawn for the skipped random in branch 1.
  int inner = PredictChoices(seed, {2, 5})[1];
  // One line is all that may come out. Any #X, #S, #P or #Q line would mean a skipped block was
  // entered, and a wrong #Y number that it used up a draw.
  EXPECT_EQ(Resolve(chart), "#Y" + std::to_string(inner) + "\n");
}

TEST(BranchRandomTest, SeveralIfGroupsShareOneValue) {
  // The block goes on after the #ENDIF of its highest #IF when more #IF
  // sections or its #ENDRANDOM follow; only one variant of each section is
  // written.
  const std::vector<std::string> chart = {"#RANDOM 2",     "#IF 1",     "#WAV01 a1",  "#ENDIF",
                                          "#IF 2",         "#WAV01 a2", "#ENDIF",
                                          "not a command",  //
                                          "#IF 2",         "#NOTES2",   "#ENDIF",     "#IF 1",
                                          "#NOTES1",       "#ENDIF",    "#ENDRANDOM", "#ENDRANDOM"};
  // The line without # is dropped and must not end the block, as another #IF follows it. With
  // value 1 the result is "#WAV01 a1", "#NOTES1" and the spare "#ENDRANDOM".
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::string v = std::to_string(PredictChoices(seed, {2})[0]);
    // The second #ENDRANDOM has no block left to close.
    EXPECT_EQ(Resolve(chart), "#WAV01 a" + v + "\n#NOTES" + v + "\n#ENDRANDOM\n") << seed;
  }
}

TEST(BranchRandomTest, NestedRandomOutsideIfEndsAtItsOwnEndrandom) {
  const std::vector<std::string> chart = {
      "#RANDOM 2",  "#RANDOM 2", "#IF 1", "#IN1",   "#ENDIF", "#IF 2", "#IN2",   "#ENDIF",
      "#ENDRANDOM", "#IF 1",     "#OUT1", "#ENDIF", "#IF 2",  "#OUT2", "#ENDIF", "#TAIL"};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    // The outer block draws first, so draws[0] belongs to the #OUT lines although they are written
    // after the #IN lines. The outer value has to survive the inner block.
    std::vector<int> draws = PredictChoices(seed, {2, 2});
    EXPECT_EQ(Resolve(chart),
              "#IN" + std::to_string(draws[1]) + "\n#OUT" + std::to_string(draws[0]) + "\n#TAIL\n")
        << seed;
  }
}

TEST(BranchRandomTest, NestedIfInsideAnActiveBranchIsAnOrdinaryLine) {
  // Since #IF 7 opens nothing, the only #ENDIF closes #IF 1, and with it the block. Were it
  // counted as nested, #AFTER would stand inside a block still open.
  SeedChoosing(1, 1);
  EXPECT_EQ(Resolve({"#RANDOM 1", "#IF 1", "#IF 7", "#IN", "#ENDIF", "#AFTER"}),
            "#IF 7\n#IN\n#AFTER\n");
}

TEST(BranchRandomTest, LineHandling) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // In the LF CR row the CR ends up at the start of the next line and goes with everything before
  // the #. The row of 70000 digits would show a line buffer of fixed size by a cut or split line.
  const Case cases[] = {
      {"lines without # are dropped", "comment\n\n x #NOT\n#KEEP 1\n", "#KEEP 1\n"},
      {"indented lines are kept from their #", "  #INDENTED\n\t#random 1\n \t#if 1\n#A\n#endif\n",
       "#INDENTED\n#A\n"},
      {"LF CR line ends lose no line", "#A 1\n\r#B 2\n\r", "#A 1\n#B 2\n"},
      {"a byte-order mark is dropped", "\xEF\xBB\xBF#TITLE x\n", "#TITLE x\n"},
      {"own case and CR LF line ends are kept", "#title MiXeD\r\n#wav01 a.wav\r\n",
       "#title MiXeD\r\n#wav01 a.wav\r\n"},
      {"commands match case-insensitively", "#random 1\r\n#if 1\r\n#In\r\n#endif\r\n", "#In\r\n"},
      {"last line without line end", "#A\n#B", "#A\n#B"},
      {"a first token merely containing #IF is ordinary", "#IFX 1\n#ENDIFX\n", "#IFX 1\n#ENDIFX\n"},
      {"#SETRANDOM and #IF outside a random block pass through",
       "#SETRANDOM 1\n#IF 1\n#A\n#ENDIF\n#IF 2\n#B\n#ENDIF\n",
       "#SETRANDOM 1\n#IF 1\n#A\n#ENDIF\n#IF 2\n#B\n#ENDIF\n"},
      {"a long line is kept whole", "#00111:" + std::string(70000, '1') + "\n#NEXT\n",
       "#00111:" + std::string(70000, '1') + "\n#NEXT\n"},
  };
  for (const Case& c : cases) {
    SeedChoosing(1, 1);
    // The raw text goes in directly, because joining lines with a line feed would hide the line
    // ends and the missing last one that are tested here.
    EXPECT_EQ(ResolveBranches(c.input, {}), c.expected) << c.name;
  }
}

TEST(BranchRandomTest, UnterminatedBlockKeepsWhatWasWrittenAndStops) {
  SeedChoosing(2, 1);
  // Starts as true so that the false below must have been set by the call.
  bool complete = true;
  // With value 1 #IN is written and #ELSE then switches writing off, so #OUT is lost. The text
  // ends inside the block, which is reported through the flag and not by emptying the result.
  std::string out = Resolve({"#HEAD", "#RANDOM 2", "#IF 1", "#IN", "#ELSE", "#OUT"}, {}, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(out, "#HEAD\n#IN\n");
}

TEST(BranchRandomTest, DeepNestingEndsQuietly) {
  std::string text;
  // None of the 20000 blocks is closed. The call has to come back with an incomplete result
  // instead of running out of stack, and #DEEP must not slip through.
  for (int i = 0; i < 20000; ++i) text += "#STATICBRANCH PLAY = FALSE\n";
  text += "#DEEP\n";
  bool complete = true;
  std::string out = ResolveBranches(text, {}, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(out, "");
}

TEST(BranchRandomTest, AGeneratorHandedInDecidesWithoutTheProcessGenerator) {
  const std::string chart = Chart({"#RANDOM 3", "#IF 1", "#A", "#ENDIF", "#IF 2", "#B", "#ENDIF",
                                   "#IF 3", "#C", "#ENDIF", "#ENDRANDOM", "#SWITCH 2", "#CASE 1",
                                   "#S1", "#SKIP", "#CASE 2", "#S2", "#SKIP", "#ENDSW"});
  // Each row lists raw draws, and a block of n sides takes draw % n + 1. The second row gives 1 %
  // 3 + 1 = 2 and 3 % 2 + 1 = 2, hence #B and #S2.
  struct Case {
    std::vector<int> draws;
    std::string out;
  } cases[] = {
      {{0, 0}, "#A\n#S1\n"},
      {{1, 3}, "#B\n#S2\n"},
      {{5, 32767}, "#C\n#S2\n"},  // 5 % 3 + 1, 32767 % 2 + 1
  };
  for (const Case& c : cases) {
    SeedProcessRandom(99);
    q2test::ScriptedRandom script(c.draws);
    bool complete = false;
    EXPECT_EQ(ResolveBranches(chart, {}, &complete, script), c.out);
    EXPECT_TRUE(complete);
    // One draw for the random block and one for the switch; the #IF and #CASE lines compare with
    // the stored value and draw nothing.
    EXPECT_EQ(script.draws(), 2u);
    SeededRandom untouched(99);
    EXPECT_EQ(ProcessRandom(), untouched.Next());  // the process generator did not move
  }
}

TEST(BranchRandomTest, ASeededGeneratorResolvesAsTheProcessGeneratorSeededAlike) {
  // The inner block draws only when the outer value is 1, so the switch gets the second or the
  // third draw depending on the seed. Values 2 and 4 have no #IF and write nothing from the random
  // block.
  const std::vector<std::string> chart = {
      "#RANDOM 4",  "#IF 1",     "#RANDOM 2",  "#IF 1",  "#A1",   "#ENDIF", "#IF 2",
      "#A2",        "#ENDIF",    "#ENDRANDOM", "#ENDIF", "#IF 3", "#B",     "#ENDIF",
      "#ENDRANDOM", "#SWITCH 5", "#CASE 2",    "#S2",    "#DEF",  "#SD",    "#ENDSW"};
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SeedProcessRandom(seed);
    const std::string from_process = Resolve(chart);
    // A fresh generator is made for each seed, because both runs must start at the first value of
    // the sequence.
    SeededRandom own(seed);
    EXPECT_EQ(ResolveBranches(Chart(chart), {}, nullptr, own), from_process) << "seed " << seed;
  }
}

}  // namespace
}  // namespace q2
