// Initial voice state; the mixer replaces the Voice definition with its own.
#include <atomic>

#include "platform/sound.h"

namespace q2 {

struct SoundBuffer::Voice {
  DecodedSound pcm;
  std::atomic<bool> playing{false};
  std::atomic<bool> looping{false};
  std::atomic<uint32_t> position{0};
};

SoundBuffer::SoundBuffer(std::shared_ptr<Voice> voice) : voice_(std::move(voice)) {}
SoundBuffer::~SoundBuffer() { Stop(); }
void SoundBuffer::Restart() {
  voice_->position = 0;
  voice_->looping = false;
  voice_->playing = true;
}
void SoundBuffer::Cut() {
  voice_->playing = false;
  voice_->position = 0;
}
void SoundBuffer::Stop() { voice_->playing = false; }
void SoundBuffer::PlayLooping() {
  voice_->looping = true;
  voice_->playing = true;
}
bool SoundBuffer::IsPlaying() const { return voice_->playing; }
uint32_t SoundBuffer::frames() const { return voice_->pcm.frames(); }

}  // namespace q2
