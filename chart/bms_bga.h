// The background animation (BGA) of a chart: the pictures its ids name and
// the events that show them.
//
// A picture id names a file (#BMPxx, or a bmson bga_header entry): an image
// (BMP, PNG, JPEG) or a video. #BGAxx defines an id as a crop of another
// id's picture. Three tracks of events, each the id shown from its position
// on (0: nothing): `base` (channel 04), `layer` (channel 07, drawn over the
// base with black transparent) and `poor` (channel 06, shown for a moment
// after a miss or poor, as #POORBGA chooses). Filled by Load, read-only
// afterwards; any thread may read it.
#pragma once

#include <string>
#include <vector>

namespace q2 {

struct BgaEvent {
  double position = 0;  // ticks
  int id = 0;
};

// What an id shows: the whole picture of `file`, or (when `crop`) the
// rectangle (x1, y1)-(x2, y2) of the picture of id `source`, placed with its
// top left corner at (dx, dy) of the BGA area (256 x 256 picture pixels).
struct BgaPicture {
  std::string file;
  bool crop = false;
  int source = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int dx = 0, dy = 0;
};

struct BMSBgaData {
  std::vector<BgaPicture> pictures;  // by id; an empty file and no crop: none
  std::vector<BgaEvent> base;        // channel 04, by position
  std::vector<BgaEvent> layer;       // channel 07
  std::vector<BgaEvent> poor;        // channel 06

  bool empty() const { return base.empty() && layer.empty() && poor.empty(); }
  void Clear() {
    pictures.clear();
    base.clear();
    layer.clear();
    poor.clear();
  }
  // The file a picture id finally shows (through its crop), or null.
  const std::string* FileOf(int id) const;
};

}  // namespace q2
