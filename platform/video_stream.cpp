/*
 * Decodes the first suitable video stream of a file, or of bytes in memory, into ARGB pictures
 * with FFmpeg's libraries. Both ways of opening end in the same setup, which picks the decoder,
 * the output size and the timing. After that the owner either starts a thread that fills a bounded
 * ring, from which FrameAt picks by time, or decodes on its own thread with DecodeFrameAt; that
 * one refuses once Start has been called. Packets pass through one decoding loop and one
 * conversion in both cases. One mutex guards the ring, the time wanted and the stop flag, and the
 * counters are atomics.
 */
#include "platform/video_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/threads.h"

namespace q2 {

// Only what follows the last dot counts: "a.b.MPG" gives "mpg" and matches, while a bare "mpg" has
// no dot and does not.
bool IsVideoFileName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  // tolower is undefined for negative values, which a plain char above 127 may have, hence the
  // cast to unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* video : {"mpg", "mpeg", "avi", "wmv", "mp4", "webm", "m1v"}) {
    if (extension == video) return true;
  }
  return false;
}

namespace {

// Measures the calling thread alone, so a difference means something only when both readings come
// from the same thread.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Bytes in memory as an input of libavformat.
struct MemoryInput {
  std::string bytes;
  size_t position = 0;

  // Callback of the AVIOContext. A short read near the end is normal; the end itself must be
  // reported as AVERROR_EOF, not as 0 bytes. The subtraction cannot wrap, because Seek keeps
  // position within the size.
  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const size_t left = in->bytes.size() - in->position;
    if (left == 0) return AVERROR_EOF;
    const size_t n = std::min(left, static_cast<size_t>(size));
    std::memcpy(buffer, in->bytes.data() + in->position, n);
    in->position += n;
    return static_cast<int>(n);
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const int64_t size = static_cast<int64_t>(in->bytes.size());
    // AVSEEK_SIZE asks for the total length and must not move the position.
    if (whence & AVSEEK_SIZE) return size;
    int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_CUR:
        to += static_cast<int64_t>(in->position);
        break;
      case SEEK_END:
        to += size;
        break;
      // SEEK_SET: the offset already is the target.
      default:
        break;
    }
    // A target equal to the size is allowed; the next Read then reports the end.
    if (to < 0 || to > size) return AVERROR(EINVAL);
    in->position = static_cast<size_t>(to);
    return to;
  }
};

struct Frame {
  ArgbImage image;
  double ms = 0;
  int64_t serial = 0;
};

}  // namespace

// The decoder fields have no lock, so only one thread may use them: the decoder thread after
// Start, the owner before. The ring, wanted_ms and stop are touched by both and need the mutex.
struct VideoStream::State {
  // Decoder (the decoder thread once started, else the owner's thread).
  std::unique_ptr<MemoryInput> memory;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* held = nullptr;  // DecodeFrameAt: the first frame past the time asked for
  bool held_valid = false;
  int stream_index = -1;
  double time_base_ms = 0;
  int64_t start_pts = 0;
  double frame_ms = 40;  // one frame's length, for dropping
  int64_t frames_seen = 0;
  bool input_done = false;
  bool decoder_done = false;
  int out_width = 0, out_height = 0;
  int64_t next_serial = 1;
  ArgbImage last_image;  // DecodeFrameAt: the frame it gave last
  bool last_valid = false;

  // Shared with the decoder thread.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Frame> ring;
  // Far below any real time, so the thread drops nothing until the first FrameAt says what is due.
  double wanted_ms = -1e300;
  bool stop = false;
  std::atomic<bool> finished{false};
  std::atomic<double> cpu_ms{0};
  std::atomic<int64_t> converted{0};
  std::atomic<int64_t> dropped{0};
  std::thread thread;
  bool started = false;

