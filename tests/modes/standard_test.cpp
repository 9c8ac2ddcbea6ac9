/*
 * Checks a course: stages read from XML, the conditions that decide whether and where it goes on,
 * and the numbers summed over the stages played. A test builds a course file, calls Start, puts a
 * play into the current stage and calls Advance, which weighs the stage's conditions against that
 * play, the clock and the counters and then moves current_stage. Course status and totals are
 * computed from the statuses left in the stages, so Start has to clear them before a new run. Play
 * skins are a step of their own after Start, and End frees them.
 */
#include "modes/standard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/smart_change_directory.h"
#include "library/bms_hi_score.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// A stage play with `result` and the counts that make up its play rate.
BMSPlayStatus Play(int result, int score = 0, int notes = 0, int perfect = 0, int great = 0) {
  // The judge counts not named here stay at their defaults, so a test that needs misses or goods
  // sets them afterwards.
  BMSPlayStatus s;
  s.result = result;
  s.score = score;
  s.ex_score = perfect * 2 + great;
  s.notes_count = notes;
  s.judge_count[kJudgePerfect] = perfect;
  s.judge_count[kJudgeGreat] = great;
  s.max_combo = perfect + great;
  // The rate runs to 10000 for 100 percent: 8 perfect and 2 great of 10 notes give 1000 * 9 =
  // 9000. Without notes it is 0, which avoids a division by zero.
  s.play_rate = notes > 0 ? 10000.0 / notes * (perfect + 0.5 * great) : 0;
  return s;
}

LocalTime At(int year, int month, int day, int hour, int minute) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return t;
}

// Course files lie under pkg/course and are loaded with pkg as current directory. Course rewrites
// the same file on each call and loads it at once, so a test can build many courses one after the
// other.
class StandardTest : public ::testing::Test {
 protected:
  // A course file with `stages` (the XML of each stage's children).
  std::unique_ptr<Standard> Course(const std::vector<std::string>& stages,
                                   const std::string& head = "") {
    // The head holds the elements of the course itself, such as its title and skins, and goes
    // before the stages.
    std::string xml = "<standard>" + head;
    for (const std::string& s : stages) xml += "<stage>" + s + "</stage>";
    xml += "</standard>";
    root_.Write("pkg/course/standard.xml", xml);
    return Load("course/standard.xml");
  }

  std::unique_ptr<Standard> Load(const std::string& relative) {
    SmartChangeDirectory guard;
    EXPECT_TRUE(ChangeDirectoryStepwise(root_.Path("pkg")));
    return std::make_unique<Standard>(relative, root_.Path("app"), root_.Path("work"),
                                      root_.Path("pkg"));
  }

  // Plays the current stage with `play` and advances.
  bool PlayAndAdvance(Standard* course, const BMSPlayStatus& play,
                      const SystemCondition* counters = nullptr,
                      LocalTime now = At(2026, 12, 31, 9, 30)) {
    // Advance judges the status stored in the stage, so the play goes in first. The course must
    // have a current stage, since the pointer is not checked here.
    course->CurrentStage()->status = play;
    return course->Advance(counters, now);
  }

  q2test::ScratchDir root_;
};

