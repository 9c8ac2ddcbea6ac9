// Fuzz target: the total-result skin loader on arbitrary bytes (the skin
// file), then total-result frames for several course ranks.
#include "skin/result_skin.h"
#include "tools/fuzz/screen_skin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ScreenScratch& s = q2fuzz::SharedScreenScratch("total");
  q2::TotalResultSkin skin(s.WriteSkin(data, size), s.work(), s.device.get());
  q2::TotalResultState course;
  course.current_stage = q2fuzz::InputByte(data, size, 0, 2);
  course.numbers.score = -5;
  course.numbers.play_rate = 10000;
  course.numbers.judge_count = {100, 0, 0, 0, 0, 1 << 30, 1 << 30};
  for (int tick = 0; tick < 3; ++tick) {
    course.playrank = q2fuzz::InputByte(data, size, 1 + size_t(tick), tick * 4) % 11 - 1;
    skin.Update(uint32_t(tick) * 60, course.playrank);
    s.device->BeginFrame();
    skin.DrawTotalResultScreen(course);
  }
  return 0;
}
