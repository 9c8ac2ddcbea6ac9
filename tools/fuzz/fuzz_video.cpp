// Fuzz target: opening a video from arbitrary bytes (the BGA's video
// files) and decoding its first frames on the calling thread.
//
// Seeds: run with Q2_FUZZ_SEEDS=<directory> to write small MPEG program
// streams, raw MPEG-1 video and AVI files of solid colours there (made with
// libavcodec; the program exits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/video_fixtures.h"
#include "platform/video_stream.h"

namespace {

void WriteSeeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  int n = 0;
  struct Seed {
    const char* container;
    const char* extension;
    int side;
    int fps;
  };
  for (const Seed& seed : {Seed{"mpeg", ".mpg", 16, 25}, Seed{"mpeg1video", ".m1v", 32, 30},
                           Seed{"avi", ".avi", 16, 24}}) {
    q2test::WriteSolidColourVideo((dir / ("seed_" + std::to_string(n++) + seed.extension)).string(),
                                  {0xFF0000, 0x00FF00, 0x0000FF}, seed.side, seed.fps,
                                  seed.container);
  }
}

const bool seeds_written = [] {
  if (const char* dir = std::getenv("Q2_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<q2::VideoStream> video = q2::VideoStream::OpenBytes(bytes, nullptr);
  if (!video) return 0;
  if (video->width() <= 0 || video->height() <= 0 || video->width() > q2::VideoStream::kMaxSide ||
      video->height() > q2::VideoStream::kMaxSide) {
    __builtin_trap();
  }
  q2::ArgbImage frame;
  for (double ms : {0.0, 50.0, 200.0}) {
    if (!video->DecodeFrameAt(ms, &frame)) continue;
    if (frame.width != video->width() || frame.height != video->height()) __builtin_trap();
  }
  return 0;
}
