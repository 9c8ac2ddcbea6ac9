#include "play/input_judge.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "play/bms_play_status.h"
#include "play/judge_kind.h"

namespace q2 {
namespace {

// The smallest k in first..6 with distance <= window[k], or -1.
int WindowIndex(double distance, const std::array<double, 7>& window, int first) {
  for (int k = std::max(first, 0); k < kJudgeKindCount; ++k) {
    if (distance <= window[k]) return k;
  }
  return -1;
}

class LaneJudge {
 public:
  LaneJudge(PlayContext& play, int side, int lane, const PlayMoment& moment)
      : play_(play),
        side_(side),
        lane_number_(lane),
        lane_(play.chart->lane(side, lane)),
        input_(play.lane_input(side, lane)),
        now_(moment) {}

  void Press();
  void Held();
  void Release();

 private:
  void CheckMine();
  // After a hit: the next note not judged becomes the target when its start
  // is within judge_window[4] of now.
  void AdvanceTarget();
  void EndLongNoteSounds(const PlayObject& note, bool cut_key_sound);
  int8_t& TargetState() { return play_.judged(side_, lane_number_, input_.target_index); }
  void Judge(int kind, JudgedNote note, const double* offset_ms = nullptr) {
    play_.Judge(side_, lane_number_, kind, now_.ms, now_.scroll_factor, note, offset_ms);
  }
  void AddEvent(PlayEventType type, int value) {
    play_.AddEvent(type, now_.ms, now_.scroll_factor, side_, lane_number_, value);
  }

