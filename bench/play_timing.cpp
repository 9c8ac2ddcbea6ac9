// Timing figures of the play engine, side by side with the timeline and
// input judgement as first specified (the position advanced by whole 16 ms
// passes, snapped back to every tempo change and stop, and presses judged
// against the last published position):
//
// 1. Charts with many tempo changes and stops: the largest difference
//    between a note's due time (the chart time map, as chart-dump's
//    time_ms) and the time the engine's position reaches it.
// 2. A #RANK 2 chart at a constant tempo, every note pressed at its due time
//    plus -10..+10 ms: the share of perfect judgements.
// 3. The CPU the input thread uses during a real-time play, waiting up to
//    1 ms for a change against spinning.
//
// Usage: bench_play_timing [--quick]
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/bench_chart_text.h"
#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "platform/clock.h"
#include "play/bms_play_status.h"
#include "play/headless_play.h"
#include "play/judge_kind.h"
#include "play/key_script.h"
#include "play/play_context.h"
#include "play/play_key_assign.h"
#include "play/play_option.h"
#include "play/play_session.h"
#include "play/play_time_map.h"

namespace {

using namespace q2;

using q2bench::Base36;

uint32_t g_random = 12345;
int RandomBelow(int n) {
  return q2bench::RandomBelow(&g_random, n);
}

// A chart of `measures` measures at varying tempo: `tempo_changes` extended
// tempo changes and `stops` stops spread over it (random slots of 16), and
// notes on five lanes.
std::string TempoChart(int measures, int tempo_changes, int stops) {
  std::string text = "#BPM 150\n#RANK 2\n#WAV01 k.wav\n";
  for (int i = 1; i <= 200; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "#BPM%s %.3f\n#STOP%s %d\n", Base36(i).c_str(),
                  70 + RandomBelow(23000) / 100.0, Base36(i).c_str(), 1 + RandomBelow(47));
    text += line;
  }
  for (int m = 1; m <= measures; ++m) {
    std::string tempo(32, '0'), stop(32, '0');
    for (int k = 0; k < tempo_changes / measures; ++k) {
      const std::string id = Base36(1 + RandomBelow(200));
      const int slot = RandomBelow(16);
      tempo.replace(2 * slot, 2, id);
    }
    for (int k = 0; k < stops / measures; ++k) {
      const int slot = RandomBelow(16);
      stop.replace(2 * slot, 2, Base36(1 + RandomBelow(200)));
    }
    char head[16];
    std::snprintf(head, sizeof head, "#%03d", m);
    text += std::string(head) + "08:" + tempo + "\n";
    text += std::string(head) + "09:" + stop + "\n";
    for (int lane = 1; lane <= 5; ++lane) {
      std::string notes(32, '0');
      for (int k = 0; k < 3; ++k) notes.replace(2 * RandomBelow(16), 2, "01");
      text += std::string(head) + "1" + std::to_string(lane) + ":" + notes + "\n";
    }
  }
  return text;
}

bool LoadChart(const std::string& text, BMSPlayData* chart) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("bench_play_timing_" + std::to_string(getpid()) + ".bms");
  std::ofstream(path, std::ios::binary) << text;
  PlayOption option;
  const bool ok = chart->Load(path.string(), path.parent_path().string(), nullptr, nullptr, nullptr,
                              option.shuffle);
  std::filesystem::remove(path);
  return ok;
}

// The position of the timeline as first specified, pass by pass: moved by
// whole passes, snapped back to each tempo change and stop it reaches, at
// most one tempo change and one stop per pass, stops held for their rounded
// length from the pass that saw them.
class SpecifiedTimeline {
 public:
  explicit SpecifiedTimeline(const BMSPlayData& chart)
      : chart_(chart), position_(chart.chart_start), bpm_(chart.initial_bpm) {}

  double Pass(uint32_t now) {
    if (stop_until_ == 0 && last_ > 0) position_ += bpm_ / 240 * 2520 * (now - last_) * 0.001;
    const auto& tempos = chart_.bpm_data.items;
    const auto& stops = chart_.c09_stop.items;
    auto apply_tempo = [&] {
      if (tempos[tempo_].bpm > 0) {
        position_ = tempos[tempo_].position;
        bpm_ = tempos[tempo_].bpm;
      }
      ++tempo_;
    };
    auto apply_stop = [&] {
      if (stops[stop_].value > 0) {
        // Rounded to whole milliseconds, as first specified.
        stop_until_ = now + static_cast<uint32_t>(std::floor(
                                60000.0 / (bpm_ * 0.25) * (stops[stop_].value / 192.0) + 0.5));
        position_ = stops[stop_].position;
      }
      ++stop_;
    };
    const bool tempo_left = tempo_ < tempos.size();
    if (stop_ < stops.size()) {
      if (tempo_left && tempos[tempo_].position <= stops[stop_].position) {
        if (position_ >= tempos[tempo_].position) apply_tempo();
        if (position_ >= stops[stop_].position) apply_stop();
      } else if (position_ >= stops[stop_].position) {
        apply_stop();
      }
    } else if (tempo_left && position_ >= tempos[tempo_].position) {
      apply_tempo();
    }
    if (stop_until_ != 0 && now >= stop_until_) stop_until_ = 0;
    last_ = std::max(last_, now);
    return position_;
  }