  // The thread must be joined before anything is freed, since Run uses these contexts. Setting
  // stop under the mutex keeps the wake-up from slipping in between the thread's check and its
  // wait. A half-built state is cleaned up here too: the pointers not yet set are null, which the
  // free functions accept.
  ~State() {
    if (thread.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      changed.notify_all();
      thread.join();
    }
    sws_freeContext(sws);
    av_frame_free(&held);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    // Closing the format leaves a caller's own AVIOContext alone, so it is freed here, after its
    // last user. The buffer is taken from io because libavformat may have replaced the one first
    // allocated. The bytes in memory outlive this, as members are destroyed after the destructor's
    // body.
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  bool Setup(std::string* error) {
    if (avformat_find_stream_info(format, nullptr) < 0) {
      *error = "no stream information";
      return false;
    }
    const AVCodec* decoder = nullptr;
    stream_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_index < 0 || !decoder) {
      *error = "no video stream";
      return false;
    }
    AVStream* stream = format->streams[stream_index];
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0) {
      *error = "no decoder";
      return false;
    }
    codec->thread_count = 1;  // one decoder thread in all
    if (avcodec_open2(codec, decoder, nullptr) < 0) {
      *error = "the decoder does not open";
      return false;
    }
    if (!ImageSizeAllowed(codec->width, codec->height)) {
      *error = "picture size out of bounds";
      return false;
    }
    out_width = codec->width;
    out_height = codec->height;
    // Both sides shrink by the factor of the longer one. With a kMaxSide of 1024, 2048x1024 has
    // scale 0.5 and becomes 1024x512. The lower bound of 1 keeps a very flat picture from losing a
    // side to rounding down.
    if (out_width > kMaxSide || out_height > kMaxSide) {
      const double scale = static_cast<double>(kMaxSide) / std::max(out_width, out_height);
      out_width = std::max(1, static_cast<int>(out_width * scale));
      out_height = std::max(1, static_cast<int>(out_height * scale));
    }
    time_base_ms = av_q2d(stream->time_base) * 1000.0;
    // Streams often start at a timestamp other than 0; FrameMs subtracts this so that times count
    // from the stream's start.
    start_pts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) frame_ms = 1000.0 / av_q2d(rate);
    // Written as a negation so that NaN also falls back to 40 ms, as do rates that give absurdly
    // short or long frames.
    if (!(frame_ms > 0.1) || frame_ms > 10000) frame_ms = 40;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    held = av_frame_alloc();
    return packet && frame && held;
  }

  // The next decoded frame into `frame`; false at the end or on an error.
  bool NextFrame() {
    for (;;) {
      if (decoder_done) return false;
      const int got = avcodec_receive_frame(codec, frame);
      if (got == 0) {
        ++frames_seen;
        return true;
      }
      // Anything but EAGAIN ends decoding: AVERROR_EOF after the drain as well as a real error.
      if (got != AVERROR(EAGAIN)) {
        decoder_done = true;
        return false;
      }
      if (input_done) {
        decoder_done = true;
        return false;
      }
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        input_done = true;
        // The decoder may still hold delayed frames; the null packet makes it release them, and
        // the loop goes on collecting until it reports the end.
        avcodec_send_packet(codec, nullptr);  // drain
        continue;
      }
      if (packet->stream_index == stream_index) {
        // A packet the decoder refuses is skipped; the next may decode.
        avcodec_send_packet(codec, packet);
      }
      av_packet_unref(packet);
    }
  }

  // Time of a frame from the stream's start. In a time base of 1/90000, pts 48600 with start 45000
  // gives 40 ms. Without a timestamp the frame's number is used, the third at 40 ms each giving
  // 80, so this must be called before NextFrame decodes another.
  double FrameMs(const AVFrame* f) const {
    const int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return static_cast<double>(frames_seen - 1) * frame_ms;
    return static_cast<double>(pts - start_pts) * time_base_ms;
  }

  bool Convert(const AVFrame* f, ArgbImage* out) {
    if (f->width <= 0 || f->height <= 0) return false;
    // The context is reused while size and format stay the same and rebuilt if they change in
    // mid-stream. The output size is fixed, so every picture handed out has the same dimensions.
    sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                               out_width, out_height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                               nullptr, nullptr);
    if (!sws) return false;
    if (out->width != out_width || out->height != out_height) {
      *out = ArgbImage(out_width, out_height);
    }
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out->pixels.data()), nullptr, nullptr,
                          nullptr};
    int strides[4] = {out_width * 4, 0, 0, 0};
    if (sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides) <= 0) return false;
    // Makes each pixel opaque, whatever alpha the conversion wrote.
    for (uint32_t& p : out->pixels) p |= 0xFF000000u;
    return true;
  }

  // Body of the decoder thread: decode, drop what is late, convert, then wait for room in the
  // ring. Conversion happens outside the lock, so FrameAt never waits for it.
  void Run() {
    const double cpu_start = ThreadCpuMs();
    for (;;) {
      const bool have = NextFrame();
      cpu_ms.store(ThreadCpuMs() - cpu_start, std::memory_order_relaxed);
      if (!have) break;
      const double ms = FrameMs(frame);
      double wanted;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop) return;
        wanted = wanted_ms;
      }
      // A frame whose successor is already due is never shown.
      if (ms + frame_ms <= wanted) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      Frame converted_frame;
      converted_frame.ms = ms;
      if (!Convert(frame, &converted_frame.image)) continue;
      converted.fetch_add(1, std::memory_order_relaxed);
      cpu_ms.store(ThreadCpuMs() - cpu_start, std::memory_order_relaxed);
      std::unique_lock<std::mutex> lock(mutex);
      // The picture is already converted here, so one more may be waiting beyond those in the
      // ring.
      changed.wait(lock, [this] { return stop || static_cast<int>(ring.size()) < kRingFrames; });
      if (stop) return;
      // Numbered only on entering the ring, so serials there rise from 1 and dropped frames use
      // none up.
      converted_frame.serial = next_serial++;
      ring.push_back(std::move(converted_frame));
    }
    // Reached only when decoding ends, not on stop. The ring may still hold frames to show.
    finished.store(true);
  }
};

VideoStream::VideoStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoStream::~VideoStream() = default;

// FFmpeg's own messages would repeat every damaged packet on standard
// error; a video that fails is said once by its owner instead.
void QuietLibraries() {
  // A static initialiser runs once even with several callers; the log level holds for the whole
  // process.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
}

