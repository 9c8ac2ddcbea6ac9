/*
 * Decodes a chart's sounds on worker threads and turns them into device buffers on the calling
 * thread. Start sizes the result arrays and hands out one index per request; Finish joins the
 * workers before it reads those arrays, then fills the slots in request order.
 */
#include "chart/bms_load_sounds.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/threads.h"
#include "platform/trace.h"

namespace q2 {
namespace {
std::atomic<int> g_sound_threads{0};
}  // namespace

void SetChartSoundThreadCount(int threads) {
  g_sound_threads = std::max(threads, 0);
}

int ChartSoundThreadCount() {
  const int set = g_sound_threads.load();
  if (set > 0) return set;
  return static_cast<int>(UsableProcessors());
}

// The workers write into this object's arrays through the captured this, so they must end before
// it goes away.
ChartSoundLoader::~ChartSoundLoader() {
  Join();
}

void ChartSoundLoader::Join() {
  workers_.Join();
}

void ChartSoundLoader::Start(std::vector<ChartSoundRequest> requests, SoundDevice* device,
                             const OggDecoder* ogg) {
  // An earlier batch may still be using the arrays replaced below.
  Join();
  device_ = device;
  requests_ = std::move(requests);
  decoded_.clear();
  ok_.reset();
  if (!device_ || requests_.empty()) return;
  const size_t count = requests_.size();
  decoded_.resize(count);
  // Separate bools let workers write neighbouring entries at once; the packed bits of vector<bool>
  // would race.
  ok_ = std::make_unique<bool[]>(count);  // zero-initialised

  // Each worker takes the next undecoded line; every slot of decoded_ and
  // ok_ is written by exactly one worker and read only after Join. With no
  // worker, this thread decodes them all at once.
  const size_t started = workers_.Start(
      count, static_cast<size_t>(ChartSoundThreadCount()),
      [this, ogg](size_t i) { ok_[i] = DecodeSoundFile(requests_[i].file, ogg, &decoded_[i]); });
  if (started == 0) workers_.Join();
}

int ChartSoundLoader::Finish(std::vector<std::unique_ptr<SoundBuffer>>* sounds) {
  Join();
  int loaded = 0;
  if (!device_) {
    requests_.clear();
    return 0;
  }
  const int slots = static_cast<int>(sounds->size());
  for (size_t i = 0; i < requests_.size(); ++i) {
    const ChartSoundRequest& request = requests_[i];
    std::unique_ptr<SoundBuffer> buffer;
    if (!request.slices.empty()) {
      if (!ok_[i]) continue;
      // The slices share ownership of one decoded sound, so the samples are not copied for each
      // slot.
      auto shared = std::make_shared<const DecodedSound>(std::move(decoded_[i]));
      decoded_[i] = DecodedSound();
      const uint32_t frames = shared->frames();
      // Rounds to the nearest frame: at a rate of 44100, 10 ms gives 441.5, cut to 441. Negative
      // times mean the end, and the limit is checked before the cast because an out-of-range
      // double cannot be converted.
      auto frame_at = [frames](double ms) {
        if (ms < 0) return frames;
        const double frame = ms * kSoundRate / 1000.0 + 0.5;
        return frame >= frames ? frames : static_cast<uint32_t>(frame);
      };
      if (request.id >= 0 && request.id < slots) {
        (*sounds)[static_cast<size_t>(request.id)] = CreateSoundSlice(device_, shared, 0, frames);
      }
      // Runs after the whole sound is placed, so a slice with the same id replaces it.
      for (const ChartSoundSlice& slice : request.slices) {
        if (slice.id < 0 || slice.id >= slots) continue;
        (*sounds)[static_cast<size_t>(slice.id)] =
            CreateSoundSlice(device_, shared, frame_at(slice.begin_ms), frame_at(slice.end_ms));
      }
      ++loaded;
      continue;
    }
    if (ok_[i]) buffer = CreateSoundBuffer(device_, std::move(decoded_[i]));
    // Drops the samples now rather than holding the whole batch until the loop ends.
    decoded_[i] = DecodedSound();
    // The slot is touched only on success, so an earlier sound with this id survives a failed
    // load.
    if (buffer && request.id >= 0 && request.id < slots) {
      (*sounds)[static_cast<size_t>(request.id)] = std::move(buffer);
      ++loaded;
      DebugTrace("DSLoadSoundFromFile: OK / %s\n", request.file.c_str());
    } else {
      DebugTrace("DSLoadSoundFromFile: FAILED / %s\n", request.file.c_str());
    }
  }
  requests_.clear();
  decoded_.clear();
  ok_.reset();
  return loaded;
}

}  // namespace q2
