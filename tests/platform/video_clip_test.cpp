// Video clips of the background animation: videos made here with libavcodec
// (frames of solid colours at a known rate) show the right colour at the
// right time, on the decoder thread and on the caller's; a decoder that
// falls behind drops frames instead of drifting; files that are not videos,
// FIFOs and damaged files fail quietly; the streaming texture is refilled
// only when the frame changes. Also run under ThreadSanitizer.
#include "platform/video_clip.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/graphics.h"
#include "platform/threads.h"
#include "platform/video_encode_fixtures.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using q2test::EncodeSolidColourVideo;
using q2test::VideoEncodeSpec;

// Six frames at 25 frames a second: frame k shows from 40k ms.
const std::vector<uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x000000};
constexpr double kFrameMs = 40;

bool Near(uint32_t argb, uint32_t rgb) {
  if ((argb >> 24) != 0xFF) return false;
  for (int shift : {0, 8, 16}) {
    const int a = int(argb >> shift) & 0xFF, b = int(rgb >> shift) & 0xFF;
    if (std::abs(a - b) > 16) return false;
  }
  return true;
}

// The colour in the middle of `frame`.
uint32_t Centre(const VideoFrame& frame) {
  return frame.pixels[size_t(frame.height / 2) * frame.width + frame.width / 2];
}

// The frame the clip gives for `ms`, asking again (the decoder thread runs
// on its own) until the frame for that time is there or 5 s have passed.
const VideoFrame* WaitFrameAt(VideoClip& clip, double ms, double frame_start_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const VideoFrame* frame = clip.FrameAt(ms);
    if ((frame && frame->ms >= frame_start_ms - 0.5) ||
        std::chrono::steady_clock::now() > deadline) {
      return frame;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Format {
  const char* file;
  const char* encoder;
  const char* container;
};

// One per extension whose encoder libavcodec has of its own (the webm
// encoder comes from an outside library and is tried when present).
const Format kFormats[] = {
    {"clip.mpg", "mpeg1video", "mpeg"}, {"clip.m1v", "mpeg1video", "mpeg1video"},
    {"clip.avi", "mpeg4", "avi"},       {"clip.mp4", "mpeg4", "mp4"},
    {"clip.wmv", "wmv2", "asf"},        {"clip.mpeg", "mpeg2video", "mpeg"},
    {"clip.webm", "libvpx", "webm"},
};

TEST(VideoClipTest, EachFormatShowsTheColourOfTheFrameForTheTime) {
  q2test::ScratchDir dir;
  // (time asked, frame expected): inside frames, on their first
  // millisecond, skipping frames, and past the end.
  const std::pair<double, int> kTimes[] = {{0, 0},   {39.5, 0}, {40, 1},  {95, 2},
                                           {199, 4}, {200, 5},  {5000, 5}};
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.file);
    VideoEncodeSpec spec;
    spec.encoder = format.encoder;
    spec.container = format.container;
    const std::string bytes = EncodeSolidColourVideo(spec, kColours);
    if (bytes.empty() && std::string(format.encoder) == "libvpx") continue;
    ASSERT_FALSE(bytes.empty());
    const std::string path = dir.Write(format.file, bytes);
    std::string error;
    std::unique_ptr<VideoClip> clip = VideoClip::Open(path, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->width(), 64);
    EXPECT_EQ(clip->height(), 64);
    EXPECT_NEAR(clip->frame_ms(), kFrameMs, 0.01);
    EXPECT_EQ(clip->FrameAt(-1), nullptr);  // before the first frame
    for (const auto& [ms, index] : kTimes) {
      const VideoFrame* frame = clip->FrameAt(ms);
      ASSERT_NE(frame, nullptr) << ms;
      EXPECT_NEAR(frame->ms, index * kFrameMs, 0.5) << ms;
      EXPECT_TRUE(Near(Centre(*frame), kColours[size_t(index)]))
          << ms << " ms: " << std::hex << Centre(*frame);
    }
    EXPECT_TRUE(clip->finished());
    EXPECT_EQ(clip->decode_error(), "");
    // 0,1,2 shown, 3 skipped, 4 and 5 shown: only the frames shown are
    // converted.
    EXPECT_EQ(clip->frames_converted(), 5);
    EXPECT_EQ(clip->frames_dropped(), 1);
  }
}

