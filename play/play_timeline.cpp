/*
 * Moves one play forward to a given clock time. TimelinePass turns the clock into a play time,
 * finds the time map's segment for it and stores position, tempo, rank and cursors in the
 * PlayContext. The end-of-play checks, the sound scheduling and PassLane then work from that
 * stored position. PassLane closes notes left behind in one lane and steps its target, sound and
 * mine cursors, each by at most one place a pass. It runs after the end checks, so a miss found
 * there reaches those checks in the next pass.
 */
#include "play/play_timeline.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "play/bms_play_status.h"
#include "play/judge_kind.h"

namespace q2 {
namespace {

// `target` is copied on entry while `target_state` reads input.target_index afresh, so the two
// agree only until the loop moves the index. The loop breaks straight after that.
void PassLane(PlayContext& play, int side, int lane_number, uint32_t now_ms) {
  const BMSPlayData& chart = *play.chart;
  BMSPlayStatus& status = *play.status;
  const PlayLane& lane = chart.lane(side, lane_number);
  LaneInput& input = play.lane_input(side, lane_number);
  const double position = play.current_position;
  const auto& window = play.judge_window;
  const double divisor = play.scroll_factor;
  auto target_state = [&]() -> int8_t& {
    return play.judged(side, lane_number, input.target_index);
  };

  const PlayObject* target = input.target;
  // A held long note is left to the loop below. With a window of 200 and a note at 1000, position
  // 1200 is still in time and 1201 is a miss.
  if (target && target_state() == kObjectUnjudged && input.held_long_note == 0) {
    const double w = target->is_long_note() ? window[kJudgeSafe] : window[kJudgeMiss];
    if (position > target->position + w) {
      play.Judge(side, lane_number, kJudgeMiss, now_ms, divisor, JudgedNote::kNote);
      // Marking the note here keeps the loop below from judging the same target again.
      target_state() = kObjectMissed;
      play.AddEvent(PlayEventType::kJudgeDisplay, now_ms, divisor, side, lane_number,
                    status.last_judge_display);
    }
  }

  // Looks for the first unjudged object after the target. It becomes the new target once its
  // judge_from is reached; otherwise the target stays.
  for (int i = input.target_index + 1; i < lane.count(); ++i) {
    const PlayObject& next = lane.objects[size_t(i)];
    if (play.judged(side, lane_number, i) != kObjectUnjudged) continue;
    if (next.judge_from > position) break;
    // The old target must be closed before the index leaves it: a held long note ends as SAFE, and
    // an unplayed note is a miss even if its own window is still open.
    if (target && target_state() == kObjectUnjudged) {
      if (input.held_long_note != 0) {
        play.Judge(side, lane_number, kJudgeSafe, now_ms, divisor, JudgedNote::kLongNoteEnd);
        status.EndLongNote(side, lane_number, kJudgeSafe);
        target_state() = static_cast<int8_t>(ObjectJudgedAs(kJudgeSafe));
        input.held_long_note = 0;
        if (target->end_sound_id > 0 && !play.autoplay_sounds) {
          play.RestartSoundAt(target->end_sound_id, now_ms);
        }
        DebugTrace("LN end(through,shift)[%d]: safe\n", lane_number);
      } else {
        play.Judge(side, lane_number, kJudgeMiss, now_ms, divisor, JudgedNote::kNote);
        target_state() = kObjectMissed;
        play.AddEvent(PlayEventType::kJudgeDisplay, now_ms, divisor, side, lane_number,
                      status.last_judge_display);
      }
    }
    input.target_index = i;
    input.target = &next;
    break;
  }

  // Follows judge_from alone, whatever the judged states, so it can differ from the target index.
  // The count check keeps the + 1 inside the lane.
  if (input.sound_index < lane.count() - 1 &&
      position >= lane.objects[size_t(input.sound_index) + 1].judge_from) {
    ++input.sound_index;
  }

  const MineLane& mines = chart.mine_lane(side, lane_number);
  // The cursor stops on the last mine, so `following` exists.
  if (input.mine_index < mines.count() - 1) {
    const MineObject& mine = mines.mines[size_t(input.mine_index)];
    const MineObject& following = mines.mines[size_t(input.mine_index) + 1];
    // With a window of 50 and mines at 1000 and 1060, the first is passed at 1010, when the second
    // one's window opens, not at 1050.
    if (position >= mine.position + window[kJudgeGreat] ||
        (position > mine.position && position >= following.position - window[kJudgeGreat])) {
      play.mine_hit(side, lane_number, input.mine_index) = 1;
      ++input.mine_index;
    }
  }
}

}  // namespace

bool TimelinePass(PlayContext& play, uint32_t now_ms) {
  const BMSPlayData& chart = *play.chart;
  BMSPlayStatus& status = *play.status;
  if (!play.started) {
    play.started = true;
    play.start_ms = now_ms;
  }

  // The signed difference survives clock wrap: until 5 and now 0xFFFFFFF0 give 21 ms left.
  if (status.last_judge_display >= 0 &&
      static_cast<int32_t>(status.last_judge_until - now_ms) < 0) {
    status.last_judge_display = -1;
  }

  // The position, tempo, rank, windows and event cursors at this moment.
  const double t = play.PlayTimeOf(now_ms);
  const PlaySegment& segment = play.time_map.SegmentAt(t);
  // The position is computed from the map, not added up, so a late pass causes no drift.
  play.current_position = PlayTimeMap::PositionIn(segment, t);
  if (play.current_bpm != segment.bpm || play.current_rank != segment.rank) {
    play.SetTempoAndRank(segment.bpm, segment.rank);
  }
  play.bpm_cursor = segment.bpm_cursor;
  play.stop_cursor = segment.stop_cursor;
  play.exrank_cursor = segment.rank_cursor;
  // Clock stamps are compared by their signed 32-bit difference, so a stop
  // longer than that span (a huge #STOP value) ends at the farthest stamp
  // still ahead.
  constexpr double kMaxStampAheadMs = 2147483647.0;
  // Rounded up: a stop ending at 1500.2 ms is stamped start_ms + 1501.
  play.stop_until =
      segment.stopped ? play.start_ms + static_cast<uint32_t>(std::clamp(
                                            std::ceil(segment.stop_end_ms), 0.0, kMaxStampAheadMs))
                      : 0;
  const double position = play.current_position;
  const double divisor = play.scroll_factor;

  // During a stop neither the result nor the end of the chart is checked, and a failed play waits
  // too.
  if (!segment.stopped) {
    if (position >= 0 && !play.beat_sync_started) {
      play.AddEvent(PlayEventType::kBeatSync, now_ms, divisor);
      play.beat_sync_started = true;
    }
    // Tried again on later passes while the result stays undecided.
    if (position >= chart.last_note_position && status.result == kResultUndecided) {
      DebugTrace("last object\n");
      const int result = status.DecideResult();
      if (result == kResultAllCool || result == kResultAllGreat || result == kResultFullCombo) {
        DebugTrace("ResetTick\n");
        play.AddEvent(PlayEventType::kResultEffect, now_ms, divisor, 0, 0, result);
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
      // The silence is counted from the later of two stamps: judged at 10000 with key sounds until
      // 12000, it starts at 12000.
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

  if (play.measure_index < kMeasureCount - 1 &&
      position >= chart.measure_start[size_t(play.measure_index)]) {
    ++play.measure_index;
  }

  // Background sounds (and autoplay's key sounds) due before the next pass
  // go to the mixer now, each with its own due time.
  play.ScheduleDueSounds(t, position);

  for (int l = 0; l < kLaneCount; ++l) {
    PassLane(play, 1, l, now_ms);
    PassLane(play, 2, l, now_ms);
  }

  const auto& texts = chart.c99_text;
  // Counts the texts reached, so the latest one is at text_cursor - 1.
  if (play.text_cursor < texts.count() &&
      position >= texts.items[size_t(play.text_cursor)].position) {
    ++play.text_cursor;
  }
  return play.finished;
}

}  // namespace q2
