// Play options the player changes on the loading screen (scroll speed,
// shuffle, game level) with the fixed table of game levels, and the key
// assignment of the two sides' lanes.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace q2 {

struct GameLevel {
  std::string name;
  std::string description;
  double gauge_start = 0;
  double gauge_clear_line = 0;
  double gauge_max = 10000;
  bool hard = false;
  bool absolute_deltas = false;
  double delta_perfect = 1, delta_cool = 1, delta_great = 1, delta_good = 1;
  double delta_safe = 0, delta_miss = 0, delta_poor = 0;
  int clear_kind = 4;
  double score_bonus_rate = 0;
};

class PlayOption {
 public:
  PlayOption();
  virtual ~PlayOption() = default;

  int saved_scroll_speed = 3;
  int saved_shuffle = 0;
  int saved_game_level = 0;
  int cursor = 0;
  int scroll_speed = 3;
  bool scroll_speed_locked = false;
  int shuffle = 0;  // 0 NONE, 1 MIRROR, 2 LINE-RANDOM
  bool shuffle_locked = false;
  int game_level = 0;
  std::vector<GameLevel> game_levels;
  bool game_level_locked = false;
};

}  // namespace q2
