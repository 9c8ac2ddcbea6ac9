/*
 * Turns a chart's picture events into times and ids, then follows them through the play. Attach
 * fills the three tracks and gives each video one origin; Update picks the id due on each track
 * and refreshes the textures of the videos among them; Draw paints what the last Update chose and
 * decodes nothing itself. Update therefore has to come before Draw. Still pictures are drawn from
 * the chart's own resources, while video frames live in videos_, keyed by resource.
 */
#include "play/bga_player.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "chart/bga_media.h"
#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "platform/video_clip.h"

namespace q2 {

constexpr int kBgaSide = 256;  // picture pixels across the BGA square

struct BgaPlayer::Video {
  const BgaResource* resource = nullptr;
  double origin_ms = 0;  // chart time of the video's start
  bool origin_set = false;
  VideoTexture texture;  // the frame for the chart time, refilled in place
  bool failure_said = false;
};

BgaPlayer::BgaPlayer() = default;
BgaPlayer::~BgaPlayer() = default;

int BgaPlayer::Track::Find(double chart_ms) const {
  // The last event at or before the time.
  const auto after = std::upper_bound(times.begin(), times.end(), chart_ms);
  // Before the first event the answer is 0, which the base and layer treat as no picture.
  if (after == times.begin()) return 0;
  // Of events at the same time the last wins: with times 0, 1000, 1000 and chart_ms 1000, the
  // index is 2.
  return ids[static_cast<size_t>(after - times.begin() - 1)];
}

void BgaPlayer::Detach() {
  chart_ = nullptr;
  base_ = Track();
  layer_ = Track();
  poor_ = Track();
  poor_shown_ = -1;
  videos_.clear();
}

void BgaPlayer::Attach(const BMSPlayData* chart, bool threaded) {
  // The old videos point at resources of the old chart, so they go before chart_ changes.
  Detach();
  chart_ = chart;
  threaded_ = threaded;
  if (!chart) return;
  poorbga_ = chart->poorbga;
  const ChartTimeMap times(*chart);
  auto fill = [&](const std::vector<BgaEvent>& events, Track* track) {
    for (const BgaEvent& e : events) {
      track->times.push_back(times.TimeMsAt(e.position));
      track->ids.push_back(e.id);
    }
  };
  fill(chart->bga.base, &base_);
  fill(chart->bga.layer, &layer_);
  fill(chart->bga.poor, &poor_);
  // The first event of each video sets its start.
  auto origins = [&](const Track& track) {
    for (size_t i = 0; i < track.ids.size(); ++i) {
      const BgaResource* resource = chart->bga_media.resource(track.ids[i]);
      if (!resource || !resource->video) continue;
      Video* video = VideoOf(resource);
      // A video shown on several tracks has one origin, the earliest of its events, so all of them
      // show the same frame.
      if (!video->origin_set || track.times[i] < video->origin_ms) {
        video->origin_ms = track.times[i];
        video->origin_set = true;
      }
    }
  };
  origins(base_);
  origins(layer_);
  origins(poor_);
  if (threaded_) {
    for (auto& video : videos_) video->resource->video->Start();
  }
}

// Finds the entry for a resource or adds one. Entries are held by pointer, so a returned Video
// stays valid when videos_ grows, until Detach.
BgaPlayer::Video* BgaPlayer::VideoOf(const BgaResource* resource) {
  for (auto& video : videos_) {
    if (video->resource == resource) return video.get();
  }
  videos_.push_back(std::make_unique<Video>());
  videos_.back()->resource = resource;
  return videos_.back().get();
}

void BgaPlayer::UpdateVideo(int id, double chart_ms, GraphicsDevice* device) {
  if (!chart_ || id < 0) return;
  const BgaResource* resource = chart_->bga_media.resource(id);
  if (!resource || !resource->video) return;
  Video* video = VideoOf(resource);
  // With the first event at 2000 ms, chart time 2500 asks for the frame at 500 ms.
  const double video_ms = chart_ms - video->origin_ms;
  // Without the decoder threads (threaded_ false) the clip decodes here.
  if (!video->texture.Update(device, *resource->video, video_ms) && !video->failure_said &&
      resource->video->finished()) {
    // A file that opened but decodes nothing is said once.
    const std::string failure = resource->video->decode_error();
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    video->failure_said = true;
  }
}

void BgaPlayer::Update(double chart_ms, bool poor, GraphicsDevice* device) {
  if (!chart_) return;
  base_.shown = base_.Find(chart_ms);
  layer_.shown = layer_.Find(chart_ms);
  poor_shown_ = -1;
  if (poor && poorbga_ != 2) {
    if (poor_.times.empty()) {
      if (chart_->bga_media.resource(0)) poor_shown_ = 0;  // #BMP00
    } else if (const int id = poor_.Find(chart_ms); id > 0) {
      poor_shown_ = id;
    }
  }
  UpdateVideo(base_.shown, chart_ms, device);
  UpdateVideo(layer_.shown, chart_ms, device);
  UpdateVideo(poor_shown_, chart_ms, device);
}

bool BgaPlayer::has_pictures() const {
  return chart_ && (base_.shown > 0 || layer_.shown > 0 || poor_shown_ >= 0);
}

void BgaPlayer::DrawPicture(GraphicsDevice* device, const Rect& area, int id, bool layer) const {
  if (!chart_ || id < 0) return;
  const BgaResource* resource = chart_->bga_media.resource(id);
  if (!resource) return;
  Texture* texture = nullptr;
  if (resource->video) {
    for (const auto& video : videos_) {
      if (video->resource == resource) texture = video->texture.texture();
    }
  } else {
    // Only the layer uses the keyed texture; the same picture on the base or as the poor picture
    // stays unkeyed.
    texture = layer && resource->keyed ? resource->keyed.get() : resource->texture.get();
  }
  if (!texture) return;
  // The square takes the shorter side and is centred: an area of 512 x 600 gives unit 2, no shift
  // in x and 44 in y.
  const float unit = static_cast<float>(std::min(area.width(), area.height())) / kBgaSide;
  const float left = area.left + (area.width() - unit * kBgaSide) / 2;
  const float top = area.top + (area.height() - unit * kBgaSide) / 2;
  const BgaPicture& picture = chart_->bga.pictures[static_cast<size_t>(id)];
  if (picture.crop) {
    // The crop is cut to the texture's bounds; one that lies wholly outside has no size left and
    // draws nothing.
    Rect source{std::max(0, picture.x1), std::max(0, picture.y1),
                std::min(texture->width(), picture.x2), std::min(texture->height(), picture.y2)};
    if (source.width() <= 0 || source.height() <= 0) return;
    device->DrawSprite(*texture, &source, left + picture.dx * unit, top + picture.dy * unit,
                       kColourWhite, unit, unit);
    return;
  }
  // The whole picture, fitted into the square keeping its proportions.
  const float side = unit * kBgaSide;
  // A 512 x 256 texture in a square of side 256 gets scale 0.5 and is drawn 256 x 128, 64 down
  // from the top.
  const float scale = std::min(side / texture->width(), side / texture->height());
  const float x = left + (side - texture->width() * scale) / 2;
  const float y = top + (side - texture->height() * scale) / 2;
  device->DrawSprite(*texture, nullptr, x, y, kColourWhite, scale, scale);
}

void BgaPlayer::Draw(GraphicsDevice* device, const Rect& area) const {
  if (!chart_ || !device) return;
  const bool poor = poor_shown_ >= 0;
  if (!poor || poorbga_ == 1) {
    // Id 0 is passed as -1 because DrawPicture takes 0 as a real picture, as the poor one may be.
    DrawPicture(device, area, base_.shown > 0 ? base_.shown : -1, false);
    DrawPicture(device, area, layer_.shown > 0 ? layer_.shown : -1, true);
  }
  if (poor) DrawPicture(device, area, poor_shown_, false);
}

double BgaPlayer::decoder_cpu_ms() const {
  double total = 0;
  for (const auto& video : videos_) total += video->resource->video->decoder_cpu_ms();
  return total;
}

}  // namespace q2