TEST_F(StandardTest, ReadsStagesConditionsAndOptionsAsWritten) {
  auto course = Course(
      {R"(<condition stage="3"><result equal_check="true">fullcombo</result>
            <playrate equal_check="true">90</playrate><time_hour>12abc</time_hour></condition>
          <condition stage="x"></condition>
          <condition><unknown>1</unknown><score>1000</score><result>whatever</result></condition>
          <playoption>shuffle:mirror</playoption><playoption>gamelevel:hard</playoption>
          <playoption>shuffle:line-random</playoption><playoption>bogus</playoption>
          <list><search_dir>charts</search_dir><list_file>l.xml</list_file></list>)",
       "<finalstage/><playoption>gamelevel:easy</playoption>"},
      "<comment>Course A</comment><skin_bmsplay>skin/play.xml</skin_bmsplay><skin_bmsresult/>");
  EXPECT_EQ(course->title, "Course A");
  EXPECT_EQ(course->skin_bmsplay, "skin/play.xml");
  // An empty element counts as no skin named.
  EXPECT_EQ(course->skin_bmsresult, "");
  EXPECT_EQ(course->standard_dir, root_.Path("pkg/course"));
  ASSERT_EQ(course->stages.size(), 2u);

  const StandardStageData& first = *course->stages[0];
  ASSERT_EQ(first.conditions.size(), 2u);  // the empty one is dropped
  // The target is kept as written, counted from 1; it becomes an index only when the course
  // advances.
  EXPECT_EQ(first.conditions[0].target_stage, 3);
  ASSERT_EQ(first.conditions[0].checks.size(), 3u);
  // Checks in kind order; equal_check only where the kind allows it.
  EXPECT_EQ(first.conditions[0].checks[0].kind, kCheckResult);
  // Result words are kept as numbers in which lower is better: fullcombo is 2 and failed is 6.
  EXPECT_EQ(first.conditions[0].checks[0].value, 2);
  EXPECT_TRUE(first.conditions[0].checks[0].equal);
  EXPECT_EQ(first.conditions[0].checks[1].kind, kCheckPlayRate);
  // The file asks for equal_check here too, but a play rate can only be checked as a minimum.
  EXPECT_FALSE(first.conditions[0].checks[1].equal);
  EXPECT_EQ(first.conditions[0].checks[2].kind, kCheckTimeHour);
  // Only the leading digits of 12abc are read.
  EXPECT_EQ(first.conditions[0].checks[2].value, 12);
  // -1 marks a condition without a stage attribute, which leads to the next stage.
  EXPECT_EQ(first.conditions[1].target_stage, -1);
  // The unknown element adds no check, so score and result remain. The result comes first although
  // it was written last.
  ASSERT_EQ(first.conditions[1].checks.size(), 2u);
  EXPECT_EQ(first.conditions[1].checks[0].value, 6);  // an unknown word is "failed"
  EXPECT_EQ(first.shuffle, 2);
  EXPECT_EQ(first.gamelevel, 2);
  EXPECT_FALSE(first.finalstage);
  // Directories stay as written at this point; they are resolved against the course directory when
  // the list is built.
  EXPECT_EQ(first.list.search_dirs, std::vector<std::string>{"charts"});
  EXPECT_EQ(first.list.list_files, std::vector<std::string>{"l.xml"});

  const StandardStageData& second = *course->stages[1];
  EXPECT_TRUE(second.conditions.empty());
  // -1 means that the stage sets no shuffle of its own.
  EXPECT_EQ(second.shuffle, -1);
  EXPECT_EQ(second.gamelevel, 1);
  EXPECT_TRUE(second.finalstage);
}

TEST_F(StandardTest, FilesThatDoNotParseGiveACourseWithoutStages) {
  // Three ways to fail: XML that is not closed, a good file with another root element, and no file
  // at all. They must end alike, with the default title and no stage.
  root_.Write("pkg/bad.xml", "<standard><stage>");
  root_.Write("pkg/other.xml", "<freemode><stage/></freemode>");
  for (const char* file : {"bad.xml", "other.xml", "missing.xml"}) {
    auto course = Load(file);
    EXPECT_TRUE(course->stages.empty()) << file;
    EXPECT_EQ(course->title, "スタンダードモード") << file;
    EXPECT_EQ(course->CurrentStage(), nullptr) << file;
    // Advance has to cope with a course that has no current stage and simply report that it is
    // over.
    EXPECT_FALSE(course->Advance(nullptr)) << file;
  }
}

