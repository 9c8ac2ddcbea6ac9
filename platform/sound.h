// Sound output: one SDL audio device (44100 Hz, 16-bit stereo) and our own
// voice mixer in the audio callback. Every loaded sound is converted to the
// device format at load time and becomes one SoundBuffer (one voice).
//
// Thread contract: SoundBuffer::Restart/Cut/Stop/PlayLooping may be called
// from any thread (the play threads call them); they never block on the
// mixer. The mixer takes no lock the play threads can hold and touches no
// file. When no audio device opens, the same mixer runs silent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace q2 {

class SoundDevice;
class OggDecoder;

// PCM in the device format: interleaved 16-bit stereo at the device rate.
struct DecodedSound {
  std::vector<int16_t> samples;  // 2 per frame
  uint32_t frames() const { return static_cast<uint32_t>(samples.size() / 2); }
};

class SoundBuffer {
 public:
  ~SoundBuffer();  // stops the voice, then releases it
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  void Restart();      // stop, back to the start, play once
  void Cut();          // stop and back to the start
  void Stop();         // stop where it is
  void PlayLooping();  // play from the current position, looping
  bool IsPlaying() const;
  uint32_t frames() const;

  struct Voice;  // mixer-side state, defined by the mixer

 private:
  friend class SoundDevice;
  explicit SoundBuffer(std::shared_ptr<Voice> voice);
  std::shared_ptr<Voice> voice_;
};

}  // namespace q2
