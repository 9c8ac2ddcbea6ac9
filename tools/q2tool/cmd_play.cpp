// q2tool play FILE [--autoplay] [--presses FILE] [--gauge normal|easy|hard]
//                  [--shuffle 0|1|2] [--seed N] [--events] [--root DIR]
//                  [--render-audio OUT.wav]
// Loads a chart headless (branches resolved, no sounds, no images), plays it
// under a manual clock with the engine's real input and timeline passes and
// prints the result of the play as one JSON object.
//
// With --render-audio the chart's sounds are loaded too, and the play's
// mixed output is rendered offline through the real mixer into OUT.wav
// (44,100 Hz, 16-bit stereo): frame 0 is time 0 of chart-dump's time_ms
// (the start of measure 0), with the fixed output delay taken out, and the
// file goes on until every sound has rung out.
//
// A presses file holds one key change per line, "<ms> <side> <lane>
// <down|up>", ms counted from the start of measure 0; blank lines and lines
// starting with '#' are skipped. Without --autoplay or --presses nothing is
// pressed.
//
// Besides the score, the result reports the timing of the presses that
// took a note: "fast" and "slow" (presses before and after the note's exact
// time that were not perfect), "offset_mean_ms" and "offset_sd_ms" (over
// every such press, perfect ones included), and "gauge_history", the gauge
// (0..10000) every "gauge_sample_ms" of play time from the start, then at
// the end. With --events every press that took a note carries "offset_ms".
//
// With --root DIR the play is recorded as the free mode records it, against
// the databases of the runtime tree DIR (counters, and the chart's high
// score under its hash), and the saved high score is printed with the
// result as "hiscore".
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "chart/bms_branch.h"
#include "chart/bms_play_data.h"
#include "library/bms_hi_score.h"
#include "modes/play_bookkeeping.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/ogg_decoder.h"
#include "platform/random.h"
#include "platform/sound.h"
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

// A 44,100 Hz 16-bit stereo WAV file written as the frames come; the sizes
// in the header are filled in by Close.
class WavFileWriter {
 public:
  ~WavFileWriter() {
    if (file_) std::fclose(file_);
  }
  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    return file_ && WriteHeader(0);
  }
  bool Append(const int16_t* samples, int frames) {
    const uint64_t bytes = static_cast<uint64_t>(frames) * q2::kSoundChannels * 2;
    // RIFF sizes are 32-bit.
    if (data_bytes_ + bytes > 0xFFFFFFFFull - 36) {
      too_long_ = true;
      return false;
    }
    unsigned char out[4096];
    size_t used = 0;
    for (int i = 0; i < frames * q2::kSoundChannels; ++i) {
      const auto v = static_cast<uint16_t>(samples[i]);
      out[used++] = static_cast<unsigned char>(v & 0xFF);
      out[used++] = static_cast<unsigned char>(v >> 8);
      if (used == sizeof out || i + 1 == frames * q2::kSoundChannels) {
        if (std::fwrite(out, 1, used, file_) != used) return false;
        used = 0;
      }
    }
    data_bytes_ += bytes;
    return true;
  }
  bool Close() {
    const bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
                    WriteHeader(static_cast<uint32_t>(data_bytes_)) && std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
  }

 private:
  bool WriteHeader(uint32_t data_bytes) {
    unsigned char h[44];
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    auto put16 = [&](int at, uint32_t v) {
      h[at] = static_cast<unsigned char>(v);
      h[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    std::memcpy(h, "RIFF", 4);
    put32(4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, q2::kSoundChannels);
    put32(24, q2::kSoundRate);
    put32(28, q2::kSoundRate * q2::kSoundChannels * 2);
    put16(32, q2::kSoundChannels * 2);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, data_bytes);
    return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
  }

  std::FILE* file_ = nullptr;
  uint64_t data_bytes_ = 0;
  bool too_long_ = false;

 public:
  bool too_long() const { return too_long_; }
};

