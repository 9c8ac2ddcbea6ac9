// The play-time operations of the play skin: the per-play reset, the
// frame's event starts, the beat start and the animation step.
#include "skin/play_skin.h"

#include "platform/trace.h"
#include "play/judge_kind.h"

namespace q2 {

// Starts skin animations from the play's events and moves them on with the frame clock. ApplyFrame
// hands each event to StartEvent, which picks the matching Start or Release method, and then lets
// AdvancePlayAnimations run if the tick has passed. Both halves share the animation states in the
// lane tables, effects, judgement and number arrays: for explosions and effects a frame of -1
// means not running, and a pair's active is 0 while held, 1 while releasing and -1 when idle.
// ResetForPlay must come before a play's first frame, as it clears those states and picks the
// gauge and difficulty image to animate.
PlayLaneSkin* PlaySkin::LaneAt(int side, int lane) {
  // Sides count from 1 and lanes from 0, so side 2 lane 5 is lanes_[1][5]. Anything out of range
  // gives null, which callers must test because event numbers reach here unchecked.
  if (side < 1 || side > kPlaySides || lane < 0 || lane >= kLaneCount) return nullptr;
  return &lanes_[size_t(side - 1)][size_t(lane)];
}

void PlaySkin::ResetForPlay(int difficulty, int game_level_index) {
  for (auto& side : lanes_) {
    for (PlayLaneSkin& lane : side) {
      lane.line_background.active = -1;
      lane.line_background.state = {};
      // AdvancePlayAnimations skips explosions with a negative frame, so nothing left from the
      // last play goes on running.
      for (SkinImageObject& explosion : lane.explosion) explosion.state.frame = -1;
      lane.mine_explosion.state.frame = -1;
      // Idle, not "held": a release before any start of this play must not
      // play the release animation of every kind.
      for (SkinPairObject& pair : lane.long_explosion) {
        pair.active = -1;
        pair.state[0].frame = pair.state[1].frame = -1;
      }
    }
  }
  for (SkinImageObject& effect : effects_) effect.state.frame = -1;
  // Difficulty 1..5 becomes index 0..4. Difficulty 0 becomes -1, which the range tests in
  // InitBeatSync and AdvancePlayAnimations skip, so no image is animated.
  difficulty_index_ = difficulty - 1;
  gauge_kind_index_ = game_level_index;
  started_ = false;
  // With this false, the first ApplyFrame of the play makes a step whatever its clock time, and
  // last_step_ms_ is not consulted.
  stepped_ = false;
  last_step_ms_ = 0;
  bga_player_.Detach();
  bga_chart_ = nullptr;
  poor_shown_ = false;
}

void PlaySkin::StartEvent(const PlayEvent& e) {
  const uint32_t ms = e.ms;
  const double divisor = e.beat_divisor;
  switch (e.type) {
    case PlayEventType::kJudgement:
      // A later miss or poor moves the deadline on. The case does not end here: the note tests
      // below still run for these judgements.
      if (e.value == kJudgeMiss || e.value == kJudgePoor) {
        poor_shown_ = true;
        poor_until_ms_ = ms + static_cast<uint32_t>(BgaPlayer::kPoorShowMs);
      }
      // Tested before the kind range, so a long note's end releases its explosion whatever the
      // judgement was, even one that has no explosion of its own.
      if (e.note == JudgedNote::kLongNoteEnd) {
        ReleaseLongNoteExplosions(e.side, e.lane, ms, divisor);
      } else if (e.value >= 0 && e.value < kJudgeEffectKinds) {
        if (e.note == JudgedNote::kLongNoteStart) {
          StartLongNoteExplosion(e.side, e.lane, e.value, ms, divisor);
        } else {
          StartExplosion(e.side, e.lane, e.value, ms, divisor);
        }
      }
      break;
    case PlayEventType::kMineHit:
      StartMineExplosion(e.side, e.lane, ms, divisor);
      break;
    case PlayEventType::kKeyBeam:
      StartLineBackground(e.side, e.lane, e.value != 0, ms, divisor);
      break;
    case PlayEventType::kJudgeDisplay:
      StartJudgeDisplay(e.value, ms, divisor);
      break;
    case PlayEventType::kCombo:
      StartComboNumber(e.value, ms, divisor);
      break;
    case PlayEventType::kBeatSync:
      InitBeatSync(ms, divisor);
      break;
    case PlayEventType::kResultEffect:
      StartResultEffect(e.value, ms, divisor);
      break;
  }
}

void PlaySkin::ApplyFrame(const PlayFrame& frame) {
  // Events start before the tick test, so a frame that comes too soon for a step still loses none
  // of them.
  for (const PlayEvent& event : frame.events) StartEvent(event);
  // Taking the signed difference keeps this right when the 32-bit clock wraps: from 0xFFFFFFF8 to
  // 8 is 16 ms, which is enough for a step. After a step at 1000, a frame at 1010 returns here and
  // one at 1016 goes on.
  if (stepped_ && static_cast<int32_t>(frame.now_ms - last_step_ms_) <
                      static_cast<int32_t>(kPlayAnimationTickMs)) {
    return;
  }
  AdvancePlayAnimations(frame.now_ms, frame.beat_divisor);
  stepped_ = true;
  // Counts from this frame, not from the last step plus 16, so a late frame makes one step and no
  // catch-up steps follow.
  last_step_ms_ = frame.now_ms;
}

// Starts both halves whichever is active, so each has a fresh state; choosing the active half is
// left to the caller.
void PlaySkin::StartPair(SkinPairObject* pair, uint32_t now_ms, double divisor) {
  if (!pair->present()) return;
  common_.Start(pair->animation_index[0], &pair->state[0], now_ms, divisor);
  common_.Start(pair->animation_index[1], &pair->state[1], now_ms, divisor);
}

// Starts the steadily running parts at one common time, so their animations begin together.
// Explosions, key beams, judgement images, combos and result effects wait for their own events.
void PlaySkin::InitBeatSync(uint32_t now_ms, double divisor) {
  auto start = [&](int index, SkinAnimationState* state) {
    if (index >= 0) common_.Start(index, state, now_ms, divisor);
  };
  for (SkinImageObject& object : free_objects_) start(object.animation_index, &object.state);
  start(judge_bar_.animation_index, &judge_bar_.state);
  // Only the gauge kind chosen for this play is started, and AdvancePlayAnimations steps the same
  // one under the same test.
  if (gauge_kind_index_ >= 0 && gauge_kind_index_ < kGaugeKinds) {
    SkinBarObject& gauge = gauges_[size_t(gauge_kind_index_)];
    start(gauge.animation_index, &gauge.state);
  }
  for (SkinBarObject* bar :
       {&gauge_progress_, &gauge_score_playing_, &gauge_score_mybest_, &gauge_score_target_}) {
    start(bar->animation_index, &bar->state);
  }
  for (int side = 1; side <= kPlaySides; ++side) {
    // These lane numbers index the table without LaneAt's check, so lane_list_ must hold only
    // values from 0 to kLaneCount - 1.
    for (int lane_number : lane_list_[side - 1]) {
      PlayLaneSkin& lane = lanes_[size_t(side - 1)][size_t(lane_number)];
      start(lane.normal.animation_index, &lane.normal.state);
      for (size_t part = 0; part < 3; ++part) {
        start(lane.long_note.animation_index[part], &lane.long_note.state[part]);
      }
      start(lane.mine.animation_index, &lane.mine.state);
    }
  }
  if (difficulty_index_ >= 0 && difficulty_index_ < 5) {
    SkinImageObject& image = difficulty_images_[size_t(difficulty_index_)];
    start(image.animation_index, &image.state);
  }
  for (SkinNumberObject& number : numbers_) {
    if (number.numberset_index >= 0) common_.StartNumber(&number, now_ms, divisor);
  }
  started_ = true;
  DebugTrace("InitBeatSync\n");
}

void PlaySkin::AdvanceIfAnimated(int animation_index, SkinAnimationState* state, uint32_t now_ms,
                                 double divisor) {
  // An animation with a single frame has nothing to move on to, so its state stays as it was
  // started.
  if (common_.FrameCount(animation_index) >= 2)
    common_.Advance(animation_index, state, now_ms, divisor);
}

void PlaySkin::AdvanceIfAnimated(SkinImageObject* object, uint32_t now_ms, double divisor) {
  AdvanceIfAnimated(object->animation_index, &object->state, now_ms, divisor);
}

void PlaySkin::AdvanceBar(SkinBarObject* bar, uint32_t now_ms, double divisor) {
  AdvanceIfAnimated(bar->animation_index, &bar->state, now_ms, divisor);
}

// Steps whichever half is active: half 0 loops or holds its last frame, half 1 plays once and then
// makes the pair idle.
void PlaySkin::AdvancePair(SkinPairObject* pair, bool long_note, uint32_t now_ms, double divisor) {
  const int a = pair->active;
  if (a < 0 || a > 1 || !pair->present()) return;
  SkinAnimationState& state = pair->state[size_t(a)];
  // ResetLongNoteExplosions sets the frame to -1 without touching active, so a long-note pair can
  // look active while not running. The frame decides here.
  if (long_note && state.frame < 0) return;
  const SkinAnimation* animation = common_.animation(pair->animation_index[size_t(a)]);
  if (!animation || animation->frame_count() == 0) return;
  auto go_idle = [pair] {
    pair->state[0].frame = pair->state[1].frame = 0;
    pair->active = -1;
  };
  // A one-frame release goes idle at the first step after its start, which can be in the same
  // ApplyFrame. A one-frame held half stays until an event changes it.
  if (animation->frame_count() == 1) {
    if (a == 1) go_idle();
    return;
  }
  // The frame changes only strictly after its due time: with next_ms at 1000, a step at 1000 waits
  // and one at 1001 advances.
  if (static_cast<int32_t>(now_ms - state.next_ms) <= 0) return;
  // Moves at most one frame per step, however late. With four frames, at frame 3 the release goes
  // idle, while the held half jumps to repeat_index if it repeats and otherwise stays at 3.
  if (state.frame < animation->frame_count() - 1) {
    ++state.frame;
  } else if (a == 1) {
    go_idle();
  } else if (animation->repeat) {
    state.frame = animation->repeat_index;
  }
  // Both halves are timed again from now_ms, each with its own interval, so lateness is not made
  // up and a changed divisor counts from the next interval.
  for (size_t i = 0; i < 2; ++i) {
    const SkinAnimation* each = common_.animation(pair->animation_index[i]);
    if (each && each->frame_count() >= 2) {
      pair->state[i].next_ms = now_ms + EffectiveInterval(*each, divisor);
    }
  }
}

// Only lanes in the lane lists are stepped. An event can still start an animation on another lane,
// but it will not move on.
void PlaySkin::AdvancePlayAnimations(uint32_t now_ms, double divisor) {
  for (SkinImageObject& object : free_objects_) AdvanceIfAnimated(&object, now_ms, divisor);
  AdvanceIfAnimated(&judge_bar_, now_ms, divisor);
  if (gauge_kind_index_ >= 0 && gauge_kind_index_ < kGaugeKinds) {
    AdvanceBar(&gauges_[size_t(gauge_kind_index_)], now_ms, divisor);
  }
  AdvanceBar(&gauge_progress_, now_ms, divisor);
  AdvanceBar(&gauge_score_playing_, now_ms, divisor);
  AdvanceBar(&gauge_score_mybest_, now_ms, divisor);
  AdvanceBar(&gauge_score_target_, now_ms, divisor);
  for (int side = 1; side <= kPlaySides; ++side) {
    for (int lane_number : lane_list_[side - 1]) {
      PlayLaneSkin& lane = lanes_[size_t(side - 1)][size_t(lane_number)];
      AdvanceIfAnimated(lane.normal.animation_index, &lane.normal.state, now_ms, divisor);
      for (size_t part = 0; part < 3; ++part) {
        AdvanceIfAnimated(lane.long_note.animation_index[part], &lane.long_note.state[part], now_ms,
                          divisor);
      }
      AdvanceIfAnimated(lane.mine.animation_index, &lane.mine.state, now_ms, divisor);
      AdvancePair(&lane.line_background, false, now_ms, divisor);
      for (SkinImageObject& explosion : lane.explosion) {
        if (explosion.state.frame >= 0) {
          common_.Advance(explosion.animation_index, &explosion.state, now_ms, divisor,
                          SkinLastFrame::kHide);
        }
      }
      for (SkinPairObject& pair : lane.long_explosion) AdvancePair(&pair, true, now_ms, divisor);
      SkinImageObject& mine = lane.mine_explosion;
      if (common_.FrameCount(mine.animation_index) >= 2 && mine.state.frame >= 0) {
        common_.Advance(mine.animation_index, &mine.state, now_ms, divisor, SkinLastFrame::kHide);
      }
    }
  }
  if (difficulty_index_ >= 0 && difficulty_index_ < 5) {
    SkinImageObject& image = difficulty_images_[size_t(difficulty_index_)];
    common_.Advance(image.animation_index, &image.state, now_ms, divisor);
  }
  for (SkinImageObject& effect : effects_) {
    if (effect.state.frame >= 0)
      common_.Advance(effect.animation_index, &effect.state, now_ms, divisor);
  }
  // There are seven judgement slots but five combo slots, so for k of 5 and 6 only the judgement
  // image is stepped.
  for (size_t k = 0; k < judges_.size(); ++k) {
    AdvanceIfAnimated(&judges_[k], now_ms, divisor);
    if (k < combos_.size()) common_.AdvanceNumber(&combos_[k], now_ms, divisor, 2);
  }
  for (SkinNumberObject& number : numbers_) common_.AdvanceNumber(&number, now_ms, divisor, 2);
}

void PlaySkin::StartLineBackground(int side, int lane_number, bool held, uint32_t now_ms,
                                   double divisor) {
  PlayLaneSkin* lane = LaneAt(side, lane_number);
  if (!lane || !lane->line_background.present()) return;
  // Must be set along with the restart, since AdvancePair steps only the active half: 0 for key
  // down, 1 for key up.
  lane->line_background.active = held ? 0 : 1;
  StartPair(&lane->line_background, now_ms, divisor);
}

void PlaySkin::StartExplosion(int side, int lane_number, int kind, uint32_t now_ms,
                              double divisor) {
  PlayLaneSkin* lane = LaneAt(side, lane_number);
  if (!lane || kind < 0 || kind >= kJudgeEffectKinds) return;
  // Clears every kind first, so a lane runs one explosion at a time. The old one stops even when
  // the new kind has no animation.
  for (SkinImageObject& explosion : lane->explosion) explosion.state = {-1, 0};
  SkinImageObject& explosion = lane->explosion[size_t(kind)];
  if (explosion.animation_index >= 0) {
    common_.Start(explosion.animation_index, &explosion.state, now_ms, divisor);
  }
}

// Leaves active alone, because ReleaseLongNoteExplosions calls this inside its loop and still
// needs active to find the remaining held pairs.
void PlaySkin::ResetLongNoteExplosions(PlayLaneSkin* lane) {
  for (SkinPairObject& pair : lane->long_explosion)
    pair.state = {SkinAnimationState{-1, 0}, {-1, 0}};
}

void PlaySkin::StartLongNoteExplosion(int side, int lane_number, int kind, uint32_t now_ms,
                                      double divisor) {
  PlayLaneSkin* lane = LaneAt(side, lane_number);
  if (!lane || kind < 0 || kind >= kJudgeEffectKinds) return;
  lane->long_explosion[size_t(kind)].active = 0;
  ResetLongNoteExplosions(lane);
  StartPair(&lane->long_explosion[size_t(kind)], now_ms, divisor);
}

void PlaySkin::ReleaseLongNoteExplosions(int side, int lane_number, uint32_t now_ms,
                                         double divisor) {
  PlayLaneSkin* lane = LaneAt(side, lane_number);
  if (!lane) return;
  for (SkinPairObject& pair : lane->long_explosion) {
    // Only held pairs are released, so an end without a start, or a second end, does nothing. If
    // kinds 1 and 3 are both held, releasing 3 resets the states again and stops the release just
    // begun for 1.
    if (pair.active != 0) continue;
    // The release animation plays once, then the pair goes idle.
    pair.active = 1;
    ResetLongNoteExplosions(lane);
    StartPair(&pair, now_ms, divisor);
  }
}

void PlaySkin::StartComboNumber(int kind, uint32_t now_ms, double divisor) {
  // Kind 0..3 maps to slot 1..4, so 3 is the highest kind that stays inside the five-slot array.
  if (kind < 0 || kind > 3) return;
  common_.StartNumber(&combos_[size_t(kind + 1)], now_ms, divisor);
}

void PlaySkin::StartJudgeDisplay(int slot, uint32_t now_ms, double divisor) {
  // Slot 0 is refused too, which leaves slots 1..6 of the seven.
  if (slot < 1 || slot >= int(judges_.size())) return;
  SkinImageObject& judge = judges_[size_t(slot)];
  if (judge.animation_index >= 0)
    common_.Start(judge.animation_index, &judge.state, now_ms, divisor);
}

void PlaySkin::StartMineExplosion(int side, int lane_number, uint32_t now_ms, double divisor) {
  PlayLaneSkin* lane = LaneAt(side, lane_number);
  if (!lane || lane->mine_explosion.animation_index < 0) return;
  common_.Start(lane->mine_explosion.animation_index, &lane->mine_explosion.state, now_ms, divisor);
}

// Falls back to a lesser effect when the skin lacks the best one: result 0 with no all-cool
// animation tries all-great, then full combo. If none is present, nothing starts.
void PlaySkin::StartResultEffect(int result, uint32_t now_ms, double divisor) {
  static const Effect kAllCool[] = {kEffectAllCool, kEffectAllGreat, kEffectFullCombo};
  static const Effect kAllGreat[] = {kEffectAllGreat, kEffectFullCombo};
  static const Effect kFullCombo[] = {kEffectFullCombo};
  const Effect* order = nullptr;
  size_t count = 0;
  switch (result) {
    case 0:
      order = kAllCool, count = 3;
      break;
    case 1:
      order = kAllGreat, count = 2;
      break;
    case 2:
      order = kFullCombo, count = 1;
      break;
    default:
      return;
  }
  for (size_t i = 0; i < count; ++i) {
    SkinImageObject& effect = effects_[order[i]];
    if (effect.animation_index < 0) continue;
    // An effect already running is not restarted, and the return still ends the search, so a
    // repeated result event does not start a lesser effect beside it.
    if (effect.state.frame < 0)
      common_.Start(effect.animation_index, &effect.state, now_ms, divisor);
    return;
  }
}

}  // namespace q2
