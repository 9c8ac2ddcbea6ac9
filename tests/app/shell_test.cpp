// The entry end to end in this process (the real platform on SDL's headless
// video): options, the single-instance refusal, the start-up scene's splash,
// Esc, and the start-up failure messages.
#include "app/shell.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/game.h"
#include "app/main_data.h"
#include "app/main_loop.h"
#include "platform/bmp.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The three colour bytes differ, so swapped channels would show in the comparison. The top byte is
// FF because a 24-bit bitmap carries no alpha and the pixels read back are expected to be opaque.
constexpr uint32_t kSplashColour = 0xFF2468AC;

class Shell : public ::testing::Test {
 protected:
  void SetUp() override { here_ = std::filesystem::current_path(); }
  // The game changes into its own directory.
  void TearDown() override { std::filesystem::current_path(here_); }

  // The command text of a game installed in the scratch directory.
  std::string Command(const std::string& options) const {
    return "\"" + dir_.path() + "/quorel2\" " + options;
  }
  void StageSplash() const {
    ArgbImage splash(kCanvasWidth, kCanvasHeight, kSplashColour);
    // One white pixel far from the origin catches a flipped or shifted picture, which a plain fill
    // would let through.
    splash.at(1023, 767) = 0xFFFFFFFF;
    dir_.Write("quorel2_data/resource/102.bmp", EncodeBmp24(splash));
  }

  std::filesystem::path here_;
  q2test::ScratchDir dir_;
};

TEST_F(Shell, ArcadeOptionEndsAtOnceWithZero) {
  testing::internal::CaptureStderr();
  {
    Game game(Command("/a"));
    // False here means there is nothing to run, not that something failed: the exit code stays 0
    // and neither window nor video subsystem exists.
    EXPECT_FALSE(game.Open());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(game.platform.main_data.window, nullptr);
    EXPECT_EQ(game.exit_code(), 0);
  }
  // The same path through the real entry, with the option letter in upper case.
  EXPECT_EQ(QuorelMain(Command("/A")), 0);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), Not(HasSubstr("INIT ERROR")));
}

TEST_F(Shell, SecondInstanceIsRefused) {
  // Holds the lock on the same data directory that the command below leads to, and must stay alive
  // until QuorelMain has returned.
  CMainData first;
  ASSERT_TRUE(first.Init(dir_.Path("quorel2_data")));
  testing::internal::CaptureStderr();
  EXPECT_EQ(QuorelMain(Command("")), 1);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("INIT ERROR: 初期化失敗"));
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
  // Both earlier holders are destroyed by now, so the same root can be taken again.
  CMainData third;
  EXPECT_TRUE(third.Init(root)) << "the lock goes with its holder";
}

TEST_F(Shell, StartUpSceneShowsTheSplashThenRunsStartUpOnce) {
  StageSplash();
  bool splash_seen = false;
  bool windowed = false;
  int runs = 0;
  GameHooks hooks;
  // Runs inside RunMainLoop while the window still exists. The findings go into locals because
  // they are checked after the game is gone.
  hooks.start_up = [&](Game& game) {
    ++runs;
    const CMainData& main_data = game.platform.main_data;
    ArgbImage canvas;
    splash_seen = main_data.device->ReadPixels(&canvas) && canvas.at(10, 10) == kSplashColour &&
                  canvas.at(1023, 767) == 0xFFFFFFFF;
    // The desktop flag contains SDL's plain full-screen bit, so a nonzero mask catches either kind
    // of full screen.
    windowed = !main_data.fullscreen &&
               !(SDL_GetWindowFlags(main_data.window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    return false;  // start-up failure: the game quits quietly, with 1
  };
  testing::internal::CaptureStderr();
  {
    // With both options given in this order, the windowed one is expected to win over the later
    // /F.
    Game game(Command("/-F /F"), PlatformKind::kReal, hooks);
    ASSERT_TRUE(game.Open());
    EXPECT_EQ(RunMainLoop(game), 1);
    EXPECT_EQ(game.exit_code(), 1);
  }
  EXPECT_THAT(testing::internal::GetCapturedStderr(), Not(HasSubstr("INIT ERROR")));
  EXPECT_TRUE(splash_seen);
  EXPECT_TRUE(windowed);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "SDL is closed with the game";
}

TEST_F(Shell, FullScreenOptionAndEscapeOnTheSplash) {
  bool fullscreen = false;
  GameHooks hooks;
  hooks.start_up = [&](Game& game) {
    const CMainData& main_data = game.platform.main_data;
    fullscreen = main_data.fullscreen &&
                 (SDL_GetWindowFlags(main_data.window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    // SDL copies the event into its queue, so the local may go out of scope before the loop reads
    // it. The loop then ends with 0, unlike the 1 of a failed start-up.
    SDL_PushEvent(&escape);
    return true;  // stays on the splash until Esc
  };
  // No splash picture staged: the scene shows black and goes on.
  Game game(Command("/f"), PlatformKind::kReal, hooks);
  ASSERT_TRUE(game.Open());
  EXPECT_EQ(RunMainLoop(game), 0);
  EXPECT_TRUE(fullscreen);
  EXPECT_EQ(game.scene_machine(), nullptr) << "still scene 0";
}

// Sets (or, with null, removes) an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before the change, since setenv or unsetenv may
    // invalidate the pointer getenv returned.
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // The flag tells a variable that was set but empty from one that was not set at all, so each
    // is put back as it was.
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers pass literals.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST_F(Shell, WindowFailureShowsItsMessage) {
  std::string err;
  {
    // SDL reads this variable when video starts, and an unknown driver name makes that fail. The
    // guards restore the environment at the end of the block, while err lives on for the check.
    const ScopedEnv driver("SDL_VIDEODRIVER", "no_such_video_driver");
    const ScopedEnv x11("DISPLAY", nullptr);
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(QuorelMain(Command("")), 1);
    err = testing::internal::GetCapturedStderr();
  }
  EXPECT_THAT(err, HasSubstr("INIT ERROR: ウィンドウ作成失敗"));
}

}  // namespace
}  // namespace q2
