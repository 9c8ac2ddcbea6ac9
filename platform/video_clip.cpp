#include "platform/video_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/texture_image.h"
#include "platform/threads.h"

namespace q2 {
namespace {

// The demuxers of the video extensions: MPEG program and transport streams,
// raw MPEG-1/2 and MPEG-4 video, AVI, ASF (.wmv), the ISO family (.mp4) and
// Matroska (.webm). Nothing else is probed.
constexpr char kDemuxers[] = "mpeg,mpegts,mpegvideo,m4v,avi,asf,mov,matroska,h264";
constexpr int kInputBufferBytes = 1 << 15;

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

// FFmpeg's own messages would repeat every damaged packet on standard error;
// a video that fails is said once by its owner instead.
void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// A file named inside the file (a playlist entry, an external track) is
// never opened: the clip reads its one file only.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// The bytes libavformat reads: a regular file through its descriptor (never
// past the size it had when opened) or bytes in memory.
struct Input {
  int fd = -1;
  std::string bytes;  // when fd < 0
  int64_t size = 0;
  int64_t position = 0;

  ~Input() {
    if (fd >= 0) close(fd);
  }

  static int Read(void* opaque, uint8_t* buffer, int want) {
    auto* in = static_cast<Input*>(opaque);
    const int64_t left = in->size - in->position;
    if (left <= 0 || want <= 0) return AVERROR_EOF;
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, want));
    if (in->fd < 0) {
      std::memcpy(buffer, in->bytes.data() + in->position, n);
      in->position += static_cast<int64_t>(n);
      return static_cast<int>(n);
    }
    for (;;) {
      const ssize_t got = pread(in->fd, buffer, n, static_cast<off_t>(in->position));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return AVERROR(EIO);
      if (got == 0) return AVERROR_EOF;  // the file shrank
      in->position += got;
      return static_cast<int>(got);
    }
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<Input*>(opaque);
    if (whence & AVSEEK_SIZE) return in->size;
    int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        to += in->position;
        break;
      case SEEK_END:
        to += in->size;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (to < 0 || to > in->size) return AVERROR(EINVAL);
    in->position = to;
    return to;
  }
};

enum class SlotState { kFree, kFilling, kReady, kShown };

struct Slot {
  std::vector<uint32_t> pixels;
  VideoFrame frame;
  SlotState state = SlotState::kFree;
};

}  // namespace

struct VideoClip::State {
  std::string name;  // the path, for messages
  Input input;

  // Decoder: the decoder thread's once started, else the owner's.
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* held = nullptr;  // decoding on the owner's thread: the first frame past the time asked
  bool held_valid = false;
  double held_ms = 0;
  int stream_index = -1;
  double time_base_ms = 0;
  int64_t start_pts = 0;
  double frame_ms = 40;
  int64_t frames_decoded = 0;
  bool input_done = false;
  bool decoder_done = false;
  int width = 0, height = 0;
  int64_t next_serial = 1;

  // Owner only.
  bool start_asked = false;
  bool threaded = false;
  bool decoded_here = false;  // FrameAt decoded on the owner's thread
  double here_cpu_ms = 0;
  std::thread thread;

  // Shared with the decoder thread, under `mutex`.
  std::mutex mutex;
  std::condition_variable changed;
  Slot slots[kRingFrames];
  int shown = -1;  // slot index
  double wanted_ms = -1e300;
  bool stop = false;
  std::string decode_error;

  std::atomic<bool> finished{false};
  std::atomic<double> cpu_ms{0};
  std::atomic<int64_t> converted{0};
  std::atomic<int64_t> dropped{0};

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
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  std::string Fail(const std::string& reason) const { return name + ": " + reason; }

