// Static blocks of the branch pre-processor and their condition test.
#include <gtest/gtest.h>

#include "tests/chart/branch_test_support.h"

namespace q2 {
namespace {

using branch_test::PredictChoices;
using branch_test::Resolve;

// One row of a condition table: the three words of a condition as a chart would hold them, and
// whether it must hold for the record of the test.
struct ConditionCase {
  const char* rule;
  const char* op;
  const char* value;
  bool expected;
};

// Tries the rows one after the other against one unchanged record. EXPECT_EQ does not end the
// function, so a wrong row does not hide the ones after it, and the message spells out the
// condition that failed.
void ExpectConditions(const BranchConditions& record, const std::vector<ConditionCase>& cases) {
  for (const ConditionCase& c : cases) {
    EXPECT_EQ(BranchConditionHolds(c.rule, c.op, c.value, record), c.expected)
        << c.rule << " " << c.op << " " << c.value;
  }
}

TEST(BranchConditionTest, IntegerRulesWithEveryOperator) {
  BranchConditions record;
  // Each operator is tried at 100 itself and at a neighbour such as 99 or 101, so that taking "<"
  // for "<=" or ">" for ">=" fails a row.
  record.best_score = 100;
  ExpectConditions(record, {
                               {"SCORE", "=", "100", true},
                               {"SCORE", "=", "99", false},
                               {"SCORE", "!=", "99", true},
                               {"SCORE", "!=", "100", false},
                               {"SCORE", "<", "101", true},
                               {"SCORE", "<", "100", false},
                               {"SCORE", "<=", "100", true},
                               {"SCORE", "<=", "99", false},
                               {"SCORE", ">", "99", true},
                               {"SCORE", ">", "100", false},
                               {"SCORE", ">=", "100", true},
                               {"SCORE", ">=", "101", false},
                               {"SCORE", "=>", "100", true},    // unknown operator means "="
                               {"SCORE", "=>", "99", false},    //
                               {"SCORE", "=", "100ABC", true},  // the leading integer
                               {"SCORE", ">", "ABC", true},     // no number reads as 0
                           });
  // The fields below get values that differ from one another, so a rule word that reads the wrong
  // field gives a wrong answer. The great count is not set here, so the GREAT row also checks that
  // a new record starts it at 0.
  record.miss_count = 3;
  record.total_notes = 5000;
  record.launch_count = 7;
  record.total_running_time = 90;
  record.best_max_combo = 501;
  record.play_count = 2;
  record.total_play_count = 40;
  record.total_miss = 11;
  record.cool_count = 12;
  ExpectConditions(record, {
                               {"MISS", "<", "4", true},
                               {"TOTAL_NOTES", ">=", "5000", true},
                               {"LAUNCH", "=", "7", true},
                               {"TOTALRUNNING", ">", "89", true},
                               {"MAXCOMBO", ">", "500", true},
                               {"PLAYCOUNT", "=", "2", true},
                               {"TOTALCOUNT", "<", "40", false},
                               {"TOTAL_MISS", "=", "11", true},
                               {"COOL", "=", "12", true},
                               {"GREAT", "=", "0", true},
                           });
}

// A boolean rule knows two kinds of comparison: the rows with "=" or ">=" test equality, those
// with "!=", ">" or "<" test inequality. PLAY < 0 therefore holds for a played chart, because true
// differs from false. YES reads as false, so HARDCLEAR = YES holds for a chart not hard cleared.
TEST(BranchConditionTest, BooleanRealAnd64BitRules) {
  BranchConditions record;
  record.played = true;
  record.hard_cleared = false;
  // 85.5 and 0.25 have exact binary values, so the "=" and ">=" rows can compare reals without a
  // tolerance.
  record.hit_rate = 85.5;
  record.great_rate = 0.25;
  // This is above 2^32. Cut to 32 bits it would be 5000000000 - 4294967296 = 705032704, the number
  // that the last row must refuse.
  record.running_time = 5000000000LL;
  ExpectConditions(record, {
                               {"PLAY", "=", "TRUE", true},
                               {"PLAY", "=", "1", true},
                               {"PLAY", "=", "FALSE", false},
                               {"PLAY", "!=", "FALSE", true},
                               {"PLAY", ">=", "TRUE", true},  // equality
                               {"PLAY", ">", "TRUE", false},  // inequality
                               {"PLAY", "<", "0", true},
                               {"HARDCLEAR", "=", "0", true},
                               {"HARDCLEAR", "=", "YES", true},  // neither TRUE nor > 0
                               {"HITRATE", ">=", "85.5", true},
                               {"HITRATE", ">", "85.5", false},
                               {"HITRATE", "<", "85.51", true},
                               {"GREAT_RATE", "=", "0.25", true},
                               {"RUNNINGTIME", ">", "4999999999", true},
                               {"RUNNINGTIME", "<", "5000000001", true},
                               {"RUNNINGTIME", "=", "705032704", false},  // no 32-bit wrap
                           });
}

// Month and day, or hour and minute, are compared as first * 100 + second, so 12/25 is 1225 and
// 22:00 is 2200. The large rows pick values that would fool 32-bit arithmetic: 42949685 * 100 + 21
// wraps to 1225, and 21474837 * 100 passes 2147483647 and would turn negative.
TEST(BranchConditionTest, DateAndTime) {
  BranchConditions record;
  record.now.month = 12;
  record.now.day = 25;
  record.now.hour = 22;
  record.now.minute = 0;
  ExpectConditions(record, {
                               {"DATE", "=", "12/25", true},
                               {"DATE", "=", "12-25", true},
                               {"DATE", "=", "12.25", true},
                               {"DATE", ">=", "12;24", true},
                               {"DATE", "<", "1,1", false},
                               {"DATE", "=", "1225", false},  // one part: malformed
                               {"TIME", ">=", "22:00", true},
                               {"TIME", "<", "22:00", false},
                               // Parts too large for a 32-bit "mmdd" number.
                               {"DATE", "=", "42949685/21", false},  // no 32-bit wrap
                               {"DATE", "<", "99999999999/1", true},
                               {"TIME", ">", "21474837:0", false},
                           });
  struct Clock {
    int hour, minute;
    bool holds;
  };
  // The clock is compared within one day: 23:59 is 2359 and passes 22:00, but 0:00 is 0 and does
  // not, so a condition for the late evening ends at midnight.
  for (const Clock& t :
       {Clock{21, 59, false}, Clock{22, 0, true}, Clock{23, 59, true}, Clock{0, 0, false}}) {
    record.now.hour = t.hour;
    record.now.minute = t.minute;
    EXPECT_EQ(BranchConditionHolds("TIME", ">=", "22:00", record), t.holds)
        << t.hour << ":" << t.minute;
  }
}

// A condition that cannot be understood is false instead of being an error. This covers unknown
// rule words, rule words in lower case, and an empty rule, operator or value.
TEST(BranchConditionTest, MalformedConditionsAreFalse) {
  BranchConditions record;
  ExpectConditions(record, {
                               {"SCOREX", "=", "0", false},
                               {"score", "=", "0", false},  // rule words are upper-cased tokens
                               {"", "=", "0", false},
                               {"SCORE", "", "0", false},
                               {"SCORE", "=", "", false},
                           });
}

TEST(BranchConditionTest, ProbabilityDrawsOneToHundred) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    // Seeding twice with the same number makes the draw inside BranchConditionHolds the one just
    // predicted. Without the second call the condition would get the following draw of the
    // generator.
    SeedProcessRandom(seed);
    // The remainder is 0 to 99, so the draw is 1 to 100. With "< 30" the condition holds for draws
    // 1 to 29.
    int draw = ProcessRandom() % 100 + 1;
    SeedProcessRandom(seed);
    EXPECT_EQ(BranchConditionHolds("PROBABILITY", "<", "30", {}), draw < 30) << seed;
  }
  // The generator goes on from the state that the last seed, 30, left behind, so the count is the
  // same in each run of this test.
  int held = 0;
  for (int i = 0; i < 1000; ++i) {
    // 100 is the highest draw, so "<= 100" must hold and "> 100" must fail whatever is drawn.
    EXPECT_TRUE(BranchConditionHolds("PROBABILITY", "<=", "100", {}));
    EXPECT_FALSE(BranchConditionHolds("PROBABILITY", ">", "100", {}));
    if (BranchConditionHolds("PROBABILITY", "<=", "30", {})) ++held;
  }
  // About 300 of the 1000 draws should be 30 or less. The bounds of 200 and 400 are wide enough
  // for chance and still catch a wrong range or a generator that is stuck.
  EXPECT_GT(held, 200);
  EXPECT_LT(held, 400);
}

