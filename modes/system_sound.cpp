/*
 * Plays a package's interface sounds, treating effects and tunes differently. Load decodes the
 * effects at once but records only paths for the tunes; PlayMusic decodes a tune on demand and
 * leaves it in tune_buffer, or in played_tune_ when it is too long to keep. music_buffer only
 * points at whichever of those is playing, so StopMusic nulls it before either owner frees the
 * sound.
 */
#include "modes/system_sound.h"

#include <unistd.h>

#include <climits>

#include "platform/paths.h"
#include "platform/trace.h"

namespace q2 {

const char* const kSystemEffectFiles[kSystemEffectCount] = {
    "sound/cursor.ogg",          "sound/decide.ogg",          "sound/cancel.ogg",
    "sound/standard_decide.ogg", "sound/freeplay_decide.ogg", "sound/result_clear.ogg",
    "sound/result_failed.ogg",
};

const char* const kSystemTuneFiles[kSystemTuneCount] = {
    "sound/package_menu.ogg",
    "sound/standard_select.ogg",
    "sound/freeplay_select.ogg",
};

Sound::~Sound() {
  Release();
}

void Sound::Load(SoundDevice* device, const OggDecoder* ogg) {
  Release();
  device_ = device;
  ogg_ = ogg;
  // Tunes are opened later, in PlayMusic, when the current directory may have changed, so their
  // paths must not depend on it.
  const std::string current = CurrentDirectory();
  for (int i = 0; i < kSystemTuneCount; ++i) {
    music_path[i] = current + "/" + kSystemTuneFiles[i];
  }
  for (int i = 0; i < kSystemEffectCount; ++i) {
    effect_buffer[i] = DSLoadSoundFromFile(device, ogg, kSystemEffectFiles[i]);
    if (!effect_buffer[i]) DebugTrace("DSLoadSoundFromFile: FAILED / %s\n", kSystemEffectFiles[i]);
  }
}

void Sound::PlayEffect(int index) {
  if (index < 0 || index >= kSystemEffectCount || !effect_buffer[index]) return;
  effect_buffer[index]->Restart();
}

void Sound::PlayMusic(int index) {
  // Runs before the index check, so an index out of range still silences the current tune.
  StopMusic();
  if (index < 0 || index >= kSystemTuneCount || music_path[index].empty()) return;
  std::unique_ptr<SoundBuffer>& kept = tune_buffer[index];
  if (!kept) {
    std::unique_ptr<SoundBuffer> loaded = DSLoadSoundFromFile(device_, ogg_, music_path[index]);
    if (!loaded) {
      DebugTrace("DSLoadSoundFromFile: FAILED / %s\n", music_path[index].c_str());
      return;
    }
    if (loaded->frames() <= kKeptTuneFrames) {
      kept = std::move(loaded);
    } else {
      played_tune_ = std::move(loaded);
    }
  }
  // A failed load has already returned, so one of the two owners is non-null here.
  music_buffer = kept ? kept.get() : played_tune_.get();
  music_buffer->Cut();
  music_buffer->PlayLooping(SoundGroup::kBackground);
}

void Sound::StopMusic() {
  if (music_buffer) music_buffer->Stop();
  music_buffer = nullptr;
  played_tune_.reset();
}

void Sound::Release() {
  // music_buffer may point into tune_buffer, so it is stopped and nulled before those buffers are
  // freed.
  StopMusic();
  for (auto& tune : tune_buffer) tune.reset();
  for (auto& effect : effect_buffer) {
    if (effect) effect->Stop();
    effect.reset();
  }
}

}  // namespace q2