  bool OpenContainer(std::string* error) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kInputBufferBytes));
    if (!buffer) {
      *error = Fail("out of memory");
      return false;
    }
    io = avio_alloc_context(buffer, kInputBufferBytes, 0, &input, &Input::Read, nullptr,
                            &Input::Seek);
    if (!io) {
      av_free(buffer);
      *error = Fail("out of memory");
      return false;
    }
    format = avformat_alloc_context();
    if (!format) {
      *error = Fail("out of memory");
      return false;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = &RefuseNestedOpen;
    format->format_whitelist = av_strdup(kDemuxers);
    format->protocol_whitelist = av_strdup("none");
    if (!format->format_whitelist || !format->protocol_whitelist) {
      *error = Fail("out of memory");
      return false;
    }
    // avformat_open_input frees the context when it fails.
    const int opened = avformat_open_input(&format, nullptr, nullptr, nullptr);
    if (opened < 0) {
      *error = Fail("not a video (" + AvError(opened) + ")");
      return false;
    }
    return OpenDecoder(error);
  }

  bool OpenDecoder(std::string* error) {
    // The probe decodes a few frames of every stream: with the picture
    // bound, and on this thread only.
    const std::string max_pixels = std::to_string(kMaxImagePixels);
    std::vector<AVDictionary*> options(format->nb_streams, nullptr);
    for (AVDictionary*& o : options) {
      av_dict_set(&o, "max_pixels", max_pixels.c_str(), 0);
      av_dict_set(&o, "threads", "1", 0);
    }
    const int probed = avformat_find_stream_info(format, options.data());
    for (AVDictionary*& o : options) av_dict_free(&o);
    if (probed < 0) {
      *error = Fail("no stream information");
      return false;
    }
    const AVCodec* decoder = nullptr;
    stream_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_index < 0) {
      *error = Fail("no video stream");
      return false;
    }
    AVStream* stream = format->streams[stream_index];
    if (!decoder) {
      *error = Fail(std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
      return false;
    }
    // Only this stream's packets are kept.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (static_cast<int>(i) != stream_index) format->streams[i]->discard = AVDISCARD_ALL;
    }
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0) {
      *error = Fail("the decoder does not open");
      return false;
    }
    codec->thread_count = 1;  // the clip's one decoder thread does all the work
    codec->max_pixels = kMaxImagePixels;
    if (avcodec_open2(codec, decoder, nullptr) < 0) {
      *error = Fail("the decoder does not open");
      return false;
    }
    const AVCodecParameters* claimed = stream->codecpar;
    for (const auto& [w, h] :
         {std::pair{claimed->width, claimed->height}, std::pair{codec->width, codec->height}}) {
      if (w <= 0 || h <= 0) {
        // The probe leaves the size unknown when no frame decodes within the
        // bounds.
        *error = Fail("picture size unknown or out of bounds");
        return false;
      }
      if (!ImageSizeAllowed(w, h)) {
        *error =
            Fail("picture size " + std::to_string(w) + "x" + std::to_string(h) + " out of bounds");
        return false;
      }
    }
    width = codec->width;
    height = codec->height;
    if (width > kMaxSide || height > kMaxSide) {
      const double scale = static_cast<double>(kMaxSide) / std::max(width, height);
      width = std::clamp(static_cast<int>(width * scale), 1, kMaxSide);
      height = std::clamp(static_cast<int>(height * scale), 1, kMaxSide);
    }
    time_base_ms = av_q2d(stream->time_base) * 1000.0;
    start_pts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) frame_ms = 1000.0 / av_q2d(rate);
    if (!(frame_ms >= 1) || frame_ms > 10000) frame_ms = 40;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    held = av_frame_alloc();
    if (!packet || !frame || !held) {
      *error = Fail("out of memory");
      return false;
    }
    // The converter's wide stores may run a few pixels past the end of a
    // row; the rows that follow take it, and the last row has room after it.
    const size_t tail = size_t(width) * 2 + 64;
    for (Slot& slot : slots) slot.pixels.resize(size_t(width) * height + tail);
    return true;
  }

  // The next decoded frame into `frame`; false at the end or on an error
  // that ends the stream.
  bool NextFrame() {
    for (;;) {
      if (decoder_done) return false;
      const int got = avcodec_receive_frame(codec, frame);
      if (got == 0) {
        ++frames_decoded;
        return true;
      }
      if (got != AVERROR(EAGAIN) || input_done) {
        decoder_done = true;
        return false;
      }
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        input_done = true;
        avcodec_send_packet(codec, nullptr);  // drain what the decoder holds
        continue;
      }
      // A packet the decoder refuses is skipped; the next may decode.
      if (packet->stream_index == stream_index) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
    }
  }

  // The time of `f`, just decoded (a frame without a time counts on from
  // the frames decoded before it).
  double FrameMs(const AVFrame* f) const {
    const int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return static_cast<double>(frames_decoded - 1) * frame_ms;
    return static_cast<double>(pts - start_pts) * time_base_ms;
  }

  // Converts `f` into `pixels` (width x height, already sized).
  bool Convert(const AVFrame* f, uint32_t* pixels) {
    if (!ImageSizeAllowed(f->width, f->height)) return false;
    sws =
        sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
                             height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    if (sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides) <= 0) return false;
    const size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
    return true;
  }

  int FreeSlot() const {
    for (int i = 0; i < kRingFrames; ++i) {
      if (slots[i].state == SlotState::kFree) return i;
    }
    return -1;
  }

  void Finish() {
    std::lock_guard<std::mutex> lock(mutex);
    if (converted.load(std::memory_order_relaxed) == 0) {
      decode_error = Fail("no picture decodes");
    }
    finished.store(true, std::memory_order_release);
  }

  // The decoder thread.
  void Run() {
    const double cpu_start = ThreadCpuMs();
    auto note_cpu = [&] { cpu_ms.store(ThreadCpuMs() - cpu_start, std::memory_order_relaxed); };
    for (;;) {
      const bool have = NextFrame();
      note_cpu();
      if (!have) break;
      const double ms = FrameMs(frame);
      int index;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (stop) return;
        // A frame whose successor is already due is never shown.
        if (ms + frame_ms <= wanted_ms) {
          dropped.fetch_add(1, std::memory_order_relaxed);
          continue;
        }
        changed.wait(lock, [this] { return stop || FreeSlot() >= 0; });
        if (stop) return;
        if (ms + frame_ms <= wanted_ms) {  // the player moved on while the ring was full
          dropped.fetch_add(1, std::memory_order_relaxed);
          continue;
        }
        index = FreeSlot();
        slots[index].state = SlotState::kFilling;
      }
      // The slot being filled is the decoder's alone.
      const bool ok = Convert(frame, slots[index].pixels.data());
      note_cpu();
      std::lock_guard<std::mutex> lock(mutex);
      Slot& slot = slots[index];
      if (!ok) {
        slot.state = SlotState::kFree;
        continue;
      }
      slot.frame = VideoFrame{slot.pixels.data(), width, height, ms, next_serial++};
      slot.state = SlotState::kReady;
      converted.fetch_add(1, std::memory_order_relaxed);
    }
    Finish();
  }

  // FrameAt with the decoder thread: picks from the ring.
  const VideoFrame* Pick(double ms) {
    const VideoFrame* result = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      wanted_ms = ms;
      int best = -1;
      for (int i = 0; i < kRingFrames; ++i) {
        const Slot& slot = slots[i];
        if (slot.state != SlotState::kReady || slot.frame.ms > ms) continue;
        if (best < 0 || slot.frame.serial > slots[best].frame.serial) best = i;
      }
      if (best >= 0) {
        for (int i = 0; i < kRingFrames; ++i) {
          Slot& slot = slots[i];
          if (i == best) continue;
          if (slot.state == SlotState::kReady && slot.frame.serial < slots[best].frame.serial) {
            slot.state = SlotState::kFree;
            dropped.fetch_add(1, std::memory_order_relaxed);
          } else if (slot.state == SlotState::kShown) {
            slot.state = SlotState::kFree;
          }
        }
        slots[best].state = SlotState::kShown;
        shown = best;
      }
      if (shown >= 0) result = &slots[shown].frame;
    }
    // Tell the decoder of the time asked too, so it drops what is late.
    changed.notify_all();
    return result;
  }

  // FrameAt without a thread: decodes here up to the last frame at or
  // before `ms` and converts only that one.
  const VideoFrame* DecodeHere(double ms) {
    decoded_here = true;
    const double cpu_start = ThreadCpuMs();
    AVFrame* best = av_frame_alloc();
    double best_ms = 0;
    bool have = false;
    while (best) {
      if (!held_valid) {
        if (!NextFrame()) break;
        held_ms = FrameMs(frame);
        av_frame_unref(held);
        av_frame_move_ref(held, frame);
        held_valid = true;
      }
      if (held_ms > ms) break;
      if (have) dropped.fetch_add(1, std::memory_order_relaxed);
      av_frame_unref(best);
      av_frame_move_ref(best, held);
      best_ms = held_ms;
      held_valid = false;
      have = true;
    }
    if (have && Convert(best, slots[0].pixels.data())) {
      slots[0].frame = VideoFrame{slots[0].pixels.data(), width, height, best_ms, next_serial++};
      shown = 0;
      converted.fetch_add(1, std::memory_order_relaxed);
    }
    av_frame_free(&best);
    here_cpu_ms += ThreadCpuMs() - cpu_start;
    cpu_ms.store(here_cpu_ms, std::memory_order_relaxed);
    if (decoder_done && !held_valid && !finished.load()) Finish();
    return shown >= 0 ? &slots[shown].frame : nullptr;
  }
};

