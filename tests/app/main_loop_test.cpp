// The main loop in-process: update pacing on a manual clock, per-scene
// dispatch, key mapping with repeats ignored, the event listener, and the
// events that end the loop.
#include "app/main_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "app/virtual_key.h"
#include "platform/clock.h"

namespace q2 {
namespace {

class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ResetMainLoop();
    SetClock(&clock_);
    saved_scene_ = g_scene.load();
  }
  void TearDown() override {
    ResetMainLoop();
    SetClock(nullptr);
    g_scene = saved_scene_;
    SDL_Quit();
  }
  // Paints advance the clock by `step_ms` and quit after `frames` frames.
  void PaintFrames(int frames, uint32_t step_ms) {
    SetPaintHandler([this, frames, step_ms](GraphicsDevice&) {
      clock_.Advance(step_ms);
      if (++painted_ >= frames) PostQuitMessage(7);
    });
  }
  static void PushKey(SDL_Keycode key, bool repeat, Uint32 type = SDL_KEYDOWN) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  ManualClock clock_;
  GraphicsDevice null_device_;
  int painted_ = 0;
  int saved_scene_ = 0;
};

TEST_F(MainLoop, UpdatesArePacedFromTheTimeReadAfterTheUpdate) {
  g_scene = kSceneSelect;
  std::vector<uint32_t> times;
  SetSceneUpdate(kSceneSelect, [&](uint32_t now) {
    times.push_back(now);
    clock_.Advance(3);  // the update itself takes 3 ms
  });
  int passes_seen = 0;
  SetScenePass(kSceneSelect, [&](uint32_t) { ++passes_seen; });
  PaintFrames(12, 5);
  EXPECT_EQ(RunMainLoop(null_device_), 7);
  // 0 -> next 3 + 16 = 19; passes at 8, 13, 18 wait; 23 -> next 42; 46 -> ...
  ASSERT_GE(times.size(), 3u);
  EXPECT_EQ(times[0], 0u);
  EXPECT_EQ(times[1], 23u);
  EXPECT_EQ(times[2], 46u);
  EXPECT_EQ(passes_seen, 12) << "the per-pass work runs on every pass";
  EXPECT_EQ(LoopStats().frames, 12u);
  EXPECT_EQ(LoopStats().updates, times.size());
}

TEST_F(MainLoop, OnlyTheCurrentSceneIsUpdated) {
  g_scene = kScenePlay;
  int other = 0;
  SetSceneUpdate(kSceneSelect, [&](uint32_t) { ++other; });
  SetSceneUpdate(42, [&](uint32_t) { ++other; });  // out of range: ignored
  PaintFrames(5, 20);
  RunMainLoop(null_device_);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(LoopStats().updates, 0u);
}

TEST_F(MainLoop, KeyPressesReachTheHandlerAsVirtualKeysWithoutRepeats) {
  std::vector<int> keys;
  SetKeyHandler([&](int vk) { keys.push_back(vk); });
  int events = 0;
  SetEventListener([&](const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) ++events;
  });
  PushKey(SDLK_RETURN, false);
  PushKey(SDLK_RETURN, true);  // auto-repeat
  PushKey(SDLK_RETURN, false, SDL_KEYUP);
  PushKey(SDLK_ESCAPE, false);
  PushKey(SDLK_LEFT, false);
  PushKey(SDLK_LSHIFT, false);
  PushKey(SDLK_a, false);
  PushKey(SDLK_F13, false);  // no virtual key
  PaintFrames(3, 1);
  EXPECT_EQ(RunMainLoop(null_device_), 7);
  EXPECT_EQ(keys, (std::vector<int>{kVkReturn, kVkEscape, kVkLeft, kVkShift, 'A'}));
  EXPECT_EQ(events, 8) << "the listener sees every event, repeats and releases too";
}

TEST_F(MainLoop, EscapeEndsTheGameWithoutAKeyHandler) {
  PushKey(SDLK_ESCAPE, false);
  PaintFrames(1000, 1);
  EXPECT_EQ(RunMainLoop(null_device_), 0);
  EXPECT_LT(painted_, 1000);
}

