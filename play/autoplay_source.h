// Key changes for a play that plays itself (the game's --autoplay): the
// presses of AutoplayScript handed to the input thread as input codes, each
// when the play clock reaches it and stamped with its due time, so the real
// input and timeline threads judge them like a player's presses.
//
// Each lane is pressed through a code of its own (AutoplayCode), so the
// play runs with a key assignment made of those codes instead of the
// player's.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/clock.h"
#include "play/key_script.h"
#include "play/play_session.h"

namespace q2 {

class PlayContext;

// The input code that autoplay presses for side 1 or 2, lane 0..35.
constexpr int AutoplayCode(int side, int lane) {
  return (side - 1) * 36 + lane;
}

class AutoplayKeySource final : public KeyChangeSource {
 public:
  // `play` is the play the changes are for (its clock starts when the
  // session starts it); `script` is in chart time, in time order.
  AutoplayKeySource(const PlayContext& play, const Clock& clock,
                    std::vector<ScriptedKeyChange> script);

  // The next change whose due time has come; input thread only.
  bool NextChange(InputChange* change) override;

 private:
  const PlayContext& play_;
  const Clock& clock_;
  std::vector<ScriptedKeyChange> script_;
  size_t next_ = 0;
  double lead_in_ms_ = 0;
};

// A source without changes (a play with no input devices).
class NoKeyChanges final : public KeyChangeSource {
 public:
  bool NextChange(InputChange*) override { return false; }
};

}  // namespace q2
