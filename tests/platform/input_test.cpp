#include "platform/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace q2 {
namespace {

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  event.key.keysym.scancode = scancode;
  event.key.repeat = repeat ? 1 : 0;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return event;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    ASSERT_TRUE(input_.Init());
  }
  void TearDown() override { SetClock(nullptr); }
  ManualClock clock_{1000};
  CDirectInput input_;
};

TEST_F(InputTest, IsActiveFollowsChangesAndNextChangeGivesThemInOrder) {
  input_.InjectChange({100, kDikZ, true});
  input_.InjectChange({105, 0x1F, true});
  input_.InjectChange({130, kDikZ, false});
  input_.InjectChange({131, kDikZ, false});  // no change: dropped
  EXPECT_FALSE(input_.IsActive(kDikZ));      // nothing applied before the consumer looks

  InputChange change;
  ASSERT_TRUE(input_.NextChange(&change));
  EXPECT_EQ(change.ms, 100u);
  EXPECT_EQ(change.code, kDikZ);
  EXPECT_TRUE(change.down);
  EXPECT_TRUE(input_.IsActive(kDikZ));
  EXPECT_FALSE(input_.IsActive(0x1F));
  ASSERT_TRUE(input_.NextChange(&change));
  EXPECT_EQ(change.ms, 105u);
  EXPECT_TRUE(input_.IsActive(0x1F));
  ASSERT_TRUE(input_.NextChange(&change));
  EXPECT_EQ(change.ms, 130u);
  EXPECT_FALSE(change.down);
  EXPECT_FALSE(input_.IsActive(kDikZ));
  EXPECT_FALSE(input_.NextChange(&change));
}

// A tap shorter than the input thread's loop must still be seen down once.
TEST_F(InputTest, PollSeesATapBetweenTwoPollsAsPressThenRelease) {
  input_.InjectChange({10, kDikZ, true});
  input_.InjectChange({12, 0x2D, true});
  input_.InjectChange({14, kDikZ, false});
  input_.InjectChange({16, 0x2E, true});
  input_.Poll();
  EXPECT_TRUE(input_.IsActive(kDikZ));
  EXPECT_TRUE(input_.IsActive(0x2D));
  EXPECT_FALSE(input_.IsActive(0x2E));  // queued behind the release, kept in order
  input_.Poll();
  EXPECT_FALSE(input_.IsActive(kDikZ));
  EXPECT_TRUE(input_.IsActive(0x2D));
  EXPECT_TRUE(input_.IsActive(0x2E));
  input_.Poll();
  EXPECT_TRUE(input_.IsActive(0x2D));
}

TEST_F(InputTest, KeyEventsAreStampedWithTheClockWhenTheyArrive) {
  clock_.Set(5000);
  input_.OnSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z));
  clock_.Set(5007);
  input_.OnSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z, true));  // key repeat: ignored
  input_.OnSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F24));      // no DIK code: ignored
  clock_.Set(5040);
  input_.OnSdlEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_Z));
  input_.OnSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER));

  InputChange change;
  ASSERT_TRUE(input_.NextChange(&change));
  EXPECT_EQ(change.code, kDikZ);
  EXPECT_EQ(change.ms, 5000u);
  EXPECT_TRUE(change.down);
  ASSERT_TRUE(input_.NextChange(&change));
  EXPECT_EQ(change.code, kDikZ);
  EXPECT_EQ(change.ms, 5040u);
  EXPECT_FALSE(change.down);
  ASSERT_TRUE(input_.NextChange(&change));
  EXPECT_EQ(change.code, 0x9C);
  EXPECT_FALSE(input_.NextChange(&change));
  EXPECT_TRUE(input_.IsActive(0x9C));
}

TEST_F(InputTest, CodesOutsideTheTableAreNeverActive) {
  for (int code : {-1, 260, 269, 446, 1000}) input_.InjectChange({1, code, true});
  input_.Poll();
  for (int code = -3; code < 1200; ++code) {
    if (code >= 256 && code < 446) continue;  // covered below
    if (code >= 0 && code < 256) continue;
    EXPECT_FALSE(input_.IsActive(code)) << code;
  }
  // With no controller attached nothing of 256..445 (turntables, axes and
  // buttons) ever comes on.
  for (int code = 256; code < 446; ++code) EXPECT_FALSE(input_.IsActive(code)) << code;
  InputChange change;
  EXPECT_FALSE(input_.NextChange(&change));
}

// Nobody drains the queue outside play: when it overflows, the consumer
// takes the producer's states instead of replaying a broken history.
TEST_F(InputTest, OverflowFallsBackToTheCurrentStates) {
  for (size_t i = 0; i < CDirectInput::kQueueCapacity + 10; ++i) {
    input_.InjectChange({static_cast<uint32_t>(i), kDikZ, i % 2 == 0});
  }
  input_.InjectChange({9000, kDikSpace, true});
  input_.Poll();
  EXPECT_FALSE(input_.IsActive(kDikZ));  // its last change was a release
  EXPECT_TRUE(input_.IsActive(kDikSpace));
  InputChange change;
  EXPECT_FALSE(input_.NextChange(&change));
  // The queue works normally afterwards.
  input_.InjectChange({9100, kDikZ, true});
  ASSERT_TRUE(input_.NextChange(&change));
  EXPECT_EQ(change.ms, 9100u);
}

TEST_F(InputTest, DiscardPendingChangesKeepsTheStatesButNotTheHistory) {
  input_.InjectChange({1, kDikReturn, true});
  input_.InjectChange({2, kDikUp, true});
  input_.InjectChange({3, kDikUp, false});
  input_.DiscardPendingChanges();
  EXPECT_TRUE(input_.IsActive(kDikReturn));
  EXPECT_FALSE(input_.IsActive(kDikUp));
  InputChange change;
  EXPECT_FALSE(input_.NextChange(&change));
}

