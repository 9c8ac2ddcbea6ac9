// Fuzz target: a bmson document of arbitrary bytes, parsed, turned into the
// header record and built into the chart model with its sound slices.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chart/bms_info_data.h"
#include "chart/bms_load_sounds.h"
#include "chart/bms_play_data.h"
#include "chart/bmson.h"
#include "chart/chart_timing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  q2::BmsonDocument document;
  if (!q2::ParseBmson(bytes, &document, nullptr)) return 0;
  q2::BMSInfoData info;
  q2::BmsonToInfo(document, &info);
  q2::BMSPlayData chart;
  std::vector<q2::ChartSoundRequest> sounds;
  q2::BuildBmsonChart(document, &chart, &sounds);
  const q2::ChartTimeMap times(chart);
  (void)times.TimeMsAt(chart.chart_end);
  return 0;
}
