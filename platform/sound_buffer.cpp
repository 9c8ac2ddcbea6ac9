/*
 * Ties a playable sound to a voice slot in a shared mixer. The two factory functions register
 * samples with the device's mixer, either whole or as a frame range, and return a handle only when
 * a slot was given. The handle then forwards playback calls to the mixer; untimed ones pass the
 * slot alone, while clock-timed ones also pass the voice id.
 */
#include <algorithm>

#include "platform/mixer.h"
#include "platform/sound.h"

namespace q2 {

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, int slot, uint64_t voice_id, uint32_t frames)
    : mixer_(std::move(mixer)), slot_(slot), voice_id_(voice_id), frames_(frames) {}

SoundBuffer::~SoundBuffer() {
  // The handle shares ownership of the mixer, so this call still has a mixer to reach after the
  // SoundDevice is gone.
  mixer_->RemoveVoice(slot_);
}

void SoundBuffer::Restart(SoundGroup group) {
  mixer_->Restart(slot_, group);
}
void SoundBuffer::Cut() {
  mixer_->Cut(slot_);
}
void SoundBuffer::Stop() {
  mixer_->Stop(slot_);
}
void SoundBuffer::PlayLooping(SoundGroup group) {
  mixer_->PlayLooping(slot_, group);
}
void SoundBuffer::RestartAt(double clock_ms, SoundGroup group) {
  mixer_->RestartAt(slot_, voice_id_, clock_ms, group);
}
void SoundBuffer::CutAt(double clock_ms) {
  mixer_->CutAt(slot_, voice_id_, clock_ms);
}
bool SoundBuffer::schedulable() const {
  return mixer_->has_time_line();
}
bool SoundBuffer::IsPlaying() const {
  return mixer_->IsPlaying(slot_);
}

std::unique_ptr<SoundBuffer> CreateSoundBuffer(SoundDevice* device, DecodedSound&& sound) {
  if (!device || sound.frames() == 0) return nullptr;
  // Read before the move below, which may leave sound empty.
  const uint32_t frames = sound.frames();
  uint64_t voice_id = 0;
  const int slot = device->mixer()->AddVoice(std::move(sound), &voice_id);
  if (slot < 0) return nullptr;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(device->mixer(), slot, voice_id, frames));
}

std::unique_ptr<SoundBuffer> CreateSoundSlice(SoundDevice* device,
                                              std::shared_ptr<const DecodedSound> sound,
                                              uint32_t begin_frame, uint32_t end_frame) {
  if (!device || !sound) return nullptr;
  // For a 3000-frame sound, 2000 to 5000 becomes 2000 to 3000, which is 1000 frames; a slice
  // starting at 3000 is refused.
  end_frame = std::min(end_frame, sound->frames());
  if (begin_frame >= end_frame) return nullptr;
  const uint32_t frames = end_frame - begin_frame;
  uint64_t voice_id = 0;
  const int slot =
      device->mixer()->AddSliceVoice(std::move(sound), begin_frame, end_frame, &voice_id);
  if (slot < 0) return nullptr;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(device->mixer(), slot, voice_id, frames));
}

}  // namespace q2