TEST_F(StandardTest, AdvanceFollowsTheFirstHoldingCondition) {
  struct Case {
    const char* name;
    std::vector<std::string> stages;
    BMSPlayStatus play;
    bool more;
    int next;  // current stage afterwards, when `more`
  };
  // Stages count from 1 in the file and from 0 in current_stage, so stage 3 is index 2.
  const std::string jump_on_clear = R"(<condition stage="3"><result>clear</result></condition>)";
  // Conditions are tried in order and the first that holds names the next stage. A score of 200
  // misses 500 but meets 100, and that condition has no stage, so index 1 follows. A result word
  // holds for that result or a better one unless equal_check is set. A rate of 90 stands for 9000:
  // 8 perfect and 1 great of 10 give 8500 and fail. With no condition the course ends even after
  // the best result.
  const std::vector<Case> cases = {
      {"fullcombo beats clear: jump", {jump_on_clear, "", ""}, Play(kResultFullCombo), true, 2},
      {"easyclear is worse: over", {jump_on_clear, "", ""}, Play(kResultEasyClear), false, 0},
      {"playrate 90 holds at 9000",
       {"<condition><playrate>90</playrate></condition>", ""},
       Play(4, 0, 10, 8, 2),
       true,
       1},
      {"playrate 90 fails below 9000",
       {"<condition><playrate>90</playrate></condition>", ""},
       Play(4, 0, 10, 8, 1),
       false,
       0},
      {"second condition without stage: next",
       {"<condition stage=\"3\"><score>500</score></condition>"
        "<condition><score>100</score></condition>",
        "", ""},
       Play(4, 200),
       true,
       1},
      {"final stage ends even when a condition holds",
       {"<condition><score>0</score></condition><finalstage/>", ""},
       Play(4),
       false,
       0},
      {"no conditions: over", {"", ""}, Play(kResultAllCool), false, 0},
      {"target beyond the last stage: over",
       {"<condition stage=\"9\"><score>0</score></condition>", ""},
       Play(4),
       false,
       0},
      {"stage 1 means the following stage",
       {"<condition stage=\"1\"><score>0</score></condition>", "", ""},
       Play(4),
       true,
       1},
      {"stage 0 means the following stage",
       {"<condition stage=\"0\"><score>0</score></condition>", "", ""},
       Play(4),
       true,
       1},
      {"equal result only for that result",
       {R"(<condition><result equal_check="true">clear</result></condition>)", ""},
       Play(kResultFullCombo),
       false,
       0},
      {"never decided fails every word",
       {"<condition><result>failed</result></condition>", ""},
       Play(kResultUndecided),
       false,
       0},
      {"difficulty at least",
       {"<condition><bms_difficulty>3</bms_difficulty></condition>", ""},
       [] {
         // Play takes no difficulty, so it is set on the finished status; 4 meets the minimum of
         // 3.
         BMSPlayStatus s = Play(4);
         s.difficulty = 4;
         return s;
       }(),
       true,
       1},
  };
  for (const Case& c : cases) {
    auto course = Course(c.stages);
    course->Start(nullptr, root_.Path("work"));
    EXPECT_EQ(PlayAndAdvance(course.get(), c.play), c.more) << c.name;
    if (c.more) {
      EXPECT_EQ(course->current_stage, c.next) << c.name;
    }
  }
}

TEST_F(StandardTest, TimeAndCounterChecksUseTheGivenClockAndCounters) {
  auto course = Course({R"(<condition><time_year>2026</time_year>
                             <time_month equal_check="true">12</time_month>
                             <time_minute>30</time_minute>
                             <total_playcount>5</total_playcount></condition>)",
                        ""});
  SystemCondition counters;
  counters.total_playcount = 5;
  course->Start(nullptr, "");
  // Minute 45 passes a check of 30, so that check is a minimum, while the hour of 0 is not looked
  // at. Start before each attempt puts the course back on its first stage.
  EXPECT_TRUE(PlayAndAdvance(course.get(), Play(4), &counters, At(2026, 12, 1, 0, 45)));
  course->Start(nullptr, "");
  // Month 11 misses the 12 asked for, so a later year does not help.
  EXPECT_FALSE(PlayAndAdvance(course.get(), Play(4), &counters, At(2027, 11, 1, 0, 45)));
  course->Start(nullptr, "");
  // One minute short of 30 is enough to fail, with the other checks as in the first attempt.
  EXPECT_FALSE(PlayAndAdvance(course.get(), Play(4), &counters, At(2026, 12, 1, 0, 29)));
  // The clock is the one that passed before, so only the play count, 4 instead of 5, can end the
  // course.
  counters.total_playcount = 4;
  course->Start(nullptr, "");
  EXPECT_FALSE(PlayAndAdvance(course.get(), Play(4), &counters, At(2026, 12, 1, 0, 45)));
  // Without counters the play-count check is skipped.
  course->Start(nullptr, "");
  EXPECT_TRUE(PlayAndAdvance(course.get(), Play(4), nullptr, At(2026, 12, 1, 0, 45)));
}

