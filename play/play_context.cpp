/*
 * Sets up a play, converts clock time to play time and chart position, records judgements and
 * feeds sounds to the mixer. Reset builds the time map first, because the lead-in and the due
 * times are taken from it, and it turns autoplay off, so ScheduleAutoplaySounds has to come after
 * it. Judge and AddEvent append to one event list that TakeFrame moves out, while
 * ScheduleDueSounds walks the sound lists with cursors that only advance until the next Reset.
 */
#include "play/play_context.h"

#include <algorithm>

#include "platform/sound.h"
#include "play/bms_play_status.h"

namespace q2 {

// Settings such as judge_offset_ms, sound_lead_ms, end_after_key_silence and judgement_log are not
// touched here and carry over from one play to the next.
void PlayContext::Reset(const BMSPlayData* chart_data, BMSPlayStatus* play_status) {
  chart = chart_data;
  status = play_status;
  time_map.Build(*chart);
  lead_in_ms = time_map.TimeAtPosition(0.0);
  bgm_sounds.clear();
  for (const BgmEvent& e : chart->c01_bgm.items) {
    bgm_sounds.push_back(DueSound{time_map.TimeAtPosition(e.position), e.position, e.sound_id});
  }
  autoplay_sounds = false;
  key_sounds.clear();
  key_sound_cursor = 0;
  started = false;
  start_ms = 0;
  beat_sync_started = false;
  finished = false;
  all_judged = false;
  all_judged_ms = 0;
  key_sounds_until_ms = 0;
  finish_requested = false;
  events.clear();
  // Room for the events of many frames, so that the passes seldom allocate.
  events.reserve(1024);

  current_position = chart->chart_start;
  SetTempoAndRank(chart->initial_bpm, chart->initial_rank);
  measure_index = 0;
  stop_until = 0;
  bgm_cursor = bpm_cursor = stop_cursor = exrank_cursor = text_cursor = 0;
  judged_states.clear();
  mine_hits.clear();
  for (int side = 1; side <= 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      const PlayLane& lane = chart->lane(side, l);
      // The lanes share one flat array, so a lane's offset is the size before its objects are
      // added: if the first lane has 3 objects, the second starts at 3.
      first_object[size_t(side - 1)][size_t(l)] = static_cast<int>(judged_states.size());
      for (const PlayObject& o : lane.objects) {
        judged_states.push_back(
            static_cast<int8_t>(o.kind == kObjectInvisible ? kObjectInvisible : kObjectUnjudged));
      }
      first_mine[size_t(side - 1)][size_t(l)] = static_cast<int>(mine_hits.size());
      mine_hits.resize(mine_hits.size() + chart->mine_lane(side, l).mines.size(), 0);

      LaneInput& in = lane_input(side, l);
      in = LaneInput{};
      // Invisible objects were stored with their own kind above, so this search passes over them.
      // A lane without a playable note keeps a null target and index 0.
      for (int i = 0; i < lane.count(); ++i) {
        if (judged(side, l, i) == kObjectUnjudged) {
          in.target_index = i;
          in.target = &lane.objects[size_t(i)];
          break;
        }
      }
    }
  }
}

void PlayContext::SetTempoAndRank(double bpm, double rank) {
  current_bpm = bpm;
  current_rank = rank;
  judge_window = JudgeWindowsAt(current_bpm, current_rank);
  scroll_factor = current_bpm / 120.0;
}

double PlayContext::PlayTimeOf(uint32_t ms) const {
  if (!started) return 0;
  // The signed difference survives the wrap of the 32-bit clock: start 0xFFFFFFF0 and ms 0x10 give
  // 32. A stamp before the start comes out negative and is returned as 0.
  const int32_t elapsed = static_cast<int32_t>(ms - start_ms);
  return elapsed > 0 ? static_cast<double>(elapsed) : 0.0;
}

PlayMoment PlayContext::MomentAt(uint32_t ms) const {
  PlayMoment moment;
  moment.ms = ms;
  const double t = PlayTimeOf(ms);
  const PlaySegment& segment = time_map.SegmentAt(t);
  moment.position = PlayTimeMap::PositionIn(segment, t);
  // Taken from the segment and not from current_bpm and current_rank, so a stamp is measured with
  // the tempo and rank of its own moment.
  moment.window = JudgeWindowsAt(segment.bpm, segment.rank);
  moment.scroll_factor = segment.bpm / 120.0;
  return moment;
}

