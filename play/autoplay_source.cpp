/*
 * Plays a time-ordered script back as key changes, one per call, each stamped with its due time
 * rather than the time of the poll.
 */
#include "play/autoplay_source.h"

#include <algorithm>
#include <cmath>

#include "play/play_context.h"

namespace q2 {

AutoplayKeySource::AutoplayKeySource(const PlayContext& play, const Clock& clock,
                                     std::vector<ScriptedKeyChange> script)
    : play_(play), clock_(clock), script_(std::move(script)) {
  lead_in_ms_ = play.time_map.TimeAtPosition(0);
  if (!std::isfinite(lead_in_ms_)) script_.clear();
}

bool AutoplayKeySource::NextChange(InputChange* change) {
  if (next_ >= script_.size() || !play_.started) return false;
  const ScriptedKeyChange& next = script_[next_];
  // The clamp stays below 2^31, which the signed comparison needs: with due 0xFFFFFFFE and now 5
  // the difference is 7, so wrapping is harmless.
  const double play_ms = std::clamp(std::round(next.chart_ms + lead_in_ms_), 0.0, 2.0e9);
  const uint32_t due = play_.start_ms + static_cast<uint32_t>(play_ms);
  if (static_cast<int32_t>(clock_.NowMs() - due) < 0) return false;
  change->ms = due;
  change->code = AutoplayCode(next.side, next.lane);
  change->down = next.down;
  ++next_;
  return true;
}

}  // namespace q2