TEST_F(StandardTest, TotalChecksSumTheCourseSoFar) {
  // Stage 2 needs 300 points over stages 1 and 2 and a course rate of 75 %.
  auto course = Course({"<condition><score>0</score></condition>",
                        "<condition><total_score>300</total_score>"
                        "<total_playrate>75</total_playrate></condition>",
                        ""});
  course->Start(nullptr, "");
  ASSERT_TRUE(PlayAndAdvance(course.get(), Play(4, 100, 10, 10, 0)));
  // The rate is taken over all notes: (10 + 0.5 * 10) / 20 = 75 percent. Both limits are met
  // exactly, which is enough.
  EXPECT_TRUE(PlayAndAdvance(course.get(), Play(4, 200, 10, 0, 10)));  // 300, rate 75 %

  // Start must drop the first run. If its points were still counted, the 299 of this run would
  // pass.
  course->Start(nullptr, "");
  ASSERT_TRUE(PlayAndAdvance(course.get(), Play(4, 100, 10, 10, 0)));
  // 100 + 199 is one point short, and the rate is still 75 percent, so the score alone fails.
  EXPECT_FALSE(PlayAndAdvance(course.get(), Play(4, 199, 10, 0, 10)));
}

TEST_F(StandardTest, CourseStatusReportsTheStagePlayedLastAndTheCourseBeforeIt) {
  auto course = Course({R"(<condition stage="3"><result>clear</result></condition>)",
                        "<condition><score>0</score></condition>",
                        "<condition><score>0</score></condition>", ""});
  course->Start(nullptr, "");
  // Before the first play there is no stage to report, so the result is undecided and the sums are
  // zero.
  CourseStatus first = course->GetCourseStatus();
  EXPECT_EQ(first.result, kResultUndecided);
  EXPECT_EQ(first.score, 0);
  EXPECT_EQ(first.total_notes_count, 0);
  EXPECT_EQ(first.total_playrate, 0);

  // Stage 1 jumps over stage 2: the status reports stage 1, not the
  // unplayed stage before the current one.
  ASSERT_TRUE(PlayAndAdvance(course.get(), Play(kResultFullCombo, 700, 20, 10, 10)));
  ASSERT_EQ(course->current_stage, 2);
  CourseStatus after_jump = course->GetCourseStatus();
  EXPECT_EQ(after_jump.result, kResultFullCombo);
  EXPECT_EQ(after_jump.score, 700);
  // The course status gives percent where the play status holds 7500: 10 perfect and 10 great of
  // 20 notes make 15 / 20.
  EXPECT_DOUBLE_EQ(after_jump.play_rate, 75);
  EXPECT_EQ(after_jump.max_combo, 20);
  EXPECT_EQ(after_jump.notes_count, 20);
  EXPECT_EQ(after_jump.total_score, 700);
  EXPECT_EQ(after_jump.total_ex_score, 30);
  EXPECT_EQ(after_jump.total_notes_count, 20);
  EXPECT_DOUBLE_EQ(after_jump.total_playrate, 75);

  ASSERT_TRUE(PlayAndAdvance(course.get(), Play(kResultClear, 300, 20, 20, 0)));
  CourseStatus later = course->GetCourseStatus();
  EXPECT_EQ(later.result, kResultClear);
  EXPECT_EQ(later.total_score, 1000);
  EXPECT_EQ(later.total_notes_count, 40);
  // Stage 1 brings 15 and stage 3 brings 20 of 40 notes, so the rate is 35 / 40.
  EXPECT_DOUBLE_EQ(later.total_playrate, 87.5);
  // Stages played are counted, not passed: the skipped second stage does not add to the number.
  EXPECT_EQ(course->stages_played, 2);
}

