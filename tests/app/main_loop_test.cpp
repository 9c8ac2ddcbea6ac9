// The main loop in-process: update pacing on a manual clock, per-scene
// dispatch, key mapping with repeats ignored, the event listener, and the
// events that end the loop.
#include "app/main_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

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