void PlayContext::Judge(int side, int lane, int kind, uint32_t ms, double beat_divisor,
                        JudgedNote note, const double* offset_ms) {
  const bool long_note_start = note == JudgedNote::kLongNoteStart;
  const bool long_note_end = note == JudgedNote::kLongNoteEnd;
  status->AddJudge(kind, ms, long_note_start);
  if (offset_ms) status->AddPressOffset(kind, *offset_ms, ms);
  PlayEvent event;
  event.ms = ms;
  event.beat_divisor = beat_divisor;
  event.type = PlayEventType::kJudgement;
  event.note = note;
  event.side = static_cast<int8_t>(side);
  event.lane = static_cast<int8_t>(lane);
  event.value = static_cast<int8_t>(kind);
  events.push_back(event);
  if (judgement_log) {
    JudgementRecord record{ms, side, lane, kind, long_note_start, long_note_end};
    if (offset_ms) {
      record.has_offset = true;
      record.offset_ms = *offset_ms;
    }
    judgement_log->push_back(record);
  }
}

double PlayContext::PressOffsetMs(double note_position, uint32_t ms) const {
  const double press = PlayTimeOf(ms);
  const double first = time_map.TimeAtPosition(note_position);
  // A stop gives one position a span of times. For a note held from 1000 to 1500 ms, a press at
  // 990 gives -10, one at 1200 gives 0 and one at 1510 gives 10.
  if (press < first) return press - first;
  const double last = time_map.LastTimeAtPosition(note_position);
  return press > last ? press - last : 0.0;
}

void PlayContext::AddEvent(PlayEventType type, uint32_t ms, double beat_divisor, int side, int lane,
                           int value) {
  PlayEvent event;
  event.ms = ms;
  event.beat_divisor = beat_divisor;
  event.type = type;
  event.side = static_cast<int8_t>(side);
  event.lane = static_cast<int8_t>(lane);
  event.value = static_cast<int8_t>(value);
  events.push_back(event);
}

void PlayContext::TakeFrame(uint32_t now_ms, uint32_t note_ms, PlayFrame* frame) {
  frame->chart = chart;
  frame->now_ms = now_ms;
  if (started) {
    // Two moments are used: position, tempo and chart time follow `note_ms`, while the beat
    // divisor follows `now_ms`.
    const PlayMoment note_moment = MomentAt(note_ms);
    frame->position = note_moment.position;
    frame->bpm = note_moment.scroll_factor * 120.0;
    // With a lead-in of 2000 ms, play time 500 is chart time -1500.
    frame->chart_ms = PlayTimeOf(note_ms) - lead_in_ms;
    frame->beat_divisor = MomentAt(now_ms).scroll_factor;
  } else {
    frame->position = current_position;
    frame->bpm = current_bpm;
    frame->chart_ms = -lead_in_ms;
    frame->beat_divisor = scroll_factor;
  }
  if (status) {
    // The frame's timing lists grow with the play's own (reserved for the
    // whole play), so that the copy below allocates nothing per frame.
    frame->status.press_offsets.reserve(status->press_offsets.capacity());
    frame->status.gauge_history.reserve(status->gauge_history.capacity());
    frame->status = *status;
  }
  frame->all_judged = all_judged;
  frame->finished = finished;
  for (int side = 1; side <= 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      const LaneInput& in = lane_input(side, l);
      PlayLaneFrame& out = frame->lanes[size_t(side - 1)][size_t(l)];
      out.target_index = in.target_index;
      out.mine_index = in.mine_index;
      out.first_object = first_object[size_t(side - 1)][size_t(l)];
      out.down = in.down;
    }
  }
  frame->judged.assign(judged_states.begin(), judged_states.end());
  frame->text_cursor = text_cursor;
  // The frame's list of the last frame, emptied, takes the next events.
  frame->events.clear();
  frame->events.swap(events);
}

