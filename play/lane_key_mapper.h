// Turns changes of input codes into key changes of the lanes, through the
// key assignment: a lane is down while any of its codes (up to four, a
// negative code ending the list) is active, and a lane change is emitted
// only when that changes. A code assigned to several lanes changes each of
// them (lanes 0..35, side 1 then side 2). A lane without codes never goes
// down.
//
// Owned and used by the input thread only.
#pragma once

#include <array>
#include <vector>

#include "platform/input.h"
#include "play/play_context.h"

namespace q2 {

class PlayKeyAssign;

class LaneKeyMapper {
 public:
  explicit LaneKeyMapper(const PlayKeyAssign& keys);

  // Applies `change` (stamped where it was read) and appends the lane
  // changes it causes, with the same stamp, to `out`.
  void Map(const InputChange& change, std::vector<LaneChange>* out);

 private:
  struct LaneRef {
    int side;
    int lane;
  };
  bool LaneDown(int side, int lane) const;

  std::array<std::array<std::array<int, 4>, kLaneCount>, 2> codes_{};
  std::array<std::vector<LaneRef>, kInputCodeCount> lanes_of_code_;
  std::array<bool, kInputCodeCount> active_{};
  std::array<std::array<bool, kLaneCount>, 2> lane_down_{};
};

}  // namespace q2
