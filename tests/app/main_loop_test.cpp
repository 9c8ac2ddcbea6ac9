// The main loop in-process: update pacing on a manual clock, a scene
// without paced updates, key mapping with repeats ignored, the event
// listener, an event source of the owner, and the events that end the loop.
#include "app/main_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/virtual_key.h"
#include "platform/clock.h"

namespace q2 {
namespace {

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
  int Run() { return loop_.Run(null_device_, clock_); }
  // Paints advance the clock by `step_ms` and quit after `frames` frames.
  void PaintFrames(int frames, uint32_t step_ms) {
    loop_.SetPaintHandler([this, frames, step_ms](GraphicsDevice&) {
      clock_.Advance(step_ms);
      if (++painted_ >= frames) loop_.PostQuitMessage(7);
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
  MainLoop loop_;
};

TEST_F(MainLoopTest, UpdatesArePacedFromTheTimeReadAfterTheUpdate) {
  std::vector<uint32_t> times;
  loop_.SetSceneUpdate([&](uint32_t now) {
    times.push_back(now);
    clock_.Advance(3);  // the update itself takes 3 ms
    return true;
  });
  int passes_seen = 0;
  loop_.SetScenePass([&](uint32_t) { ++passes_seen; });
  PaintFrames(12, 5);
  EXPECT_EQ(Run(), 7);
  // 0 -> next 3 + 16 = 19; passes at 8, 13, 18 wait; 23 -> next 42; 46 -> ...
  ASSERT_GE(times.size(), 3u);
  EXPECT_EQ(times[0], 0u);
  EXPECT_EQ(times[1], 23u);
  EXPECT_EQ(times[2], 46u);
  EXPECT_EQ(passes_seen, 12) << "the per-pass work runs on every pass";
  EXPECT_EQ(loop_.stats().frames, 12u);
  EXPECT_EQ(loop_.stats().updates, times.size());
}

TEST_F(MainLoopTest, ASceneWithoutPacedUpdatesKeepsThePacingWhereItIs) {
  bool has_update = false;
  std::vector<uint32_t> times;
  loop_.SetSceneUpdate([&](uint32_t now) {
    if (has_update) times.push_back(now);
    return has_update;
  });
  loop_.SetPaintHandler([&](GraphicsDevice&) {
    clock_.Advance(20);
    if (++painted_ == 3) has_update = true;  // from the pass at 60 on
    if (painted_ == 5) loop_.PostQuitMessage(0);
  });
  Run();
  EXPECT_EQ(times, (std::vector<uint32_t>{60, 80})) << "the first update runs at once";
  EXPECT_EQ(loop_.stats().updates, 2u);
}

TEST_F(MainLoopTest, EventsOfTheOwnersSourceAreTakenWithoutWaiting) {
  std::vector<SDL_Event> queue;
  for (SDL_Keycode key : {SDLK_UP, SDLK_RETURN}) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    queue.push_back(event);
  }
  size_t next = 0;
  loop_.SetEventSource([&](SDL_Event* event) {
    if (next == queue.size()) return false;
    *event = queue[next++];
    return true;
  });
  PushKey(SDLK_ESCAPE, false);  // in SDL's queue: not read
  std::vector<int> keys;
  loop_.SetKeyHandler([&](int vk) { keys.push_back(vk); });
  PaintFrames(3, 1);
  EXPECT_EQ(Run(), 7);
  EXPECT_EQ(keys, (std::vector<int>{kVkUp, kVkReturn}));
}

TEST_F(MainLoopTest, KeyPressesReachTheHandlerAsVirtualKeysWithoutRepeats) {
  std::vector<int> keys;
  loop_.SetKeyHandler([&](int vk) { keys.push_back(vk); });
  int events = 0;
  loop_.SetEventListener([&](const SDL_Event& e) {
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
  EXPECT_EQ(Run(), 7);
  EXPECT_EQ(keys, (std::vector<int>{kVkReturn, kVkEscape, kVkLeft, kVkShift, 'A'}));
  EXPECT_EQ(events, 8) << "the listener sees every event, repeats and releases too";
}

TEST_F(MainLoopTest, EscapeEndsTheGameWithoutAKeyHandler) {
  PushKey(SDLK_ESCAPE, false);
  PaintFrames(1000, 1);
  EXPECT_EQ(Run(), 0);
  EXPECT_LT(painted_, 1000);
}

TEST_F(MainLoopTest, QuitCloseAndMinimiseEndTheLoop) {
  const Uint8 window_events[] = {SDL_WINDOWEVENT_CLOSE, SDL_WINDOWEVENT_MINIMIZED};
  for (Uint8 window_event : window_events) {
    loop_ = MainLoop();
    painted_ = 0;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = window_event;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    PaintFrames(1000, 1);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(painted_, 0) << int(window_event);
  }
  loop_ = MainLoop();
  painted_ = 0;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  PaintFrames(1000, 1);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(painted_, 0);
}

TEST_F(MainLoopTest, FramesArePacedToTheCapOnAnEvenSchedule) {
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
  for (const Case& c : cases) {
    loop_ = MainLoop();
    clock_.Set(0);
    loop_.SetFrameRateCap(c.fps);
    std::vector<uint32_t> frames;
    std::vector<uint32_t> updates;
    loop_.SetSceneUpdate([&](uint32_t now) {
      updates.push_back(now);
      return true;
    });
    loop_.SetScenePass([&](uint32_t now) {
      if (now >= c.run_ms) loop_.PostQuitMessage(0);
      clock_.Advance(c.step_ms);
    });
    loop_.SetPaintHandler([&](GraphicsDevice&) { frames.push_back(clock_.NowMs()); });
    Run();
    ASSERT_GE(frames.size(), c.first_frames.size()) << c.fps;
    EXPECT_EQ(std::vector<uint32_t>(frames.begin(), frames.begin() + long(c.first_frames.size())),
              c.first_frames)
        << c.fps;
    EXPECT_EQ(frames.size(), c.frames) << c.fps;
    EXPECT_GT(loop_.stats().passes, loop_.stats().frames) << "passes between frames only wait";
    // The 16 ms updates keep their own pacing, whatever the frame rate.
    ASSERT_EQ(updates.size(), (c.run_ms - 1) / c.update_interval_ms + 1) << c.fps;
    for (size_t i = 0; i < updates.size(); ++i) {
      EXPECT_EQ(updates[i], i * c.update_interval_ms) << c.fps << " update " << i;
    }
  }
}

TEST_F(MainLoopTest, EventsAreHandledOnThePassAfterTheyArriveNotAtTheNextFrame) {
  loop_.SetFrameRateCap(50);  // a frame every 20 passes of 1 ms: at 1, 20, 40, 60, 80, 100
  std::vector<uint64_t> pushed_on, handled_on;
  loop_.SetKeyHandler([&](int) { handled_on.push_back(loop_.stats().passes); });
  loop_.SetScenePass([&](uint32_t now) {
    if (now >= 100) {
      loop_.PostQuitMessage(0);
      return;
    }
    if (now % 7 == 3) {
      pushed_on.push_back(loop_.stats().passes);
      PushKey(SDLK_a, false);
    }
    clock_.Advance(1);
  });
  int painted = 0;
  loop_.SetPaintHandler([&](GraphicsDevice&) { ++painted; });
  Run();
  EXPECT_EQ(painted, 6);
  ASSERT_EQ(pushed_on.size(), 14u);
  ASSERT_EQ(handled_on.size(), pushed_on.size());
  for (size_t i = 0; i < pushed_on.size(); ++i) EXPECT_EQ(handled_on[i], pushed_on[i] + 1) << i;
}

TEST_F(MainLoopTest, FramesSlowerThanTheCapArePaintedOnEveryPassWithoutABurst) {
  loop_.SetFrameRateCap(100);
  std::vector<uint32_t> frames;
  loop_.SetPaintHandler([&](GraphicsDevice&) {
    frames.push_back(clock_.NowMs());
    clock_.Advance(frames.size() == 3 ? 100 : 25);  // 25 ms a frame, one stall of 100 ms
    if (frames.size() == 8) loop_.PostQuitMessage(0);
  });
  Run();
  EXPECT_EQ(frames, (std::vector<uint32_t>{0, 25, 50, 150, 175, 200, 225, 250}));
  EXPECT_EQ(loop_.stats().passes, 8u);

  // Once frames are quick again, the schedule goes on from the late frame.
  loop_ = MainLoop();
  clock_.Set(0);
  loop_.SetFrameRateCap(100);
  frames.clear();
  loop_.SetScenePass([&](uint32_t) { clock_.Advance(1); });
  loop_.SetPaintHandler([&](GraphicsDevice&) {
    frames.push_back(clock_.NowMs());
    if (frames.size() == 2) clock_.Advance(35);
    if (frames.size() == 5) loop_.PostQuitMessage(0);
  });
  Run();
  // The late frame ends at 45: the next is due at once, then every 10 ms.
  EXPECT_EQ(frames, (std::vector<uint32_t>{1, 10, 46, 55, 65}));
}

TEST_F(MainLoopTest, ALongFrameReadsEventsForTheListenerAndLeavesTheirHandlingToTheNextPass) {
  std::vector<std::string> log;
  int frame = 0;
  bool drawing = false;
  loop_.SetEventListener([&](const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN)
      log.push_back("seen " + std::string(drawing ? "while drawing " : "after ") +
                    std::to_string(frame));
  });
  loop_.SetKeyHandler([&](int) {
    log.push_back("handled " + std::string(drawing ? "while drawing " : "after ") +
                  std::to_string(frame));
  });
  loop_.SetPaintHandler([&](GraphicsDevice& device) {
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
    if (frame == 2) loop_.PostQuitMessage(0);
  });
  Run();
  // Whether the first draw comes before the stop depends on how soon after
  // the frame's start the thread runs again; on a loaded machine it may not.
  std::erase(log, "drew");
  EXPECT_EQ(log, (std::vector<std::string>{"seen while drawing 1", "handled after 1"}));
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
