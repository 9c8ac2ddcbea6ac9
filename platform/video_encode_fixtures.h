// Small video files made in memory with libavcodec and libavformat, for the
// video tests, the video fuzz seeds and the video benchmark: frames drawn by
// a function of (frame, x, y), encoded with one of the encoders libavcodec
// has without outside libraries into one of the containers of the video
// extensions. Header-only; nothing of the game uses it.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace q2test {

struct VideoEncodeSpec {
  int width = 64;
  int height = 64;
  int fps = 25;
  int frames = 4;
  const char* encoder = "mpeg1video";  // libavcodec encoder name
  const char* container = "mpeg";      // libavformat muxer name ("mpeg", "mpeg1video", "avi", ...)
  int gop = 1;                         // frames between key frames
  int64_t bit_rate = 400000;           // bits a second
};

// 0xRRGGBB of frame `frame` at pixel x, y.
using VideoPixelFunction = std::function<uint32_t(int frame, int x, int y)>;

// Writes the video to `path` (the muxers need a file they can seek in).
// False, with no file left, when an encoder, a muxer or a step fails.
inline bool EncodeVideoFile(const std::string& path, const VideoEncodeSpec& spec,
                            const VideoPixelFunction& rgb) {
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* codec = avcodec_find_encoder_by_name(spec.encoder);
  const AVOutputFormat* muxer = av_guess_format(spec.container, nullptr, nullptr);
  if (!codec || !muxer) return false;
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, muxer, nullptr, nullptr) < 0) return false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  AVStream* stream = avformat_new_stream(format, nullptr);
  bool ok = false;
  do {
    if (!context || !frame || !packet || !stream) break;
    context->width = spec.width;
    context->height = spec.height;
    context->time_base = AVRational{1, spec.fps};
    context->framerate = AVRational{spec.fps, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->gop_size = spec.gop;
    context->max_b_frames = 0;
    context->bit_rate = spec.bit_rate;
    context->thread_count = 1;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, codec, nullptr) < 0) break;
    if (avcodec_parameters_from_context(stream->codecpar, context) < 0) break;
    stream->time_base = context->time_base;
    if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) break;
    if (avformat_write_header(format, nullptr) < 0) break;
    frame->format = context->pix_fmt;
    frame->width = spec.width;
    frame->height = spec.height;
    if (av_frame_get_buffer(frame, 0) < 0) break;
    auto drain = [&](AVFrame* input) {
      if (avcodec_send_frame(context, input) < 0) return false;
      for (;;) {
        const int got = avcodec_receive_packet(context, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        if (packet->duration <= 0) packet->duration = 1;  // one frame: the last one too
        av_packet_rescale_ts(packet, context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) return false;
      }
    };
    bool written = true;
    for (int i = 0; i < spec.frames && written; ++i) {
      if (av_frame_make_writable(frame) < 0) {
        written = false;
        break;
      }
      // BT.601 limited range, what the decoder's conversion assumes. Chroma
      // from the top-left pixel of each 2x2 block.
      for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
          const uint32_t c = rgb(i, x, y);
          const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
          frame->data[0][y * frame->linesize[0] + x] =
              static_cast<uint8_t>(16 + 0.257 * r + 0.504 * g + 0.098 * b + 0.5);
          if (x % 2 == 0 && y % 2 == 0) {
            frame->data[1][(y / 2) * frame->linesize[1] + x / 2] =
                static_cast<uint8_t>(128 - 0.148 * r - 0.291 * g + 0.439 * b + 0.5);
            frame->data[2][(y / 2) * frame->linesize[2] + x / 2] =
                static_cast<uint8_t>(128 + 0.439 * r - 0.368 * g - 0.071 * b + 0.5);
          }
        }
      }
      frame->pts = i;
      written = drain(frame);
    }
    if (!written || !drain(nullptr)) break;
    if (av_write_trailer(format) < 0) break;
    ok = true;
  } while (false);
  if (format && format->pb) avio_closep(&format->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  avformat_free_context(format);
  if (!ok) std::remove(path.c_str());
  return ok;
}

// The same video's bytes, through a temporary file; empty on failure.
inline std::string EncodeVideoBytes(const VideoEncodeSpec& spec, const VideoPixelFunction& rgb) {
  std::error_code ec;
  std::string name = (std::filesystem::temp_directory_path(ec) / "q2video-XXXXXX").string();
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  const int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  name = path.data();
  std::string bytes;
  if (EncodeVideoFile(name, spec, rgb)) {
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
      char buffer[1 << 14];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
      std::fclose(f);
    }
  }
  std::remove(name.c_str());
  return bytes;
}

// Frames of one solid colour each (0xRRGGBB), in that order.
inline std::string EncodeSolidColourVideo(const VideoEncodeSpec& spec,
                                          const std::vector<uint32_t>& colours) {
  VideoEncodeSpec s = spec;
  s.frames = static_cast<int>(colours.size());
  return EncodeVideoBytes(s, [&](int frame, int, int) { return colours[size_t(frame)]; });
}

}  // namespace q2test