void WriteResult(const q2::HeadlessPlayResult& play, q2::GameLayout layout, bool events,
                 const q2::BMSHiScore* saved, JsonWriter* json) {
  const q2::BMSPlayStatus& s = play.status;
  json->BeginObject();
  json->Field("layout", q2::GameLayoutName(layout));
  json->Field("notes_count", s.notes_count);
  json->Field("score", s.score);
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
  // Timing of the presses (ms, negative early) and the gauge every
  // BMSPlayStatus::kGaugeSampleMs of play time, then at the end.
  json->Field("fast", s.fast_count);
  json->Field("slow", s.slow_count);
  json->Field("offset_mean_ms", s.OffsetMeanMs());
  json->Field("offset_sd_ms", s.OffsetSdMs());
  json->Field("gauge_sample_ms", q2::BMSPlayStatus::kGaugeSampleMs);
  json->Key("gauge_history").BeginArray();
  for (float g : s.gauge_history) json->Double(g);
  json->EndArray();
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
      if (j.has_offset) json->Field("offset_ms", j.offset_ms);
      json->EndObject();
    }
    json->EndArray();
  }
  if (saved) WriteHiScore(*saved, json);
  json->EndObject();
}

int RunPlay(const std::vector<std::string>& args) {
  std::string file, presses_path, root, render_path;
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
    } else if (arg == "--render-audio" && has_value) {
      render_path = args[++i];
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
    std::string error;
    if (!q2::LoadKeyScriptFile(presses_path, &settings.presses, &error)) {
      std::fprintf(stderr, "q2tool play: %s\n", error.c_str());
      return 1;
    }
  }

  q2::PlayOption options;
  options.shuffle = shuffle;
  options.game_level = game_level;
  // Declared before the chart, whose sounds live on it.
  std::unique_ptr<q2::SoundDevice> device;
  q2::OggDecoder ogg;
  if (!render_path.empty()) {
    device = q2::SoundDevice::CreateSilent();
    ogg.Init();
  }
  q2::BMSPlayData data;
  if (!PrepareChart("play", file, seeded, seed, options, &data, device.get(), &ogg)) return 1;

  q2::HeadlessPlayResult result;
  std::string error;
  if (render_path.empty()) {
    if (!q2::RunHeadlessPlay(data, options, settings, &result, &error)) {
      std::fprintf(stderr, "q2tool play: %s\n", error.c_str());
      return 1;
    }
  } else {
    // A file the render made is removed when the render fails; anything
    // that was there before (another file, a device) is left alone.
    std::error_code exists_error;
    const bool made_here = !std::filesystem::exists(render_path, exists_error) && !exists_error;
    WavFileWriter wav;
    if (!wav.Open(render_path)) {
      std::fprintf(stderr, "q2tool play: cannot write %s\n", render_path.c_str());
      return 1;
    }
    bool written = true;
    const bool rendered = q2::RenderHeadlessPlayAudio(
        data, options, settings, device.get(), true,
        [&](const int16_t* samples, int frames) { return written = wav.Append(samples, frames); },
        &result, &error);
    written = wav.Close() && written;
    if (!rendered || !written) {
      if (made_here) std::remove(render_path.c_str());
      if (wav.too_long()) {
        error = "the play is too long for a WAV file";
      } else if (!written) {
        error = "cannot write " + render_path;
      }
      std::fprintf(stderr, "q2tool play: %s\n", error.c_str());
      return 1;
    }
  }
  // --root: the bookkeeping of the change from play to result.
  q2::BMSHiScore saved;
  std::error_code ec;
  const std::string chart_path = std::filesystem::absolute(file, ec).string();
  if (!root.empty()) {
    // The tree's databases are written under the game's lock: never while
    // the game runs, never at the same time as another tool command.
    q2::InstanceLock lock;
    if (!LockRootForWriting(root, "play", &lock)) return 1;
    if (!q2::RecordFreePlayUnderRoot(root, chart_path, result.status, &saved, &error,
                                     q2::WallClockSeconds())) {
      std::fprintf(stderr, "q2tool play: %s\n", error.c_str());
      return 1;
    }
  }
  JsonWriter json;
  WriteResult(result, data.info.layout, events, root.empty() ? nullptr : &saved, &json);
  std::fwrite(json.text().data(), 1, json.text().size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace

Q2TOOL_COMMAND(play, "play",
               "FILE [--autoplay] [--presses FILE] [--gauge normal|easy|hard] [--shuffle 0|1|2] "
               "[--seed N] [--events] [--root DIR] [--render-audio OUT.wav]",
               "play a chart headless (autoplay or a presses file) and print the result as JSON; "
               "--render-audio also renders the mixed sound of the play",
               RunPlay);

}  // namespace q2tool