 private:
  const BMSPlayData& chart_;
  double position_;
  double bpm_;
  size_t tempo_ = 0, stop_ = 0;
  uint32_t stop_until_ = 0;
  uint32_t last_ = 0;
};

std::vector<double> NotePositions(const BMSPlayData& chart) {
  std::vector<double> notes;
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
      const auto& objects = side == 1 ? chart.playobj_data_p1[lane] : chart.playobj_data_p2[lane];
      for (const PlayObject& o : objects.objects) {
        if (o.kind == 0) notes.push_back(o.position);
      }
    }
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

void TempoFigures(int measures, int tempo_changes, int stops) {
  BMSPlayData chart;
  if (!LoadChart(TempoChart(measures, tempo_changes, stops), &chart)) {
    std::printf("chart did not load\n");
    return;
  }
  const ChartTimeMap due(chart);
  const PlayTimeMap engine(chart);
  const double lead_in = engine.TimeAtPosition(0);
  const std::vector<double> notes = NotePositions(chart);

  // The engine's position function (the one the input judgement and the
  // timeline both use) against the chart time map.
  double exact_gap = 0;
  for (double p : notes) {
    exact_gap =
        std::max(exact_gap, std::fabs(engine.TimeAtPosition(p) - lead_in - due.TimeMsAt(p)));
  }

  // Through the 16 ms passes: the first pass whose position reaches each
  // note, minus its due time (0..16 ms is the pass step itself).
  auto lateness = [&](auto&& position_at_pass) {
    double worst = 0, last = 0;
    size_t next = 0;
    for (uint32_t t = 0; next < notes.size() && t < 100000000; t += 16) {
      const double position = position_at_pass(t);
      while (next < notes.size() && position >= notes[next]) {
        last = t - lead_in - due.TimeMsAt(notes[next]);
        worst = std::max(worst, std::fabs(last));
        ++next;
      }
    }
    return std::pair<double, double>(worst, last);
  };
  PlayOption options;
  HeadlessPlayer player(chart, options);
  const auto mended = lateness([&](uint32_t t) {
    player.RunUntil(t - lead_in);
    return player.context().current_position;
  });
  SpecifiedTimeline specified(chart);
  const auto as_specified = lateness([&](uint32_t t) { return specified.Pass(1 + t); });

  std::printf(
      "chart: %d measures, %d tempo changes, %d stops, %zu notes\n"
      "  engine position vs chart time map, largest difference:  %.3g ms\n"
      "  sampled at the 16 ms passes, largest lateness: mended %.1f ms, as first specified "
      "%.1f ms (at the last note %.1f ms against %.1f ms)\n",
      measures, chart.bpm_data.count() - 1, chart.c09_stop.count(), notes.size(), exact_gap,
      mended.first, as_specified.first, mended.second, as_specified.second);
}

void PressFigures() {
  // 120 BPM, #RANK 2 (perfect within 14.3 ms); 1000 notes 237 ms apart on
  // five lanes, pressed at due + (-10..+10) ms.
  BMSPlayData chart;
  // Built in code: positions at exact milliseconds.
  chart.Clear(true);
  chart.id_capacity = 1296;
  chart.initial_bpm = 120;
  chart.chart_start = -TicksPerSecond(120);
  chart.bpm_data.items.push_back(BpmEvent{chart.chart_start, 120});
  std::vector<ScriptedKeyChange> script;
  std::vector<std::pair<double, double>> presses;  // (press ms, due ms)
  for (int i = 0; i < 1000; ++i) {
    const double due = 1000 + 237.0 * i;
    const int lane = 1 + i % 5;
    PlayObject note;
    note.position = TicksPerSecond(120) * due / 1000;
    note.sound_id = 1;
    auto& objects = chart.playobj_data_p1[lane].objects;
    const double previous = objects.empty() ? chart.chart_start : objects.back().position;
    note.judge_from = objects.empty() ? chart.chart_start : (previous + note.position) / 2;
    objects.push_back(note);
    const double press = due + (i % 21) - 10;
    script.push_back({press, 1, lane, true});
    script.push_back({press + 30, 1, lane, false});
    presses.push_back({press, due});
    chart.last_note_position = note.position;
  }
  chart.chart_end = chart.last_note_position + TicksPerSecond(120) * 2;
  std::sort(script.begin(), script.end(),
            [](const auto& a, const auto& b) { return a.chart_ms < b.chart_ms; });

  PlayOption options;
  HeadlessPlaySettings settings;
  settings.presses = script;
  HeadlessPlayResult result;
  std::string error;
  RunHeadlessPlay(chart, options, settings, &result, &error);
  const int mended = result.status.judge_count[kJudgePerfect];

  // As first specified: a press is judged against the position published by
  // the last pass (passes every 16 ms from the play start, one second
  // before measure 0).
  const double perfect_ticks = 120 * 0.15;
  int specified = 0;
  for (const auto& [press, due] : presses) {
    const double play_ms = press + 1000;
    const double pass_ms = std::floor(play_ms / 16) * 16;
    const double distance =
        std::fabs((pass_ms - play_ms) + (press - due)) * TicksPerSecond(120) / 1000;
    specified += distance <= perfect_ticks;
  }
  std::printf(
      "presses at due -10..+10 ms, #RANK 2, 120 BPM, %zu notes: perfect %d (%.1f %%) mended, %d "
      "(%.1f %%) as first specified\n",
      presses.size(), mended, 100.0 * mended / presses.size(), specified,
      100.0 * specified / presses.size());
}

