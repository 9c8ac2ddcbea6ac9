#include "app/main_loop.h"

#include <SDL.h>

#include <array>

#include "app/globals.h"
#include "app/start_up_scene.h"
#include "app/virtual_key.h"
#include "platform/clock.h"

namespace q2 {

namespace {

// How long a pass waits for the first event before it goes on to draw.
constexpr int kEventWaitMs = 1;

struct MainLoopState {
  EventListener listener;
  std::array<SceneUpdate, kSceneCount> updates;
  std::array<SceneUpdate, kSceneCount> passes;
  PaintHandler paint;
  KeyHandler keys;
  bool quit = false;
  int exit_code = 0;
  MainLoopStats stats;
};

MainLoopState& State() {
  static MainLoopState state;
  return state;
}

void DefaultPaint(GraphicsDevice& device) {
  if (g_scene.load() == kSceneStartUp) {
    PaintStartUpScene(device);
    return;
  }
  ResetStartUpScene();
  device.BeginFrame();
  device.EndFrame();
}

void DefaultKeys(int virtual_key) {
  if (virtual_key == kVkEscape) PostQuitMessage(0);
}

void HandleEvent(const SDL_Event& event) {
  MainLoopState& state = State();
  if (state.listener) state.listener(event);
  switch (event.type) {
    case SDL_QUIT:
      PostQuitMessage(0);
      break;
    case SDL_WINDOWEVENT:
      // Closing or minimising the window ends the game.
      if (event.window.event == SDL_WINDOWEVENT_CLOSE ||
          event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        PostQuitMessage(0);
      }
      break;
    case SDL_KEYDOWN: {
      if (event.key.repeat) break;
      const int virtual_key = VirtualKeyFromSdl(event.key.keysym.sym);
      if (virtual_key == 0) break;
      ++state.stats.key_presses;
      if (state.keys) {
        state.keys(virtual_key);
      } else {
        DefaultKeys(virtual_key);
      }
      break;
    }
    default:
      break;
  }
}

bool SceneInRange(int scene) {
  return scene >= 0 && scene < kSceneCount;
}

}  // namespace

void SetEventListener(EventListener listener) {
  State().listener = std::move(listener);
}

void SetSceneUpdate(int scene, SceneUpdate update) {
  if (SceneInRange(scene)) State().updates[size_t(scene)] = std::move(update);
}

void SetScenePass(int scene, SceneUpdate pass) {
  if (SceneInRange(scene)) State().passes[size_t(scene)] = std::move(pass);
}

void SetPaintHandler(PaintHandler handler) {
  State().paint = std::move(handler);
}
void SetKeyHandler(KeyHandler handler) {
  State().keys = std::move(handler);
}

void PostQuitMessage(int exit_code) {
  MainLoopState& state = State();
  if (!state.quit) state.exit_code = exit_code;
  state.quit = true;
}

bool QuitPosted() {
  return State().quit;
}

const MainLoopStats& LoopStats() {
  return State().stats;
}

int RunMainLoop(GraphicsDevice& device) {
  MainLoopState& state = State();
  state.stats = MainLoopStats();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  bool updated_once = false;
  uint32_t next_update = 0;
  while (!state.quit) {
    ++state.stats.passes;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kEventWaitMs)) {
      HandleEvent(event);
      while (SDL_PollEvent(&event)) HandleEvent(event);
    }
    if (state.quit) break;

    const int scene = g_scene.load();
    if (SceneInRange(scene)) {
      const uint32_t now = TimeGetTime();
      const SceneUpdate& update = state.updates[size_t(scene)];
      // The difference is taken signed so that the 32-bit wrap of the
      // millisecond time does not stop the updates.
      if (update && (!updated_once || int32_t(now - next_update) >= 0)) {
        update(now);
        ++state.stats.updates;
        updated_once = true;
        next_update = TimeGetTime() + kSceneUpdateIntervalMs;
      }
      const SceneUpdate& pass = state.passes[size_t(scene)];
      if (pass) pass(TimeGetTime());
    }
    if (state.quit) break;

    if (state.paint) {
      state.paint(device);
    } else {
      DefaultPaint(device);
    }
    ++state.stats.frames;
  }
  return state.exit_code;
}

void ResetMainLoop() {
  MainLoopState& state = State();
  state.listener = nullptr;
  for (auto& u : state.updates) u = nullptr;
  for (auto& p : state.passes) p = nullptr;
  state.paint = nullptr;
  state.keys = nullptr;
  state.quit = false;
  state.exit_code = 0;
}

}  // namespace q2
