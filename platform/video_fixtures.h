// Video files made in memory for the video tests, the fuzz seeds and the
// content generator: a few frames of solid colours encoded with libavcodec
// (MPEG-1 video) into an MPEG program stream or a raw MPEG-1 video stream.
// Header-only; nothing of the game uses it.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace q2test {

// Writes `colours` (0xRRGGBB, one frame each) as a `side` x `side` MPEG-1
// video at `fps` frames a second (24, 25 or 30) into `path`; `container` is
// a libavformat muxer name ("mpeg" for .mpg, "mpeg1video" for .m1v, "avi").
// False when anything fails.
inline bool WriteSolidColourVideo(const std::string& path, const std::vector<uint32_t>& colours,
                                  int side = 64, int fps = 25, const char* container = "mpeg") {
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (!codec) return false;
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, container, path.c_str()) < 0) return false;
  bool ok = false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  AVStream* stream = avformat_new_stream(format, nullptr);
  do {
    if (!context || !frame || !packet || !stream) break;
    context->width = side;
    context->height = side;
    context->time_base = AVRational{1, fps};
    context->framerate = AVRational{fps, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->gop_size = 1;  // every frame a key frame
    context->max_b_frames = 0;
    context->bit_rate = 2000000;
    context->thread_count = 1;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, codec, nullptr) < 0) break;
    if (avcodec_parameters_from_context(stream->codecpar, context) < 0) break;
    stream->time_base = context->time_base;
    if (!(format->oformat->flags & AVFMT_NOFILE) &&
        avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
      break;
    }
    if (avformat_write_header(format, nullptr) < 0) break;
    frame->format = context->pix_fmt;
    frame->width = side;
    frame->height = side;
    if (av_frame_get_buffer(frame, 0) < 0) break;
    auto drain = [&](AVFrame* input) {
      if (avcodec_send_frame(context, input) < 0) return false;
      for (;;) {
        const int got = avcodec_receive_packet(context, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        av_packet_rescale_ts(packet, context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) return false;
      }
    };
    bool written = true;
    for (size_t i = 0; i < colours.size() && written; ++i) {
      if (av_frame_make_writable(frame) < 0) {
        written = false;
        break;
      }
      const double r = (colours[i] >> 16) & 0xFF, g = (colours[i] >> 8) & 0xFF,
                   b = colours[i] & 0xFF;
      // BT.601 limited range, as the decoder's conversion expects.
      const int y = static_cast<int>(16 + 0.257 * r + 0.504 * g + 0.098 * b + 0.5);
      const int u = static_cast<int>(128 - 0.148 * r - 0.291 * g + 0.439 * b + 0.5);
      const int v = static_cast<int>(128 + 0.439 * r - 0.368 * g - 0.071 * b + 0.5);
      for (int row = 0; row < side; ++row) {
        for (int x = 0; x < side; ++x) frame->data[0][row * frame->linesize[0] + x] = uint8_t(y);
      }
      for (int row = 0; row < side / 2; ++row) {
        for (int x = 0; x < side / 2; ++x) {
          frame->data[1][row * frame->linesize[1] + x] = uint8_t(u);
          frame->data[2][row * frame->linesize[2] + x] = uint8_t(v);
        }
      }
      frame->pts = static_cast<int64_t>(i);
      written = drain(frame);
    }
    if (!written || !drain(nullptr)) break;
    if (av_write_trailer(format) < 0) break;
    ok = true;
  } while (false);
  if (format && format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  avformat_free_context(format);
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace q2test
