// The judgement half of the input thread: key changes of the lanes become
// presses, holds and releases judged against the chart.
//
// Every change is judged at the time it happened (its stamp), against the
// play position and the judge windows at that time; the per-lane key states
// (pressed, held, released, the 32 ms re-press guard) move with each change
// in order, at its own time; a press's key sound starts at the press's own
// stamp plus the sound device's fixed output delay. What happened goes to
// the play's event log (PlayContext::events). Called under the play lock on
// the input thread, or directly by headless play.
#pragma once

#include <cstdint>
#include <span>

#include "play/play_context.h"

namespace q2 {

// One pass: applies `changes` (in time order) one by one, then samples every
// lane (0..35, side 1 then side 2) at `now_ms`, which moves pressed keys to
// held and released keys to up, checks held long notes for their end and
// explodes mines under held keys. Only a change to down can start a press:
// a key refused by the re-press guard stays refused until it is released.
void InputPass(PlayContext& play, uint32_t now_ms, std::span<const LaneChange> changes);

}  // namespace q2
