// Fuzz target: sound decoding. The first byte selects the path: the WAV
// decoder on memory, the Ogg Vorbis decoder on memory, or DecodeSoundFile on
// a scratch file (format chosen by the file's content, as the loader does).
//
// Seeds: run with Q2_FUZZ_SEEDS=<directory> to write short WAV tones of
// several sample formats and Ogg Vorbis tones there (the program exits).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/ogg_decoder.h"
#include "platform/sound.h"
#include "platform/sound_fixtures.h"
#include "platform/wav_decoder.h"

namespace {

// Device output is 44100 Hz stereo; no decode may give more than the limit.
void CheckSound(bool ok, const q2::DecodedSound& sound) {
  if (!ok) {
    if (!sound.samples.empty()) __builtin_trap();  // "out untouched"
    return;
  }
  if (sound.samples.empty() || sound.samples.size() % 2 != 0) __builtin_trap();
  if (sound.frames() > uint64_t{q2::kMaxSoundSeconds} * 44100) __builtin_trap();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteSeeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  using namespace q2test;
  int n = 0;
  auto put = [&](char mode, const std::string& bytes) {
    WriteFile(dir / ("seed_" + std::to_string(n++)), std::string(1, mode) + bytes);
  };
  const std::vector<float> mono = Sine(200, 1, 440, 22050, 0.5f);
  const std::vector<float> stereo = Sine(200, 2, 440, 44100, 0.5f);
  std::vector<int64_t> pcm8, pcm16, pcm24;
  for (float v : mono) {
    pcm8.push_back(int64_t(128 + v * 100));
    pcm16.push_back(int64_t(v * 30000));
    pcm24.push_back(int64_t(v * 8000000));
  }
  for (char mode : {'\0', '\x02'}) {
    put(mode, MakeWav(kWavPcm, 8, 1, 22050, SampleBytes(pcm8, 1)));
    put(mode, MakeWav(kWavPcm, 16, 1, 22050, SampleBytes(pcm16, 2)));
    put(mode, MakeWav(kWavPcm, 24, 1, 22050, SampleBytes(pcm24, 3), 2));
    put(mode, MakeWav(kWavFloat, 32, 2, 44100, FloatBytes(stereo)));
  }
  for (char mode : {'\x01', '\x02'}) {
    put(mode, EncodeOgg(1, 22050, Sine(3000, 1, 440, 22050, 0.5f)));
    put(mode, EncodeOgg(2, 44100, NoisySine(3000, 2, 44100)));
  }
}

const q2::OggDecoder& Decoder() {
  static q2::OggDecoder* decoder = [] {
    auto* d = new q2::OggDecoder;
    d->Init();
    return d;
  }();
  return *decoder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("Q2_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;
  q2::DecodedSound sound;
  switch (data[0] % 3) {
    case 0:
      CheckSound(q2::DecodeWavBytes(bytes, length, &sound), sound);
      break;
    case 1:
      CheckSound(Decoder().DecodeToMemory(bytes, length, &sound), sound);
      break;
    default: {
      static const std::string path = (std::filesystem::temp_directory_path() /
                                       ("q2fuzz_sound_" + std::to_string(getpid()) + ".wav"))
                                          .string();
      WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes), length));
      CheckSound(q2::DecodeSoundFile(path, &Decoder(), &sound), sound);
      std::remove(path.c_str());
      break;
    }
  }
  return 0;
}