class ClockedSource final : public KeyChangeSource {
 public:
  explicit ClockedSource(std::vector<InputChange> changes) : changes_(std::move(changes)) {}
  bool NextChange(InputChange* change) override {
    if (next_ >= changes_.size() || static_cast<int32_t>(changes_[next_].ms - TimeGetTime()) > 0) {
      return false;
    }
    *change = changes_[next_++];
    return true;
  }

 private:
  std::vector<InputChange> changes_;
  size_t next_ = 0;
};

void CpuFigures(uint32_t play_ms) {
  // A real-time play of `play_ms` with a press every 50 ms.
  auto run = [&](uint32_t wait_ms) {
    BMSPlayData chart;
    chart.Clear(true);
    chart.id_capacity = 1296;
    chart.initial_bpm = 150;
    chart.chart_start = -TicksPerSecond(150);
    chart.bpm_data.items.push_back(BpmEvent{chart.chart_start, 150});
    for (double t = 0; t < play_ms; t += 50) {
      PlayObject note;
      note.position = TicksPerSecond(150) * t / 1000;
      auto& objects = chart.playobj_data_p1[1 + static_cast<int>(t / 50) % 5].objects;
      note.judge_from =
          objects.empty() ? chart.chart_start : (objects.back().position + note.position) / 2;
      objects.push_back(note);
    }
    chart.last_note_position = TicksPerSecond(150) * play_ms / 1000;
    chart.chart_end = chart.last_note_position + 1;
    PlayOption options;
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    PlayContext play;
    play.Reset(&chart, &status);
    PlayKeyAssign keys;
    for (int lane = 1; lane <= 5; ++lane) keys.side1_codes[lane] = {29 + lane, -1, -1, -1};
    const uint32_t start = TimeGetTime();
    std::vector<InputChange> changes;
    for (uint32_t t = 1000; t < play_ms + 1000; t += 50) {
      const int code = 30 + static_cast<int>((t - 1000) / 50) % 5;
      changes.push_back({start + t, code, true});
      changes.push_back({start + t + 20, code, false});
    }
    ClockedSource source(changes);
    PlaySession session;
    PlaySession::Settings settings;
    settings.input_wait_ms = wait_ms;
    const auto wall_start = std::chrono::steady_clock::now();
    session.Start(&play, &source, keys, ProcessClock(), settings);
    while (!session.finish_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    session.Stop();
    const double wall_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wall_start)
            .count();
    return std::tuple<double, int, int>(session.input_thread_cpu_ns() / wall_ns,
                                        status.judge_count[kJudgePerfect], status.notes_count);
  };
  const auto waiting = run(1);
  const auto spinning = run(0);
  std::printf(
      "input thread CPU during a %.1f s real-time play: waiting up to 1 ms %.2f %% of a core "
      "(%d of %d perfect), spinning %.1f %% (%d of %d perfect); ratio %.0f:1\n",
      (play_ms + 1000) / 1000.0, 100 * std::get<0>(waiting), std::get<1>(waiting),
      std::get<2>(waiting), 100 * std::get<0>(spinning), std::get<1>(spinning),
      std::get<2>(spinning), std::get<0>(spinning) / std::max(std::get<0>(waiting), 1e-9));
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  TempoFigures(40, 40, 0);
  TempoFigures(60, 240, 60);
  TempoFigures(120, 960, 240);
  PressFigures();
  CpuFigures(quick ? 1000 : 4000);
  return 0;
}
