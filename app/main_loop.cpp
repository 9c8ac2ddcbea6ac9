#include "app/main_loop.h"

#include <SDL.h>

#include <array>
#include <vector>

#include "app/globals.h"
#include "app/start_up_scene.h"
#include "app/virtual_key.h"
#include "platform/clock.h"

namespace q2 {

namespace {

// How long a pass waits for the first event before it goes on to draw.
constexpr int kEventWaitMs = 1;
// How often a frame that takes long to draw stops to read events.
constexpr int kFrameEventIntervalUs = 500;

struct MainLoopState {
  EventListener listener;
  std::array<SceneUpdate, kSceneCount> updates;
  std::array<SceneUpdate, kSceneCount> passes;
  PaintHandler paint;
  KeyHandler keys;
  double max_fps = 0;
  // Events read while a frame was drawn, seen by the listener, not yet
  // handled by the loop.
  std::vector<SDL_Event> held;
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

// The loop's own handling of an event the listener has seen.
void DispatchEvent(const SDL_Event& event) {
  MainLoopState& state = State();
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

void HandleEvent(const SDL_Event& event) {
  MainLoopState& state = State();
  if (state.listener) state.listener(event);
  DispatchEvent(event);
}

// While a frame is drawn: the listener sees (and the input layer stamps)
// every event at once; the loop's own handling waits for the next pass, so
// that no scene changes in the middle of a frame.
void PumpDuringFrame() {
  MainLoopState& state = State();
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (state.listener) state.listener(event);
    state.held.push_back(event);
  }
}

bool SceneInRange(int scene) {
  return scene >= 0 && scene < kSceneCount;
}

// The process clock's milliseconds since the loop started, without the
// 32-bit wrap (a clock set back counts as standing still).
class LoopTime {
 public:
  LoopTime() : last_(TimeGetTime()) {}
  int64_t NowUs() {
    const uint32_t now = TimeGetTime();
    const int32_t step = int32_t(now - last_);
    if (step > 0) elapsed_ms_ += step;
    last_ = now;
    return elapsed_ms_ * 1000;
  }

 private:
  uint32_t last_;
  int64_t elapsed_ms_ = 0;
};

void PumpEvents(bool wait) {
  MainLoopState& state = State();
  for (const SDL_Event& held : state.held) DispatchEvent(held);
  state.held.clear();
  SDL_Event event;
  if (wait ? SDL_WaitEventTimeout(&event, kEventWaitMs) : SDL_PollEvent(&event)) {
    HandleEvent(event);
    while (SDL_PollEvent(&event)) HandleEvent(event);
  }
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

void SetFrameRateCap(double max_fps) {
  State().max_fps = max_fps > 0 ? max_fps : 0;
}

double FrameRateCap() {
  return State().max_fps;
}

double FrameRateCapFor(int max_fps_setting, int display_refresh_hz) {
  if (max_fps_setting > 0) return max_fps_setting;
  if (display_refresh_hz > 0) return display_refresh_hz;
  return kFallbackFrameRate;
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
  LoopTime loop_time;
  int64_t next_frame_us = 0;  // the first frame at once
  state.held.clear();
  state.held.reserve(64);
  device.SetDrawPause(PumpDuringFrame, kFrameEventIntervalUs);
  while (!state.quit) {
    ++state.stats.passes;
    const int64_t period_us = state.max_fps > 0 ? int64_t(1e6 / state.max_fps + 0.5) : 0;
    PumpEvents(period_us == 0 || loop_time.NowUs() < next_frame_us);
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

    if (period_us > 0 && loop_time.NowUs() < next_frame_us) continue;
    if (state.paint) {
      state.paint(device);
    } else {
      DefaultPaint(device);
    }
    ++state.stats.frames;
    if (period_us > 0) {
      next_frame_us += period_us;
      // A whole period behind (slow frames, a stall): the schedule starts
      // again from now instead of painting the missed frames back to back.
      const int64_t now_us = loop_time.NowUs();
      if (next_frame_us < now_us) next_frame_us = now_us;
    }
  }
  device.SetDrawPause(nullptr, 0);
  state.held.clear();  // as events left in SDL's queue, not handled after a quit
  return state.exit_code;
}

void ResetMainLoop() {
  MainLoopState& state = State();
  state.listener = nullptr;
  for (auto& u : state.updates) u = nullptr;
  for (auto& p : state.passes) p = nullptr;
  state.paint = nullptr;
  state.keys = nullptr;
  state.max_fps = 0;
  state.quit = false;
  state.exit_code = 0;
}

}  // namespace q2
