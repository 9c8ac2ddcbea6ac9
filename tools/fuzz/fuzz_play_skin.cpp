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
#include "skin/play_skin.h"

namespace {

struct Scratch {
  std::filesystem::path dir;
  std::unique_ptr<q2::GraphicsDevice> device;
  q2::BMSPlayData chart;
  q2::BMSPlayStatus status;
};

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
          note.position = i * 300.0 - 1000;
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
    s->chart.c99_text.items.push_back(q2::TextEvent{10, 7});
    s->status.title = "title";
    s->status.combo = 12;
    s->status.score = -77;
    return s;
  }();
  return *scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch& s = Shared();
  const std::filesystem::path file = s.dir / "play.xml";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  q2::PlaySkin skin(file.string(), (s.dir / "work").string(), s.device.get());
  const int difficulty = size > 0 ? data[0] % 8 - 1 : 2;
  skin.SetLaneLists({0, 1, 2, 3, 4, 5, 35, 99, -1}, {2, 3, 4, 5, 9});
  skin.ResetForPlay(difficulty, size > 1 ? data[1] % 5 - 1 : 0);
  skin.InitBeatSync(100, size > 2 ? data[2] / 16.0 : 1.0);
  for (int tick = 0; tick < 12; ++tick) {
    const uint32_t now = 100 + uint32_t(tick) * 16;
    const int lane = tick % 7;
    skin.StartLineBackground(1 + tick % 3, lane, tick % 2 == 0, now, 1);
    skin.StartExplosion(1, lane, tick % 6, now, 1);
    skin.StartLongNoteExplosion(2, lane, tick % 5, now, 1);
    if (tick % 3 == 2) skin.ReleaseLongNoteExplosions(2, lane, now, 1);
    skin.StartComboNumber(tick % 5, now, 1);
    skin.StartJudgeDisplay(tick % 8, now, 1);
    skin.StartMineExplosion(1, lane, now, 1);
    skin.StartResultEffect(tick % 4, now, 1);
    skin.AdvancePlayAnimations(now, tick % 2 ? 0.5 : 3.0);
  }
  s.chart.current_position = size > 3 ? data[3] * 20.0 : 0;
  s.chart.c99_text.cursor = size > 4 ? data[4] % 3 : 1;
  s.status.last_judge_display = size > 5 ? data[5] % 9 - 1 : 1;
  q2::PlayScreenState state;
  state.chart = &s.chart;
  state.status = &s.status;
  state.scroll_multiplier = size > 6 ? data[6] / 25.0 : 1.0;
  state.has_chart_list = true;
  state.best_play_rate = 55;
  s.device->BeginFrame();
  skin.DrawPlayScreen(state, 300);
  return 0;
}
