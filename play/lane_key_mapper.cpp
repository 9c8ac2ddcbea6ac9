/*
 * Turns input code changes into lane changes by way of a reverse index: the constructor lists, for
 * each code, the lanes it drives, so Map looks at those lanes alone. LaneDown then recomputes the
 * lane from its codes, so letting go of one of two held codes emits nothing.
 */
#include "play/lane_key_mapper.h"

#include "play/play_key_assign.h"

namespace q2 {

LaneKeyMapper::LaneKeyMapper(const PlayKeyAssign& keys) {
  for (int l = 0; l < kLaneCount; ++l) {
    for (int side = 1; side <= 2; ++side) {
      const PlayKeyAssign::LaneCodes& codes = keys.Codes(side, l);
      auto& mine = codes_[side - 1][l];
      mine.fill(-1);
      for (int i = 0; i < 4 && i < static_cast<int>(codes.size()); ++i) {
        if (codes[i] < 0) break;
        mine[i] = codes[i];
        if (codes[i] < kInputCodeCount) {
          auto& refs = lanes_of_code_[codes[i]];
          // Lanes are visited in order, so a code repeated within one lane can only match the last
          // entry.
          if (refs.empty() || refs.back().side != side || refs.back().lane != l) {
            refs.push_back(LaneRef{side, l});
          }
        }
      }
    }
  }
}

bool LaneKeyMapper::LaneDown(int side, int lane) const {
  for (int code : codes_[side - 1][lane]) {
    if (code < 0) break;
    if (code < kInputCodeCount && active_[code]) return true;
  }
  return false;
}

void LaneKeyMapper::Map(const InputChange& change, std::vector<LaneChange>* out) {
  if (change.code < 0 || change.code >= kInputCodeCount) return;
  active_[change.code] = change.down;
  for (const LaneRef& ref : lanes_of_code_[change.code]) {
    const bool down = LaneDown(ref.side, ref.lane);
    bool& was = lane_down_[ref.side - 1][ref.lane];
    if (down == was) continue;
    was = down;
    out->push_back(LaneChange{change.ms, ref.side, ref.lane, down});
  }
}

}  // namespace q2
