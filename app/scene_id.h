// The scenes of the game by number. Number 1 is not used; a new scene takes
// the next free number and a slot in kSceneIdCount.
#pragma once

#include <string>

namespace q2 {

enum class SceneId : int {
  kStartUp = 0,
  kPackageMenu = 2,
  kSelect = 3,
  kDirectPlayOption = 4,
  kLoading = 5,
  kChartLoad = 6,
  kPlay = 7,
  kResult = 8,
  kTotalResult = 9,
  kSettings = 10,
};

// Scene numbers are 0 .. kSceneIdCount - 1.
constexpr int kSceneIdCount = 11;

constexpr int SceneNumber(SceneId id) {
  return static_cast<int>(id);
}

inline std::string SceneText(SceneId id) {
  return std::to_string(SceneNumber(id));
}

}  // namespace q2
