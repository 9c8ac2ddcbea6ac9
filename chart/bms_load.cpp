// BMSPlayData::Load: file handling and the order of the passes.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/smart_change_directory.h"
#include "base/text_file_buffer.h"
#include "chart/bms_load_sounds.h"
#include "chart/bms_object_builder.h"
#include "chart/bms_play_data.h"
#include "chart/bmson.h"
#include "platform/file_read.h"
#include "platform/graphics.h"
#include "platform/trace.h"

namespace q2 {
namespace {

// Load is handed the branch-resolved copy of a chart, which lives in the
// game's work directory ("quorel2_data/work"), and removes it when done. A
// file anywhere else is the chart itself (a caller that skipped the copy)
// and is never deleted.
bool IsWorkCopy(const std::filesystem::path& file) {
  const std::filesystem::path directory = file.parent_path();
  return directory.filename() == "work" && directory.parent_path().filename() == "quorel2_data";
}

}  // namespace

void BMSPlayData::StartBgaMedia(GraphicsDevice* graphics) {
  bga_media.Clear();
  if (!bga_enabled || !graphics || !graphics->renderer() || bga.empty()) return;
  bga_media.Start(bga, true);
}

bool BMSPlayData::Load(const std::string& chart_path, const std::string& data_dir,
                       GraphicsDevice* graphics, SoundDevice* sound_device, OggDecoder* ogg,
                       int shuffle, RandomSource& random, bool pms_file) {
  DebugTrace("BMSPlayData::Load\n");
  DebugTrace("_filename = %s\n", chart_path.c_str());
  DebugTrace("_data_dir = %s\n", data_dir.c_str());

  std::string bytes;
  if (ReadRegularFile(chart_path, kMaxChartFileBytes, &bytes) != FileReadStatus::kRead ||
      bytes.empty()) {
    return false;
  }
  const bool bmson = LooksLikeBmson(bytes);
  BmsonDocument document;
  if (bmson) {
    std::string reason;
    if (!ParseBmson(bytes, &document, &reason)) {
      DebugTrace("bmson: %s\n", reason.c_str());
      return false;
    }
  }
  TextFileBuffer file;
  if (!bmson) file.LoadFromBytes(bytes);
  bytes = std::string();
  std::error_code error;
  // The chart path is relative to the directory of the call.
  const std::filesystem::path chart_file = std::filesystem::absolute(chart_path, error);

  {
    SmartChangeDirectory restore;
    if (!ChangeDirectoryStepwise(data_dir)) {
      DebugTrace("_chdir() failed.\n");
      return false;
    }
    if (bmson) {
      LoadBmson(document, graphics, sound_device, ogg, shuffle, random);
    } else {
      LoadChartText(file, graphics, sound_device, ogg, shuffle, random, pms_file);
    }
    // Header images named relative to the data directory (no chart
    // directory recorded, as for a chart given on the command line) load
    // from here; the others from the chart directory below.
    if (graphics && info.bms_directory.empty()) info.LoadImages(graphics);
    if (!error && IsWorkCopy(chart_file)) std::filesystem::remove(chart_file, error);
    DebugTrace("再生初期化・バッファ解放完了\n");
  }
  if (graphics && !info.bms_directory.empty()) info.LoadImages(graphics);
  return true;
}

void BMSPlayData::LoadBmson(const BmsonDocument& document, GraphicsDevice* graphics,
                            SoundDevice* sound_device, OggDecoder* ogg, int shuffle,
                            RandomSource& random) {
  std::vector<ChartSoundRequest> sound_requests;
  BuildBmsonChart(document, this, &sound_requests);
  ChartSoundLoader sound_loader;
  sound_loader.Start(std::move(sound_requests), sound_device, ogg);
  StartBgaMedia(graphics);
  ApplyLaneShuffle(shuffle, this, random);
  sound_loader.Finish(&sounds);
  bga_media.Finish(graphics);
}

void BMSPlayData::LoadChartText(const TextFileBuffer& file, GraphicsDevice* graphics,
                                SoundDevice* sound_device, OggDecoder* ogg, int shuffle,
                                RandomSource& random, bool pms_file) {
  BMSParseTables tables;
  tables.DetectIdMode(file.lines());
  tables.Reset();
  tables.pms_file = pms_file;
  id_capacity = tables.id_capacity;
  initial_bpm = 130.0;
  initial_rank = 1.0;
  total = 3.0;
  poorbga = 0;
  measure_length.fill(1.0);
  measure_start.fill(0.0);
  const size_t capacity = static_cast<size_t>(id_capacity);
  sounds.clear();
  sounds.resize(capacity);
  texts.assign(capacity, std::string());
  judge_ranges.assign(capacity, BMSJudgeRange());
  bga.Clear();
  bga.pictures.resize(capacity);

  std::vector<ChartSoundRequest> sound_requests;
  ParseHeaderLines(file.lines(), &tables, this, &sound_requests);
  DebugTrace("ヘッダー読み込み完了\n");

  // The sounds decode on worker threads while the objects are built here.
  ChartSoundLoader sound_loader;
  sound_loader.Start(std::move(sound_requests), sound_device, ogg);
  BuildChartObjects(file.lines(), tables, this);
  StartBgaMedia(graphics);
  ApplyLaneShuffle(shuffle, this, random);
  sound_loader.Finish(&sounds);
  bga_media.Finish(graphics);
}

}  // namespace q2
