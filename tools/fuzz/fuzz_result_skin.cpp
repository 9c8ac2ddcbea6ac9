// Fuzz target: the result screen skin loader on arbitrary bytes (the skin
// file), then result frames for decided, failed and undecided plays.
#include "chart/bms_info_data.h"
#include "play/bms_play_status.h"
#include "skin/result_skin.h"
#include "tools/fuzz/screen_skin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ScreenScratch& s = q2fuzz::SharedScreenScratch("result");
  q2::StandardResultSkin skin(s.WriteSkin(data, size), s.work(), s.device.get());
  skin.SetDifficultyIndex(q2fuzz::InputByte(data, size, 0, 2) % 8 - 1);
  q2::BMSInfoData chart;
  chart.title = "title";
  q2::BMSPlayStatus status;
  status.score = 123456;
  status.play_rate = 9876;
  status.judge_count = {10, 9, 8, 7, 6, 5, 4};
  for (int tick = 0; tick < 4; ++tick) {
    status.result = q2fuzz::InputByte(data, size, 1 + size_t(tick), tick * 3) % 10 - 1;
    status.playrank = q2fuzz::InputByte(data, size, 5 + size_t(tick), tick) % 11 - 1;
    skin.Update(uint32_t(tick) * 60, status);
    s.device->BeginFrame();
    skin.DrawResultScreen(status, chart);
  }
  return 0;
}
