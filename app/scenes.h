// The scene objects of the scene machine, one per scene number.
#pragma once

#include <array>
#include <memory>

namespace q2 {

class Scene;
class SceneMachine;

// Scenes 0..9 (slot 1 holds an empty scene: number 1 is not used).
std::array<std::unique_ptr<Scene>, 10> MakeScenes(SceneMachine& machine);

}  // namespace q2
