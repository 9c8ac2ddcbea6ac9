#include "platform/wav_decoder.h"

#include <SDL.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace q2 {
namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;

// SDL picks its converter functions and builds its resampling filter the
// first time a conversion is built; the filter is guarded, the choice of
// converters is not. Build one resampling conversion once so that threads
// decoding at the same time only ever read that state.
void PrepareConverters() {
  static std::once_flag once;
  std::call_once(once, [] {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_U8, 1, 22050, AUDIO_S16SYS, 2, kSoundRate) > 0) {
      std::vector<uint8_t> buffer(static_cast<size_t>(16) * cvt.len_mult, 0x80);
      cvt.buf = buffer.data();
      cvt.len = 16;
      SDL_ConvertAudio(&cvt);
    }
  });
}

// SDL's WAV reader allocates a chunk's declared size before reading it, so
// a few bytes declaring a 4 GiB chunk would ask for 4 GiB. Chunk sizes that
// run past the end of the file are cut to the bytes present (the RIFF size
// included), which is what the reader keeps of such a file anyway. Returns
// false when nothing needs cutting; otherwise `patched` holds the copy.
bool ClampChunkSizes(const uint8_t* bytes, size_t size, std::vector<uint8_t>* patched) {
  auto load = [](const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  };
  auto store = [](uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::vector<std::pair<size_t, uint32_t>> cuts;  // size field position, new size
  if (load(bytes + 4) > size - 8) cuts.emplace_back(4, static_cast<uint32_t>(size - 8));
  for (size_t at = 12; at + 8 <= size;) {
    const uint64_t declared = load(bytes + at + 4);
    const uint64_t present = size - at - 8;
    if (declared > present) {
      cuts.emplace_back(at + 4, static_cast<uint32_t>(present));
      break;
    }
    at += 8 + declared + (declared & 1);
  }
  if (cuts.empty()) return false;
  patched->assign(bytes, bytes + size);
  for (const auto& [position, value] : cuts) store(patched->data() + position, value);
  return true;
}

}  // namespace

bool IsRiffWave(const uint8_t* bytes, size_t size) {
  return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

bool ConvertPcmToDeviceFormat(const void* pcm, size_t bytes, uint16_t format, int channels,
                              int rate, DecodedSound* out) {
  if (!pcm || channels < 1 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate) {
    return false;
  }
  const size_t frame_bytes = static_cast<size_t>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  if (frame_bytes == 0) return false;
  const size_t frames = bytes / frame_bytes;
  if (frames == 0) return false;
  const uint64_t out_frames = static_cast<uint64_t>(frames) * kSoundRate / rate;
  if (out_frames == 0 || out_frames > uint64_t{kMaxSoundSeconds} * kSoundRate) return false;

  PrepareConverters();
  SDL_AudioCVT cvt;
  const int built = SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate,
                                      AUDIO_S16SYS, kSoundChannels, kSoundRate);
  if (built < 0) return false;
  const size_t in_bytes = frames * frame_bytes;
  DecodedSound result;
  if (built == 0) {
    result.samples.resize(frames * kSoundChannels);
    std::memcpy(result.samples.data(), pcm, in_bytes);
  } else {
    // SDL counts buffer lengths in int.
    if (cvt.len_mult <= 0 || in_bytes > static_cast<size_t>(INT_MAX / cvt.len_mult)) return false;
    std::vector<uint8_t> work(in_bytes * cvt.len_mult);
    std::memcpy(work.data(), pcm, in_bytes);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(in_bytes);
    if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0) return false;
    const size_t got_frames = static_cast<size_t>(cvt.len_cvt) / (sizeof(int16_t) * kSoundChannels);
    if (got_frames == 0) return false;
    result.samples.resize(got_frames * kSoundChannels);
    std::memcpy(result.samples.data(), work.data(), got_frames * sizeof(int16_t) * kSoundChannels);
  }
  *out = std::move(result);
  return true;
}

bool DecodeWavBytes(const uint8_t* bytes, size_t size, DecodedSound* out) {
  if (!bytes || !IsRiffWave(bytes, size) || size > static_cast<size_t>(INT_MAX)) return false;
  std::vector<uint8_t> patched;
  if (ClampChunkSizes(bytes, size, &patched)) bytes = patched.data();
  SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  if (!source) return false;
  SDL_AudioSpec wav_format;
  Uint8* pcm = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(source, 1, &wav_format, &pcm, &length)) return false;
  const bool ok = ConvertPcmToDeviceFormat(pcm, length, wav_format.format, wav_format.channels,
                                           wav_format.freq, out);
  SDL_FreeWAV(pcm);
  return ok;
}

}  // namespace q2
