/*
 * Holds the three option rows of the loading screen and turns cursor and value steps into new
 * settings. The constructor fills the gauge table that the game level row indexes; scroll speed
 * comes either from a computed table or from a fixed multiplier that overrides it. Each option has
 * a lock that blocks stepping. ForceForStage saves the player's values before it sets and locks
 * forced ones, and Restore later undoes exactly the locked options.
 */
#include "play/play_option.h"

#include "base/text_util.h"

namespace q2 {

namespace {

// The gauge top is 10000 for every level. With absolute_deltas false, perfect, cool, great and
// good multiply the computed steps, while safe, miss and poor are gauge amounts themselves.
GameLevel MakeLevel(const char* name, const char* description, double start, double clear_line,
                    bool hard, double perfect, double cool, double great, double good, double safe,
                    double miss, double poor, int clear_kind, double bonus) {
  GameLevel level;
  level.name = name;
  level.description = description;
  level.gauge_start = start;
  level.gauge_clear_line = clear_line;
  level.gauge_max = 10000;
  level.hard = hard;
  level.absolute_deltas = false;
  level.delta_perfect = perfect;
  level.delta_cool = cool;
  level.delta_great = great;
  level.delta_good = good;
  level.delta_safe = safe;
  level.delta_miss = miss;
  level.delta_poor = poor;
  level.clear_kind = clear_kind;
  level.score_bonus_rate = bonus;
  return level;
}

}  // namespace

PlayOption::PlayOption() {
  // The order here is the meaning of game_level: 0 NORMAL, 1 EASY, 2 HARD. The first entry is also
  // what CurrentGameLevel falls back to for an index outside the table.
  game_levels.push_back(MakeLevel("NORMAL", "ふつうのゲージです。", 2500, 8000, false, 1.0, 1.0,
                                  1.0, 1.0, 0, -500, -250, 4, 0));
  game_levels.push_back(MakeLevel("EASY", "ゆるふわゲージです(スコア倍率 x0.5)。", 2500, 7000,
                                  false, 1.2, 1.2, 1.2, 1.2, 10, -400, -100, 5, -0.5));
  game_levels.push_back(MakeLevel(
      "HARD", "きつめのゲージです(スコア倍率 x1.5)。ゲージが空になるとゲームオーバーです。", 5000,
      9000, true, 1.0, 0.8, 0.5, 0.25, 0, -800, -400, 3, 0.5));
}

void PlayOption::CursorUp() {
  // The last argument of StepInRange is 1 for a value that wraps around and 0 for one that stops
  // at its ends.
  cursor = StepInRange(cursor, -1, 0, kRowCount - 1, 1);
}
void PlayOption::CursorDown() {
  cursor = StepInRange(cursor, 1, 0, kRowCount - 1, 1);
}

void PlayOption::ValueLeft() {
  switch (cursor) {
    case 0:
      // No lock test here, unlike the other rows: the step functions test scroll_speed_locked
      // themselves, since they are also called directly during play.
      ScrollSpeedDown();
      break;
    case 1:
      if (!shuffle_locked) shuffle = StepInRange(shuffle, -1, 0, kShuffleCount - 1, 1);
      break;
    case 2:
      // The empty test matters because the upper bound would otherwise be -1.
      if (!game_level_locked && !game_levels.empty()) {
        game_level = StepInRange(game_level, -1, 0, static_cast<int>(game_levels.size()) - 1, 1);
      }
      break;
    default:
      break;
  }
}

void PlayOption::ValueRight() {
  switch (cursor) {
    case 0:
      ScrollSpeedUp();
      break;
    case 1:
      if (!shuffle_locked) shuffle = StepInRange(shuffle, 1, 0, kShuffleCount - 1, 1);
      break;
    case 2:
      if (!game_level_locked && !game_levels.empty()) {
        game_level = StepInRange(game_level, 1, 0, static_cast<int>(game_levels.size()) - 1, 1);
      }
      break;
    default:
      break;
  }
}

double PlayOption::ScrollSpeedDown() {
  if (scroll_speed_locked) return ScrollSpeed();
  if (fixed_multiplier > 0) {
    // The table step just below the multiplier in force.
    int index = kScrollSpeedCount - 1;
    while (index > 0 && ScrollSpeedAt(index) >= fixed_multiplier) --index;
    scroll_speed = index;
    fixed_multiplier = 0;
  } else {
    scroll_speed = StepInRange(scroll_speed, -1, 0, kScrollSpeedCount - 1, 0);
  }
  return ScrollSpeed();
}

// The mirror search, up from the bottom to the first step strictly above: a fixed 1.1 gives index
// 4 (1.25), and 10.0 or more ends at the last index.
double PlayOption::ScrollSpeedUp() {
  if (scroll_speed_locked) return ScrollSpeed();
  if (fixed_multiplier > 0) {
    int index = 0;
    while (index < kScrollSpeedCount - 1 && ScrollSpeedAt(index) <= fixed_multiplier) ++index;
    scroll_speed = index;
    fixed_multiplier = 0;
  } else {
    scroll_speed = StepInRange(scroll_speed, 1, 0, kScrollSpeedCount - 1, 0);
  }
  return ScrollSpeed();
}

// An index outside the table is clamped to its ends. Index 15 gives 4.0 by the first formula, 16
// gives 4.5 and 27 gives 10.0 by the second, so the two ranges join without a gap or a repeat.
double PlayOption::ScrollSpeedAt(int index) {
  if (index < 0) index = 0;
  if (index > kScrollSpeedCount - 1) index = kScrollSpeedCount - 1;
  // 0.25 .. 4.0 in quarters, then 4.5 .. 10.0 in halves.
  return index <= 15 ? 0.25 * (index + 1) : 4.0 + 0.5 * (index - 15);
}

double PlayOption::ScrollSpeed() const {
  if (fixed_multiplier > 0) return fixed_multiplier;
  return ScrollSpeedAt(scroll_speed);
}

const GameLevel& PlayOption::CurrentGameLevel() const {
  // Static so that the returned reference outlives the call; it holds the default gauge values of
  // GameLevel.
  static const GameLevel kNone;
  if (game_levels.empty()) return kNone;
  if (game_level < 0 || game_level >= static_cast<int>(game_levels.size())) return game_levels[0];
  return game_levels[game_level];
}

const char* PlayOption::ShuffleName() const {
  switch (shuffle) {
    case 0:
      return "NONE";
    case 1:
      return "MIRROR";
    case 2:
      return "LINE-RANDOM";
    default:
      return "????";
  }
}

std::string PlayOption::RowDescription(int row) const {
  switch (row) {
    case 0:
      return "譜面のスクロール速度を変更します。";
    case 1:
      switch (shuffle) {
        case 0:
          return "普通の譜面で遊びます。";
        case 1:
          return "譜面を左右反転します。";
        case 2:
          return "譜面をライン単位でシャッフルします。";
        default:
          return "";
      }
    case 2:
      return CurrentGameLevel().description;
    default:
      return "";
  }
}

// Skipping locked options is what lets a second forced stage follow without a Restore between: the
// saved value stays the player's and is not replaced by the forced one.
void PlayOption::Save() {
  if (!scroll_speed_locked) saved_scroll_speed = scroll_speed;
  if (!shuffle_locked) saved_shuffle = shuffle;
  if (!game_level_locked) saved_game_level = game_level;
}

// Unlocked options are left alone, so a change the player made to them since Save survives. The
// fixed multiplier is not part of the saved state.
void PlayOption::Restore() {
  if (scroll_speed_locked) {
    scroll_speed = saved_scroll_speed;
    scroll_speed_locked = false;
  }
  if (shuffle_locked) {
    shuffle = saved_shuffle;
    shuffle_locked = false;
  }
  if (game_level_locked) {
    game_level = saved_game_level;
    game_level_locked = false;
  }
}

void PlayOption::ForceForStage(int forced_shuffle, int forced_game_level) {
  // Must come before the locks are set, as Save passes over locked options and the player's value
  // would be lost.
  Save();
  if (forced_shuffle >= 0 && forced_shuffle < kShuffleCount) {
    shuffle = forced_shuffle;
    shuffle_locked = true;
  }
  // An ignored value does not unlock anything: a lock set by an earlier call stays until Restore.
  if (forced_game_level >= 0 && forced_game_level < static_cast<int>(game_levels.size())) {
    game_level = forced_game_level;
    game_level_locked = true;
  }
}

}  // namespace q2