TEST(VideoClipTest, DecoderThreadGivesTheFrameForTheTimeNotTheNextDecoded) {
  q2test::ScratchDir dir;
  VideoEncodeSpec spec;
  const std::string path = dir.Write("clip.mpg", EncodeSolidColourVideo(spec, kColours));
  std::string error;
  std::unique_ptr<VideoClip> clip = VideoClip::Open(path, &error);
  ASSERT_TRUE(clip) << error;
  ASSERT_TRUE(clip->Start());
  EXPECT_TRUE(clip->Start());  // once
  EXPECT_EQ(clip->FrameAt(-5), nullptr);
  const VideoFrame* first = WaitFrameAt(*clip, 10, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Near(Centre(*first), kColours[0]));
  const int64_t first_serial = first->serial;
  // The same time again: the same picture.
  EXPECT_EQ(clip->FrameAt(10)->serial, first_serial);
  // A jump of four frames: frame 4 itself, not frame 1 that the ring holds
  // next.
  const VideoFrame* later = WaitFrameAt(*clip, 4 * kFrameMs + 5, 4 * kFrameMs);
  ASSERT_NE(later, nullptr);
  EXPECT_NEAR(later->ms, 4 * kFrameMs, 0.5);
  EXPECT_TRUE(Near(Centre(*later), kColours[4])) << std::hex << Centre(*later);
  EXPECT_GE(clip->frames_dropped(), 2);  // frames 1 and 2 at least
  const VideoFrame* last = WaitFrameAt(*clip, 1e6, 5 * kFrameMs);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(Near(Centre(*last), kColours[5]));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!clip->finished() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(clip->finished());
  EXPECT_EQ(clip->FrameAt(2e6)->serial, last->serial);  // the last frame stays
  EXPECT_GT(clip->decoder_cpu_ms(), 0);
}

TEST(VideoClipTest, PlayingInRealTimeShowsEveryFrameInOrder) {
  q2test::ScratchDir dir;
  VideoEncodeSpec spec;
  spec.gop = 3;  // frames that depend on earlier ones
  const std::string path = dir.Write("clip.mpg", EncodeSolidColourVideo(spec, kColours));
  std::unique_ptr<VideoClip> clip = VideoClip::Open(path, nullptr);
  ASSERT_TRUE(clip);
  ASSERT_TRUE(clip->Start());
  // Time moves one millisecond per ask: each frame in turn, never one
  // early, never one skipped once the decoder has caught up.
  int64_t last_serial = 0;
  int changes = 0;
  for (double ms = 0; ms < 6 * kFrameMs; ms += 1) {
    const VideoFrame* frame = WaitFrameAt(*clip, ms, std::floor(ms / kFrameMs) * kFrameMs);
    ASSERT_NE(frame, nullptr) << ms;
    ASSERT_LE(frame->ms, ms);
    ASSERT_GT(frame->ms + kFrameMs, ms) << ms;
    if (frame->serial != last_serial) {
      ++changes;
      EXPECT_TRUE(Near(Centre(*frame), kColours[size_t(std::lround(frame->ms / kFrameMs))]));
    }
    last_serial = frame->serial;
  }
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(clip->frames_dropped(), 0);
}

TEST(VideoClipTest, ClipsStopCleanlyWhateverTheDecoderIsDoing) {
  q2test::ScratchDir dir;
  VideoEncodeSpec spec;
  spec.frames = 40;
  const std::string path =
      dir.Write("clip.mpg",
                q2test::EncodeVideoBytes(spec, [](int f, int x, int) { return uint32_t(f * x); }));
  // Never asked (the decoder waits on a full ring), asked once, and
  // destroyed while decoding.
  for (int asks : {0, 1, 3}) {
    std::unique_ptr<VideoClip> clip = VideoClip::Open(path, nullptr);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->Start());
    for (int i = 0; i < asks; ++i) clip->FrameAt(i * 300.0);
    if (asks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clip.reset();
  }
}

