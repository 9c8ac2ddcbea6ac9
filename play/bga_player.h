// The BGA area of the play screen: which pictures show at a chart time, the
// frames of the videos among them, and their drawing.
//
// Chart time is what chart/chart_timing.h counts: milliseconds from the
// start of measure 0 on the exact clock the notes use, through tempo
// changes and stops. On each track (base, layer, poor) the picture shown is
// the one whose event is the last at or before the chart time. A video
// starts at the chart time of the first event that shows it and runs in
// real time from there; the frame shown is the one for the chart time.
//
// The poor picture shows while the caller says a miss or poor is being
// shown, as #POORBGA chooses: 0 instead of the base and layer, 1 over them,
// 2 never. It is the poor track's picture, or #BMP00 for a chart without
// poor events.
//
// Drawing: the BGA area is a square of 256 x 256 picture pixels scaled to
// the area given; every picture is scaled to fit it keeping its proportions
// and centred, the base first, then the layer (black transparent), then the
// poor picture. A #BGA crop draws its rectangle at its place of the square.
//
// Threads: main thread (it owns the textures). The videos decode on their
// own threads (platform/video_clip.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics.h"

namespace q2 {

class BMSPlayData;
struct BgaResource;

class BgaPlayer {
 public:
  // How long the poor picture shows after a miss or poor (ms of play).
  static constexpr double kPoorShowMs = 500;

  BgaPlayer();
  ~BgaPlayer();
  BgaPlayer(const BgaPlayer&) = delete;
  BgaPlayer& operator=(const BgaPlayer&) = delete;

  // Takes the events and media of a loaded chart, which must outlive the
  // player (or the next Attach / Detach). With `threaded` the videos start
  // decoding on their threads now; without, each Update decodes on the
  // calling thread up to the frame it needs (single pictures drawn
  // headless).
  void Attach(const BMSPlayData* chart, bool threaded = true);
  void Detach();

  // The pictures for chart time `chart_ms`, the poor one while `poor`;
  // uploads the video frames due onto `device`.
  void Update(double chart_ms, bool poor, GraphicsDevice* device);

  // Draws the BGA area into `area` of the canvas. Nothing when no picture
  // shows.
  void Draw(GraphicsDevice* device, const Rect& area) const;

  // The picture ids shown after the last Update: base and layer 0 for
  // none; poor -1 for none (0 is #BMP00).
  int base_id() const { return base_.shown; }
  int layer_id() const { return layer_.shown; }
  int poor_id() const { return poor_shown_; }
  bool has_pictures() const;

  // CPU time all video decoder threads have used (ms).
  double decoder_cpu_ms() const;

 private:
  struct Track {
    std::vector<double> times;  // chart ms of each event
    std::vector<int> ids;
    int shown = 0;
    int Find(double chart_ms) const;
  };
  struct Video;  // a playing video's frame and texture

  void DrawPicture(GraphicsDevice* device, const Rect& area, int id, bool layer) const;
  Video* VideoOf(const BgaResource* resource);
  void UpdateVideo(int id, double chart_ms, GraphicsDevice* device);

  const BMSPlayData* chart_ = nullptr;
  bool threaded_ = true;
  Track base_, layer_, poor_;
  int poor_shown_ = -1;
  int poorbga_ = 0;
  std::vector<std::unique_ptr<Video>> videos_;
};

}  // namespace q2
