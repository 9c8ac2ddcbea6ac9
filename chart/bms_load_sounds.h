// Loading a chart's key sounds (#WAV lines) on all cores.
//
// The sounds are decoded in parallel and then put into their slots on the
// calling thread in file order, so the result is the one of loading them
// one by one: a later line for the same id replaces the sound of an earlier
// one when it loads, and a failed load leaves the slot as it was.
//
// File names are relative to the current directory, which must not change
// between Start and Finish (Load stays in the chart's data directory).
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "platform/sound.h"

namespace q2 {

class OggDecoder;

// A stretch of a sound given a slot of its own: from `begin_ms` into the
// sound to `end_ms` (the end of the sound when negative).
struct ChartSoundSlice {
  int id = 0;
  double begin_ms = 0;
  double end_ms = -1;
};

// One #WAV line (one sound channel of a bmson chart): the slot and the file
// name as the chart writes it. The file is decoded once; the whole sound
// goes to `id` (none when `id` is negative) and each of `slices` to its own
// slot, every slice sharing the decoded samples.
struct ChartSoundRequest {
  int id = 0;
  std::string file;
  std::vector<ChartSoundSlice> slices;
};

// Worker threads used by chart sound loading; 0 (the default) means
// UsableProcessors(). Main thread, between loads (the
// benchmark compares one thread with all cores).
void SetChartSoundThreadCount(int threads);
int ChartSoundThreadCount();

class ChartSoundLoader {
 public:
  ChartSoundLoader() = default;
  ~ChartSoundLoader();  // waits for the workers
  ChartSoundLoader(const ChartSoundLoader&) = delete;
  ChartSoundLoader& operator=(const ChartSoundLoader&) = delete;

  // Starts decoding `requests` on worker threads and returns at once. With
  // a null `device` nothing is decoded.
  void Start(std::vector<ChartSoundRequest> requests, SoundDevice* device, const OggDecoder* ogg);

  // Waits for the decoding, then creates the buffers in file order into
  // `sounds` (indexed by id; ids outside it are skipped). Returns the number
  // of lines whose sound loaded. Same thread as Start.
  int Finish(std::vector<std::unique_ptr<SoundBuffer>>* sounds);

 private:
  void Join();

  std::vector<ChartSoundRequest> requests_;
  std::vector<DecodedSound> decoded_;
  std::unique_ptr<bool[]> ok_;
  WorkerPool workers_;
  SoundDevice* device_ = nullptr;
};

}  // namespace q2