std::thread RefuseThread(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

TEST(VideoClipTest, RefusedThreadDecodesOnTheCallersThread) {
  q2test::ScratchDir dir;
  const std::string path = dir.Write("clip.mpg", EncodeSolidColourVideo({}, kColours));
  std::unique_ptr<VideoClip> clip = VideoClip::Open(path, nullptr);
  ASSERT_TRUE(clip);
  SetThreadStarter(&RefuseThread);
  const bool started = clip->Start();
  SetThreadStarter(nullptr);
  EXPECT_FALSE(started);
  const VideoFrame* frame = clip->FrameAt(2 * kFrameMs + 1);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(Near(Centre(*frame), kColours[2]));
}

TEST(VideoClipTest, FilesThatAreNoVideoFailQuietlyWithTheirReason) {
  q2test::ScratchDir dir;
  const std::string good = EncodeSolidColourVideo({}, kColours);
  ASSERT_GT(good.size(), 400u);
  const std::string fifo = dir.Path("pipe.mpg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dir.Write("folder.avi/x", "");
  struct Case {
    std::string path;
    std::string reason;  // what the message says after "<path>: "
  };
  const Case cases[] = {
      {dir.Write("garbage.mpg", std::string(3000, '\x5A')), "not a video"},
      {dir.Write("empty.avi", ""), "not a video"},
      {dir.Write("text.mp4", "#BMP01 clip.mpg\n"), "not a video"},
      {dir.Path("missing.wmv"), "no such file"},
      {fifo, "not a regular file"},
      {dir.Path("folder.avi"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(VideoClip::Open(c.path, &error), nullptr);
    EXPECT_EQ(error.rfind(c.path + ": " + c.reason, 0), 0u) << error;
  }
  // A file cut short or damaged in the middle: whatever opens plays what
  // decodes, and a clip that decodes nothing says so.
  for (size_t cut : {good.size() / 3, good.size() / 2, good.size() - 7}) {
    std::string damaged = good.substr(0, cut);
    for (size_t i = 200; i + 40 < damaged.size(); i += 97) damaged[i] = char(damaged[i] ^ 0x5A);
    for (const std::string& bytes : {good.substr(0, cut), damaged}) {
      const std::string path = dir.Write("cut.mpg", bytes);
      std::unique_ptr<VideoClip> clip = VideoClip::Open(path, nullptr);
      if (!clip) continue;
      ASSERT_TRUE(clip->Start());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!clip->finished() && std::chrono::steady_clock::now() < deadline) {
        clip->FrameAt(1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(clip->finished());
      if (clip->frames_converted() == 0) {
        EXPECT_EQ(clip->decode_error(), path + ": no picture decodes");
      }
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(VideoClipTest, NamesAndBigPicturesAreBounded) {
  for (const char* name : {"a.mpg", "b.MPEG", "c.avi", "d.Wmv", "e.mp4", "f.webm", "g.m1v"}) {
    EXPECT_TRUE(VideoClip::IsVideoFile(name)) << name;
  }
  for (const char* name : {"a.bmp", "mpg", "a.mpg.png", "a.mkv", ""}) {
    EXPECT_FALSE(VideoClip::IsVideoFile(name)) << name;
  }
  // A picture wider than the largest side is scaled down to it.
  VideoEncodeSpec spec;
  spec.width = 1600;
  spec.height = 400;
  spec.frames = 1;
  spec.encoder = "mpeg4";
  spec.container = "avi";
  const std::string bytes = EncodeSolidColourVideo(spec, {0x00FF00});
  std::unique_ptr<VideoClip> clip = VideoClip::OpenBytes(bytes, "wide.avi", nullptr);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->width(), VideoClip::kMaxSide);
  EXPECT_EQ(clip->height(), 256);
  const VideoFrame* frame = clip->FrameAt(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(Near(Centre(*frame), 0x00FF00));
  // More pixels than an image may have: refused.
  spec.width = 4400;
  spec.height = 4000;
  std::string error;
  EXPECT_EQ(VideoClip::OpenBytes(EncodeSolidColourVideo(spec, {0}), "huge.avi", &error), nullptr);
  EXPECT_EQ(error.rfind("huge.avi: picture size", 0), 0u) << error;
}

TEST(VideoClipTest, StreamingTextureIsRefilledOnlyWhenTheFrameChanges) {
  auto device = GraphicsDevice::CreateOffscreen();
  ASSERT_TRUE(device);
  std::unique_ptr<VideoClip> clip =
      VideoClip::OpenBytes(EncodeSolidColourVideo({}, kColours), "clip.mpg", nullptr);
  ASSERT_TRUE(clip);
  ASSERT_TRUE(clip->Start());
  VideoTexture video;
  EXPECT_FALSE(video.Update(device.get(), *clip, -1));  // nothing yet
  EXPECT_EQ(video.texture(), nullptr);
  for (const auto& [ms, index] : {std::pair{0.0, 0}, {20.0, 0}, {30.0, 0}, {125.0, 3}}) {
    WaitFrameAt(*clip, ms, index * kFrameMs);
    ASSERT_TRUE(video.Update(device.get(), *clip, ms));
    Texture* texture = video.texture();
    ASSERT_NE(texture, nullptr);
    int access = -1;
    SDL_QueryTexture(texture->sdl(), nullptr, &access, nullptr, nullptr);
    EXPECT_EQ(access, SDL_TEXTUREACCESS_STREAMING);
    device->BeginFrame();
    device->DrawSprite(*texture, nullptr, 100, 100, kColourWhite, 2.0f, 2.0f);
    ArgbImage canvas;
    ASSERT_TRUE(device->ReadPixels(&canvas));
    EXPECT_TRUE(Near(canvas.at(164, 164), kColours[size_t(index)])) << ms;
    device->EndFrame();
  }
  EXPECT_EQ(video.uploads(), 2);  // frames 0 and 3, frame 0 once
  // As a layer: the black last frame lets the picture under it through.
  VideoTexture layer;
  layer.set_black_transparent(true);
  WaitFrameAt(*clip, 5 * kFrameMs, 5 * kFrameMs);
  ASSERT_TRUE(layer.Update(device.get(), *clip, 5 * kFrameMs));
  EXPECT_FALSE(layer.texture()->opaque());
  device->BeginFrame();
  device->FillRect(Rect{0, 0, 400, 400}, 0xFF3060A0);
  device->DrawSprite(*layer.texture(), nullptr, 100, 100);
  ArgbImage canvas;
  ASSERT_TRUE(device->ReadPixels(&canvas));
  EXPECT_TRUE(Near(canvas.at(132, 132), 0x3060A0)) << std::hex << canvas.at(132, 132);
  device->EndFrame();
  // The null device shows nothing and does not fail on the clip.
  GraphicsDevice null_device;
  VideoTexture none;
  EXPECT_FALSE(none.Update(&null_device, *clip, 200));
}

}  // namespace
}  // namespace q2
