// The platform of one game: the window and graphics device with the shared
// text renderer (CMainData), the sound device, the Ogg Vorbis decoder, the
// input devices and the clock. Opened for real (an SDL window, the audio
// device, the controllers, the steady clock, SDL's event queue) or headless
// (an offscreen device drawing into memory, a silent sound device mixed by
// no one, no controllers, a ManualClock that moves only when told, and
// scripted input: key presses queued by the caller, key changes injected
// into the input devices). A headless platform starts no SDL subsystem (no
// video, audio, events or joysticks); several games, real or headless, can
// run one after another in one process.
//
// Members are released in reverse order of declaration: input devices,
// decoder, sound device, then the window with its device and font; a real
// platform then closes SDL.
// Main thread only, except where a member says otherwise.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "app/main_data.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/ogg_decoder.h"
#include "platform/sound.h"
#include "play/play_session.h"

namespace q2 {

enum class PlatformKind { kReal, kHeadless };

// The key changes of the input devices as the play's input thread takes
// them, counting the input thread's polls, so that a headless driver can
// wait until a change it injected has been judged.
class CountingKeyChanges final : public KeyChangeSource {
 public:
  explicit CountingKeyChanges(CDirectInput& input) : input_(input) {}
  // Input thread.
  bool NextChange(InputChange* change) override;
  // A change as if a device made it, stamped by the caller (main thread).
  void Inject(const InputChange& change);
  // Any thread: waits (real time, at most `timeout_ms`) until the input
  // thread has asked twice in vain since it took its last change, which it
  // does only after the pass that judged that change. True when it has.
  bool WaitUntilJudged(uint32_t timeout_ms);

 private:
  CDirectInput& input_;
  std::mutex mutex_;
  std::condition_variable asked_;
  uint64_t empty_polls_since_change_ = 2;
};

// The window size for the wanted `width` x `height` on a display whose
// usable area is `usable_width` x `usable_height`: the wanted size when it
// fits (or the area is unknown, 0), else the largest size of the same shape
// that fits. Never below 1 x 1.
struct WindowSize {
  int width = 0;
  int height = 0;
};
WindowSize FitWindowSize(int width, int height, int usable_width, int usable_height);

class Platform {
 public:
  explicit Platform(PlatformKind kind, uint32_t manual_start_ms = 1000);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  bool headless() const { return kind_ == PlatformKind::kHeadless; }

  // The window: real, CMainData::CreateMainWindow; headless, nothing to make.
  bool CreateMainWindow();
  // The graphics device: real, on the window; headless, an offscreen one.
  bool StartGraphics();
  // The frame rate cap the platform suggests for `max_fps_setting` (0 = not
  // set): the setting, else the display's refresh rate, else 120.
  double FrameRateCap(int max_fps_setting) const;
  // Real: the cursor hidden in full screen, the window shown.
  void ShowWindow();
  // The shared fonts: heights 12 and 18, face "ＭＳ ゴシック".
  void CreateFonts();
  // Real: the default audio device, or a silent one mixed in real time when
  // none opens; headless: a silent one. False when none can be made.
  bool StartSound(int buffer_frames = kDefaultSoundBufferFrames);
  // The window's size (pixels) and full screen (the desktop's), at once.
  void SetWindowMode(int width, int height, bool fullscreen);
  // The Ogg Vorbis decoder, then the input system (real: with the
  // controllers, their neutral axes taken). False when either fails.
  bool StartDecoderAndInput();

  // The time base of the game.
  const Clock& clock() const { return *clock_; }
  // Headless only (null for a real platform).
  ManualClock* manual_clock() { return headless() ? &manual_clock_ : nullptr; }

  // Whether a virtual key is held now (real: SDL's keyboard state; headless:
  // never).
  bool IsKeyDown(int virtual_key) const;

  // Headless scripted input: a key press and release as the window would
  // deliver them, taken by the main loop's next pass.
  void PushKey(SDL_Keycode key);
  // The main loop's event source: null for SDL's queue.
  bool NextScriptedEvent(SDL_Event* event);

  // Shows a start-up failure: real, a message box captioned "INIT ERROR" (or
  // standard error without a display); headless, standard error.
  void ShowInitError(const char* text) const;

  CMainData main_data;  // g_main_data
  std::unique_ptr<SoundDevice> sound;
  OggDecoder ogg_decoder;  // g_ogg_decoder
  CDirectInput input;      // g_direct_input
  CountingKeyChanges key_changes{input};

 private:
  PlatformKind kind_;
  ManualClock manual_clock_;
  const Clock* clock_;
  std::deque<SDL_Event> scripted_;
};

}  // namespace q2
