/*
 * Copies the ten stored values out of a scoring state, so later changes to that state do not reach
 * the record.
 */
#include "library/play_record.h"

#include "play/bms_play_status.h"

namespace q2 {

PlayRecord::PlayRecord(const BMSPlayStatus& s)
    : result(s.result),
      playrank(s.playrank),
      score(s.score),
      play_rate(s.play_rate),
      ex_score(s.ex_score),
      notes_count(s.notes_count),
      max_combo(s.max_combo),
      judge_count(s.judge_count),
      timing_count(s.timing_count),
      mine_count(s.mine_count) {}

}  // namespace q2
