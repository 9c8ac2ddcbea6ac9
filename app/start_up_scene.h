// Scene 0, the start-up scene: its paint shows the splash picture (resource
// 102, 1024x768) and then runs the start-up sequence once; when that fails
// the game quits. The start-up sequence itself belongs to the scene machine,
// which installs it with SetStartUp; until then the splash stays up.
// Main thread only.
#pragma once

#include <functional>

#include "platform/graphics.h"

namespace q2 {

// The start-up sequence: true when the game can go on (it then changes the
// scene), false to quit.
using StartUpFunction = std::function<bool()>;
void SetStartUp(StartUpFunction start_up);

// One frame of scene 0: clear to opaque black, the splash at 0,0 (source
// 0,0-1024,768, unscaled, white), present; then, the first time, the
// start-up sequence, after which the splash is released.
void PaintStartUpScene(GraphicsDevice& device);

// Releases the splash texture if it is loaded, and forgets that the start-up
// sequence ran.
void ResetStartUpScene();

}  // namespace q2
