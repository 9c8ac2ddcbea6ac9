// The interface sounds of a package: seven short effects played by index
// (cursor, decide, cancel, the two mode decides, the two result jingles)
// and three looping tunes switched by index (package menu, standard select,
// free select), all Ogg Vorbis files under the package's "sound" folder.
//
// Main thread only. A missing or undecodable file leaves that sound silent;
// nothing is reported to the player.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/sound.h"

namespace q2 {

class OggDecoder;

// Effect indexes.
enum SystemEffect : int {
  kEffectCursor = 0,
  kEffectDecide = 1,
  kEffectCancel = 2,
  kEffectStandardDecide = 3,
  kEffectFreeDecide = 4,
  kEffectResultClear = 5,
  kEffectResultFailed = 6,
};
constexpr int kSystemEffectCount = 7;

// Tune indexes.
enum SystemTune : int {
  kTunePackageMenu = 0,
  kTuneStandardSelect = 1,
  kTuneFreeSelect = 2,
};
constexpr int kSystemTuneCount = 3;

class Sound {
 public:
  Sound() = default;
  virtual ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // With the package directory as the current directory: fixes the three
  // tune paths (absolute) and loads the seven effects on `device` (each one
  // voice; one that fails stays absent). Releases what was loaded before.
  void Load(SoundDevice* device, const OggDecoder* ogg);

  // Restarts effect `index` from its beginning, once; effects of different
  // indexes overlap. Nothing for an absent effect or an index out of range.
  void PlayEffect(int index);

  // Stops the playing tune, then plays tune `index` looping from its
  // beginning (so the same index restarts it). A tune is decoded when first
  // played and kept decoded until Load or Release when it lasts at most
  // kKeptTuneFrames (a longer one is decoded afresh each time, so a package's
  // long tunes do not stay in memory). A tune that cannot be loaded leaves no
  // tune playing and is tried again the next time.
  void PlayMusic(int index);

  // Stops the playing tune.
  void StopMusic();

  // Stops and frees the tunes and every effect.
  void Release();

  // The longest tune kept decoded between plays: 60 s (10 MiB of samples).
  static constexpr uint32_t kKeptTuneFrames = 60 * kSoundRate;

  std::array<std::string, kSystemTuneCount> music_path;
  // The playing tune (owned by tune_buffer, or by played_tune_ for a long
  // one); null when none plays.
  SoundBuffer* music_buffer = nullptr;
  std::array<std::unique_ptr<SoundBuffer>, kSystemTuneCount> tune_buffer;
  std::array<std::unique_ptr<SoundBuffer>, kSystemEffectCount> effect_buffer;

 private:
  std::unique_ptr<SoundBuffer> played_tune_;
  SoundDevice* device_ = nullptr;
  const OggDecoder* ogg_ = nullptr;
};

// The effect and tune files, relative to the package directory.
extern const char* const kSystemEffectFiles[kSystemEffectCount];
extern const char* const kSystemTuneFiles[kSystemTuneCount];

}  // namespace q2
