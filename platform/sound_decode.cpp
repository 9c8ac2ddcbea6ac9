/*
 * Turns a sound file into decoded samples and, through the device entry point, into a playable
 * buffer. The path is resolved and the file read whole, with one retry under the other sound
 * extension when no file is there. The contents, not the name, then choose between the WAV and Ogg
 * decoders.
 */
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_read.h"
#include "platform/ogg_decoder.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "platform/wav_decoder.h"

namespace q2 {
namespace {

// kNotOpened is kept apart from kFailed because it alone lets DecodeSoundFile try the other
// extension.
enum class ReadResult { kRead, kNotOpened, kFailed };

// Larger files than kMaxSoundFileBytes are refused rather than read into
// memory; a FIFO or device counts as a file that is not there.
ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::string data;
  switch (ReadRegularFile(path, kMaxSoundFileBytes, &data)) {
    case FileReadStatus::kRead:
      break;
    case FileReadStatus::kNotFound:
    case FileReadStatus::kNotRegular:
      return ReadResult::kNotOpened;
    case FileReadStatus::kTooLarge:
    case FileReadStatus::kFailed:
      return ReadResult::kFailed;
  }
  bytes->assign(data.begin(), data.end());
  return ReadResult::kRead;
}

// The same name with the other sound extension: "w..." -> "ogg",
// "o..." -> "wav"; empty when the name has no such extension.
std::string AlternativeSoundName(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t separator = path.find_last_of("/\\");
  // A dot before the last separator belongs to a directory, so "a.b/kick" has no extension;
  // neither has "kick.", where nothing follows the dot.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator) ||
      dot + 1 >= path.size()) {
    return {};
  }
  const char first = path[dot + 1];
  // Only the first letter after the dot is tested, so "kick.WAV" and "kick.wma" both become
  // "kick.ogg".
  if (first == 'w' || first == 'W') return path.substr(0, dot + 1) + "ogg";
  if (first == 'o' || first == 'O') return path.substr(0, dot + 1) + "wav";
  return {};
}

}  // namespace

bool DecodeSoundFile(const std::string& path, const OggDecoder* ogg, DecodedSound* out) {
  if (path.empty() || !out) return false;
  std::vector<uint8_t> bytes;
  ReadResult read = ReadWholeFile(ResolvePath(path), &bytes);
  if (read == ReadResult::kNotOpened) {
    const std::string other = AlternativeSoundName(path);
    if (other.empty()) return false;
    read = ReadWholeFile(ResolvePath(other), &bytes);
  }
  if (read != ReadResult::kRead) return false;
  // Ogg data stored under a .wav name still reaches the Ogg decoder, since the test looks at the
  // bytes.
  if (IsRiffWave(bytes.data(), bytes.size()))
    return DecodeWavBytes(bytes.data(), bytes.size(), out);
  if (ogg) return ogg->DecodeToMemory(bytes.data(), bytes.size(), out);
  return false;
}

std::unique_ptr<SoundBuffer> DSLoadSoundFromFile(SoundDevice* device, const OggDecoder* ogg,
                                                 const std::string& path) {
  if (!device) return nullptr;
  DecodedSound sound;
  if (!DecodeSoundFile(path, ogg, &sound)) return nullptr;
  return CreateSoundBuffer(device, std::move(sound));
}

}  // namespace q2