// One chart with the play record it is resolved against. The expected text is the whole output,
// each written line followed by a line feed, and an empty string means that nothing is written.
struct StaticCase {
  const char* name;
  BranchConditions record;
  std::vector<std::string> chart;
  std::string expected;
};

BranchConditions Played() {
  BranchConditions c;
  c.played = true;
  return c;
}

BranchConditions Scored(int score, int combo) {
  BranchConditions c;
  c.best_score = score;
  c.best_max_combo = combo;
  return c;
}

TEST(BranchStaticTest, Blocks) {
  // Exactly one of the two bodies must come out, and the line after the block must come out in
  // both cases. The condition is PLAY = FALSE, so a chart never played gets the first body.
  const std::vector<std::string> play_else = {"#STATICBRANCH PLAY = FALSE", "#FIRST",
                                              "#STATICBRANCH_ELSE",         "#AGAIN",
                                              "#ENDSTATICBRANCH",           "#AFTER"};
  // Builds a block with two conditions around a given joining word. A score of 100000 just meets
  // the first and a combo of 500 just misses the second, so the pair (100000, 500) tells AND from
  // OR. An unknown word such as XOR makes the whole condition false.
  auto joined = [](const char* word) {
    return std::vector<std::string>{
        std::string("#STATICBRANCH SCORE >= 100000 ") + word + " MAXCOMBO > 500", "#IN",
        "#ENDSTATICBRANCH"};
  };
  const StaticCase cases[] = {
      {"never played", {}, play_else, "#FIRST\n#AFTER\n"},
      {"played", Played(), play_else, "#AGAIN\n#AFTER\n"},
      {"AND with both", Scored(100000, 501), joined("AND"), "#IN\n"},
      {"AND with one", Scored(100000, 500), joined("AND"), ""},
      {"OR with one", Scored(100000, 500), joined("OR"), "#IN\n"},
      {"OR with none", Scored(99999, 500), joined("OR"), ""},
      {"lower-case joining word", Scored(100000, 501), joined("and"), "#IN\n"},
      {"other joining word", Scored(100000, 501), joined("XOR"), ""},
      {"wrong token count",
       Played(),
       {"#STATICBRANCH PLAY = TRUE EXTRA", "#IN", "#STATICBRANCH_ELSE", "#ELSE",
        "#ENDSTATICBRANCH"},
       "#ELSE\n"},
      {"lower-case rule word and tab separators",
       Played(),
       {"#staticbranch\tplay\t=\ttrue", "#IN", "#endstaticbranch"},
       "#IN\n"},
      {"nested static blocks in a false block are skipped whole",
       {},
       {"#STATICBRANCH PLAY = TRUE", "#STATICBRANCH PLAY = FALSE", "#X", "#ENDSTATICBRANCH", "#Y",
        "#STATICBRANCH_ELSE", "#Z", "#ENDSTATICBRANCH"},
       "#Z\n"},
      {"nested switch in a true block",
       {},
       {"#STATICBRANCH PLAY = FALSE", "#SETSWITCH 2", "#CASE 2", "#S", "#SKIP", "#ENDSW",
        "#ENDSTATICBRANCH"},
       "#S\n"},
  };
  for (const StaticCase& c : cases) {
    // Starts as false, so the check below passes only if the resolution itself reports that it
    // reached the end.
    bool complete = false;
    EXPECT_EQ(Resolve(c.chart, c.record, &complete), c.expected) << c.name;
    EXPECT_TRUE(complete) << c.name;
  }
}

// The default record has not been played, so the static block is false and its #RANDOM must not
// draw. If it drew, the second #RANDOM would get the second number after the seed and the
// prediction would fail for some seeds. Both bodies in the block are #X, so taking the block shows
// whichever number is drawn.
TEST(BranchStaticTest, RandomInsideStaticBlockDrawsOnlyWhenTaken) {
  const std::vector<std::string> chart = {
      "#STATICBRANCH PLAY = TRUE", "#RANDOM 2", "#IF 1", "#X", "#ENDIF", "#IF 2", "#X", "#ENDIF",
      "#ENDSTATICBRANCH",          "#RANDOM 2", "#IF 1", "#A", "#ENDIF", "#IF 2", "#B", "#ENDIF"};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    // PredictChoices seeds again before it returns, so Resolve starts from the same state. It must
    // therefore run before Resolve in each round.
    int first = PredictChoices(seed, {2})[0];
    EXPECT_EQ(Resolve(chart), first == 1 ? "#A\n" : "#B\n") << seed;
  }
}

}  // namespace
}  // namespace q2
