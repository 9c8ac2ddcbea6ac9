// Fuzz target: the standard mode XML. The input is [8 play bytes][XML]: the
// course is read from the XML, started, and played through stage by stage
// with results and counts drawn from the play bytes (at most 12 stages),
// building each stage's chart list with the course status, until it ends;
// then the totals are computed and the course is left. Checks that a
// course that goes on always stands on one of its stages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/smart_change_directory.h"
#include "library/bms_hi_score.h"
#include "modes/standard.h"
#include "tools/fuzz/mode_fuzz_tree.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return q2fuzz::InitModeTree("standard");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ModeTree& tree = q2fuzz::TheModeTree();
  q2fuzz::Bytes in(data, size);
  uint8_t play[8];
  for (uint8_t& b : play) b = in.Next();
  q2fuzz::WriteFile(tree.pkg() / "standard.xml", in.Rest());

  q2::SmartChangeDirectory guard;
  if (!q2::ChangeDirectoryStepwise(tree.pkg().string())) return 0;
  q2::Standard course("standard.xml", tree.root().string(), tree.work(), tree.pkg().string());
  course.Start(nullptr, tree.work());
  q2::SystemCondition counters;
  counters.total_playcount = play[7];
  q2::LocalTime now;
  now.year = 2026;
  now.month = 1 + play[6] % 12;
  now.day = 1 + play[5] % 28;
  now.hour = play[4] % 24;
  now.minute = play[3] % 60;
  for (int step = 0; step < 12; ++step) {
    q2::StandardStageData* stage = course.CurrentStage();
    if (!stage) break;
    const q2::CourseStatus status = course.GetCourseStatus();
    q2fuzz::ConfineSources(&stage->list);
    stage->list.Build(course.standard_dir, tree.work(), tree.dbs().bmsinfo_db,
                      tree.dbs().hiscore_db, q2::kPlayerKey, step > 0 ? &status : nullptr,
                      &counters);
    const uint8_t b = play[step % 8];
    stage->status = q2::BMSPlayStatus();
    stage->status.result = b % 8;
    stage->status.notes_count = b;
    stage->status.score = b * 1000;
    stage->status.ex_score = b * 2;
    stage->status.max_combo = b / 2;
    stage->status.judge_count[0] = b / 2;
    stage->status.judge_count[2] = b / 4;
    stage->status.play_rate = b * 39.0;
    stage->status.difficulty = b % 6;
    if (!course.Advance(&counters, now)) break;
    if (!course.CurrentStage()) std::abort();
  }
  course.ComputeTotals();
  if (course.course_totals.playrank < 0 || course.course_totals.playrank > 8) std::abort();
  course.End();
  tree.Clean();
  return 0;
}