std::unique_ptr<VideoStream> VideoStream::Open(const std::string& path, std::string* error) {
  QuietLibraries();
  std::string ignored;
  if (!error) error = &ignored;
  auto state = std::make_unique<State>();
  const int opened = avformat_open_input(&state->format, path.c_str(), nullptr, nullptr);
  if (opened < 0) {
    *error = AvError(opened);
    return nullptr;
  }
  // On failure the state's destructor frees whatever was opened so far.
  if (!state->Setup(error)) return nullptr;
  return std::unique_ptr<VideoStream>(new VideoStream(std::move(state)));
}

std::unique_ptr<VideoStream> VideoStream::OpenBytes(std::string_view bytes, std::string* error) {
  QuietLibraries();
  std::string ignored;
  if (!error) error = &ignored;
  auto state = std::make_unique<State>();
  state->memory = std::make_unique<MemoryInput>();
  state->memory->bytes.assign(bytes);
  constexpr int kBufferSize = 1 << 14;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (!buffer) return nullptr;
  state->io = avio_alloc_context(buffer, kBufferSize, 0, state->memory.get(), &MemoryInput::Read,
                                 nullptr, &MemoryInput::Seek);
  if (!state->io) {
    av_free(buffer);
    return nullptr;
  }
  state->format = avformat_alloc_context();
  if (!state->format) return nullptr;
  // With pb set beforehand, libavformat reads through the callbacks and needs no path.
  state->format->pb = state->io;
  // A failed open frees the format context and nulls the pointer, but not io, which the state's
  // destructor still releases.
  const int opened = avformat_open_input(&state->format, nullptr, nullptr, nullptr);
  if (opened < 0) {
    *error = AvError(opened);
    return nullptr;
  }
  if (!state->Setup(error)) return nullptr;
  return std::unique_ptr<VideoStream>(new VideoStream(std::move(state)));
}

int VideoStream::width() const {
  return state_->out_width;
}
int VideoStream::height() const {
  return state_->out_height;
}

bool VideoStream::Start() {
  State& s = *state_;
  // Later calls repeat the first answer: the thread is joinable exactly when it was created.
  if (s.started) return s.thread.joinable();
  s.started = true;
  try {
    s.thread = StartThread([&s] { s.Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Never waits for decoding. Returns the serial of the frame to show, or -1 when there is none yet;
// `out` is written only when that serial differs from shown_serial, which saves copying the same
// picture again.
int64_t VideoStream::FrameAt(double ms, ArgbImage* out, int64_t shown_serial) {
  State& s = *state_;
  int64_t serial = -1;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.wanted_ms = ms;
    // Moves on while the next frame is also due. With frames at 0, 40 and 80 and ms 50, the one at
    // 0 goes and 40 stays. The front is kept in its slot because later calls may still need it.
    while (s.ring.size() >= 2 && s.ring[1].ms <= ms) {
      if (s.ring.front().serial != shown_serial) s.dropped.fetch_add(1, std::memory_order_relaxed);
      s.ring.pop_front();
    }
    if (!s.ring.empty() && s.ring.front().ms <= ms) {
      serial = s.ring.front().serial;
      if (serial != shown_serial) *out = s.ring.front().image;
    } else if (shown_serial > 0) {
      serial = shown_serial;
    }
  }
  // Popped frames made room, so a decoder waiting on a full ring can go on.
  s.changed.notify_all();
  return serial;
}

// Decodes on the caller's thread until a frame lies past `ms`, and keeps that one in `held` for
// the next call. With frames 40 ms apart and ms 50, 0 and then 40 become `best` and 80 is held;
// only 40 is converted. It never goes back: an earlier `ms` gives the last picture again.
bool VideoStream::DecodeFrameAt(double ms, ArgbImage* out) {
  State& s = *state_;
  if (s.started) return false;
  AVFrame* best = av_frame_alloc();
  if (!best) return false;
  bool have = false;
  for (;;) {
    if (s.held_valid) {
      if (s.FrameMs(s.held) > ms) break;
      av_frame_unref(best);
      // Moves the references instead of copying pixels; the target must be unreferenced first or
      // its buffers would leak.
      av_frame_move_ref(best, s.held);
      s.held_valid = false;
      have = true;
    }
    if (!s.NextFrame()) break;
    av_frame_unref(s.held);
    av_frame_move_ref(s.held, s.frame);
    s.held_valid = true;
  }
  if (have && s.Convert(best, &s.last_image)) s.last_valid = true;
  av_frame_free(&best);
  // Nothing new may have come due, or the video may have ended; the last picture then stays. False
  // means no picture has been converted so far.
  if (!s.last_valid) return false;
  *out = s.last_image;
  return true;
}

double VideoStream::decoder_cpu_ms() const {
  return state_->cpu_ms.load(std::memory_order_relaxed);
}
int64_t VideoStream::frames_converted() const {
  return state_->converted.load(std::memory_order_relaxed);
}
int64_t VideoStream::frames_dropped() const {
  return state_->dropped.load(std::memory_order_relaxed);
}
bool VideoStream::finished() const {
  return state_->finished.load();
}

}  // namespace q2
