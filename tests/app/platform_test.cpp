// The headless platform: its clock, its scripted key events, and the key
// changes that tell when the input thread has judged an injected change.
#include "app/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/input_codes.h"

namespace q2 {
namespace {

// The clock starts at the 500 given to the constructor, and Advance adds to it: 500 + 16 = 516.
// Each PushKey queues a press and a release, and NextScriptedEvent returns false when nothing is
// queued.
TEST(HeadlessPlatform, ClockMovesOnlyWhenToldAndKeysComeAsPressAndRelease) {
  Platform platform(PlatformKind::kHeadless, 500);
  ASSERT_NE(platform.manual_clock(), nullptr);
  EXPECT_EQ(platform.clock().NowMs(), 500u);
  platform.manual_clock()->Advance(16);
  EXPECT_EQ(platform.clock().NowMs(), 516u);
  EXPECT_FALSE(platform.IsKeyDown(0x10));

  SDL_Event event;
  EXPECT_FALSE(platform.NextScriptedEvent(&event));
  platform.PushKey(SDLK_RETURN);
  platform.PushKey(SDLK_UP);
  const Uint32 kinds[] = {SDL_KEYDOWN, SDL_KEYUP, SDL_KEYDOWN, SDL_KEYUP};
  const SDL_Keycode keys[] = {SDLK_RETURN, SDLK_RETURN, SDLK_UP, SDLK_UP};
  // The four events must come in push order, each press directly followed by its own release. A
  // missing one ends the test, as the checks below would otherwise read the event before it.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(platform.NextScriptedEvent(&event)) << i;
    EXPECT_EQ(event.type, kinds[i]) << i;
    EXPECT_EQ(event.key.keysym.sym, keys[i]) << i;
    EXPECT_EQ(event.key.repeat, 0) << i;
  }
  EXPECT_FALSE(platform.NextScriptedEvent(&event));

  // A real platform gives null here, so a caller has to check before it sets the time by hand.
  Platform real(PlatformKind::kReal);
  EXPECT_EQ(real.manual_clock(), nullptr);
}

TEST(HeadlessPlatform, AnInjectedChangeCountsAsJudgedOnlyOnceTheConsumerAskedAgainAfterIt) {
  CDirectInput input;
  input.Init();
  CountingKeyChanges changes(input);
  EXPECT_TRUE(changes.WaitUntilJudged(0)) << "nothing injected: nothing to wait for";

  changes.Inject(InputChange{100, 30, true});
  EXPECT_FALSE(changes.WaitUntilJudged(20)) << "no consumer took it";

  // The consumer as the input thread: it takes what waits, "judges" it, and
  // asks again.
  std::atomic<int> judged{0};
  std::atomic<bool> stop{false};
  // The inner loop counts a change before it calls NextChange again. Once WaitUntilJudged returns
  // true the count has therefore been raised, and it can be compared without a further wait.
  std::thread consumer([&] {
    InputChange change;
    while (!stop.load()) {
      while (changes.NextChange(&change)) judged.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(changes.WaitUntilJudged(5000));
  EXPECT_EQ(judged.load(), 1);
  changes.Inject(InputChange{140, 30, false});
  EXPECT_TRUE(changes.WaitUntilJudged(5000));
  EXPECT_EQ(judged.load(), 2);
  // The flag has to be set before the join, or the consumer would go on looping and the join would
  // not return.
  stop = true;
  consumer.join();
}

TEST(WindowFit, AWindowLargerThanTheScreenShrinksToItKeepingItsShape) {
  const struct {
    int width, height, usable_width, usable_height;
    WindowSize fit;
  } cases[] = {
      {1024, 768, 1920, 1080, {1024, 768}},  // fits
      {1024, 768, 1280, 720, {960, 720}},    // too tall
      {1024, 768, 800, 1200, {800, 600}},    // too wide
      {1024, 768, 1024, 768, {1024, 768}},   // exactly
      {1024, 768, 0, 0, {1024, 768}},        // screen unknown
      {1024, 768, 3, 1, {1, 1}},             // never below one pixel
  };
  // Both sides shrink by the smaller of the two ratios. For 1280x720 that is 720 / 768 = 0.9375,
  // and 1024 * 0.9375 = 960; for 800x1200 it is 800 / 1024 = 0.78125, and 768 * 0.78125 = 600.
  for (const auto& c : cases) {
    const WindowSize fit = FitWindowSize(c.width, c.height, c.usable_width, c.usable_height);
    EXPECT_EQ(fit.width, c.fit.width) << c.usable_width << "x" << c.usable_height;
    EXPECT_EQ(fit.height, c.fit.height) << c.usable_width << "x" << c.usable_height;
  }
}

}  // namespace
}  // namespace q2
