/*
 * Draws the splash and ends the frame before calling the start-up sequence, so the picture can be
 * seen while that call blocks.
 */
#include "app/start_up_scene.h"

#include "app/resources.h"
#include "platform/trace.h"

namespace q2 {

bool StartUpScreen::Paint(GraphicsDevice& device, const StartUpFunction& start_up) {
  if (!splash_ && !splash_failed_) {
    if (LoadResourceTexture(&device, kResourceSplash, &splash_) != 0) {
      DebugTrace("StartUpScreen: no splash picture\n");
      // Remembered so that a missing picture is not looked up again on every paint.
      splash_failed_ = true;
    }
  }
  device.BeginFrame();
  if (splash_) {
    const Rect source{0, 0, kCanvasWidth, kCanvasHeight};
    device.DrawSprite(*splash_, &source, 0, 0);
  }
  device.EndFrame();
  if (!start_up || started_) return true;
  // Set before the call, so a paint during or after it cannot start the sequence twice.
  started_ = true;
  const bool ok = start_up();
  splash_.reset();
  if (!ok) DebugTrace("StartUp: failed\n");
  return ok;
}

void StartUpScreen::Reset() {
  splash_.reset();
  splash_failed_ = false;
  started_ = false;
}

}  // namespace q2
