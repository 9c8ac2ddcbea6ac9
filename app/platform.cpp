/*
 * Opens, drives and closes the services a game runs on, with most steps branching on headless() so
 * that a real and a headless game share one sequence of calls. The window comes before graphics,
 * and graphics before the fonts, because each step uses what the one before left in main_data. Key
 * changes pass from the input devices through CountingKeyChanges, whose mutex-guarded count of
 * empty polls lets another thread wait for the input thread. Scripted window events take a
 * separate queue.
 */
#include "app/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_loop.h"
#include "app/virtual_key.h"
#include "platform/font.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// SDL's dummy and offscreen drivers overrule the display variables, and a variable that is set but
// empty counts as absent.
bool HasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    return false;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

bool CountingKeyChanges::NextChange(InputChange* change) {
  // The poll runs outside the lock, so an empty answer may be counted only after a concurrent
  // Inject has reset the count.
  const bool taken = input_.NextChange(change);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (taken) {
      empty_polls_since_change_ = 0;
    } else {
      ++empty_polls_since_change_;
    }
  }
  // Only an empty poll can raise the count to the waited-for value, so a taken change wakes
  // nobody.
  if (!taken) asked_.notify_all();
  return taken;
}

void CountingKeyChanges::Inject(const InputChange& change) {
  // Queued under the lock: an empty poll counted after this reset either
  // came before the change was queued (at most one, and the taking of the
  // change resets the count again) or after the change was taken.
  std::lock_guard<std::mutex> hold(mutex_);
  empty_polls_since_change_ = 0;
  input_.InjectChange(change);
}

bool CountingKeyChanges::WaitUntilJudged(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> hold(mutex_);
  // One empty poll is not proof, since it may predate the injected change: the count then goes 0,
  // 1, back to 0 when the change is taken, and reaches 2 only after two later empty polls. The
  // count starts at 2, so a wait before any change returns true at once. On a timeout the result
  // is the condition's value at that moment.
  return asked_.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                         [this] { return empty_polls_since_change_ >= 2; });
}

Platform::Platform(PlatformKind kind, uint32_t manual_start_ms)
    : kind_(kind),
      manual_clock_(manual_start_ms),
      clock_(kind == PlatformKind::kHeadless ? static_cast<const Clock*>(&manual_clock_)
                                             : &ProcessClock()) {}

// Releases by hand because the members' own destructors run only after this body, which would be
// after SDL_Quit.
Platform::~Platform() {
  input.Release();
  ogg_decoder.Release();
  if (sound) {
    sound.reset();
    DebugTrace("DSRelease\n");
  }
  main_data.Release();
  if (!headless()) SDL_Quit();
}

bool Platform::CreateMainWindow() {
  if (headless()) return true;
  return main_data.CreateMainWindow();
}

bool Platform::StartGraphics() {
  if (headless()) {
    main_data.device = GraphicsDevice::CreateOffscreen();
    return main_data.device != nullptr;
  }
  return InitDirect3D(main_data.window, &main_data.device);
}

// Without a window the refresh rate is passed as 0, meaning unknown.
double Platform::FrameRateCap(int max_fps_setting) const {
  return FrameRateCapFor(max_fps_setting,
                         main_data.window ? DisplayRefreshRate(main_data.window) : 0);
}

void Platform::ShowWindow() {
  if (headless() || !main_data.window) return;
  if (main_data.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(main_data.window);
}

WindowSize FitWindowSize(int width, int height, int usable_width, int usable_height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (usable_width <= 0 || usable_height <= 0) return {width, height};
  if (width <= usable_width && height <= usable_height) return {width, height};
  // The smaller of the two scales, in integers: width * h / height <= w.
  const int64_t by_width = int64_t(usable_width) * height;
  // Example: 1280x960 on a usable 1024x700 gives by_width 983040 and by_height 896000, so the
  // height is the limit and the result is 933x700. The products are 64-bit so that large sizes do
  // not overflow.
  const int64_t by_height = int64_t(usable_height) * width;
  if (by_width <= by_height) {
    return {usable_width, std::max(1, int(by_width / width))};
  }
  return {std::max(1, int(by_height / height)), usable_height};
}

void Platform::SetWindowMode(int width, int height, bool fullscreen) {
  // Stored even when there is no window to change, since ShowWindow reads it later to decide on
  // the cursor.
  main_data.fullscreen = fullscreen;
  if (headless() || !main_data.window) return;
  SDL_SetWindowFullscreen(main_data.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!fullscreen) {
    // A window taller or wider than the screen would show only part of the
    // screen (the top and the bottom rows cut off): it is made smaller, of
    // the same shape, and the picture is scaled into it.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(main_data.window));
    SDL_Rect usable{0, 0, 0, 0};
    // A failed query leaves an area of 0, for which FitWindowSize keeps the wanted size.
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    const WindowSize size = FitWindowSize(width, height, usable.w, usable.h);
    SDL_SetWindowSize(main_data.window, size.width, size.height);
    // Only a window that had to shrink is centred again; one that fits keeps its position.
    if (size.width != width || size.height != height) {
      SDL_SetWindowPosition(main_data.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
  }
  SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

// Needs the device from StartGraphics. The order of the two AddFont calls matters, as drawing code
// such as DrawScanningScreen picks a font by number.
void Platform::CreateFonts() {
  main_data.font = std::make_unique<CDXGFont8>();
  main_data.font->SetDevice(main_data.device.get());
  main_data.font->AddFont(12, 400, false, "ＭＳ ゴシック");
  main_data.font->AddFont(18, 400, false, "ＭＳ ゴシック");
}

bool Platform::StartSound(int buffer_frames) {
  // A second call keeps the open device and ignores the new buffer size.
  if (sound) return true;
  if (headless()) {
    sound = SoundDevice::CreateSilent();
  } else {
    sound = SoundDevice::Open(buffer_frames);
    if (sound) {
      DebugTrace("DSInit: OK\n");
      return true;
    }
    sound = SoundDevice::CreateSilentClocked(buffer_frames);
  }
  if (!sound) {
    DebugTrace("DSInit: FAILED\n");
    return false;
  }
  DebugTrace("DSInit: OK (no audio device, silent)\n");
  return true;
}

bool Platform::StartDecoderAndInput() {
  if (!ogg_decoder.Init()) {
    DebugTrace("StartUp: Ogg Vorbis decoder failed\n");
    return false;
  }
  if (!input.Init()) {
    DebugTrace("StartUp: input failed\n");
    return false;
  }
  // Devices are created before Calibrate so that their neutral axes can be taken; a headless
  // platform calibrates with none.
  if (!headless()) input.CreateDevices();
  input.Calibrate();
  return true;
}

bool Platform::IsKeyDown(int virtual_key) const {
  return !headless() && IsVirtualKeyDown(virtual_key);
}

void Platform::PushKey(SDL_Keycode key) {
  // One call queues two events, the press ahead of the release, so the reader sees a complete tap.
  for (const bool down : {true, false}) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    scripted_.push_back(event);
  }
}

bool Platform::NextScriptedEvent(SDL_Event* event) {
  if (scripted_.empty()) return false;
  *event = scripted_.front();
  scripted_.pop_front();
  return true;
}

void Platform::ShowInitError(const char* text) const {
  // A message box that fails to open falls through to standard error, so the text is not lost.
  if (!headless() && HasDisplay() &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "INIT ERROR", text, nullptr) == 0) {
    return;
  }
  std::fprintf(stderr, "INIT ERROR: %s\n", text);
}

}  // namespace q2
