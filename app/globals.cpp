#include "app/globals.h"

namespace q2 {

std::atomic<int> g_scene{kSceneStartUp};
std::atomic<int> g_play_mode{kModeStandard};

}  // namespace q2