bool VideoClip::IsVideoFile(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* video : {"mpg", "mpeg", "avi", "wmv", "mp4", "webm", "m1v"}) {
    if (extension == video) return true;
  }
  return false;
}

VideoClip::VideoClip(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoClip::~VideoClip() = default;

std::unique_ptr<VideoClip> VideoClip::Open(const std::string& path, std::string* error) {
  QuietLibraries();
  std::string ignored;
  if (!error) error = &ignored;
  error->clear();
  auto state = std::make_unique<State>();
  state->name = path;
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  const int fd =
      path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int code = path.empty() ? ENOENT : errno;
    *error = state->Fail(code == ENOENT || code == ENOTDIR ? "no such file"
                         : code == EISDIR                  ? "not a regular file"
                                                           : std::strerror(code));
    return nullptr;
  }
  state->input.fd = fd;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = state->Fail(std::strerror(errno));
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = state->Fail("not a regular file");
    return nullptr;
  }
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > kMaxVideoFileBytes) {
    *error = state->Fail("larger than " + std::to_string(kMaxVideoFileBytes >> 20) + " MiB");
    return nullptr;
  }
  state->input.size = info.st_size;
  if (!state->OpenContainer(error)) return nullptr;
  return std::unique_ptr<VideoClip>(new VideoClip(std::move(state)));
}

