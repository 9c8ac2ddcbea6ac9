// Fuzz target: the chart-list loader with its unlock conditions. The input
// is [12 status bytes][chart-list XML]: the status bytes choose whether a
// course status and system counters are given and their values; the list
// is written beside the scratch tree's charts (which it may name, and whose
// high scores its conditions may test) and loaded. Every entry listed must
// carry a header and a hash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/smart_change_directory.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/system_condition.h"
#include "tools/fuzz/mode_fuzz_tree.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return q2fuzz::InitModeTree("chartlist");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ModeTree& tree = q2fuzz::TheModeTree();
  q2fuzz::Bytes in(data, size);
  const uint8_t flags = in.Next();
  q2::CourseStatus course;
  course.result = in.Int(8);
  course.score = in.Next() * 1000;
  course.ex_score = in.Next() * 10;
  course.play_rate = in.Next() / 2.55;
  course.max_combo = in.Next();
  course.notes_count = in.Next();
  course.total_score = in.Next() * 5000;
  course.total_ex_score = in.Next() * 20;
  course.total_playrate = in.Next() / 2.55;
  course.total_notes_count = in.Next() * 4;
  q2::SystemCondition counters;
  counters.total_playcount = in.Next();
  q2fuzz::WriteFile(tree.pkg() / "input.xml", in.Rest());

  q2::SmartChangeDirectory guard;
  if (!q2::ChangeDirectoryStepwise(tree.pkg().string())) return 0;
  q2::BMSInfoList list;
  list.LoadChartList("input.xml", tree.work(), tree.dbs().bmsinfo_db, tree.dbs().hiscore_db,
                     q2::kPlayerKey, (flags & 1) ? &course : nullptr,
                     (flags & 2) ? &counters : nullptr);
  for (const auto& entry : list.entries) {
    if (!entry || entry->info.bms_hash.size() != 40) std::abort();
  }
  list.Move(-1);
  list.Move(3);
  tree.Clean();
  return 0;
}