TEST_F(MainLoop, QuitCloseAndMinimiseEndTheLoop) {
  const Uint8 window_events[] = {SDL_WINDOWEVENT_CLOSE, SDL_WINDOWEVENT_MINIMIZED};
  for (Uint8 window_event : window_events) {
    ResetMainLoop();
    painted_ = 0;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = window_event;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    PaintFrames(1000, 1);
    EXPECT_EQ(RunMainLoop(null_device_), 0);
    EXPECT_EQ(painted_, 0) << int(window_event);
  }
  ResetMainLoop();
  painted_ = 0;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  PaintFrames(1000, 1);
  EXPECT_EQ(RunMainLoop(null_device_), 0);
  EXPECT_EQ(painted_, 0);
}

TEST_F(MainLoop, FramesArePacedToTheCapOnAnEvenSchedule) {
  struct Case {
    double fps;
    uint32_t step_ms;  // clock advance per pass
    uint32_t run_ms;
    std::vector<uint32_t> first_frames;  // clock times of the first frames
    size_t frames;
    uint32_t update_interval_ms;  // 16 ms rounded up to the pass grid
  };
  // The pass work advances the clock before the frame of the pass.
  const Case cases[] = {
      {100, 2, 200, {2, 10, 20, 30}, 21, 16},
      // 8.33 ms apart on a 3 ms pass grid: each frame at the first pass
      // past its due time, none skipped, none doubled.
      {120, 3, 300, {3, 9, 18, 27, 36, 42, 51, 60}, 37, 18},
  };
  g_scene = kSceneSelect;
  for (const Case& c : cases) {
    ResetMainLoop();
    clock_.Set(0);
    SetFrameRateCap(c.fps);
    std::vector<uint32_t> frames;
    std::vector<uint32_t> updates;
    SetSceneUpdate(kSceneSelect, [&](uint32_t now) { updates.push_back(now); });
    SetScenePass(kSceneSelect, [&](uint32_t now) {
      if (now >= c.run_ms) PostQuitMessage(0);
      clock_.Advance(c.step_ms);
    });
    SetPaintHandler([&](GraphicsDevice&) { frames.push_back(clock_.NowMs()); });
    RunMainLoop(null_device_);
    ASSERT_GE(frames.size(), c.first_frames.size()) << c.fps;
    EXPECT_EQ(std::vector<uint32_t>(frames.begin(), frames.begin() + long(c.first_frames.size())),
              c.first_frames)
        << c.fps;
    EXPECT_EQ(frames.size(), c.frames) << c.fps;
    EXPECT_GT(LoopStats().passes, LoopStats().frames) << "passes between frames only wait";
    // The 16 ms updates keep their own pacing, whatever the frame rate.
    ASSERT_EQ(updates.size(), (c.run_ms - 1) / c.update_interval_ms + 1) << c.fps;
    for (size_t i = 0; i < updates.size(); ++i) {
      EXPECT_EQ(updates[i], i * c.update_interval_ms) << c.fps << " update " << i;
    }
  }
}

TEST_F(MainLoop, EventsAreHandledOnThePassAfterTheyArriveNotAtTheNextFrame) {
  g_scene = kSceneSelect;
  SetFrameRateCap(50);  // a frame every 20 passes of 1 ms: at 1, 20, 40, 60, 80, 100
  std::vector<uint64_t> pushed_on, handled_on;
  SetKeyHandler([&](int) { handled_on.push_back(LoopStats().passes); });
  SetScenePass(kSceneSelect, [&](uint32_t now) {
    if (now >= 100) {
      PostQuitMessage(0);
      return;
    }
    if (now % 7 == 3) {
      pushed_on.push_back(LoopStats().passes);
      PushKey(SDLK_a, false);
    }
    clock_.Advance(1);
  });
  int painted = 0;
  SetPaintHandler([&](GraphicsDevice&) { ++painted; });
  RunMainLoop(null_device_);
  EXPECT_EQ(painted, 6);
  ASSERT_EQ(pushed_on.size(), 14u);
  ASSERT_EQ(handled_on.size(), pushed_on.size());
  for (size_t i = 0; i < pushed_on.size(); ++i) EXPECT_EQ(handled_on[i], pushed_on[i] + 1) << i;
}

