// The timeline half of a play: one pass moves the chart to the play position
// at the given time (exactly, through the time map), hands the background
// sounds due before the next pass to the mixer with their due times,
// judges notes that pass unplayed, moves the lane targets and cursors on,
// decides the end of the play and logs what happened (PlayContext::events).
//
// Called about every 16 ms under the play lock on the timeline thread, or
// directly by headless play. The first pass starts the play clock.
#pragma once

#include <cstdint>

#include "play/play_context.h"

namespace q2 {

// Returns true once the play has ended (the position passed the chart's end
// with every note judged, or the play failed); the caller then stops the play
// loops and asks for the result scene. The pass itself always runs to its
// end.
bool TimelinePass(PlayContext& play, uint32_t now_ms);

}  // namespace q2
