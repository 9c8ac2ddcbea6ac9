/*
 * Defines the shell's shared atomics, beginning in start-up and standard mode.
 */
#include "app/globals.h"

namespace q2 {

std::atomic<int> g_scene{kSceneStartUp};
std::atomic<PlayMode> g_play_mode{PlayMode::kStandard};

}  // namespace q2
