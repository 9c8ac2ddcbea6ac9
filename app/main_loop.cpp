#include "app/main_loop.h"

#include <SDL.h>

#include "app/virtual_key.h"
#include "platform/clock.h"

namespace q2 {

namespace {

// How long a pass waits for the first event before it goes on to draw.
constexpr int kEventWaitMs = 1;
// How often a frame that takes long to draw stops to read events.
constexpr int kFrameEventIntervalUs = 500;

// The clock's milliseconds since the loop started, without the 32-bit wrap
// (a clock set back counts as standing still).
class LoopTime {
 public:
  explicit LoopTime(const Clock& clock) : clock_(clock), last_(clock.NowMs()) {}
  int64_t NowUs() {
    const uint32_t now = clock_.NowMs();
    const int32_t step = int32_t(now - last_);
    if (step > 0) elapsed_ms_ += step;
    last_ = now;
    return elapsed_ms_ * 1000;
  }

 private:
  const Clock& clock_;
  uint32_t last_;
  int64_t elapsed_ms_ = 0;
};

}  // namespace

double FrameRateCapFor(int max_fps_setting, int display_refresh_hz) {
  if (max_fps_setting > 0) return max_fps_setting;
  if (display_refresh_hz > 0) return display_refresh_hz;
  return kFallbackFrameRate;
}

void MainLoop::PostQuitMessage(int exit_code) {
  if (!quit_) exit_code_ = exit_code;
  quit_ = true;
}

// The loop's own handling of an event the listener has seen.
void MainLoop::DispatchEvent(const SDL_Event& event) {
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
      ++stats_.key_presses;
      if (keys_) {
        keys_(virtual_key);
      } else if (virtual_key == kVkEscape) {
        PostQuitMessage(0);
      }
      break;
    }
    default:
      break;
  }
}

void MainLoop::HandleEvent(const SDL_Event& event) {
  if (listener_) listener_(event);
  DispatchEvent(event);
}

// While a frame is drawn: the listener sees (and the input layer stamps)
// every event at once; the loop's own handling waits for the next pass, so
// that no scene changes in the middle of a frame.
void MainLoop::PumpDuringFrame() {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (listener_) listener_(event);
    held_.push_back(event);
  }
}

bool MainLoop::NextEvent(SDL_Event* event, bool wait) {
  if (source_) return source_(event);
  return wait ? SDL_WaitEventTimeout(event, kEventWaitMs) != 0 : SDL_PollEvent(event) != 0;
}

void MainLoop::PumpEvents(bool wait) {
  for (const SDL_Event& held : held_) DispatchEvent(held);
  held_.clear();
  SDL_Event event;
  if (NextEvent(&event, wait)) {
    HandleEvent(event);
    while (NextEvent(&event, false)) HandleEvent(event);
  }
}

int MainLoop::Run(GraphicsDevice& device, const Clock& clock) {
  stats_ = MainLoopStats();
  if (!source_ && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  bool updated_once = false;
  uint32_t next_update = 0;
  LoopTime loop_time(clock);
  int64_t next_frame_us = 0;  // the first frame at once
  held_.clear();
  held_.reserve(64);
  if (!source_) device.SetDrawPause([this] { PumpDuringFrame(); }, kFrameEventIntervalUs);
  while (!quit_) {
    ++stats_.passes;
    const int64_t period_us = max_fps_ > 0 ? int64_t(1e6 / max_fps_ + 0.5) : 0;
    PumpEvents(period_us == 0 || loop_time.NowUs() < next_frame_us);
    if (quit_) break;

    const uint32_t now = clock.NowMs();
    // The difference is taken signed so that the 32-bit wrap of the
    // millisecond time does not stop the updates.
    if (update_ && (!updated_once || int32_t(now - next_update) >= 0) && update_(now)) {
      ++stats_.updates;
      updated_once = true;
      next_update = clock.NowMs() + kSceneUpdateIntervalMs;
    }
    if (pass_) pass_(clock.NowMs());
    if (quit_) break;

    if (period_us > 0 && loop_time.NowUs() < next_frame_us) continue;
    if (paint_) {
      paint_(device);
    } else {
      device.BeginFrame();
      device.EndFrame();
    }
    ++stats_.frames;
    if (period_us > 0) {
      next_frame_us += period_us;
      // A whole period behind (slow frames, a stall): the schedule starts
      // again from now instead of painting the missed frames back to back.
      const int64_t now_us = loop_time.NowUs();
      if (next_frame_us < now_us) next_frame_us = now_us;
    }
  }
  device.SetDrawPause(nullptr, 0);
  held_.clear();  // as events left in SDL's queue, not handled after a quit
  return exit_code_;
}

}  // namespace q2
