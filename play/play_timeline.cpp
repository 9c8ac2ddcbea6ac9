#include "play/play_timeline.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "play/bms_play_status.h"
#include "play/judge_kind.h"
#include "play/play_effects.h"

namespace q2 {
namespace {

void PassLane(PlayContext& play, int side, int lane_number, uint32_t now_ms) {
  BMSPlayData& chart = *play.chart;
  BMSPlayStatus& status = *play.status;
  PlayEffects& effects = *play.effects;
  PlayLane& lane = chart.lane(side, lane_number);
  LaneInput& input = play.lane_input(side, lane_number);
  const double position = chart.current_position;
  const auto& window = chart.judge_window;
  const double divisor = chart.scroll_factor;

  PlayObject* target = input.target;
  if (target && target->kind == kObjectUnjudged && input.held_long_note == 0) {
    const double w = target->is_long_note() ? window[kJudgeSafe] : window[kJudgeMiss];
    if (position > target->position + w) {
      play.Judge(side, lane_number, kJudgeMiss, now_ms, false, false);
      target->kind = kObjectMissed;
      effects.StartJudgeDisplay(status.last_judge_display, now_ms, divisor);
    }
  }

  for (int i = lane.target_index + 1; i < lane.count(); ++i) {
    PlayObject& next = lane.objects[i];
    if (next.kind != kObjectUnjudged) continue;
    if (next.judge_from > position) break;
    if (target && target->kind == kObjectUnjudged) {
      if (input.held_long_note != 0) {
        play.Judge(side, lane_number, kJudgeSafe, now_ms, false, true);
        status.EndLongNote(side, lane_number, kJudgeSafe);
        target->kind = ObjectJudgedAs(kJudgeSafe);
        input.held_long_note = 0;
        if (target->end_sound_id > 0 && !play.autoplay_sounds) {
          play.RestartSoundAt(target->end_sound_id, now_ms);
        }
        effects.ReleaseLongNoteExplosions(side, lane_number, now_ms, divisor);
        DebugTrace("LN end(through,shift)[%d]: safe\n", lane_number);
      } else {
        play.Judge(side, lane_number, kJudgeMiss, now_ms, false, false);
        target->kind = kObjectMissed;
        effects.StartJudgeDisplay(status.last_judge_display, now_ms, divisor);
      }
    }
    lane.target_index = i;
    input.target = &next;
    break;
  }

  if (lane.sound_index < lane.count() - 1 &&
      position >= lane.objects[lane.sound_index + 1].judge_from) {
    ++lane.sound_index;
  }

  MineLane& mines = chart.mine_lane(side, lane_number);
  if (mines.mine_index < mines.count() - 1) {
    MineObject& mine = mines.mines[mines.mine_index];
    const MineObject& following = mines.mines[mines.mine_index + 1];
    if (position >= mine.position + window[kJudgeGreat] ||
        (position > mine.position && position >= following.position - window[kJudgeGreat])) {
      mine.hit = 1;
      ++mines.mine_index;
    }
  }
}

}  // namespace

bool TimelinePass(PlayContext& play, uint32_t now_ms) {
  BMSPlayData& chart = *play.chart;
  BMSPlayStatus& status = *play.status;
  PlayEffects& effects = *play.effects;
  if (!play.started) {
    play.started = true;
    play.start_ms = now_ms;
  }

  if (status.last_judge_display >= 0 &&
      static_cast<int32_t>(status.last_judge_until - now_ms) < 0) {
    status.last_judge_display = -1;
  }

  // The position, tempo, rank, windows and event cursors at this moment.
  const double t = play.PlayTimeOf(now_ms);
  const PlaySegment& segment = play.time_map.SegmentAt(t);
  chart.current_position = PlayTimeMap::PositionIn(segment, t);
  if (chart.current_bpm != segment.bpm || chart.current_rank != segment.rank) {
    chart.current_bpm = segment.bpm;
    chart.current_rank = segment.rank;
    chart.UpdateJudgeWindows();
  }
  chart.bpm_data.cursor = segment.bpm_cursor;
  chart.c09_stop.cursor = segment.stop_cursor;
  chart.cA0_exrank.cursor = segment.rank_cursor;
  // Clock stamps are compared by their signed 32-bit difference, so a stop
  // longer than that span (a huge #STOP value) ends at the farthest stamp
  // still ahead.
  constexpr double kMaxStampAheadMs = 2147483647.0;
  chart.stop_until =
      segment.stopped ? play.start_ms + static_cast<uint32_t>(std::clamp(
                                            std::ceil(segment.stop_end_ms), 0.0, kMaxStampAheadMs))
                      : 0;
  const double position = chart.current_position;
  const double divisor = chart.scroll_factor;

  if (!segment.stopped) {
    if (position >= 0 && !play.beat_sync_started) {
      effects.InitBeatSync(now_ms, divisor);
      play.beat_sync_started = true;
    }
    if (position >= chart.last_note_position && status.result == kResultUndecided) {
      DebugTrace("last object\n");
      const int result = status.DecideResult();
      if (result == kResultAllCool || result == kResultAllGreat || result == kResultFullCombo) {
        DebugTrace("ResetTick\n");
        effects.StartResultEffect(result, now_ms, divisor);
      }
    }
    if (status.failed || (position >= chart.chart_end && status.result != kResultUndecided)) {
      play.finished = true;
    }
  }
  if (status.result != kResultUndecided && !play.all_judged) {
    play.all_judged = true;
    play.all_judged_ms = now_ms;
  }
  if (play.all_judged && !play.finished) {
    if (play.finish_requested) {
      DebugTrace("finish requested\n");
      play.finished = true;
    } else if (play.end_after_key_silence) {
      uint32_t quiet_from = play.all_judged_ms;
      if (play.key_sounds_until_ms != 0 &&
          static_cast<int32_t>(play.key_sounds_until_ms - quiet_from) > 0) {
        quiet_from = play.key_sounds_until_ms;
      }
      if (static_cast<int32_t>(now_ms - quiet_from) >= int32_t{PlayContext::kSilenceEndMs}) {
        DebugTrace("key sounds silent\n");
        play.finished = true;
      }
    }
  }
  status.SampleGauge(t);
  if (play.finished) status.FinishGaugeHistory();

  if (chart.measure_index < kMeasureCount - 1 &&
      position >= chart.measure_start[chart.measure_index]) {
    ++chart.measure_index;
  }

  // Background sounds (and autoplay's key sounds) due before the next pass
  // go to the mixer now, each with its own due time.
  play.ScheduleDueSounds(t, position);

  for (int l = 0; l < kLaneCount; ++l) {
    PassLane(play, 1, l, now_ms);
    PassLane(play, 2, l, now_ms);
  }

  auto& texts = chart.c99_text;
  if (texts.cursor < texts.count() && position >= texts.items[texts.cursor].position) {
    ++texts.cursor;
  }

  effects.AdvancePlayAnimations(now_ms, divisor);
  return play.finished;
}

}  // namespace q2
