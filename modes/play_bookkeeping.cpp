/*
 * Records a finished play in the system counters and, where the mode keeps scores, in the chart's
 * high score. FinishPlay decides the result first and hands over to RecordFinishedPlay, which does
 * the writing. RecordFreePlayUnderRoot opens a runtime tree's databases itself and ends in the
 * same function.
 */
#include "modes/play_bookkeeping.h"

#include "base/sha1.h"
#include "chart/bms_info_data.h"
#include "library/bms_hi_score.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "library/system_settings.h"
#include "play/bms_play_status.h"
#include "play/play_option.h"

namespace q2 {

bool RecordFinishedPlay(const BMSPlayStatus& s, const BMSInfoData& chart, PlayMode play_mode,
                        SystemCondition* counters, BMSHiScore* hiscore, Database* system_db,
                        Database* hiscore_db, int64_t now) {
  bool ok = true;
  if (counters) {
    // Counted before saving so that the stored counters include this play; aborted plays and
    // direct mode count too.
    counters->AddPlay(s);
    ok &= counters->SaveAll(system_db, now);
  }
  const bool keeps_score = play_mode == PlayMode::kStandard || play_mode == PlayMode::kFree;
  if (keeps_score && !s.aborted && hiscore) {
    // A failed counter save does not prevent this write; `ok` only remembers the failure.
    ok &= hiscore->MergeAndSave(s, hiscore_db, chart.bms_hash, kPlayerKey, now);
  }
  return ok;
}

bool FinishPlay(BMSPlayStatus* s, const PlayOption& options, const BMSInfoData& chart,
                PlayMode play_mode, SystemCondition* counters, BMSHiScore* hiscore,
                Database* system_db, Database* hiscore_db, int64_t now) {
  s->SetResult(options);
  return RecordFinishedPlay(*s, chart, play_mode, counters, hiscore, system_db, hiscore_db, now);
}

bool RecordFreePlayUnderRoot(const std::string& root, const std::string& chart_path,
                             const BMSPlayStatus& s, BMSHiScore* saved, std::string* error,
                             int64_t now) {
  // Comes before Open because the databases are opened with this tree's seal settings.
  LoadSecretSettings(root + "/quorel2_data/settings/system.xml");
  DatabaseSet dbs;
  if (!dbs.Open(root)) {
    *error = "cannot open the databases under " + root + "/quorel2_data/data";
    return false;
  }
  BMSInfoData chart;
  // The hash is the only chart field RecordFinishedPlay uses, so the chart is not parsed.
  chart.bms_hash = Sha1OfFile(chart_path);
  if (chart.bms_hash.empty()) {
    *error = "cannot read " + chart_path;
    return false;
  }
  SystemCondition counters(now);
  counters.Load(dbs.system_db);
  counters.launch_count -= 1;  // Load counted a launch; a tool run is none
  // A count of 0 after Load would become -1 here; 0 is stored instead.
  if (counters.launch_count < 0) counters.launch_count = 0;
  // RecordFinishedPlay reads the stored row again inside its transaction.
  if (!RecordFinishedPlay(s, chart, PlayMode::kFree, &counters, saved, dbs.system_db,
                          dbs.hiscore_db, now)) {
    *error = "cannot write the play into the databases under " + root + "/quorel2_data/data";
    // One of the two writes may still have succeeded, so false does not mean that nothing was
    // stored.
    return false;
  }
  return true;
}

}  // namespace q2
