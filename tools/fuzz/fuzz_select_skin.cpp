// Fuzz target: the select screen skin loader on arbitrary bytes (the skin
// file), then a few animation ticks and select frames over a small chart
// list with played and unplayed charts, odd difficulties and levels.
#include <memory>

#include "library/bms_info_list.h"
#include "skin/select_skin.h"
#include "tools/fuzz/screen_skin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ScreenScratch& s = q2fuzz::SharedScreenScratch("select");
  q2::StandardBMSSelectSkin skin(s.WriteSkin(data, size), s.work(), s.device.get());
  q2::BMSInfoList list;
  const int count = q2fuzz::InputByte(data, size, 0, 3) % 5;
  for (int i = 0; i < count; ++i) {
    list.entries.push_back(std::make_unique<q2::ChartEntry>());
    q2::ChartEntry& e = *list.entries.back();
    e.info.difficulty = q2fuzz::InputByte(data, size, 1 + size_t(i), 2) % 8 - 1;
    e.info.playlevel = i % 2 ? -1 : i * 3;
    e.info.playlevel_text = "?";
    e.info.title = "title";
    e.info.bpm_min = i;
    e.info.bpm_max = 150.25;
    e.hiscore.result = (i * 3) % 8;
    e.hiscore.playrank = q2fuzz::InputByte(data, size, 6 + size_t(i), 4) % 11 - 1;
    e.hiscore.play_rate = 12.29 * i;
  }
  list.cursor = q2fuzz::InputByte(data, size, 12, 1) % 7;
  for (uint32_t tick = 0; tick < 6; ++tick) {
    skin.AdvanceSelectAnimations(tick * 40);
    s.device->BeginFrame();
    skin.DrawSelectScreen(list, int(tick) - 2);
  }
  return 0;
}
