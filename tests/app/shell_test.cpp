// The entry end to end in child processes (headless video): options, the
// single-instance refusal, the start-up scene's splash, Esc, and the
// start-up failure messages.
#include "app/shell.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/globals.h"
#include "app/main_data.h"
#include "app/main_loop.h"
#include "app/start_up_scene.h"
#include "platform/bmp.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint32_t kSplashColour = 0xFF2468AC;

class Shell : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // The command text of a game installed in the scratch directory.
  std::string Command(const std::string& options) const {
    return "\"" + dir_.path() + "/quorel2\" " + options;
  }
  void StageSplash() const {
    ArgbImage splash(kCanvasWidth, kCanvasHeight, kSplashColour);
    splash.at(1023, 767) = 0xFFFFFFFF;
    dir_.Write("quorel2_data/resource/102.bmp", EncodeBmp24(splash));
  }

  q2test::ScratchDir dir_;
};

// Exit codes of the children: 0 when every check inside held.
int ExitUnless(bool ok, int rc) {
  return ok ? rc : 100 + rc;
}

TEST_F(Shell, ArcadeOptionEndsAtOnceWithZero) {
  EXPECT_EXIT(
      {
        const int rc = QuorelMain(Command("/a"));
        std::_Exit(
            ExitUnless(SDL_WasInit(SDL_INIT_VIDEO) == 0 && g_main_data.window == nullptr, rc));
      },
      ::testing::ExitedWithCode(0), Not(HasSubstr("INIT ERROR")));
}

TEST_F(Shell, SecondInstanceIsRefused) {
  CMainData first;
  ASSERT_TRUE(first.Init(dir_.Path("quorel2_data")));
  EXPECT_EXIT(std::_Exit(QuorelMain(Command(""))), ::testing::ExitedWithCode(1),
              HasSubstr("INIT ERROR: 初期化失敗"));
}

TEST(SingleInstance, SecondHolderFailsWhileTheFirstHoldsTheLock) {
  q2test::ScratchDir dir;
  const std::string root = dir.Path("quorel2_data");
  {
    CMainData first;
    ASSERT_TRUE(first.Init(root));
    ASSERT_TRUE(first.Init(root)) << "the holder itself may initialise again";
    CMainData second;
    EXPECT_FALSE(second.Init(root));
  }
  CMainData third;
  EXPECT_TRUE(third.Init(root)) << "the lock goes with its holder";
}

TEST_F(Shell, StartUpSceneShowsTheSplashThenRunsStartUpOnce) {
  StageSplash();
  EXPECT_EXIT(
      {
        static bool splash_seen = false;
        static bool windowed = false;
        static int runs = 0;
        SetStartUp([] {
          ++runs;
          ArgbImage canvas;
          splash_seen = g_main_data.device->ReadPixels(&canvas) &&
                        canvas.at(10, 10) == kSplashColour && canvas.at(1023, 767) == 0xFFFFFFFF;
          windowed = !g_main_data.fullscreen &&
                     !(SDL_GetWindowFlags(g_main_data.window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
          return false;  // start-up failure: the game quits quietly, with 1
        });
        const int rc = QuorelMain(Command("/-F /F"));
        std::_Exit(ExitUnless(splash_seen && windowed && runs == 1, rc));
      },
      ::testing::ExitedWithCode(1), Not(HasSubstr("INIT ERROR")));
}

TEST_F(Shell, FullScreenOptionAndEscapeOnTheSplash) {
  EXPECT_EXIT(
      {
        static bool fullscreen = false;
        SetStartUp([] {
          fullscreen = g_main_data.fullscreen &&
                       (SDL_GetWindowFlags(g_main_data.window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
          SDL_Event escape{};
          escape.type = SDL_KEYDOWN;
          escape.key.keysym.sym = SDLK_ESCAPE;
          SDL_PushEvent(&escape);
          return true;  // stays on the splash until Esc
        });
        // No splash picture staged: the scene shows black and goes on.
        const int rc = QuorelMain(Command("/f"));
        std::_Exit(ExitUnless(fullscreen && g_scene.load() == kSceneStartUp, rc));
      },
      ::testing::ExitedWithCode(0), Not(HasSubstr("INIT ERROR")));
}

TEST_F(Shell, WindowFailureShowsItsMessage) {
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no_such_video_driver", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::_Exit(QuorelMain(Command("")));
      },
      ::testing::ExitedWithCode(1), HasSubstr("INIT ERROR: ウィンドウ作成失敗"));
}

TEST(ShutdownOrder, StepsRunInTheFixedOrderOnce) {
  std::string order;
  ShutdownSteps& steps = GetShutdownSteps();
  steps.release_sound = [&] { order += "7"; };
  steps.save_system_counters = [&] { order += "1"; };
  steps.release_input = [&] { order += "5"; };
  steps.clear_chart = [&] { order += "2"; };
  RunShutdownSteps();
  RunShutdownSteps();
  EXPECT_EQ(order, "1257");
}

}  // namespace
}  // namespace q2
