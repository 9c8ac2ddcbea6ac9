// Loading inline chart texts in the chart tests.
#pragma once

#include <string>

#include "chart/bms_play_data.h"
#include "tests/support/test_util.h"

namespace q2test {

// Writes `text` as "chart.bms" into `dir` and loads it with the directory as
// data directory, no devices and the given shuffle.
inline bool LoadChartText(const ScratchDir& dir, const std::string& text, q2::BMSPlayData* data,
                          int shuffle = 0, q2::SoundDevice* sound = nullptr,
                          q2::OggDecoder* ogg = nullptr) {
  const std::string path = dir.Write("chart.bms", text);
  return data->Load(path, dir.path(), nullptr, sound, ogg, shuffle);
}

// The same in a fresh scratch directory.
inline bool LoadChartText(const std::string& text, q2::BMSPlayData* data, int shuffle = 0) {
  ScratchDir dir;
  return LoadChartText(dir, text, data, shuffle);
}

}  // namespace q2test
