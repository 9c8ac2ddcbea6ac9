// q2tool chart-dump FILE [--shuffle 0|1|2] [--seed N]: resolves a chart's
// branches, loads it headless (no sounds, no images) and writes the loaded
// model as one JSON document on standard output, every position with the
// time (ms from the start of measure 0) at which an exact play reaches it.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "chart/bms_branch.h"
#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "platform/random.h"
#include "platform/text_encoding.h"
#include "play/play_option.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/json_writer.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

// The header fields Load fills, as fields of the object being written.
void WriteInfoFields(const q2::BMSInfoData& info, JsonWriter* json) {
  // Opens no object of its own, which is what lets WriteChart call it twice, once at the top level
  // and once inside "info". Text goes through DisplayText; difficulty is written as it is stored.
  json->Field("title", q2::DisplayText(info.title));
  json->Field("subtitle", q2::DisplayText(info.subtitle));
  json->Field("genre", q2::DisplayText(info.genre));
  json->Field("artist", q2::DisplayText(info.artist));
  json->Field("subartist1", q2::DisplayText(info.subartist1));
  json->Field("subartist2", q2::DisplayText(info.subartist2));
  json->Field("subartist3", q2::DisplayText(info.subartist3));
  json->Field("playlevel", q2::DisplayText(info.playlevel_text));
  json->Field("difficulty", info.difficulty);
  json->Field("stagefile_filename", q2::DisplayText(info.stagefile_filename));
  json->Field("banner_filename", q2::DisplayText(info.banner_filename));
  json->Field("backbmp_filename", q2::DisplayText(info.backbmp_filename));
  json->Field("categoryimage1_filename", q2::DisplayText(info.categoryimage1_filename));
  json->Field("categoryimage2_filename", q2::DisplayText(info.categoryimage2_filename));
  json->Field("categoryimage3_filename", q2::DisplayText(info.categoryimage3_filename));
  json->Field("layout", q2::GameLayoutName(info.layout));
}

// Writes a fully loaded chart as one object. Every time in it comes from the single ChartTimeMap
// built here, so notes, stops, BPM changes and texts share one time base and can be compared
// directly. Each array is opened and closed even when the chart has nothing for it, so a reader
// finds the key with an empty array.
void WriteChart(const q2::BMSPlayData& data, JsonWriter* json) {
  const q2::ChartTimeMap times(data);
  auto at = [&](double position) { return times.TimeMsAt(position); };

  json->BeginObject();
  // The header fields stand at the top level and, grouped, under "info".
  WriteInfoFields(data.info, json);
  json->Key("info").BeginObject();
  WriteInfoFields(data.info, json);
  json->EndObject();
  json->Field("id_capacity", data.id_capacity);
  json->Field("initial_bpm", data.initial_bpm);
  json->Field("total", data.total);
  json->Field("initial_rank", data.initial_rank);
  json->Field("poorbga", data.poorbga);
  json->Field("chart_start", data.chart_start);
  json->Field("chart_end", data.chart_end);
  json->Field("last_note_position", data.last_note_position);
  json->Field("notes_count", data.notes_count);

  json->Key("measure_start").BeginArray();
  for (double start : data.measure_start) json->Double(start);
  json->EndArray();

  json->Key("bpm_data").BeginArray();
  for (const q2::BpmEvent& e : data.bpm_data.items) {
    json->BeginObject()
        .Field("position", e.position)
        .Field("bpm", e.bpm)
        .Field("time_ms", at(e.position));
    json->EndObject();
  }
  json->EndArray();

  json->Key("c09_stop").BeginArray();
  // Walked by index because StopDurationMs takes the number of the stop, not the event. The index
  // has to stay the one into c09_stop.items, or the durations would be paired with the wrong
  // stops.
  for (int i = 0; i < data.c09_stop.count(); ++i) {
    const q2::StopEvent& e = data.c09_stop.items[static_cast<size_t>(i)];
    json->BeginObject().Field("position", e.position).Field("value", e.value);
    // The raw value of the stop stands beside its length in milliseconds, which the time map works
    // out.
    json->Field("duration_ms", times.StopDurationMs(i))
        .Field("time_ms", at(e.position))
        .EndObject();
  }
  json->EndArray();

  json->Key("cA0_exrank").BeginArray();
  for (const q2::ExRankEvent& e : data.cA0_exrank.items) {
    json->BeginObject()
        .Field("position", e.position)
        .Field("rank", e.rank)
        .Field("time_ms", at(e.position));
    json->EndObject();
  }
  json->EndArray();

  json->Key("c01_bgm").BeginArray();
  for (const q2::BgmEvent& e : data.c01_bgm.items) {
    json->BeginObject().Field("position", e.position).Field("sound_id", e.sound_id);
    json->Field("time_ms", at(e.position)).EndObject();
  }
  json->EndArray();

  json->Key("c99_text").BeginArray();
  for (const q2::TextEvent& e : data.c99_text.items) {
    // A text_id outside the table gives an empty text instead of a read past its end. With three
    // texts, ids 0 to 2 find their string, while -1 and 3 write "" and still show the id as the
    // chart has it.
    const std::string text = e.text_id >= 0 && e.text_id < static_cast<int>(data.texts.size())
                                 ? data.texts[static_cast<size_t>(e.text_id)]
                                 : "";
    json->BeginObject().Field("position", e.position).Field("text_id", e.text_id);
    json->Field("text", q2::DisplayText(text)).Field("time_ms", at(e.position)).EndObject();
  }
  json->EndArray();

  json->Key("lanes").BeginArray();
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < q2::kLaneCount; ++lane) {
      // Side 1 pairs playobj_data_p1 with cDX_eventobject, side 2 pairs playobj_data_p2 with
      // cEX_eventobject. Both tables are indexed by the same lane number.
      const auto& objects = side == 1 ? data.playobj_data_p1[lane] : data.playobj_data_p2[lane];
      const auto& mines = side == 1 ? data.cDX_eventobject[lane] : data.cEX_eventobject[lane];
      // Empty lanes are left out, so a lane's place in the array says nothing about its number;
      // readers must go by "side" and "lane". A lane that has only mines is still written, with an
      // empty "objects" array.
      if (objects.count() == 0 && mines.count() == 0) continue;
      json->BeginObject().Field("side", side).Field("lane", lane);
      json->Key("objects").BeginArray();
      for (const q2::PlayObject& o : objects.objects) {
        json->BeginObject();
        json->Field("position", o.position).Field("end_position", o.end_position);
        json->Field("sound_id", o.sound_id).Field("end_sound_id", o.end_sound_id);
        json->Field("judge_from", o.judge_from).Field("kind", o.kind);
        json->Field("time_ms", at(o.position));
        // Only long notes get this key, although end_position and end_sound_id are written for
        // every object. Its presence therefore tells a reader which objects are long notes.
        if (o.is_long_note()) json->Field("end_time_ms", at(o.end_position));
        json->EndObject();
      }
      json->EndArray();
      json->Key("mines").BeginArray();
      for (const q2::MineObject& m : mines.mines) {
        json->BeginObject().Field("position", m.position).Field("id", m.id);
        json->Field("time_ms", at(m.position)).EndObject();
      }
      json->EndArray();
      json->EndObject();
    }
  }
  json->EndArray();
  json->EndObject();
}

