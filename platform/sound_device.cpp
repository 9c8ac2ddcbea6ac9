/*
 * Owns the mixer and whatever drives it: an SDL audio callback, a pump thread that keeps real time
 * without a sound card, or the caller through MixOffline. Each device has one such drive, fixed at
 * construction. DSInit keeps one global device, trying SDL first and falling back to the pump
 * thread. The callback and the pump use a raw mixer pointer, so the destructor stops them before
 * the mixer is released.
 */
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/mixer.h"
#include "platform/sound.h"
#include "platform/threads.h"
#include "platform/trace.h"

namespace q2 {
namespace {

void SDLCALL AudioCallback(void* userdata, Uint8* stream, int length) {
  // SDL gives the length in bytes; a stereo 16-bit frame takes 4, so 2048 bytes are 512 frames.
  static_cast<Mixer*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream),
                                     length / static_cast<int>(sizeof(int16_t) * kSoundChannels),
                                     SteadyClockMs());
}

int ClampBufferFrames(int frames) {
  return std::clamp(frames, 32, kMaxSoundBufferFrames);
}

std::unique_ptr<SoundDevice> g_device;

}  // namespace

// Mixes into a scratch buffer once per buffer period of real time, for a
// device that has no sound card behind it.
struct SoundDevice::PumpThread {
  std::atomic<bool> running{true};
  std::thread thread;

  void Run(Mixer* mixer, int frames) {
    std::vector<int16_t> scratch(static_cast<size_t>(frames) * kSoundChannels);
    // Widened to 64 bits because frames * 1000000 overflows an int from 2148 frames on. At 44100
    // Hz, 441 frames give 10000 microseconds.
    const auto period = std::chrono::microseconds(int64_t{frames} * 1000000 / kSoundRate);
    auto next = std::chrono::steady_clock::now();
    while (running.load(std::memory_order_acquire)) {
      mixer->Mix(scratch.data(), frames, SteadyClockMs());
      // The deadline advances from the previous deadline, not from the current time, so time spent
      // mixing does not add up as drift. A lag of up to four periods is caught up by mixing
      // without sleeping.
      next += period;
      const auto now = std::chrono::steady_clock::now();
      if (next < now - 4 * period) next = now;  // fell far behind: do not burst
      std::this_thread::sleep_until(next);
    }
  }
};

double SoundOutputDelayMs(int buffer_frames) {
  // Two buffers of time plus 4 ms, rounded up: 512 frames at 44100 Hz give 23.2 + 4, so 28 ms.
  return std::ceil(2000.0 * buffer_frames / kSoundRate + 4.0);
}

SoundDevice::SoundDevice(Drive drive, int buffer_frames)
    : drive_(drive), buffer_frames_(buffer_frames), mixer_(std::make_shared<Mixer>()) {
  mixer_->set_output_delay_ms(SoundOutputDelayMs(buffer_frames));
}

double SoundDevice::output_delay_ms() const {
  return mixer_->output_delay_ms();
}

bool SoundDevice::SetFixedTimeLine(double ms_at_frame0) {
  // The other drives pass the steady clock to each Mix call, so only a caller-driven device
  // accepts a fixed time line.
  if (drive_ != Drive::kCaller) return false;
  mixer_->SetFixedTimeLine(ms_at_frame0);
  return true;
}

SoundDevice::~SoundDevice() {
  if (audio_device_ != 0) {
    // Returns once the callback has finished and will not run again.
    SDL_CloseAudioDevice(audio_device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (pump_) {
    pump_->running.store(false, std::memory_order_release);
    // The pump thread uses both the PumpThread object and the mixer, so it must have ended before
    // either is destroyed.
    pump_->thread.join();
  }
}

std::unique_ptr<SoundDevice> SoundDevice::Open(int buffer_frames) {
  buffer_frames = ClampBufferFrames(buffer_frames);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    DebugTrace("SoundDevice: SDL audio unavailable: %s\n", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SoundDevice> device(new SoundDevice(Drive::kSdl, buffer_frames));
  SDL_AudioSpec wanted;
  std::memset(&wanted, 0, sizeof(wanted));
  wanted.freq = kSoundRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kSoundChannels;
  wanted.samples = static_cast<Uint16>(buffer_frames);
  wanted.callback = AudioCallback;
  wanted.userdata = device->mixer_.get();
  SDL_AudioSpec obtained;
  // No allowed changes: SDL converts to whatever the hardware takes, so the
  // callback always sees 44100 Hz 16-bit stereo in buffers of our size.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (id == 0) {
    DebugTrace("SoundDevice: no audio device: %s\n", SDL_GetError());
    // audio_device_ has not been assigned yet, so the successful SDL_InitSubSystem is balanced
    // here and not by the destructor.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  device->audio_device_ = id;
  // SDL opens devices paused; the callback starts running only after this call.
  SDL_PauseAudioDevice(id, 0);
  return device;
}

std::unique_ptr<SoundDevice> SoundDevice::CreateSilent() {
  return std::unique_ptr<SoundDevice>(new SoundDevice(Drive::kCaller, kDefaultSoundBufferFrames));
}

std::unique_ptr<SoundDevice> SoundDevice::CreateSilentClocked(int buffer_frames) {
  buffer_frames = ClampBufferFrames(buffer_frames);
  std::unique_ptr<SoundDevice> device(new SoundDevice(Drive::kOwnThread, buffer_frames));
  device->pump_ = std::make_unique<PumpThread>();
  PumpThread* pump = device->pump_.get();
  Mixer* mixer = device->mixer_.get();
  try {
    pump->thread = StartThread([pump, mixer, buffer_frames] { pump->Run(mixer, buffer_frames); });
  } catch (const std::system_error& error) {
    DebugTrace("SoundDevice: no mixing thread: %s\n", error.what());
    // The destructor joins whenever pump_ is set, and joining a thread that never started throws,
    // so pump_ is cleared before the device is destroyed.
    device->pump_.reset();
    return nullptr;
  }
  return device;
}

bool SoundDevice::MixOffline(int16_t* out, int frames) {
  if (frames <= 0) return false;
  if (drive_ != Drive::kCaller) {
    // Another thread drives this mixer, so the caller gets silence and false instead of taking
    // frames from it. With frames of zero or less, out is left untouched.
    std::memset(out, 0, sizeof(int16_t) * kSoundChannels * static_cast<size_t>(frames));
    return false;
  }
  mixer_->Mix(out, frames);
  return true;
}

bool DSInit(int buffer_frames) {
  // A repeated call keeps the existing device and ignores the new buffer size; changing it takes a
  // DSRelease first.
  if (g_device) return true;
  g_device = SoundDevice::Open(buffer_frames);
  if (g_device) {
    DebugTrace("DSInit: OK\n");
    return true;
  }
  // Without a sound card, mixing still advances in real time, and DSInit reports success.
  g_device = SoundDevice::CreateSilentClocked(buffer_frames);
  if (!g_device) {
    DebugTrace("DSInit: FAILED\n");
    return false;
  }
  DebugTrace("DSInit: OK (no audio device, silent)\n");
  return true;
}

void DSRelease() {
  if (!g_device) return;
  // Buffers still alive keep their share of the mixer, but nothing drives it any more, and
  // DSDevice returns null until the next successful DSInit.
  g_device.reset();
  DebugTrace("DSRelease\n");
}

SoundDevice* DSDevice() {
  return g_device.get();
}

}  // namespace q2