TEST_F(MainLoop, FramesSlowerThanTheCapArePaintedOnEveryPassWithoutABurst) {
  SetFrameRateCap(100);
  std::vector<uint32_t> frames;
  SetPaintHandler([&](GraphicsDevice&) {
    frames.push_back(clock_.NowMs());
    clock_.Advance(frames.size() == 3 ? 100 : 25);  // 25 ms a frame, one stall of 100 ms
    if (frames.size() == 8) PostQuitMessage(0);
  });
  RunMainLoop(null_device_);
  EXPECT_EQ(frames, (std::vector<uint32_t>{0, 25, 50, 150, 175, 200, 225, 250}));
  EXPECT_EQ(LoopStats().passes, 8u);

  // Once frames are quick again, the schedule goes on from the late frame.
  ResetMainLoop();
  clock_.Set(0);
  SetFrameRateCap(100);
  frames.clear();
  g_scene = kSceneSelect;
  SetScenePass(kSceneSelect, [&](uint32_t) { clock_.Advance(1); });
  SetPaintHandler([&](GraphicsDevice&) {
    frames.push_back(clock_.NowMs());
    if (frames.size() == 2) clock_.Advance(35);
    if (frames.size() == 5) PostQuitMessage(0);
  });
  RunMainLoop(null_device_);
  // The late frame ends at 45: the next is due at once, then every 10 ms.
  EXPECT_EQ(frames, (std::vector<uint32_t>{1, 10, 46, 55, 65}));
}

TEST_F(MainLoop, ALongFrameReadsEventsForTheListenerAndLeavesTheirHandlingToTheNextPass) {
  std::vector<std::string> log;
  int frame = 0;
  bool drawing = false;
  SetEventListener([&](const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN)
      log.push_back("seen " + std::string(drawing ? "while drawing " : "after ") +
                    std::to_string(frame));
  });
  SetKeyHandler([&](int) {
    log.push_back("handled " + std::string(drawing ? "while drawing " : "after ") +
                  std::to_string(frame));
  });
  SetPaintHandler([&](GraphicsDevice& device) {
    ++frame;
    drawing = true;
    device.BeginFrame();
    if (frame == 1) {
      PushKey(SDLK_a, false);
      device.FillRect(Rect{0, 0, 8, 8}, 0xFF00FF00);  // too soon after the frame began
      log.push_back("drew");
      std::this_thread::sleep_for(std::chrono::microseconds(1500));
      device.FillRect(Rect{0, 0, 8, 8}, 0xFF00FF00);  // the frame stops to read events
    }
    device.EndFrame();
    drawing = false;
    if (frame == 2) PostQuitMessage(0);
  });
  RunMainLoop(null_device_);
  EXPECT_EQ(log, (std::vector<std::string>{"drew", "seen while drawing 1", "handled after 1"}));
}

TEST(FrameRateCap, SettingThenDisplayRateThenTheFallback) {
  EXPECT_EQ(FrameRateCapFor(144, 60), 144);
  EXPECT_EQ(FrameRateCapFor(0, 75), 75);
  EXPECT_EQ(FrameRateCapFor(0, 0), kFallbackFrameRate);
  EXPECT_EQ(FrameRateCapFor(-3, -1), kFallbackFrameRate);
}

TEST(VirtualKeys, MappingTable) {
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_KP_ENTER), kVkReturn);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_BACKSPACE), kVkBack);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_SPACE), kVkSpace);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_UP), kVkUp);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_DOWN), kVkDown);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_RIGHT), kVkRight);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_RSHIFT), kVkShift);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_z), 'Z');
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_7), '7');
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_F12), 0x7B);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_PRINTSCREEN), 0);
}

}  // namespace
}  // namespace q2
