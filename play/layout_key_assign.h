// The key assignment of every game layout: one input file per layout in the
// input settings directory ("quorel2_data/settings/input"), each in the
// format of PlayKeyAssign: "5KEY.xml", "7KEY.xml", "10KEY.xml", "14KEY.xml"
// and "9BUTTON.xml" (chart/game_layout.h names them). A play uses the
// assignment of its chart's layout.
//
// The game owns one (Game::layout_key_assign), loaded on the main thread at
// start-up; the input thread only reads it.
#pragma once

#include <array>
#include <string>

#include "chart/game_layout.h"
#include "play/play_key_assign.h"

namespace q2 {

class LayoutKeyAssign {
 public:
  // Reads each layout's file from `input_dir`; a missing or malformed file
  // leaves that layout without codes (its lanes cannot be played) and the
  // others as read. The number of files read.
  int Load(const std::string& input_dir);

  const PlayKeyAssign& For(GameLayout layout) const { return keys_[static_cast<size_t>(layout)]; }
  PlayKeyAssign& For(GameLayout layout) { return keys_[static_cast<size_t>(layout)]; }

 private:
  std::array<PlayKeyAssign, kGameLayoutCount> keys_;
};

}  // namespace q2
