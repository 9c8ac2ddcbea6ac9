// The result screen's timing elements: fast and slow counts, the mean and
// spread of the press offsets, a histogram of the offsets, the gauge over
// the whole play as a graph, and the previous best with the difference.
// Read from the result skin's "layout" like its other elements; a skin
// without them draws none of them:
//
//   <text_fast>, <text_slow>               text objects ("%s" formats)
//   <text_offset_mean>, <text_offset_sd>
//   <text_best_score>, <text_best_score_diff>
//   <text_best_ex_score>, <text_best_ex_score_diff>
//   <offset_histogram>
//     <position_range>l,t,r,b</position_range>
//     <bins>21</bins>  <bin_ms>5</bin_ms>     bins centred on 0 ms
//     <color>255,120,200,255</color>           the bars
//     <center_color>255,255,255,255</center_color>  the 0 ms line
//   </offset_histogram>
//   <gauge_graph>
//     <position_range>l,t,r,b</position_range>
//     <color>255,90,160,255</color>            the gauge below the clear line
//     <clear_color>255,255,90,90</clear_color> at or above it
//     <background_color>160,0,0,0</background_color>
//   </gauge_graph>
//
// Main thread only. Drawing allocates nothing once the texts are rendered.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "skin/skin_common.h"

namespace q2 {

class BMSPlayStatus;

class ResultTimingSkin {
 public:
  static constexpr int kMaxBins = 101;

  // Reads the elements under `layout` (may be null).
  void Read(const tinyxml2::XMLElement* layout);
  // The histogram and the graph, then (inside the fonts' Begin/End) the texts.
  void DrawShapes(SkinCommon& common, const BMSPlayStatus& status) const;
  void DrawTexts(SkinCommon& common, const BMSPlayStatus& status);

  struct Histogram {
    bool present = false;
    Rect rect;
    int bins = 21;
    double bin_ms = 5;
    uint32_t colour = 0xFF78C8FFu;
    uint32_t centre_colour = 0xFFFFFFFFu;
  };
  struct GaugeGraph {
    bool present = false;
    Rect rect;
    uint32_t colour = 0xFF5AA0FFu;
    uint32_t clear_colour = 0xFFFF5A5Au;
    uint32_t background_colour = 0;
  };
  const Histogram& histogram() const { return histogram_; }
  const GaugeGraph& gauge_graph() const { return gauge_graph_; }

 private:
  SkinTextObject fast_, slow_, mean_, sd_;
  SkinTextObject best_score_, best_score_diff_, best_ex_, best_ex_diff_;
  Histogram histogram_;
  GaugeGraph gauge_graph_;
};

// "+12.3ms" / "-4.0ms" (the mean), "8.1ms" (the spread).
std::string SignedMsText(double ms);
std::string MsText(double ms);
// "+120", "-3", "+0".
std::string SignedCountText(int64_t value);

}  // namespace q2
