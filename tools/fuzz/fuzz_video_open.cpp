// Fuzz target: opening a video of the background animation (container
// probe, stream and decoder set-up, picture bounds) and decoding it frame
// by frame on the calling thread, from memory (mode 0) and through a file
// (mode 1, the path a chart's video takes).
//
// Seeds: run with Q2_FUZZ_SEEDS=<directory> to write tiny videos of every
// extension whose encoder libavcodec has (the program exits afterwards).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/video_clip.h"
#include "platform/video_encode_fixtures.h"

namespace {

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteSeeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  struct Seed {
    const char* name;
    const char* encoder;
    const char* container;
    int gop;
  };
  const Seed seeds[] = {
      {"seed_mpg", "mpeg1video", "mpeg", 2},  {"seed_m1v", "mpeg1video", "mpeg1video", 1},
      {"seed_mpeg", "mpeg2video", "mpeg", 2}, {"seed_avi", "mpeg4", "avi", 2},
      {"seed_mp4", "mpeg4", "mp4", 2},        {"seed_wmv", "wmv2", "asf", 2},
      {"seed_webm", "libvpx", "webm", 2},
  };
  for (const Seed& seed : seeds) {
    q2test::VideoEncodeSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.frames = 3;
    spec.encoder = seed.encoder;
    spec.container = seed.container;
    spec.gop = seed.gop;
    const std::string bytes = q2test::EncodeVideoBytes(spec, [](int frame, int x, int y) {
      return uint32_t(0x402000 * frame + 0x0C0C * (x ^ y));
    });
    // First byte: the mode (0 from memory, 1 through a file).
    if (!bytes.empty()) WriteFile(dir / seed.name, std::string(1, '\0') + bytes);
  }
}

std::string ScratchFile() {
  return (std::filesystem::temp_directory_path() /
          ("q2fuzz_video_" + std::to_string(getpid()) + ".mpg"))
      .string();
}

void Play(q2::VideoClip& clip) {
  const int width = clip.width(), height = clip.height();
  if (width <= 0 || height <= 0 || width > q2::VideoClip::kMaxSide ||
      height > q2::VideoClip::kMaxSide || !(clip.frame_ms() >= 1)) {
    __builtin_trap();
  }
  int64_t last_serial = 0;
  for (double ms : {-1.0, 0.0, 40.0, 41.0, 500.0, 1e7}) {
    const q2::VideoFrame* frame = clip.FrameAt(ms);
    if (!frame) {
      if (last_serial != 0) __builtin_trap();  // a frame once shown stays
      continue;
    }
    if (frame->width != width || frame->height != height || !frame->pixels) __builtin_trap();
    if (frame->ms > ms || frame->serial < last_serial) __builtin_trap();
    // Every pixel is readable and opaque.
    uint32_t all = 0xFFFFFFFFu;
    for (size_t i = 0; i < size_t(width) * height; ++i) all &= frame->pixels[i];
    if ((all >> 24) != 0xFF) __builtin_trap();
    last_serial = frame->serial;
  }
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
  const int mode = data[0] % 2;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  std::unique_ptr<q2::VideoClip> clip;
  if (mode == 0) {
    clip = q2::VideoClip::OpenBytes(bytes, "fuzz.mpg", &error);
  } else {
    static const std::string path = ScratchFile();
    WriteFile(path, bytes);
    clip = q2::VideoClip::Open(path, &error);
    std::remove(path.c_str());
  }
  if (!clip) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  Play(*clip);
  return 0;
}
