// The key assignment: up to four input codes for each of the 36 lanes of
// both sides, read once at start-up from the input XML file
// ("quorel2_data/settings/input/9BUTTON.xml"). Input codes: 0..255 keyboard
// keys (DirectInput key codes), 270 + 44 * controller + slot for controller
// axes and buttons; -1 = no code.
//
// File layout:
//   <input><input_list>
//     <line ch="11"><dxi_index>30</dxi_index><dxi_index>282</dxi_index></line>
//     ...
//   </input_list></input>
// `ch` is a channel: its first character the side ("1" or "2"), the rest
// the lane in base 36.
//
// The game owns one per game layout (Game::layout_key_assign,
// play/layout_key_assign.h). Loaded on the main thread before play; the
// input thread only reads it.
#pragma once

#include <array>
#include <string>

namespace q2 {

class PlayKeyAssign {
 public:
  static constexpr int kLaneCount = 36;
  static constexpr int kCodesPerLane = 4;
  using LaneCodes = std::array<int, kCodesPerLane>;

  PlayKeyAssign();
  virtual ~PlayKeyAssign() = default;

  // Reads the input XML at `path` (either separator, case-insensitive
  // names). True when the file parsed; a file that does not parse leaves
  // every code as it was. Lines of another side, lanes outside 0..35 and
  // dxi_index children past the fourth are ignored; slots a line does not
  // name keep their codes.
  bool Load(const std::string& path);

  // The codes of `side` (1 or 2) and `lane` (0..35), in the order the input
  // thread tests them; a negative code ends the list. All -1 for a side or
  // lane outside the table.
  const LaneCodes& Codes(int side, int lane) const;

  std::array<LaneCodes, kLaneCount> side1_codes;
  std::array<LaneCodes, kLaneCount> side2_codes;
};

}  // namespace q2
