// Play options the player changes on the loading screen (scroll speed,
// shuffle, game level) with the fixed table of game levels. A stage of the
// standard course may force shuffle and game level for one stage.
//
// The game owns one (Game::play_option, g_play_option);
// main thread only: the play threads only read it while no option can change.
#pragma once

#include <string>
#include <vector>

namespace q2 {

// One gauge type. Gauge values are on a 0..10000 scale (10000 = full).
struct GameLevel {
  std::string name;
  std::string description;  // UTF-8, shown on the loading screen
  double gauge_start = 0;
  double gauge_clear_line = 0;
  double gauge_max = 10000;
  bool hard = false;             // an empty gauge fails the play
  bool absolute_deltas = false;  // the four deltas below replace the computed ones
  // Multipliers of the computed gauge steps, or absolute steps when
  // `absolute_deltas`.
  double delta_perfect = 1, delta_cool = 1, delta_great = 1, delta_good = 1;
  // Absolute gauge steps.
  double delta_safe = 0, delta_miss = 0, delta_poor = 0;
  int clear_kind = 4;           // PlayResult given to a cleared play
  double score_bonus_rate = 0;  // a cleared play's score is multiplied by 1 + this
};

class PlayOption {
 public:
  static constexpr int kScrollSpeedCount = 28;
  static constexpr int kShuffleCount = 3;
  static constexpr int kRowCount = 3;

  PlayOption();
  virtual ~PlayOption() = default;

  // Loading-screen rows: 0 scroll speed, 1 shuffle, 2 game level; the
  // cursor wraps around.
  void CursorUp();
  void CursorDown();
  // Steps the value of the row at `cursor`: scroll speed stops at its ends,
  // shuffle and game level wrap around; a locked option does not move.
  void ValueLeft();
  void ValueRight();
  // The scroll speed steps on their own (during play); both return the new
  // multiplier. From a fixed multiplier they step to the table's next value
  // below or above it and clear the fixed one.
  double ScrollSpeedDown();
  double ScrollSpeedUp();

  // The multiplier in force: fixed_multiplier when set, else the one at
  // `scroll_speed` (index 3 = 1.0).
  double ScrollSpeed() const;
  static double ScrollSpeedAt(int index);
  // The game level at `game_level` (the first one when the index is out of
  // the table).
  const GameLevel& CurrentGameLevel() const;
  // "NONE", "MIRROR", "LINE-RANDOM", "????" for any other value.
  const char* ShuffleName() const;
  // The description shown for a row (UTF-8); "" for a row outside 0..2.
  std::string RowDescription(int row) const;
  std::string RowDescription() const { return RowDescription(cursor); }

  // Remembers the player's own values of the options that are not locked
  // (a locked option holds a forced value, never the player's).
  void Save();
  // Gives every locked option its saved value back and unlocks it.
  void Restore();
  // Saves, then sets and locks each given value (-1 leaves that option
  // free). A value outside its option's range is ignored.
  void ForceForStage(int forced_shuffle, int forced_game_level);

  int saved_scroll_speed = 3;
  int saved_shuffle = 0;
  int saved_game_level = 0;
  int cursor = 0;
  int scroll_speed = 3;  // 0..27
  // > 0: the multiplier of this play instead of the table's (a fixed green
  // number computed it from the chart's tempo); 0: none.
  double fixed_multiplier = 0;
  bool scroll_speed_locked = false;
  int shuffle = 0;  // 0 NONE, 1 MIRROR, 2 LINE-RANDOM
  bool shuffle_locked = false;
  int game_level = 0;  // index into game_levels
  std::vector<GameLevel> game_levels;
  bool game_level_locked = false;
};

}  // namespace q2
