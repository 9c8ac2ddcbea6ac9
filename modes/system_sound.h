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

  // Stops and frees the playing tune, then decodes tune `index` afresh and
  // plays it looping from its beginning (so the same index restarts it).
  // A tune that cannot be loaded leaves no tune playing.
  void PlayMusic(int index);

  // Stops and frees the playing tune.
  void StopMusic();

  // Stops and frees the tune and every effect.
  void Release();

  std::array<std::string, kSystemTuneCount> music_path;
  std::unique_ptr<SoundBuffer> music_buffer;
  std::array<std::unique_ptr<SoundBuffer>, kSystemEffectCount> effect_buffer;

 private:
  SoundDevice* device_ = nullptr;
  const OggDecoder* ogg_ = nullptr;
};

// The effect and tune files, relative to the package directory.
extern const char* const kSystemEffectFiles[kSystemEffectCount];
extern const char* const kSystemTuneFiles[kSystemTuneCount];

}  // namespace q2
