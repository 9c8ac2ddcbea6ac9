// q2tool play FILE [--autoplay] [--presses FILE] [--gauge normal|easy|hard]
//                  [--shuffle 0|1|2] [--seed N] [--events] [--root DIR]
// Loads a chart headless (branches resolved, no sounds, no images), plays it
// under a manual clock with the engine's real input and timeline passes and
// prints the result of the play as one JSON object.
//
// A presses file holds one key change per line, "<ms> <side> <lane>
// <down|up>", ms counted from the start of measure 0; blank lines and lines
// starting with '#' are skipped. Without --autoplay or --presses nothing is
// pressed.
//
// With --root DIR the play is recorded as the free mode records it, against
// the databases of the runtime tree DIR (counters, and the chart's high
// score under its hash), and the saved high score is printed with the
// result as "hiscore".
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "chart/bms_branch.h"
#include "chart/bms_play_data.h"
#include "library/bms_hi_score.h"
#include "modes/play_bookkeeping.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "play/headless_play.h"
#include "play/judge_kind.h"
#include "play/key_script.h"
#include "play/play_option.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/json_writer.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {

// The saved high score as JSON (cmd_scan.cpp).
void WriteHiScore(const q2::BMSHiScore& h, JsonWriter* json);

namespace {

void WriteResult(const q2::HeadlessPlayResult& play, bool events, const q2::BMSHiScore* saved,
                 JsonWriter* json) {
  const q2::BMSPlayStatus& s = play.status;
  json->BeginObject();
  json->Field("notes_count", s.notes_count);
  json->Field("score", static_cast<int64_t>(static_cast<uint32_t>(s.score)));
  json->Field("ex_score", s.ex_score);
  json->Field("max_combo", s.max_combo);
  json->Field("combo", s.combo);
  json->Key("judge_count").BeginArray();
  for (int count : s.judge_count) json->Int(count);
  json->EndArray();
  json->Field("mine_count", s.mine_count);
  json->Field("play_rate", s.play_rate);
  json->Field("playrank", s.playrank);
  json->Field("playrank_name", q2::PlayRankName(s.playrank));
  json->Field("result", s.result);
  json->Field("result_name", q2::PlayResultName(s.result));
  json->Field("gauge", s.gauge);
  json->Field("score_base_rate", s.score_base_rate);
  json->Field("failed", s.failed);
  if (events) {
    json->Key("events").BeginArray();
    for (const q2::JudgementRecord& j : play.judgements) {
      json->BeginObject();
      json->Field("ms", play.ChartMs(j.ms));
      json->Field("side", j.side);
      json->Field("lane", j.lane);
      json->Field("kind", q2::JudgeKindName(j.kind));
      json->Field("long_note_start", j.long_note_start);
      json->Field("long_note_end", j.long_note_end);
      json->EndObject();
    }
    json->EndArray();
  }
  if (saved) WriteHiScore(*saved, json);
  json->EndObject();
}

int RunPlay(const std::vector<std::string>& args) {
  std::string file, presses_path, root;
  bool autoplay = false, events = false, seeded = false;
  int shuffle = 0, game_level = 0;
  uint32_t seed = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--autoplay") {
      autoplay = true;
    } else if (arg == "--events") {
      events = true;
    } else if (arg == "--root" && has_value) {
      root = args[++i];
    } else if (arg == "--presses" && has_value) {
      presses_path = args[++i];
    } else if (arg == "--gauge" && has_value) {
      const std::string& value = args[++i];
      if (value == "normal") {
        game_level = 0;
      } else if (value == "easy") {
        game_level = 1;
      } else if (value == "hard") {
        game_level = 2;
      } else {
        return UsageError("play");
      }
    } else if (arg == "--shuffle" && has_value) {
      const std::string& value = args[++i];
      if (value != "0" && value != "1" && value != "2") return UsageError("play");
      shuffle = value[0] - '0';
    } else if (arg == "--seed" && has_value) {
      if (!ParseUnsigned(args[++i], &seed)) return UsageError("play");
      seeded = true;
    } else if ((arg.size() > 1 && arg[0] == '-') || !file.empty()) {
      return UsageError("play");
    } else {
      file = arg;
    }
  }
  if (file.empty() || (autoplay && !presses_path.empty())) return UsageError("play");

  q2::HeadlessPlaySettings settings;
  settings.autoplay = autoplay;
  if (!presses_path.empty()) {
    std::string text, error;
    if (!ReadWholeFile(presses_path, &text)) {
      std::fprintf(stderr, "q2tool play: cannot read %s\n", presses_path.c_str());
      return 1;
    }
    if (!q2::ParseKeyScript(text, &settings.presses, &error)) {
      std::fprintf(stderr, "q2tool play: %s: %s\n", presses_path.c_str(), error.c_str());
      return 1;
    }
  }

  q2::PlayOption options;
  options.shuffle = shuffle;
  options.game_level = game_level;
  q2::BMSPlayData data;
  if (!PrepareChart("play", file, seeded, seed, options, &data)) return 1;

  q2::HeadlessPlayResult result;
  std::string error;
  if (!q2::RunHeadlessPlay(data, options, settings, &result, &error)) {
    std::fprintf(stderr, "q2tool play: %s\n", error.c_str());
    return 1;
  }
  // --root: the bookkeeping of the change from play to result.
  q2::BMSHiScore saved;
  std::error_code ec;
  const std::string chart_path = std::filesystem::absolute(file, ec).string();
  if (!root.empty() && !q2::RecordFreePlayUnderRoot(root, chart_path, result.status, &saved, &error,
                                                    q2::WallClockSeconds())) {
    std::fprintf(stderr, "q2tool play: %s\n", error.c_str());
    return 1;
  }
  JsonWriter json;
  WriteResult(result, events, root.empty() ? nullptr : &saved, &json);
  std::fwrite(json.text().data(), 1, json.text().size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace

Q2TOOL_COMMAND(play, "play",
               "FILE [--autoplay] [--presses FILE] [--gauge normal|easy|hard] [--shuffle 0|1|2] "
               "[--seed N] [--events] [--root DIR]",
               "play a chart headless (autoplay or a presses file) and print the result as JSON",
               RunPlay);

}  // namespace q2tool
