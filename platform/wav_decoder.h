// WAV reading and the conversion of decoded PCM to the device format
// (44100 Hz, 16-bit, stereo). Pure functions on memory buffers: safe on any
// number of threads at once; they never touch an audio device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound.h"

namespace q2 {

// True when `bytes` start like a RIFF WAVE file.
bool IsRiffWave(const uint8_t* bytes, size_t size);

// Decodes a whole WAV file held in memory. False (with `out` untouched) for
// anything SDL's WAV reader rejects, a format it cannot convert, an empty
// sound or one past kMaxSoundSeconds.
bool DecodeWavBytes(const uint8_t* bytes, size_t size, DecodedSound* out);

// Longest sound accepted, in seconds of device output.
constexpr int kMaxSoundSeconds = 30 * 60;

// Converts interleaved PCM of SDL format `format` (an SDL_AudioFormat),
// `channels` channels at `rate` Hz to the device format. A trailing partial
// frame is dropped. The output length is exact: floor(frames * 44100 /
// rate). False for an unsupported format, rate or channel count, an empty
// result or one past kMaxSoundSeconds.
bool ConvertPcmToDeviceFormat(const void* pcm, size_t bytes, uint16_t format, int channels,
                              int rate, DecodedSound* out);

}  // namespace q2
