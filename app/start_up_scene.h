// Scene 0, the start-up scene: its paint shows the splash picture (resource
// 102, 1024x768) and then runs the start-up sequence once; when that fails
// the game quits. The game owns one and hands it its start-up sequence.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/graphics.h"

namespace q2 {

class StartUpScreen {
 public:
  // The start-up sequence: true when the game can go on (it then changes
  // the scene), false to quit.
  using StartUpFunction = std::function<bool()>;

  // One frame of scene 0: clear to opaque black, the splash at 0,0 (source
  // 0,0-1024,768, unscaled, white), present; then, the first time, the
  // start-up sequence (when there is one), after which the splash is
  // released. False when the start-up sequence failed.
  bool Paint(GraphicsDevice& device, const StartUpFunction& start_up);

  // Releases the splash texture if it is loaded, and forgets that the
  // start-up sequence ran.
  void Reset();

 private:
  // Kept while the scene lasts, so a start-up that has not moved on yet
  // does not reload it every frame.
  std::unique_ptr<Texture> splash_;
  bool splash_failed_ = false;
  bool started_ = false;
};

}  // namespace q2
