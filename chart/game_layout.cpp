/*
 * Describes the five key layouts as constant tables and answers questions about them.
 * GameLayoutLanes hands out the rows, LayoutHasLane searches them, and the shuffle groups are
 * windows into the same rows. ParseGameLayout reverses GameLayoutName, while DetectGameLayout
 * works a layout out from the lanes a chart uses. The returned spans point into static tables, so
 * they stay valid for the whole run. In the switches, a value outside the five cases falls back to
 * nine buttons.
 */
#include "chart/game_layout.h"

#include <initializer_list>

namespace q2 {
namespace {

// Each row holds a side, a lane, a key number counted from 1 and a scratch flag; the scratch has
// key number 0. Row order matters, because the shuffle groups below cut these tables by index.
constexpr LayoutLane kLayoutLanes5[] = {
    {1, 6, 0, true},  {1, 1, 1, false}, {1, 2, 2, false},
    {1, 3, 3, false}, {1, 4, 4, false}, {1, 5, 5, false},
};
// Keys 6 and 7 sit on lanes 8 and 9, since lane 6 is the scratch.
constexpr LayoutLane kLayoutLanes7[] = {
    {1, 6, 0, true},  {1, 1, 1, false}, {1, 2, 2, false}, {1, 3, 3, false},
    {1, 4, 4, false}, {1, 5, 5, false}, {1, 8, 6, false}, {1, 9, 7, false},
};
constexpr LayoutLane kLayoutLanes10[] = {
    {1, 6, 0, true},  {1, 1, 1, false}, {1, 2, 2, false}, {1, 3, 3, false},
    {1, 4, 4, false}, {1, 5, 5, false}, {2, 1, 1, false}, {2, 2, 2, false},
    {2, 3, 3, false}, {2, 4, 4, false}, {2, 5, 5, false}, {2, 6, 0, true},
};
constexpr LayoutLane kLayoutLanes14[] = {
    {1, 6, 0, true},  {1, 1, 1, false}, {1, 2, 2, false}, {1, 3, 3, false},
    {1, 4, 4, false}, {1, 5, 5, false}, {1, 8, 6, false}, {1, 9, 7, false},
    {2, 1, 1, false}, {2, 2, 2, false}, {2, 3, 3, false}, {2, 4, 4, false},
    {2, 5, 5, false}, {2, 8, 6, false}, {2, 9, 7, false}, {2, 6, 0, true},
};
// There is no scratch here, and the key number runs on across the sides: lane 2 of side 2 is
// button 6.
constexpr LayoutLane kLayoutLanes9[] = {
    {1, 1, 1, false}, {1, 2, 2, false}, {1, 3, 3, false}, {1, 4, 4, false}, {1, 5, 5, false},
    {2, 2, 6, false}, {2, 3, 7, false}, {2, 4, 8, false}, {2, 5, 9, false},
};

// Starts at row 1 to leave the scratch out of the group.
constexpr std::span<const LayoutLane> kLayoutGroups5[] = {std::span(kLayoutLanes5).subspan(1, 5)};
constexpr std::span<const LayoutLane> kLayoutGroups7[] = {std::span(kLayoutLanes7).subspan(1, 7)};
// Rows 1 to 5 and 6 to 10 are the keys of the two sides, with the scratches in rows 0 and 11.
// Separate groups keep each side's keys apart.
constexpr std::span<const LayoutLane> kLayoutGroups10[] = {std::span(kLayoutLanes10).subspan(1, 5),
                                                           std::span(kLayoutLanes10).subspan(6, 5)};
constexpr std::span<const LayoutLane> kLayoutGroups14[] = {std::span(kLayoutLanes14).subspan(1, 7),
                                                           std::span(kLayoutLanes14).subspan(8, 7)};
// One group over all nine rows, so it spans both sides.
constexpr std::span<const LayoutLane> kLayoutGroups9[] = {std::span(kLayoutLanes9)};

// ParseGameLayout tries just the layouts listed here, so one left out could not be found by name.
constexpr GameLayout kAllLayouts[] = {GameLayout::k5Key, GameLayout::k7Key, GameLayout::k10Key,
                                      GameLayout::k14Key, GameLayout::kNineButton};

char LayoutLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

const char* GameLayoutName(GameLayout layout) {
  switch (layout) {
    case GameLayout::k5Key:
      return "5k";
    case GameLayout::k7Key:
      return "7k";
    case GameLayout::k10Key:
      return "10k";
    case GameLayout::k14Key:
      return "14k";
    case GameLayout::kNineButton:
      return "9b";
  }
  return "9b";
}

bool ParseGameLayout(std::string_view name, GameLayout* layout) {
  for (GameLayout candidate : kAllLayouts) {
    const std::string_view known = GameLayoutName(candidate);
    // Equal length keeps known[i] within bounds and rules out partial matches. Only the input is
    // lower-cased below, so GameLayoutName has to return lower-case names.
    if (known.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i) same = same && LayoutLowerAscii(name[i]) == known[i];
    if (same) {
      *layout = candidate;
      return true;
    }
  }
  return false;
}

const char* GameLayoutTitle(GameLayout layout) {
  switch (layout) {
    case GameLayout::k5Key:
      return "5 KEYS";
    case GameLayout::k7Key:
      return "7 KEYS";
    case GameLayout::k10Key:
      return "10 KEYS DP";
    case GameLayout::k14Key:
      return "14 KEYS DP";
    case GameLayout::kNineButton:
      return "9 BUTTONS";
  }
  return "9 BUTTONS";
}

const char* GameLayoutKeyFile(GameLayout layout) {
  switch (layout) {
    case GameLayout::k5Key:
      return "5KEY.xml";
    case GameLayout::k7Key:
      return "7KEY.xml";
    case GameLayout::k10Key:
      return "10KEY.xml";
    case GameLayout::k14Key:
      return "14KEY.xml";
    case GameLayout::kNineButton:
      return "9BUTTON.xml";
  }
  return "9BUTTON.xml";
}

std::span<const GameLayout> AllGameLayouts() {
  return kAllLayouts;
}

bool IsDoubleLayout(GameLayout layout) {
  return layout == GameLayout::k10Key || layout == GameLayout::k14Key;
}

std::span<const LayoutLane> GameLayoutLanes(GameLayout layout) {
  switch (layout) {
    case GameLayout::k5Key:
      return kLayoutLanes5;
    case GameLayout::k7Key:
      return kLayoutLanes7;
    case GameLayout::k10Key:
      return kLayoutLanes10;
    case GameLayout::k14Key:
      return kLayoutLanes14;
    case GameLayout::kNineButton:
      return kLayoutLanes9;
  }
  return kLayoutLanes9;
}

bool LayoutHasLane(GameLayout layout, int side, int lane) {
  for (const LayoutLane& l : GameLayoutLanes(layout)) {
    if (l.side == side && l.lane == lane) return true;
  }
  return false;
}

std::span<const std::span<const LayoutLane>> GameLayoutShuffleGroups(GameLayout layout) {
  switch (layout) {
    case GameLayout::k5Key:
      return kLayoutGroups5;
    case GameLayout::k7Key:
      return kLayoutGroups7;
    case GameLayout::k10Key:
      return kLayoutGroups10;
    case GameLayout::k14Key:
      return kLayoutGroups14;
    case GameLayout::kNineButton:
      return kLayoutGroups9;
  }
  return kLayoutGroups9;
}

bool IsNineButtonFileName(std::string_view file_name) {
  constexpr std::string_view kExtension = ".pms";
  if (file_name.size() < kExtension.size()) return false;
  const std::string_view tail = file_name.substr(file_name.size() - kExtension.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (LayoutLowerAscii(tail[i]) != kExtension[i]) return false;
  }
  return true;
}

GameLayout DetectGameLayout(const ChartLaneUse& use, bool pms_file) {
  if (pms_file) return GameLayout::kNineButton;
  auto any = [&](int side, std::initializer_list<int> lanes) {
    for (int lane : lanes) {
      if (use.Used(side, lane)) return true;
    }
    return false;
  };
  // This has to come before the side 2 test, which would take such a chart for 10 keys. Notes on
  // lanes 1 to 5 of side 1 and 2 to 5 of side 2 give nine buttons; one more on lane 1 of side 2
  // makes it 10 keys.
  if (any(2, {2, 3, 4, 5}) && !any(2, {1, 6, 8, 9}) && !any(1, {6, 8, 9})) {
    return GameLayout::kNineButton;
  }
  bool side2 = use.player == 3;
  // Any lane number from 0 to 35 counts, even one that no layout lists, so a single mark on side 2
  // is enough.
  for (int lane = 0; lane < 36; ++lane) side2 = side2 || use.Used(2, lane);
  const bool seven = any(1, {8, 9}) || any(2, {8, 9});
  if (side2) return seven ? GameLayout::k14Key : GameLayout::k10Key;
  // With side 2 and lanes 8 and 9 unused, even a chart without notes comes out as 5 keys.
  return seven ? GameLayout::k7Key : GameLayout::k5Key;
}

}  // namespace q2
