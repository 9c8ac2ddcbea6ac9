#include "platform/mixer.h"
#include "platform/sound.h"

namespace q2 {

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, int slot, uint32_t frames)
    : mixer_(std::move(mixer)), slot_(slot), frames_(frames) {}

SoundBuffer::~SoundBuffer() {
  mixer_->RemoveVoice(slot_);
}

void SoundBuffer::Restart() {
  mixer_->Restart(slot_);
}
void SoundBuffer::Cut() {
  mixer_->Cut(slot_);
}
void SoundBuffer::Stop() {
  mixer_->Stop(slot_);
}
void SoundBuffer::PlayLooping() {
  mixer_->PlayLooping(slot_);
}
bool SoundBuffer::IsPlaying() const {
  return mixer_->IsPlaying(slot_);
}

std::unique_ptr<SoundBuffer> CreateSoundBuffer(SoundDevice* device, DecodedSound&& sound) {
  if (!device || sound.frames() == 0) return nullptr;
  const uint32_t frames = sound.frames();
  const int slot = device->mixer()->AddVoice(std::move(sound));
  if (slot < 0) return nullptr;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(device->mixer(), slot, frames));
}

}  // namespace q2
