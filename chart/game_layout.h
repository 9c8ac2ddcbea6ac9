// The game layouts a chart is played in: which lanes of the 36 of each side
// a player has keys for, the order they are drawn in from left to right,
// and which of them is a turntable (scratch).
//
//   5k   side 1: scratch 6, keys 1-5
//   7k   side 1: scratch 6, keys 1-5, 8, 9
//   10k  5k on both sides; side 2's scratch sits on the far right
//   14k  7k on both sides; side 2's scratch sits on the far right
//   9b   nine buttons: side 1 lanes 1-5, side 2 lanes 2-5
//
// The layout is found once per chart from the lanes its notes use (after
// branches are resolved, before any shuffle). Lanes outside the layout are
// still judged; they have no key and are not drawn. Pure data and
// functions, any thread.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace q2 {

enum class GameLayout : int {
  k5Key = 0,
  k7Key = 1,
  k10Key = 2,
  k14Key = 3,
  kNineButton = 4,
};
constexpr int kGameLayoutCount = 5;

// One lane of a layout. `key`: 1-based key number on its side (1..7 in key
// order, the scratch 0; the nine buttons count 1..9 across both sides).
struct LayoutLane {
  int side = 1;  // 1 or 2
  int lane = 0;  // 0..35
  int key = 0;
  bool scratch = false;
};

// "5k", "7k", "10k", "14k", "9b".
const char* GameLayoutName(GameLayout layout);
// The layout named `name` (as GameLayoutName writes it, any ASCII case);
// false for any other text.
bool ParseGameLayout(std::string_view name, GameLayout* layout);
// The layout as the screens show it: "5 KEYS", "7 KEYS", "10 KEYS DP",
// "14 KEYS DP", "9 BUTTONS".
const char* GameLayoutTitle(GameLayout layout);
// The key file of the layout under "quorel2_data/settings/input": "5KEY.xml",
// "7KEY.xml", "10KEY.xml", "14KEY.xml", "9BUTTON.xml".
const char* GameLayoutKeyFile(GameLayout layout);
// Every layout, in enum order.
std::span<const GameLayout> AllGameLayouts();

bool IsDoubleLayout(GameLayout layout);
// The lanes of the layout in drawing order, left to right.
std::span<const LayoutLane> GameLayoutLanes(GameLayout layout);
// Whether (side, lane) is one of the layout's lanes.
bool LayoutHasLane(GameLayout layout, int side, int lane);

// The groups of lanes the lane shuffle moves among themselves, each in key
// order: the keys of each side (never a scratch) for 5k..14k, the nine
// buttons as one group for 9b.
std::span<const std::span<const LayoutLane>> GameLayoutShuffleGroups(GameLayout layout);

// Which lanes of each side hold notes (visible, long-note or mine objects).
struct ChartLaneUse {
  std::array<std::array<bool, 36>, 2> used{};  // [side - 1][lane]
  // The #PLAYER value (3: both sides), 0 when absent.
  int player = 0;
  bool Used(int side, int lane) const { return used[side - 1][lane]; }
  void Mark(int side, int lane) { used[side - 1][lane] = true; }
};

// Whether `file_name` ends in ".pms" (any ASCII case): a chart of the nine
// buttons whatever its lanes.
bool IsNineButtonFileName(std::string_view file_name);

// The layout of a chart: a ".pms" file is 9b; notes on side-2 lanes 2-5
// with none on side-2 lanes 1, 6, 8, 9 and none on side-1 lanes 6, 8, 9 are
// 9b; otherwise notes on side 2 (or #PLAYER 3) make a double layout, and
// notes on lanes 8 or 9 of either side make it 7 keys, else 5 keys.
GameLayout DetectGameLayout(const ChartLaneUse& use, bool pms_file);

}  // namespace q2
