// Video files made in memory for the video tests, the fuzz seeds and the
// content generator: a few frames of solid colours encoded with libavcodec
// (MPEG-1 video) into an MPEG program stream or a raw MPEG-1 video stream.
// Header-only; nothing of the game uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_encode_fixtures.h"

namespace q2test {

// Writes `colours` (0xRRGGBB, one frame each) as a `side` x `side` MPEG-1
// video at `fps` frames a second (24, 25 or 30) into `path`; `container` is
// a libavformat muxer name ("mpeg" for .mpg, "mpeg1video" for .m1v, "avi").
// False when anything fails.
inline bool WriteSolidColourVideo(const std::string& path, const std::vector<uint32_t>& colours,
                                  int side = 64, int fps = 25, const char* container = "mpeg") {
  VideoEncodeSpec spec;
  spec.width = spec.height = side;
  spec.fps = fps;
  spec.frames = static_cast<int>(colours.size());
  spec.container = container;
  spec.bit_rate = 2000000;
  return EncodeVideoFile(path, spec, [&](int frame, int, int) { return colours[size_t(frame)]; });
}

}  // namespace q2test
