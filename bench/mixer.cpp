// Cost of the audio callback and the delay from a Restart to its first
// frame in the output, through the real SoundDevice / SoundBuffer path.
//
// Prints, for 0, 64 and 256 voices playing, the mean and the worst time of
// one 256-frame callback as a share of its period (256 / 44100 s), with all
// chart ids loaded; then the delay, in frames, from Restart to the first
// non-zero output frame.
#include "platform/mixer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/sound.h"

namespace {

using q2::CreateSoundBuffer;
using q2::DecodedSound;
using q2::SoundBuffer;
using q2::SoundDevice;

constexpr int kFrames = 256;
constexpr double kPeriodNs = kFrames * 1e9 / q2::kSoundRate;

DecodedSound Noise(uint32_t frames, uint32_t seed) {
  DecodedSound sound;
  sound.samples.resize(static_cast<size_t>(frames) * 2);
  for (auto& sample : sound.samples) {
    seed = seed * 1103515245u + 12345u;
    sample = static_cast<int16_t>((seed >> 16) % 2001) - 1000;
  }
  return sound;
}

struct CallbackCost {
  double mean_ns;
  double worst_ns;
};

// `loaded` voices exist (as after loading a chart with that many key
// sounds); `playing` of them loop. When `commands` is set every callback is
// preceded by a command (PlayLooping on a voice that already loops, so the
// number of voices stays the same), which makes the mixer scan the slots.
CallbackCost MeasureCallback(int loaded, int playing, bool commands) {
  auto device = SoundDevice::CreateSilent();
  std::vector<std::unique_ptr<SoundBuffer>> buffers;
  for (int i = 0; i < loaded; ++i) {
    // Key sounds of 0.2 .. 1.2 s.
    buffers.push_back(CreateSoundBuffer(device.get(), Noise(8820 + (i * 977) % 44100, i + 1)));
  }
  for (int i = 0; i < playing; ++i) buffers[i]->PlayLooping();
  std::vector<int16_t> out(kFrames * 2);
  for (int i = 0; i < 200; ++i) device->MixForTest(out.data(), kFrames);  // warm up

  constexpr int kCallbacks = 4000;
  double total = 0, worst = 0;
  for (int i = 0; i < kCallbacks; ++i) {
    if (commands) buffers[i % playing]->PlayLooping();
    const auto start = std::chrono::steady_clock::now();
    device->MixForTest(out.data(), kFrames);
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    total += ns;
    worst = std::max(worst, ns);
  }
  return {total / kCallbacks, worst};
}

// Frames from a Restart to the first non-zero output frame, with a number of
// other voices already playing and the Restart made between callbacks at a
// different point of the stream each time.
void MeasureRestartDelay() {
  auto device = SoundDevice::CreateSilent();
  DecodedSound pulse;
  pulse.samples.assign(4410 * 2, 20000);
  auto target = CreateSoundBuffer(device.get(), std::move(pulse));
  std::vector<int16_t> out(kFrames * 2);
  int worst = 0;
  long total = 0;
  constexpr int kTrials = 1000;
  for (int trial = 0; trial < kTrials; ++trial) {
    target->Cut();
    for (int i = 0; i < 1 + trial % 3; ++i) device->MixForTest(out.data(), kFrames);
    target->Restart();
    int delay = -1;
    for (int callback = 0; callback < 8 && delay < 0; ++callback) {
      device->MixForTest(out.data(), kFrames);
      for (int f = 0; f < kFrames; ++f) {
        if (out[f * 2] != 0) {
          delay = callback * kFrames + f;
          break;
        }
      }
    }
    if (delay < 0) {
      std::printf("restart never reached the output\n");
      return;
    }
    worst = std::max(worst, delay);
    total += delay;
  }
  std::printf(
      "restart -> first output frame: mean %.2f frames, worst %d frames "
      "(after the callback that follows the Restart)\n",
      double(total) / kTrials, worst);
  std::printf(
      "  a Restart waits for the next callback: at most one buffer, %d frames = %.2f ms,\n"
      "  plus the audio device's own buffering\n",
      kFrames, kFrames * 1000.0 / q2::kSoundRate);
}

}  // namespace

int main() {
  std::printf("callback of %d frames, period %.1f us\n", kFrames, kPeriodNs / 1000);
  struct Case {
    int loaded, playing;
    bool commands;
    const char* label;
  };
  const Case cases[] = {
      {1296, 0, false, "idle, 1296 loaded"},
      {1296, 64, false, "64 playing, 1296 loaded"},
      {1296, 256, false, "256 playing, 1296 loaded"},
      {1296, 256, true, "256 playing, 1296 loaded, a command every callback"},
      {9999, 256, true, "256 playing, 9999 loaded, a command every callback"},
  };
  for (const Case& c : cases) {
    const CallbackCost cost = MeasureCallback(c.loaded, c.playing, c.commands);
    std::printf("%-52s mean %7.2f us = %6.3f %% of the period, worst %7.2f us = %6.3f %%\n",
                c.label, cost.mean_ns / 1000, 100 * cost.mean_ns / kPeriodNs, cost.worst_ns / 1000,
                100 * cost.worst_ns / kPeriodNs);
  }
  MeasureRestartDelay();
  return 0;
}
