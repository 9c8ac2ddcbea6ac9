// Sound files made in memory for the decoder tests, the fuzz seeds and the
// content generator: WAV files of any sample format and Ogg Vorbis files
// encoded with libvorbisenc. Header-only; nothing of the game uses it.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace q2test {

constexpr uint16_t kWavPcm = 1;
constexpr uint16_t kWavFloat = 3;

inline void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A RIFF WAVE file with one fmt chunk and one data chunk holding `data` as
// given. `extra_fmt_bytes` > 0 writes the extended format chunk (cbSize and
// that many zero bytes after it).
inline std::string MakeWav(uint16_t format_tag, uint16_t bits, uint16_t channels, uint32_t rate,
                           const std::string& data, uint16_t extra_fmt_bytes = 0) {
  std::string fmt;
  PutLe(&fmt, format_tag, 2);
  PutLe(&fmt, channels, 2);
  PutLe(&fmt, rate, 4);
  const uint32_t block = channels * (bits / 8);
  PutLe(&fmt, rate * block, 4);
  PutLe(&fmt, block, 2);
  PutLe(&fmt, bits, 2);
  if (extra_fmt_bytes > 0) {
    PutLe(&fmt, extra_fmt_bytes, 2);
    fmt.append(extra_fmt_bytes, '\0');
  }
  std::string body = "WAVE";
  body += "fmt ";
  PutLe(&body, static_cast<uint32_t>(fmt.size()), 4);
  body += fmt;
  body += "data";
  PutLe(&body, static_cast<uint32_t>(data.size()), 4);
  body += data;
  if (data.size() % 2) body.push_back('\0');
  std::string file = "RIFF";
  PutLe(&file, static_cast<uint32_t>(body.size()), 4);
  return file + body;
}

// Little-endian sample bytes, `bytes_per_sample` low bytes of each value.
inline std::string SampleBytes(const std::vector<int64_t>& values, int bytes_per_sample) {
  std::string out;
  for (int64_t v : values) PutLe(&out, static_cast<uint32_t>(v), bytes_per_sample);
  return out;
}

inline std::string FloatBytes(const std::vector<float>& values) {
  std::string out(values.size() * 4, '\0');
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// 16-bit PCM WAV of interleaved samples.
inline std::string MakeWav16(uint16_t channels, uint32_t rate,
                             const std::vector<int16_t>& samples) {
  std::vector<int64_t> values(samples.begin(), samples.end());
  return MakeWav(kWavPcm, 16, channels, rate, SampleBytes(values, 2));
}

// Interleaved sine, amplitude in -1..1.
inline std::vector<float> Sine(int frames, int channels, double hz, int rate, float amplitude) {
  std::vector<float> out(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f) {
    const float v = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * f / rate));
    for (int c = 0; c < channels; ++c) out[static_cast<size_t>(f) * channels + c] = v;
  }
  return out;
}

// A sine with noise on top, so that Vorbis spends bytes on it and a stream
// of a few seconds spans many pages.
inline std::vector<float> NoisySine(int frames, int channels, int rate) {
  std::vector<float> out = Sine(frames, channels, 440, rate, 0.3f);
  uint32_t state = 1;
  for (float& v : out) {
    state = state * 1103515245u + 12345u;
    v += static_cast<float>((state >> 16) % 1000) / 5000.0f - 0.1f;
  }
  return out;
}

// An Ogg Vorbis file of the interleaved samples, VBR at `quality` (-0.1..1)
// in a stream of the given serial number: the same input gives the same
// bytes. Empty when the encoder refuses the settings.
inline std::string EncodeOgg(int channels, int rate, const std::vector<float>& interleaved,
                             float quality = 0.4f, int serial = 12345) {
  std::string out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  auto write_page = [&] {
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
  };
  while (ogg_stream_flush(&stream, &page) != 0) write_page();

  const int frames = static_cast<int>(interleaved.size() / channels);
  constexpr int kStep = 1024;
  for (int done = 0; done <= frames;) {
    const int n = std::min(kStep, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int f = 0; f < n; ++f) {
        for (int c = 0; c < channels; ++c) {
          buffer[c][f] = interleaved[static_cast<size_t>(done + f) * channels + c];
        }
      }
    }
    vorbis_analysis_wrote(&dsp, n);  // 0 marks the end of the stream
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) write_page();
      }
    }
    if (n == 0) break;
    done += n;
  }
  while (ogg_stream_flush(&stream, &page) != 0) write_page();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace q2test