TEST_F(StandardTest, TotalsOverTheCourseAndANewCourseStartsFromNothing) {
  auto course = Course({"<condition><score>0</score></condition>",
                        "<condition><score>0</score></condition><finalstage/>"});
  course->Start(nullptr, "");
  BMSPlayStatus a = Play(kResultClear, 1000, 10, 6, 2);
  // One cool and one good fill the 10 notes. Play worked out its rate before they were added, so
  // the expected total below can only come from the judge counts.
  a.judge_count[kJudgeCool] = 1;
  a.judge_count[kJudgeGood] = 1;
  a.mine_count = 2;
  ASSERT_TRUE(PlayAndAdvance(course.get(), a));
  BMSPlayStatus b = Play(kResultFailed, 500, 30, 0, 0);
  b.judge_count[kJudgeMiss] = 30;
  b.max_combo = 0;
  // The score condition holds, but the stage is marked final, so the course ends here.
  ASSERT_FALSE(PlayAndAdvance(course.get(), b));
  // course_totals is filled only by this call, so it has to come before the totals or the view are
  // read.
  course->ComputeTotals();
  const CourseTotals& t = course->course_totals;
  EXPECT_EQ(t.notes_count, 40);
  EXPECT_EQ(t.score, 1500);
  EXPECT_EQ(t.max_combo, 8);
  EXPECT_EQ(t.mine_count, 2);
  EXPECT_EQ(t.judge_count[kJudgeMiss], 30);
  // (6 + 1 + 0.5 * 2 + 0.25 * 1) / 40
  EXPECT_DOUBLE_EQ(t.play_rate, 10000.0 / 40 * 8.25);
  EXPECT_EQ(t.playrank, PlayRankOfRate(t.play_rate));
  // These rates are percent of all 40 notes: 6 perfect give 15 and 1 good gives 2.5.
  EXPECT_DOUBLE_EQ(t.rate[kJudgePerfect], 15);
  EXPECT_DOUBLE_EQ(t.rate[kJudgeGood], 2.5);
  EXPECT_DOUBLE_EQ(t.rate[kJudgeSafe], 0);
  const TotalResultState view = course->TotalResultView();
  // Ending the course leaves the index on the last stage played.
  EXPECT_EQ(view.current_stage, 1);
  EXPECT_EQ(view.playrank, t.playrank);
  EXPECT_EQ(view.numbers.score, 1500);
  EXPECT_EQ(view.numbers.notes_count, 40);
  // The longest combo of 8 over 40 notes is 20 percent.
  EXPECT_DOUBLE_EQ(view.numbers.combo_rate, 20);
  EXPECT_EQ(view.numbers.judge_count[kJudgeMiss], 30);
  EXPECT_DOUBLE_EQ(view.numbers.judge_rate[kJudgePerfect], 15);

  course->End();
  // End resets the position but not the plays, so a result can still be read; the next Start
  // clears them.
  EXPECT_EQ(course->current_stage, 0);
  EXPECT_EQ(course->stages[0]->status.score, 1000);  // kept after End
  course->Start(nullptr, "");
  course->ComputeTotals();
  EXPECT_EQ(course->course_totals.notes_count, 0);
  // With no notes there is no rate to rank, and the lowest rank is given.
  EXPECT_EQ(course->course_totals.playrank, kPlayRankLowest);
}

