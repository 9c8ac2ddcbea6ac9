// Fuzz target: the loading screen skin loader on arbitrary bytes (the skin
// file), then loading frames with the option panel and "LOADING...".
#include "chart/bms_info_data.h"
#include "play/play_option.h"
#include "skin/loading_skin.h"
#include "tools/fuzz/screen_skin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ScreenScratch& s = q2fuzz::SharedScreenScratch("loading");
  q2::StandardLoadingSkin skin(s.WriteSkin(data, size), s.work(), s.device.get());
  skin.SetDifficultyIndex(q2fuzz::InputByte(data, size, 0, 2) % 8 - 1);
  q2::BMSInfoData chart;
  chart.title = "title";
  chart.playlevel = q2fuzz::InputByte(data, size, 1, 5) % 3 - 1;
  chart.bpm_min = q2fuzz::InputByte(data, size, 2, 90);
  chart.bpm_max = 180.5;
  chart.bpm_question_mark = true;
  q2::PlayOption options;
  options.cursor = q2fuzz::InputByte(data, size, 3, 0) % 3;
  q2::LoadingScreenPanel panel;
  panel.options = &options;
  panel.font = &s.shared_font;
  for (uint32_t tick = 0; tick < 4; ++tick) {
    skin.Update(tick * 60);
    panel.option_panel_open = tick == 1;
    panel.chart_load_step = tick == 2;
    s.device->BeginFrame();
    skin.DrawLoadingScreen(chart, panel);
  }
  return 0;
}