int RunChartDump(const std::vector<std::string>& args) {
  std::string file;
  int shuffle = 0;
  bool seeded = false;
  uint32_t seed = 0;
  // Options and the file name may come in any order. An option given twice keeps its last value,
  // but a second file name is an error.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // When the option is the last argument there is no value to take; the test fails and the
    // argument falls through to the usage error for words starting with '-'.
    if (arg == "--shuffle" && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (value != "0" && value != "1" && value != "2") return UsageError("chart-dump");
      // The check above leaves only one-character strings, so subtracting '0' is enough: "2"
      // becomes 2.
      shuffle = value[0] - '0';
    } else if (arg == "--seed" && i + 1 < args.size()) {
      if (!ParseUnsigned(args[++i], &seed)) return UsageError("chart-dump");
      // Kept apart from the number so that "--seed 0" differs from giving no seed at all.
      seeded = true;
    } else if ((arg.size() > 1 && arg[0] == '-') || !file.empty()) {
      // Reached by an unknown option, an option without its value or a second file name. A lone
      // "-" is not an option here and is taken as the file name.
      return UsageError("chart-dump");
    } else {
      file = arg;
    }
  }
  if (file.empty()) return UsageError("chart-dump");

  q2::PlayOption option;
  option.shuffle = shuffle;
  q2::BMSPlayData data;
  if (!PrepareChart("chart-dump", file, seeded, seed, option, &data)) return 1;
  // Written out as it is made: the document of a large chart runs to tens
  // of megabytes.
  JsonWriter json(true, stdout);
  WriteChart(data, &json);
  // The order matters: the document is finished, then the newline is added, then the buffer is
  // flushed. A full disk may show only at the flush, and without that test a truncated document
  // would end with exit code 0.
  const bool written = json.Finish() && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  if (!written) {
    std::fprintf(stderr, "chart-dump: writing the output failed\n");
    return 1;
  }
  return 0;
}

}  // namespace

Q2TOOL_COMMAND(chart_dump, "chart-dump", "FILE [--shuffle 0|1|2] [--seed N]",
               "load a chart headless and dump it as JSON, with the time of every position",
               RunChartDump);

}  // namespace q2tool