// Controllers through SDL's virtual joystick: the same events a real
// controller sends.
class ControllerTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    device_index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, kControllerAxes, 32, 0);
    ASSERT_GE(device_index_, 0) << SDL_GetError();
    ASSERT_TRUE(input_.CreateDevices());
    ASSERT_EQ(input_.controller_count(), 1);
    joystick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device_index_));
    ASSERT_NE(joystick_, nullptr);
    Pump();
  }
  void TearDown() override {
    input_.Release();
    SDL_JoystickDetachVirtual(device_index_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    InputTest::TearDown();
  }
  void Pump() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) input_.OnSdlEvent(event);
    input_.Poll();
    input_.Poll();
  }
  int device_index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(ControllerTest, AxesAndButtonsBecomeCodes) {
  const int x_plus = ControllerAxisCode(0, 0, true);
  const int x_minus = ControllerAxisCode(0, 0, false);
  EXPECT_FALSE(input_.IsActive(x_plus));
  EXPECT_FALSE(input_.IsActive(x_minus));
  SDL_JoystickSetVirtualAxis(joystick_, 0, 20000);
  Pump();
  EXPECT_TRUE(input_.IsActive(x_plus));
  EXPECT_FALSE(input_.IsActive(x_minus));
  SDL_JoystickSetVirtualAxis(joystick_, 0, -20);  // -6 of 10000
  Pump();
  EXPECT_FALSE(input_.IsActive(x_plus));
  EXPECT_TRUE(input_.IsActive(x_minus));  // no dead zone

  SDL_JoystickSetVirtualButton(joystick_, 31, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joystick_, 5, -20000);
  Pump();
  EXPECT_TRUE(input_.IsActive(270 + 43));
  EXPECT_TRUE(input_.IsActive(270 + 11));  // Z rotation < 0
  SDL_JoystickSetVirtualButton(joystick_, 31, SDL_RELEASED);
  Pump();
  EXPECT_FALSE(input_.IsActive(270 + 43));
}

TEST_F(ControllerTest, OffCentreRestIsNeutralOnlyAfterCalibration) {
  const int y_plus = ControllerAxisCode(0, 1, true);
  const int y_minus = ControllerAxisCode(0, 1, false);
  SDL_JoystickSetVirtualAxis(joystick_, 1, 900);
  Pump();
  EXPECT_TRUE(input_.IsActive(y_plus));
  input_.Calibrate();
  input_.Poll();
  EXPECT_FALSE(input_.IsActive(y_plus));
  EXPECT_FALSE(input_.IsActive(y_minus));
  SDL_JoystickSetVirtualAxis(joystick_, 1, 600);  // below the new neutral
  Pump();
  EXPECT_TRUE(input_.IsActive(y_minus));
}

TEST_F(ControllerTest, UnpluggedControllerReleasesItsCodes) {
  SDL_JoystickSetVirtualButton(joystick_, 0, SDL_PRESSED);
  Pump();
  ASSERT_TRUE(input_.IsActive(ControllerButtonCode(0, 0)));
  SDL_JoystickDetachVirtual(device_index_);
  Pump();
  EXPECT_EQ(input_.controller_count(), 0);
  EXPECT_FALSE(input_.IsActive(ControllerButtonCode(0, 0)));
}

// The turntable (first axis) turning: each move one way keeps it pressed; a
// turn the other way releases it at once and presses it again at the next
// update, stamped at the turn; standing still for kTurntableStopMs releases
// it. Every change reaches the consumer in that order.
TEST_F(ControllerTest, TurntableTurningPressesTheScratch) {
  ManualClock clock(5000);
  SetClock(&clock);
  const int turntable = TurntableCode(0);
  std::vector<InputChange> seen;
  auto move = [&](int value) {
    SDL_JoystickSetVirtualAxis(joystick_, 0, static_cast<Sint16>(value));
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) input_.OnSdlEvent(event);
  };
  auto take = [&] {
    InputChange change;
    while (input_.NextChange(&change)) {
      if (change.code == turntable) seen.push_back(change);
    }
  };
  move(1000);
  take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].down);
  EXPECT_EQ(seen[0].ms, 5000u);
  clock.Set(5020);
  move(3000);  // further the same way: still held
  input_.UpdateTurntables(5020);
  take();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(input_.IsActive(turntable));

  clock.Set(5040);
  move(2000);  // the other way
  take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[1].down);
  EXPECT_EQ(seen[1].ms, 5040u);
  input_.UpdateTurntables(5041);
  take();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[2].down);
  EXPECT_EQ(seen[2].ms, 5040u);

  // Turning on backwards across the wrap of the axis (from -30000 to 30000
  // the short way round) is no turn the other way.
  clock.Set(5060);
  move(-9000);
  move(-30000);
  move(30000);
  input_.UpdateTurntables(5061);
  take();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_TRUE(input_.IsActive(turntable));
  const size_t before_stop = seen.size();
  input_.UpdateTurntables(5060 + CDirectInput::kTurntableStopMs - 1);
  take();
  EXPECT_EQ(seen.size(), before_stop);
  input_.UpdateTurntables(5060 + CDirectInput::kTurntableStopMs);
  take();
  ASSERT_EQ(seen.size(), before_stop + 1);
  EXPECT_FALSE(seen.back().down);
  EXPECT_FALSE(input_.IsActive(turntable));
  // The axis codes are still the axis position.
  EXPECT_TRUE(input_.IsActive(ControllerAxisCode(0, 0, true)));
  SetClock(nullptr);
}

}  // namespace
}  // namespace q2