  PlayContext& play_;
  const int side_;
  const int lane_number_;
  const PlayLane& lane_;
  LaneInput& input_;
  const PlayMoment& now_;
};

void LaneJudge::Press() {
  BMSPlayStatus& status = *play_.status;
  if (input_.sound_index < lane_.count() && !play_.autoplay_sounds)
    play_.RestartSoundAt(lane_.objects[size_t(input_.sound_index)].sound_id, now_.ms);

  const PlayObject* target = input_.target;
  if (target && TargetState() == kObjectUnjudged) {
    const int k = WindowIndex(std::fabs(now_.position - target->position), now_.window, 0);
    if (k >= 0) {
      if (k <= kJudgeSafe) {
        if (target->is_long_note()) {
          input_.held_long_note = k + 1;
          DebugTrace("LN start[%d]: %s\n", lane_number_, JudgeKindName(k));
        } else {
          TargetState() = static_cast<int8_t>(ObjectJudgedAs(k));
        }
        if (k <= kJudgeGood) AddEvent(PlayEventType::kCombo, k);
      } else if (k == kJudgeMiss) {
        TargetState() = kObjectMissed;
      }
      if (k <= kJudgeSafe) {
        for (int side = 1; side <= 2; ++side) {
          for (int l = 0; l < kLaneCount; ++l) {
            if (side == side_ && l == lane_number_) continue;
            const int held = play_.lane_input(side, l).held_long_note;
            if (held != 0) status.AddLongNoteBonus(side, l, held, k);
          }
        }
      }
      // A press that takes the note (a hit or a miss) carries its timing;
      // a poor leaves the note where it is and carries none.
      const double offset_ms = play_.PressOffsetMs(target->position, now_.ms);
      Judge(k, input_.held_long_note != 0 ? JudgedNote::kLongNoteStart : JudgedNote::kNote,
            k <= kJudgeMiss ? &offset_ms : nullptr);
      // A poor leaves the note to be hit or missed later, so it stays the
      // target (moving on would leave it unjudged for good).
      if (input_.held_long_note == 0 && TargetState() != kObjectUnjudged) AdvanceTarget();
      AddEvent(PlayEventType::kJudgeDisplay, status.last_judge_display);
    }
  }
  CheckMine();
  AddEvent(PlayEventType::kKeyBeam, 1);
}

void LaneJudge::Held() {
  const PlayObject* target = input_.target;
  if (input_.held_long_note != 0 && target &&
      now_.position - (target->end_position + now_.window[kJudgeSafe]) >= 0) {
    Judge(kJudgeSafe, JudgedNote::kLongNoteEnd);
    play_.status->EndLongNote(side_, lane_number_, kJudgeSafe);
    TargetState() = static_cast<int8_t>(ObjectJudgedAs(kJudgeSafe));
    input_.held_long_note = 0;
    EndLongNoteSounds(*target, false);
    AdvanceTarget();
    DebugTrace("LN end(through)[%d]: safe\n", lane_number_);
  }
  CheckMine();
}

void LaneJudge::Release() {
  AddEvent(PlayEventType::kKeyBeam, 0);
  const PlayObject* target = input_.target;
  if (input_.held_long_note == 0 || !target) return;

  const int start_kind = input_.held_long_note - 1;
  const int k =
      WindowIndex(std::fabs(now_.position - target->end_position), now_.window, start_kind);
  const int end_kind = k >= 0 ? k : kJudgePoor;
  TargetState() =
      static_cast<int8_t>(k >= 0 && k <= kJudgeMiss ? ObjectJudgedAs(k) : kObjectMissed);
  if (k >= 0 && k <= kJudgeGood) AddEvent(PlayEventType::kCombo, k);
  if (k >= 0 && k <= kJudgeMiss) {
    DebugTrace("LN end(release)[%d]: %s\n", lane_number_, JudgeKindName(k));
  } else if (k < 0) {
    DebugTrace("LN end(release)[%d]: too fast\n", lane_number_);
  }
  Judge(end_kind, JudgedNote::kLongNoteEnd);
  play_.status->EndLongNote(side_, lane_number_, end_kind);
  input_.held_long_note = 0;
  EndLongNoteSounds(*target, end_kind >= kJudgeMiss);
  AdvanceTarget();
}

void LaneJudge::CheckMine() {
  const MineLane& mines = play_.chart->mine_lane(side_, lane_number_);
  const int index = input_.mine_index;
  if (mines.count() == 0 || index >= mines.count()) return;
  const MineObject& mine = mines.mines[size_t(index)];
  uint8_t& hit = play_.mine_hit(side_, lane_number_, index);
  if (hit || std::fabs(now_.position - mine.position) > now_.window[kJudgeGreat]) return;
  play_.RestartSoundAt(0, now_.ms);
  play_.status->HitMine(mine.id);
  AddEvent(PlayEventType::kMineHit, 0);
  hit = 1;
  ++input_.mine_index;
}

void LaneJudge::AdvanceTarget() {
  for (int i = input_.target_index + 1; i < lane_.count(); ++i) {
    const PlayObject& next = lane_.objects[size_t(i)];
    if (play_.judged(side_, lane_number_, i) != kObjectUnjudged) continue;
    if (next.position - now_.window[kJudgeSafe] <= now_.position) {
      input_.target_index = i;
      input_.target = &next;
    }
    return;
  }
}

void LaneJudge::EndLongNoteSounds(const PlayObject& note, bool cut_key_sound) {
  if (cut_key_sound) play_.CutSoundAt(note.sound_id, now_.ms);
  // Sound 0 is the mine sound: a long note without an end sound plays none.
  if (note.end_sound_id > 0 && !play_.autoplay_sounds)
    play_.RestartSoundAt(note.end_sound_id, now_.ms);
}

// Moves the lane's key state with one sample of its key at `ms` and handles
// the new state. `is_change`: the sample is a key change (only a change to
// down can start a press).
void SampleLane(PlayContext& play, int side, int lane, bool down, uint32_t ms, bool is_change) {
  LaneInput& in = play.lane_input(side, lane);
  if (down) {
    switch (in.key_state) {
      case kKeyUp:
        if (is_change &&
            (!in.pressed_before || static_cast<int32_t>(ms - in.next_press_time) >= 0)) {
          in.next_press_time = ms + 32;
          in.pressed_before = true;
          in.key_state = kKeyPressed;
        }
        break;
      case kKeyPressed:
        in.key_state = kKeyHeld;
        break;
      case kKeyHeld:      // held stays held
      case kKeyReleased:  // released stays released until seen up
        break;
    }
  } else {
    in.key_state = in.key_state == kKeyPressed || in.key_state == kKeyHeld ? kKeyReleased : kKeyUp;
  }
  if (in.key_state == kKeyUp) return;

  const PlayMoment moment = play.MomentAt(ms);
  LaneJudge judge(play, side, lane, moment);
  switch (in.key_state) {
    case kKeyPressed:
      judge.Press();
      break;
    case kKeyHeld:
      judge.Held();
      break;
    case kKeyReleased:
      judge.Release();
      break;
    case kKeyUp:
      break;
  }
}

}  // namespace

void InputPass(PlayContext& play, uint32_t now_ms, std::span<const LaneChange> changes) {
  for (const LaneChange& change : changes) {
    if (change.side < 1 || change.side > 2 || change.lane < 0 || change.lane >= kLaneCount)
      continue;
    const uint32_t ms = change.ms - static_cast<uint32_t>(play.judge_offset_ms);
    play.lane_input(change.side, change.lane).down = change.down;
    SampleLane(play, change.side, change.lane, change.down, ms, true);
    // A later stamp than the pass time (a clock read before the change
    // arrived) moves the pass time with it.
    if (static_cast<int32_t>(ms - now_ms) > 0) now_ms = ms;
  }
  for (int l = 0; l < kLaneCount; ++l) {
    for (int side = 1; side <= 2; ++side) {
      const LaneInput& in = play.lane_input(side, l);
      if (in.key_state == kKeyUp && !in.down) continue;
      SampleLane(play, side, l, in.down, now_ms, false);
    }
  }
}

}  // namespace q2
