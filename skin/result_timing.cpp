/*
 * Reads and draws the timing part of the result screen: offset histogram, gauge graph, press
 * counts, offset statistics and the comparison with the previous best. Read takes areas, colours
 * and bin sizes from the layout and clamps them, and the drawing code relies on those limits for
 * its array bounds and divisions. DrawShapes fills plain rectangles on the device, while DrawTexts
 * formats values through the small text helpers and must run inside the fonts' Begin/End. Both
 * take their data from the play status on each call, so no results are kept between frames.
 */
#include "skin/result_timing.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics.h"
#include "play/bms_play_status.h"
#include "skin/skin_values.h"

namespace q2 {
namespace {

const tinyxml2::XMLElement* Child(const tinyxml2::XMLElement* parent, const char* name) {
  return parent ? parent->FirstChildElement(name) : nullptr;
}

// Succeeds only with an area that has both width and height, and leaves `*rect` alone otherwise.
// The result becomes the element's `present` flag.
bool ReadArea(const tinyxml2::XMLElement* e, Rect* rect) {
  Rect r;
  if (!ParseSkinRect(ChildText(e, "position_range"), &r) || r.width() <= 0 || r.height() <= 0) {
    return false;
  }
  // Kept on the canvas, so that hostile ranges cannot make drawing long.
  r.left = std::clamp(r.left, 0, kCanvasWidth);
  r.right = std::clamp(r.right, 0, kCanvasWidth);
  r.top = std::clamp(r.top, 0, kCanvasHeight);
  r.bottom = std::clamp(r.bottom, 0, kCanvasHeight);
  // Tested again because clamping can empty an area: a range from -100 to -20 becomes 0 to 0.
  if (r.width() <= 0 || r.height() <= 0) return false;
  *rect = r;
  return true;
}

// Writes only when the element exists, so an omitted colour keeps the default from the struct.
void ReadColour(const tinyxml2::XMLElement* e, const char* name, uint32_t* colour) {
  if (HasChild(e, name)) *colour = ParseSkinColour(ChildText(e, name));
}

}  // namespace

std::string SignedMsText(double ms) {
  // Clamping does not remove a NaN, because its comparisons are all false, so values that are not
  // finite become 0 first.
  if (!std::isfinite(ms)) ms = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%+.1fms", std::clamp(ms, -99999.0, 99999.0));
  return text;
}

std::string MsText(double ms) {
  if (!std::isfinite(ms)) ms = 0;
  char text[32];
  // A spread cannot be negative, so the lower limit is 0 and no sign is printed.
  std::snprintf(text, sizeof text, "%.1fms", std::clamp(ms, 0.0, 99999.0));
  return text;
}

std::string SignedCountText(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%+lld", static_cast<long long>(value));
  return text;
}

void ResultTimingSkin::Read(const tinyxml2::XMLElement* layout) {
  ReadTextObject(Child(layout, "text_fast"), &fast_);
  ReadTextObject(Child(layout, "text_slow"), &slow_);
  ReadTextObject(Child(layout, "text_offset_mean"), &mean_);
  ReadTextObject(Child(layout, "text_offset_sd"), &sd_);
  ReadTextObject(Child(layout, "text_best_score"), &best_score_);
  ReadTextObject(Child(layout, "text_best_score_diff"), &best_score_diff_);
  ReadTextObject(Child(layout, "text_best_ex_score"), &best_ex_);
  ReadTextObject(Child(layout, "text_best_ex_score_diff"), &best_ex_diff_);
  if (const auto* e = Child(layout, "offset_histogram")) {
    histogram_.present = ReadArea(e, &histogram_.rect);
    if (HasChild(e, "bins")) {
      // The upper limit keeps the bins within the fixed `counts` array of DrawShapes; the lower
      // one avoids dividing by zero. `bin_ms` below has a minimum of 1 for the same reason.
      histogram_.bins = std::clamp(ParseSkinInt(ChildText(e, "bins")), 1, kMaxBins);
    }
    if (HasChild(e, "bin_ms")) {
      histogram_.bin_ms = std::clamp(ParseSkinInt(ChildText(e, "bin_ms")), 1, 1000);
    }
    ReadColour(e, "color", &histogram_.colour);
    ReadColour(e, "center_color", &histogram_.centre_colour);
  }
  if (const auto* e = Child(layout, "gauge_graph")) {
    gauge_graph_.present = ReadArea(e, &gauge_graph_.rect);
    ReadColour(e, "color", &gauge_graph_.colour);
    ReadColour(e, "clear_color", &gauge_graph_.clear_colour);
    ReadColour(e, "background_color", &gauge_graph_.background_colour);
  }
}

void ResultTimingSkin::DrawShapes(SkinCommon& common, const BMSPlayStatus& status) const {
  GraphicsDevice* device = common.device();
  if (!device) return;
  if (histogram_.present) {
    const Histogram& h = histogram_;
    std::array<int, kMaxBins> counts{};
    // Left edge of the first bin, placed so that the bins are centred on 0 ms. With 21 bins of 5
    // ms it is -52.5, and an offset of 0 falls in bin 10, the middle one.
    const double low = -h.bin_ms * h.bins / 2.0;
    for (float v : status.press_offsets) {
      const double at = std::floor((v - low) / h.bin_ms);
      // Offsets beyond either end are counted in the outermost bin, so with the default bins +60
      // ms goes into bin 20. The negated test also sends a NaN to bin 0, before it could reach the
      // cast to int.
      const int bin = !(at >= 0) ? 0 : at >= h.bins ? h.bins - 1 : int(at);
      ++counts[size_t(bin)];
    }
    const int most = *std::max_element(counts.begin(), counts.begin() + h.bins);
    const int width = h.rect.width(), height = h.rect.height();
    // The tallest bin fills the height and the others scale to it. With no presses `most` is 0 and
    // the loop is skipped, which avoids a division by zero.
    for (int i = 0; i < h.bins && most > 0; ++i) {
      const int left = h.rect.left + width * i / h.bins;
      // Leaves a one-pixel gap between bars but keeps each at least one pixel wide. At 210 pixels
      // and 21 bins, each bar takes 9 of its 10 pixels.
      const int right = std::max(h.rect.left + width * (i + 1) / h.bins - 1, left + 1);
      const int bar = int(std::lround(double(height) * counts[size_t(i)] / most));
      if (bar > 0)
        device->FillRect(Rect{left, h.rect.bottom - bar, right, h.rect.bottom}, h.colour);
    }
    const int centre = h.rect.left + width / 2;
    device->FillRect(Rect{centre, h.rect.top, centre + 1, h.rect.bottom}, h.centre_colour);
  }
  if (gauge_graph_.present) {
    const GaugeGraph& g = gauge_graph_;
    // The top byte is the alpha. A fully transparent background, which is the default, is not
    // drawn.
    if (g.background_colour >> 24) device->FillRect(g.rect, g.background_colour);
    const auto& history = status.gauge_history;
    // Full height is the play's own gauge maximum, or 10000 when that is not positive.
    const double full = status.gauge_max > 0 ? status.gauge_max : 10000;
    const int width = g.rect.width(), height = g.rect.height();
    const size_t n = history.size();
    for (int x = 0; x < width && n > 0; ++x) {
      // The sample under this column (the first at the left edge, the last
      // at the right).
      const size_t at =
          n == 1 ? 0
                 : size_t(std::lround(double(x) * double(n - 1) / (width - 1 > 0 ? width - 1 : 1)));
      const double value = std::clamp(double(history[std::min(at, n - 1)]), 0.0, full);
      const int bar = int(std::lround(height * value / full));
      if (bar <= 0) continue;
      // Chosen per column, so the graph changes colour wherever the gauge crosses the clear line.
      const uint32_t colour = value >= status.gauge_clear_line ? g.clear_colour : g.colour;
      device->FillRect(
          Rect{g.rect.left + x, g.rect.bottom - bar, g.rect.left + x + 1, g.rect.bottom}, colour);
    }
    // The clear line.
    if (status.gauge_clear_line > 0 && status.gauge_clear_line < full) {
      const int y = g.rect.bottom - int(std::lround(height * status.gauge_clear_line / full));
      device->FillRect(Rect{g.rect.left, y, g.rect.right, y + 1}, 0xFFFFFFFFu);
    }
  }
}

void ResultTimingSkin::DrawTexts(SkinCommon& common, const BMSPlayStatus& status) {
  common.DrawTextObject(&fast_, nullptr, std::to_string(status.fast_count));
  common.DrawTextObject(&slow_, nullptr, std::to_string(status.slow_count));
  common.DrawTextObject(&mean_, nullptr, SignedMsText(status.OffsetMeanMs()));
  common.DrawTextObject(&sd_, nullptr, MsText(status.OffsetSdMs()));
  const BMSPlayStatus::PreviousBest& best = status.previous_best;
  if (best.present) {
    common.DrawTextObject(&best_score_, nullptr, std::to_string(best.score));
    common.DrawTextObject(&best_score_diff_, nullptr, SignedCountText(status.score - best.score));
    common.DrawTextObject(&best_ex_, nullptr, std::to_string(best.ex_score));
    common.DrawTextObject(&best_ex_diff_, nullptr,
                          SignedCountText(status.ex_score - best.ex_score));
  } else {
    // Without a previous best the two scores show a dash, and the difference texts are not drawn.
    common.DrawTextObject(&best_score_, nullptr, "-");
    common.DrawTextObject(&best_ex_, nullptr, "-");
  }
}

}  // namespace q2