void PlayContext::ScheduleAutoplaySounds() {
  autoplay_sounds = true;
  key_sounds.clear();
  key_sound_cursor = 0;
  for (int side = 1; side <= 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      for (const PlayObject& o : chart->lane(side, l).objects) {
        if (o.kind == kObjectInvisible) continue;
        key_sounds.push_back(DueSound{time_map.TimeAtPosition(o.position), o.position, o.sound_id});
        if (o.is_long_note() && o.end_sound_id > 0) {
          key_sounds.push_back(
              DueSound{time_map.TimeAtPosition(o.end_position), o.end_position, o.end_sound_id});
        }
      }
    }
  }
  // HandOver stops at the first sound that is not due, so the lane-by-lane list has to be put in
  // time order. Sounds at the same position keep their side and lane order.
  std::stable_sort(key_sounds.begin(), key_sounds.end(),
                   [](const DueSound& a, const DueSound& b) { return a.position < b.position; });
}

namespace {

// The clock time a sound of `frames` started at `ms` has rung out.
uint32_t RungOutMs(uint32_t ms, uint32_t frames) {
  // Rounds up, so a sound never counts as over too early: at a rate of 44100, 44101 frames take
  // 1001 ms. The 64-bit product is needed because frames * 1000 passes 32 bits after about 4.29
  // million frames.
  return ms + static_cast<uint32_t>((uint64_t{frames} * 1000 + kSoundRate - 1) / kSoundRate);
}

}  // namespace

void PlayContext::RestartSoundAt(int sound_id, uint32_t ms) {
  SoundBuffer* buffer = chart->sound(sound_id);
  if (!buffer) return;
  buffer->RestartAt(ms, SoundGroup::kKey);
  const uint32_t until = RungOutMs(ms, buffer->frames());
  // 0 stands for no sound yet, so it is tested apart from the wrap-proof signed comparison. A
  // short sound started later cannot pull the time back.
  if (key_sounds_until_ms == 0 || static_cast<int32_t>(until - key_sounds_until_ms) > 0) {
    key_sounds_until_ms = until;
  }
}

void PlayContext::CutSoundAt(int sound_id, uint32_t ms) const {
  if (SoundBuffer* buffer = chart->sound(sound_id)) buffer->CutAt(ms);
}

namespace {

// Hands over `sounds` from `*cursor` on up to play time `before_ms` (or, for
// a buffer that cannot be scheduled, up to `position`).
// `rung_out` (when given) moves to the latest time a handed sound rings out.
void HandOver(const BMSPlayData& chart, const std::vector<DueSound>& sounds, size_t* cursor,
              uint32_t start_ms, double before_ms, double position, SoundGroup group,
              uint32_t* rung_out) {
  while (*cursor < sounds.size()) {
    const DueSound& due = sounds[*cursor];
    if (!(due.play_ms < before_ms)) break;
    SoundBuffer* buffer = chart.sound(due.sound_id);
    // Such a buffer can only start at once, so it waits for the position itself instead of using
    // the lead. The break leaves the cursor here, and the sounds behind it wait too.
    if (buffer && !buffer->schedulable()) {
      if (due.position > position) break;
      buffer->Restart(group);
    } else if (buffer) {
      // The sum is made in double, which keeps the fraction of a millisecond in the due time.
      buffer->RestartAt(static_cast<double>(start_ms) + due.play_ms, group);
    }
    if (buffer && rung_out) {
      // A negative due time is raised to 0 first, since converting a negative double to an
      // unsigned type is undefined.
      const uint32_t until =
          RungOutMs(start_ms + static_cast<uint32_t>(std::max(due.play_ms, 0.0)), buffer->frames());
      if (*rung_out == 0 || static_cast<int32_t>(until - *rung_out) > 0) *rung_out = until;
    }
    // A sound id without a buffer is also counted as handed over, so it cannot block the list.
    ++*cursor;
  }
}

}  // namespace

void PlayContext::ScheduleDueSounds(double play_ms, double position) {
  size_t cursor = static_cast<size_t>(bgm_cursor);
  // No ring-out time is passed for background sounds, so they do not delay the end that waits for
  // key sounds to fall silent.
  HandOver(*chart, bgm_sounds, &cursor, start_ms, play_ms + sound_lead_ms, position,
           SoundGroup::kBackground, nullptr);
  bgm_cursor = static_cast<int>(cursor);
  if (autoplay_sounds) {
    HandOver(*chart, key_sounds, &key_sound_cursor, start_ms, play_ms + sound_lead_ms, position,
             SoundGroup::kKey, &key_sounds_until_ms);
  }
}

}  // namespace q2
