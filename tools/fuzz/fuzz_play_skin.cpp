// Fuzz target: the play skin loader on arbitrary bytes (the skin file),
// then one play's animations and a dense play frame drawn with it on the
// software renderer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chart/bms_play_data.h"
#include "platform/graphics.h"
#include "play/bms_play_status.h"
#include "play/play_frame.h"
#include "skin/play_skin.h"

namespace {

// One instance serves every input: the chart stays as first built, while the frame carries over
// from run to run, so each run has to reassign the frame fields it varies.
struct Scratch {
  std::filesystem::path dir;
  std::unique_ptr<q2::GraphicsDevice> device;
  q2::BMSPlayData chart;
  q2::PlayFrame frame;
};

// Built on the first call and never freed. The heap object keeps its address, which matters
// because frame.chart points into the same struct. The process id in the directory name keeps fuzz
// jobs running in parallel from overwriting each other's files.
Scratch& Shared() {
  static Scratch* scratch = [] {
    auto* s = new Scratch;
    s->dir =
        std::filesystem::temp_directory_path() / ("q2fuzz-playskin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s->dir / "work");
    q2::ArgbImage picture(256, 128, 0xFF446688);
    q2::WritePng(picture, (s->dir / "play.png").string());
    s->device = q2::GraphicsDevice::CreateOffscreen();
    for (int lane = 0; lane < q2::kLaneCount; ++lane) {
      for (int side = 1; side <= 2; ++side) {
        for (int i = 0; i < 30; ++i) {
          q2::PlayObject note;
          // Positions run from -1000 to 7700 in steps of 300, so the first notes lie before zero.
          note.position = i * 300.0 - 1000;
          // Every fourth note, from i = 1, gets an end. That one spans -700 to 0 and so overlaps
          // the next two notes at -400 and -100.
          if (i % 4 == 1) note.end_position = note.position + 700;
          s->chart.lane(side, lane).objects.push_back(note);
          q2::MineObject mine;
          mine.position = i * 450.0;
          s->chart.mine_lane(side, lane).mines.push_back(mine);
        }
      }
    }
    s->chart.chart_end = 9000;
    s->chart.texts = {"", "text"};
    s->chart.c99_text.items.push_back(q2::TextEvent{0, 1});
    // The chart has two texts, so neither number here is a valid index into them, unlike the 0 and
    // 1 above.
    s->chart.c99_text.items.push_back(q2::TextEvent{10, 7});
    s->frame.chart = &s->chart;
    s->frame.status.title = "title";
    s->frame.status.combo = 12;
    s->frame.status.score = -77;
    return s;
  }();
  return *scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch& s = Shared();
  const std::filesystem::path file = s.dir / "play.xml";
  {
    // The enclosing block closes the stream, so all bytes are written out before the skin loader
    // opens the file by name.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  q2::PlaySkin skin(file.string(), (s.dir / "work").string(), s.device.get());
  // Gives -1 to 6, so a byte of 15 becomes 6; empty input falls back to 2.
  const int difficulty = size > 0 ? data[0] % 8 - 1 : 2;
  // A chart of any layout: the skin's lanes fitted to it, then lists
  // that also name lanes outside any layout.
  skin.FitLanesTo(q2::AllGameLayouts()[size > 3 ? data[3] % q2::kGameLayoutCount : 0]);
  skin.SetLaneLists({0, 1, 2, 3, 4, 5, 35, 99, -1}, {2, 3, 4, 5, 9});
  skin.ResetForPlay(difficulty, size > 1 ? data[1] % 5 - 1 : 0);
  q2::PlayFrame& frame = s.frame;
  // Ranges from 0 to 15.9375, zero included.
  frame.beat_divisor = size > 2 ? data[2] / 16.0 : 1.0;
  for (int tick = 0; tick < 12; ++tick) {
    const uint32_t now = 100 + uint32_t(tick) * 16;
    const int lane = tick % 7;
    // Stamps each event with the current tick's time and lane, so the calls below choose only
    // type, side, value and note kind.
    auto add = [&](q2::PlayEventType type, int side, int value,
                   q2::JudgedNote note = q2::JudgedNote::kNote) {
      q2::PlayEvent event;
      event.ms = now;
      event.beat_divisor = tick % 2 ? 0.5 : 3.0;
      event.type = type;
      event.note = note;
      event.side = static_cast<int8_t>(side);
      event.lane = static_cast<int8_t>(lane);
      event.value = static_cast<int8_t>(value);
      frame.events.push_back(event);
    };
    // The frame is shared, so without this the events of earlier ticks, and of the previous input,
    // would be applied again.
    frame.events.clear();
    if (tick == 0) add(q2::PlayEventType::kBeatSync, 0, 0);
    // The side cycles through 1, 2 and 3, although the chart has notes only on sides 1 and 2.
    add(q2::PlayEventType::kKeyBeam, 1 + tick % 3, tick % 2 == 0);
    add(q2::PlayEventType::kJudgement, 1, tick % 6);
    add(q2::PlayEventType::kJudgement, 2, tick % 5, q2::JudgedNote::kLongNoteStart);
    if (tick % 3 == 2) add(q2::PlayEventType::kJudgement, 2, 0, q2::JudgedNote::kLongNoteEnd);
    add(q2::PlayEventType::kCombo, 0, tick % 5);
    add(q2::PlayEventType::kJudgeDisplay, 0, tick % 8);
    add(q2::PlayEventType::kMineHit, 1, 0);
    add(q2::PlayEventType::kResultEffect, 0, tick % 4);
    frame.now_ms = now;
    skin.ApplyFrame(frame);
  }
  frame.events.clear();
  // Reaches at most 5100, inside the span of the notes. The same byte also picked the layout
  // above.
  frame.position = size > 3 ? data[3] * 20.0 : 0;
  frame.text_cursor = size > 4 ? data[4] % 3 : 1;
  frame.status.last_judge_display = size > 5 ? data[5] % 9 - 1 : 1;
  frame.scroll_multiplier = size > 6 ? data[6] / 25.0 : 1.0;
  frame.has_chart_list = true;
  frame.best_play_rate = 55;
  s.device->BeginFrame();
  skin.DrawPlayScreen(frame);
  return 0;
}