TEST_F(StandardTest, StartResolvesSkinsUnderTheCourseDirectoryAndEndFreesThem) {
  // The course file names this skin with a backslash and PLAY in capitals, and the lookup must
  // still find it under its name on disk.
  root_.Write("pkg/course/skin/play.xml", "<skin/>");
  auto course = Course({""},
                       "<skin_bmsplay>skin\\PLAY.xml</skin_bmsplay>"
                       "<skin_totalresult>skin/total.xml</skin_totalresult>");
  course->Start(nullptr, root_.Path("work"));
  // Entering makes only the select skin (none is named here).
  EXPECT_FALSE(course->play_skins_made());
  EXPECT_EQ(course->play_skin, nullptr);
  EXPECT_EQ(course->total_result_skin, nullptr);
  // The resolved path stays empty as well until MakePlaySkins runs.
  EXPECT_EQ(course->play_skin_file, "");
  course->MakePlaySkins(nullptr, root_.Path("work"));
  EXPECT_TRUE(course->play_skins_made());
  EXPECT_EQ(course->play_skin_file, root_.Path("pkg/course/skin/play.xml"));
  // total.xml was never written, so its path is put together from the course directory and the
  // name as given.
  EXPECT_EQ(course->total_result_skin_file, root_.Path("pkg/course/skin/total.xml"));
  EXPECT_EQ(course->loading_skin_file, "");
  // A named skin is made even when its file is missing (an empty skin).
  EXPECT_NE(course->play_skin, nullptr);
  EXPECT_NE(course->total_result_skin, nullptr);
  // Skins the course does not name stay null, unlike named ones whose file is missing.
  EXPECT_EQ(course->loading_skin, nullptr);
  EXPECT_EQ(course->result_skin, nullptr);
  EXPECT_EQ(course->select_skin, nullptr);
  // The address is kept to show that a second call does not build the skin again. It must not be
  // followed after End, which frees the skin.
  const PlaySkin* play = course->play_skin.get();
  course->MakePlaySkins(nullptr, root_.Path("work"));  // once per course
  EXPECT_EQ(course->play_skin.get(), play);
  course->End();
  EXPECT_FALSE(course->play_skins_made());
  EXPECT_EQ(course->play_skin_file, "");
  EXPECT_EQ(course->play_skin, nullptr);
  EXPECT_EQ(course->total_result_skin, nullptr);
}

// A later stage's chart list sees the stage played before it through the
// course status.
TEST_F(StandardTest, LaterStageListUnlocksWithTheCourseStatus) {
  root_.Write("pkg/charts/a.bms", "#TITLE a\r\n#BPM 120\r\n#00111:01\r\n");
  root_.Write("pkg/charts/b.bms", "#TITLE b\r\n#BPM 120\r\n#00111:01\r\n");
  // Paths in the list file are relative to the course directory. Chart a is free, while b asks for
  // a full combo in the stage before.
  root_.Write("pkg/course/list.xml",
              "<bmslist><bms><file>../charts/a.bms</file></bms>"
              "<bms><file>../charts/b.bms</file>"
              "<condition><stage_result>fullcombo</stage_result></condition></bms></bmslist>");
  // A clear in stage 1 jumps to stage 3, so the list built there has to look at stage 1 and not at
  // the unplayed stage 2.
  auto course = Course({R"(<condition stage="3"><result>clear</result></condition>
                           <list><search_dir>../charts</search_dir></list>)",
                        "<list><list_file>list.xml</list_file></list>",
                        "<list><list_file>list.xml</list_file></list>"});
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root_.path()));
  std::filesystem::create_directories(root_.Path("work"));
  course->Start(nullptr, root_.Path("work"));
  // The first stage has no play before it, so no course status is passed; its search directory
  // holds both charts.
  course->CurrentStage()->list.Build(course->standard_dir, root_.Path("work"), dbs.bmsinfo_db,
                                     dbs.hiscore_db, kPlayerKey, nullptr, nullptr);
  EXPECT_EQ(course->CurrentStage()->list.Count(), 2);
  ASSERT_TRUE(PlayAndAdvance(course.get(), Play(kResultFullCombo)));
  EXPECT_EQ(course->stages[0]->list.Count(), 0);  // left stages are cleared
  // The status is taken after Advance, when stage 1 counts as the stage played last. Its list is
  // already cleared, but its play is kept.
  const CourseStatus status = course->GetCourseStatus();
  course->CurrentStage()->list.Build(course->standard_dir, root_.Path("work"), dbs.bmsinfo_db,
                                     dbs.hiscore_db, kPlayerKey, &status, nullptr);
  // Chart a needs nothing and the full combo of stage 1 meets the condition of b, so both are
  // listed.
  EXPECT_EQ(course->CurrentStage()->list.Count(), 2);
}

}  // namespace
}  // namespace q2
