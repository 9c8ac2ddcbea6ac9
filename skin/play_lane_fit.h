// A play skin drawn for a chart of another layout than its own: the lanes
// of the chart's layout are laid across the skin's own playfield (from the
// left edge of its leftmost note to the right edge of its rightmost), a
// turntable half as wide again as a key, each lane with the graphics of the
// skin's lane nearest in drawing order moved to its place. So every lane of
// the chart is drawn, also when a mode names no play skin for the layout.
//
// Main thread, outside play (with the skin's per-play reset).
#pragma once

#include <array>
#include <memory>

#include "chart/game_layout.h"

namespace q2 {

class BMSPlayData;
class PlaySkin;
struct PlayLaneSkin;

class PlayLaneFit {
 public:
  PlayLaneFit();
  ~PlayLaneFit();

  // Lays `skin`'s lanes out for `layout` (the lane lists become the
  // layout's): the skin's own lanes for its own layout, and for another
  // when `chart` is given and the skin has a note graphic on every lane the
  // chart's notes and mines use; the fitted lanes otherwise. A skin without
  // a note graphic in its own lanes keeps them as they are.
  void Apply(PlaySkin* skin, GameLayout layout, const BMSPlayData* chart = nullptr);

 private:
  // The skin's lanes as it read them, kept while fitted lanes replace them.
  std::unique_ptr<std::array<std::array<PlayLaneSkin, 36>, 2>> original_;
};

}  // namespace q2
