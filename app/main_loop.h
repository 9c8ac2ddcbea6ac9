// The main loop of the game and the hooks through which the rest of the
// shell plugs into it. Everything here runs on the main thread.
//
// One pass of the loop:
//   1. Pump SDL events: unless a frame is due, wait up to 1 ms for the
//      first; then take every queued one. Each event goes first to the event
//      listener, then to the loop's own handling: quit request, window close
//      and minimise end the loop; key presses (not repeats) go to the key
//      handler as virtual-key codes.
//   2. When the current scene (g_scene) has a paced update and the
//      millisecond time has reached the next update time, run it with the
//      time; the next update time is then the time read after it + 16 ms.
//      A scene's per-pass work (the select screen's preview images) runs on
//      every pass and does not move the pacing.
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
// Hooks are plain std::function slots; setting one replaces the previous
// one, and an empty function clears it. Set them before RunMainLoop or from
// inside a hook.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/graphics.h"

union SDL_Event;

namespace q2 {

// Minimum time between two paced scene updates.
constexpr uint32_t kSceneUpdateIntervalMs = 16;

// Receives every SDL event the loop pumps, before the loop handles it, on the
// main thread, at the time it is pumped. The input devices (CDirectInput)
// use it to see keyboard and joystick events: SDL events can only be pumped
// on the main thread, so the input layer stamps each change it sees here
// with the platform clock (TimeGetTime) and hands it on to the input thread.
// The listener must not block, and must not draw: it may be called while a
// frame is being drawn. One listener; a new one replaces the old.
using EventListener = std::function<void(const SDL_Event& event)>;
void SetEventListener(EventListener listener);

// A scene's update with the millisecond time (TimeGetTime).
using SceneUpdate = std::function<void(uint32_t now_ms)>;
// Paced update of `scene` (at most every kSceneUpdateIntervalMs).
void SetSceneUpdate(int scene, SceneUpdate update);
// Work of `scene` on every pass, outside the pacing.
void SetScenePass(int scene, SceneUpdate pass);

// Paints one whole frame (begin, draw, end, present, and whatever follows
// the frame). Without a handler the loop paints the start-up scene
// (app/start_up_scene.h).
using PaintHandler = std::function<void(GraphicsDevice& device)>;
void SetPaintHandler(PaintHandler handler);

// A key press as a virtual-key code (app/virtual_key.h). Without a handler,
// Esc ends the game.
using KeyHandler = std::function<void(int virtual_key)>;
void SetKeyHandler(KeyHandler handler);

// Frames painted per second at most; 0 (the default) paints on every pass.
// Takes effect from the next frame.
void SetFrameRateCap(double max_fps);
double FrameRateCap();

// The cap the game runs at: the `max_fps` setting when it is set (> 0), else
// the display's refresh rate when it is known (> 0), else 120.
constexpr double kFallbackFrameRate = 120;
double FrameRateCapFor(int max_fps_setting, int display_refresh_hz);

// Ends the loop after the current pass with `exit_code` as its result (the
// first quit posted decides it).
void PostQuitMessage(int exit_code = 0);
// The exit code of a start that was refused (a second instance, no window or
// device, a failed start-up sequence, a direct-play chart that cannot be read
// or loaded): launchers and scripts tell it from a normal end (0).
constexpr int kRefusedStartExitCode = 1;
bool QuitPosted();

// Counters of the running (or last) loop, for tests and diagnostics.
struct MainLoopStats {
  uint64_t passes = 0;
  uint64_t frames = 0;
  uint64_t updates = 0;
  uint64_t key_presses = 0;
};
const MainLoopStats& LoopStats();

// Runs the loop until a quit is posted; returns the posted exit code.
// `device` is handed to the paint handler; it may be the null device.
int RunMainLoop(GraphicsDevice& device);

// Clears every hook, the frame rate cap and the quit flag (tests; a fresh
// start).
void ResetMainLoop();

}  // namespace q2
