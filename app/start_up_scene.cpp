#include "app/start_up_scene.h"

#include <memory>

#include "app/main_loop.h"
#include "app/resources.h"
#include "platform/trace.h"

namespace q2 {

namespace {

struct StartUpScene {
  StartUpFunction start_up;
  std::unique_ptr<Texture> splash;
  bool splash_failed = false;
  bool started = false;
};

StartUpScene& Scene() {
  static StartUpScene scene;
  return scene;
}

}  // namespace

void SetStartUp(StartUpFunction start_up) {
  Scene().start_up = std::move(start_up);
}

void PaintStartUpScene(GraphicsDevice& device) {
  StartUpScene& scene = Scene();
  // The splash is kept while the scene lasts, so a start-up that has not
  // moved on yet does not reload it every frame.
  if (!scene.splash && !scene.splash_failed) {
    if (LoadResourceTexture(&device, kResourceSplash, &scene.splash) != 0) {
      DebugTrace("PaintStartUpScene: no splash picture\n");
      scene.splash_failed = true;
    }
  }
  device.BeginFrame();
  if (scene.splash) {
    const Rect source{0, 0, kCanvasWidth, kCanvasHeight};
    device.DrawSprite(*scene.splash, &source, 0, 0);
  }
  device.EndFrame();
  if (scene.start_up && !scene.started) {
    scene.started = true;
    const bool ok = scene.start_up();
    scene.splash.reset();
    if (!ok) {
      DebugTrace("StartUp: failed\n");
      PostQuitMessage(kRefusedStartExitCode);
    }
  }
}

void ResetStartUpScene() {
  StartUpScene& scene = Scene();
  scene.splash.reset();
  scene.splash_failed = false;
  scene.started = false;
}

}  // namespace q2
