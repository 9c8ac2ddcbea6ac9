// The bookkeeping of the change from play to result: the play's result is
// decided, the system counters count it and are written (after every play,
// so a later crash loses nothing of it), and in the standard and free modes
// a play that was not left with Esc is merged into the chart's high score,
// which is written under the chart's bms_hash and the player key.
//
// Runs once per play on the main thread (the result scene's entry), after
// the play threads have stopped.
#pragma once

#include <cstdint>
#include <string>

#include "modes/play_mode.h"
#include "platform/clock.h"

namespace q2 {

class BMSHiScore;
class BMSInfoData;
class BMSPlayStatus;
class Database;
class PlayOption;
class SystemCondition;

// For a status whose result is already set (SetResult has run): AddPlay and
// SaveAll of `counters` on `system_db`; then, in the standard and free modes
// and unless s.aborted, MergeAndSave of `hiscore` with `chart`'s bms_hash and
// kPlayerKey on `hiscore_db` (the stored row is read again inside the write
// transaction, so a score another process saved meanwhile is merged, never
// replaced). `now` (seconds since 1970) is the moment of the change: the
// running time and the high score's update time are taken at it. True when
// every write that was due succeeded.
bool RecordFinishedPlay(const BMSPlayStatus& s, const BMSInfoData& chart, PlayMode play_mode,
                        SystemCondition* counters, BMSHiScore* hiscore, Database* system_db,
                        Database* hiscore_db, int64_t now = WallClockSeconds());

// SetResult of `s` with `options`, then RecordFinishedPlay.
bool FinishPlay(BMSPlayStatus* s, const PlayOption& options, const BMSInfoData& chart,
                PlayMode play_mode, SystemCondition* counters, BMSHiScore* hiscore,
                Database* system_db, Database* hiscore_db, int64_t now = WallClockSeconds());

// The same for a free-mode play of the chart file `chart_path` (status after
// SetResult) against the databases of the runtime tree `root` (opened, and
// created when missing, with that tree's seal settings): the counters and
// the chart's high score are loaded, recorded and written. A tool run is no
// launch of the game, so the stored launch count stays. `saved` receives the
// high score as written. False with a one-line `error`.
bool RecordFreePlayUnderRoot(const std::string& root, const std::string& chart_path,
                             const BMSPlayStatus& s, BMSHiScore* saved, std::string* error,
                             int64_t now = WallClockSeconds());

}  // namespace q2
