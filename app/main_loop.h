// The main loop of the game and the hooks through which the rest of the
// shell plugs into it. Everything here runs on the main thread.
//
// One pass of the loop:
//   1. Pump events: unless a frame is due, wait up to 1 ms for the first;
//      then take every queued one. Each event goes first to the event
//      listener, then to the loop's own handling: quit request, window close
//      and minimise end the loop; key presses (not repeats) go to the key
//      handler as virtual-key codes.
//   2. When the millisecond time has reached the next update time, run the
//      current scene's paced update; when it ran (the scene has one), the
//      next update time is the time read after it + 16 ms. Then the current
//      scene's work of every pass, which does not move the pacing.
//   3. When a frame is due, paint one through the paint handler.
// The loop ends after the pass in which a quit was posted.
//
// Frames are paced to a cap (SetFrameRateCap): they are due on an even
// schedule of 1000 / cap ms, and between them the loop only waits for
// events, never longer than 1 ms at a time and never in a sleep, so input
// (which the event listener stamps) is seen within about 1 ms of its arrival
// whatever the frame rate. A frame that takes long to draw stops to read
// events every 0.5 ms (the device's draw pause): the listener sees them at
// once, the loop handles them (keys, quit) on the next pass. A frame that
// comes late does not make the next ones come in a burst. Without a cap a
// frame is painted on every pass.
//
// Events come from SDL's queue, or from an event source of the loop's owner
// (a headless game's scripted input), which is only polled: the loop then
// never waits, and its time is the owner's clock.
//
// Hooks are plain std::function slots; setting one replaces the previous
// one, and an empty function clears it. Set them before Run or from inside
// a hook.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/graphics.h"

namespace q2 {

// Minimum time between two paced scene updates.
constexpr uint32_t kSceneUpdateIntervalMs = 16;

// The exit code of a start that was refused (a second instance, no window or
// device, a failed start-up sequence, a direct-play chart that cannot be read
// or loaded): launchers and scripts tell it from a normal end (0).
constexpr int kRefusedStartExitCode = 1;

// The cap the game runs at: the `max_fps` setting when it is set (> 0), else
// the display's refresh rate when it is known (> 0), else 120.
constexpr double kFallbackFrameRate = 120;
double FrameRateCapFor(int max_fps_setting, int display_refresh_hz);

// Counters of the running (or last) loop, for tests and diagnostics.
struct MainLoopStats {
  uint64_t passes = 0;
  uint64_t frames = 0;
  uint64_t updates = 0;
  uint64_t key_presses = 0;
};

class MainLoop {
 public:
  // Receives every event the loop pumps, before the loop handles it, on the
  // main thread, at the time it is pumped. The input devices (CDirectInput)
  // use it to see keyboard and joystick events: SDL events can only be
  // pumped on the main thread, so the input layer stamps each change it sees
  // here and hands it on to the input thread. The listener must not block,
  // and must not draw: it may be called while a frame is being drawn.
  using EventListener = std::function<void(const SDL_Event& event)>;
  // The current scene's paced update with the millisecond time; false when
  // the scene has none (the pacing then stays).
  using SceneUpdate = std::function<bool(uint32_t now_ms)>;
  // The current scene's work on every pass.
  using ScenePass = std::function<void(uint32_t now_ms)>;
  // Paints one whole frame (begin, draw, end, present). Without a handler
  // the loop paints an empty frame.
  using PaintHandler = std::function<void(GraphicsDevice& device)>;
  // A key press as a virtual-key code (app/virtual_key.h). Without a
  // handler, Esc ends the loop.
  using KeyHandler = std::function<void(int virtual_key)>;
  // The next event of the owner's source; false when none is waiting.
  using EventSource = std::function<bool(SDL_Event* event)>;

  void SetEventListener(EventListener listener) { listener_ = std::move(listener); }
  void SetSceneUpdate(SceneUpdate update) { update_ = std::move(update); }
  void SetScenePass(ScenePass pass) { pass_ = std::move(pass); }
  void SetPaintHandler(PaintHandler handler) { paint_ = std::move(handler); }
  void SetKeyHandler(KeyHandler handler) { keys_ = std::move(handler); }
  // Empty: SDL's queue.
  void SetEventSource(EventSource source) { source_ = std::move(source); }

  // Frames painted per second at most; 0 (the default) paints on every
  // pass. Takes effect from the next frame.
  void SetFrameRateCap(double max_fps) { max_fps_ = max_fps > 0 ? max_fps : 0; }
  double frame_rate_cap() const { return max_fps_; }

  // Ends the loop after the current pass with `exit_code` as its result (the
  // first posted code counts).
  void PostQuitMessage(int exit_code = 0);
  bool quit_posted() const { return quit_; }
  // The code posted with the quit (0 before one is posted).
  int exit_code() const { return exit_code_; }

  const MainLoopStats& stats() const { return stats_; }

  // Runs the loop until a quit is posted; returns the posted exit code.
  // `device` is handed to the paint handler; it may be the null device.
  // `clock` is the loop's time (ms).
  int Run(GraphicsDevice& device, const Clock& clock);

 private:
  void DispatchEvent(const SDL_Event& event);
  void HandleEvent(const SDL_Event& event);
  void PumpDuringFrame();
  void PumpEvents(bool wait);
  bool NextEvent(SDL_Event* event, bool wait);

  EventListener listener_;
  SceneUpdate update_;
  ScenePass pass_;
  PaintHandler paint_;
  KeyHandler keys_;
  EventSource source_;
  double max_fps_ = 0;
  // Events read while a frame was drawn, seen by the listener, not yet
  // handled by the loop.
  std::vector<SDL_Event> held_;
  bool quit_ = false;
  int exit_code_ = 0;
  MainLoopStats stats_;
};

class Game;

// The main loop of `game` on its platform, with the game's scene machine
// behind the hooks; returns the posted exit code.
int RunMainLoop(Game& game);

}  // namespace q2