std::unique_ptr<VideoClip> VideoClip::OpenBytes(std::string_view bytes, std::string_view name,
                                                std::string* error) {
  QuietLibraries();
  std::string ignored;
  if (!error) error = &ignored;
  error->clear();
  auto state = std::make_unique<State>();
  state->name = std::string(name);
  if (bytes.size() > kMaxVideoFileBytes) {
    *error = state->Fail("larger than " + std::to_string(kMaxVideoFileBytes >> 20) + " MiB");
    return nullptr;
  }
  state->input.bytes.assign(bytes);
  state->input.size = static_cast<int64_t>(bytes.size());
  if (!state->OpenContainer(error)) return nullptr;
  return std::unique_ptr<VideoClip>(new VideoClip(std::move(state)));
}

int VideoClip::width() const {
  return state_->width;
}

int VideoClip::height() const {
  return state_->height;
}

double VideoClip::frame_ms() const {
  return state_->frame_ms;
}

bool VideoClip::Start() {
  State& s = *state_;
  if (s.start_asked) return s.threaded;
  s.start_asked = true;
  if (s.decoded_here) return false;  // the decoder has moved on on this thread
  try {
    s.thread = StartThread([&s] { s.Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  s.threaded = true;
  return true;
}

const VideoFrame* VideoClip::FrameAt(double ms) {
  State& s = *state_;
  return s.threaded ? s.Pick(ms) : s.DecodeHere(ms);
}

bool VideoClip::finished() const {
  return state_->finished.load(std::memory_order_acquire);
}

std::string VideoClip::decode_error() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->decode_error;
}

double VideoClip::decoder_cpu_ms() const {
  return state_->cpu_ms.load(std::memory_order_relaxed);
}

int64_t VideoClip::frames_converted() const {
  return state_->converted.load(std::memory_order_relaxed);
}

int64_t VideoClip::frames_dropped() const {
  return state_->dropped.load(std::memory_order_relaxed);
}

}  // namespace q2
