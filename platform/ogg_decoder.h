// Ogg Vorbis decoding with libvorbisfile, entirely in memory: no temporary
// file, so any number of files can be decoded on different threads at once.
//
// The decoder is linked into the program, yet it keeps the start-up and
// shutdown role of a loadable decoder: Init makes it ready, Release makes it
// unavailable again, and a decoder that is not ready decodes nothing. Init
// and Release belong to the main thread and must not run while a decode is
// in progress.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/sound.h"

namespace q2 {

class OggDecoder {
 public:
  OggDecoder() = default;
  virtual ~OggDecoder() = default;
  OggDecoder(const OggDecoder&) = delete;
  OggDecoder& operator=(const OggDecoder&) = delete;

  // Makes the decoder ready; true (also when it already was).
  bool Init();
  // Makes it unavailable until the next Init.
  void Release();
  bool ready() const { return ready_.load(std::memory_order_acquire); }

  // Decodes a whole Ogg Vorbis file held in memory and converts it to the
  // device format. Holes in the stream (a damaged page) are skipped; a
  // stream that ends early keeps what was decoded; a later chained link with
  // another rate or channel count ends the sound there. False, with `out`
  // untouched, when the decoder is not ready, the headers cannot be read,
  // nothing decodes, or the sound is longer than kMaxSoundSeconds.
  // Thread-safe.
  bool DecodeToMemory(const uint8_t* bytes, size_t size, DecodedSound* out) const;

 private:
  std::atomic<bool> ready_{false};
};

}  // namespace q2
