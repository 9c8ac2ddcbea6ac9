// Fuzz target: the package menu skin loader on arbitrary bytes (the skin
// file), then cursor moves, entry animations and menu frames.
#include "skin/menu_skin.h"
#include "tools/fuzz/screen_skin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ScreenScratch& s = q2fuzz::SharedScreenScratch("menu");
  q2::PackageMenuSkin skin(s.WriteSkin(data, size), s.work(), s.device.get());
  for (int tick = 0; tick < 6; ++tick) {
    const int cursor = q2fuzz::InputByte(data, size, size_t(tick), tick) % 5 - 1;
    const uint32_t now = uint32_t(tick) * 50;
    skin.StartSelectedEntry(cursor, now);
    skin.AdvanceMenuAnimations(now + 20);
    s.device->BeginFrame();
    skin.DrawPackageMenu(cursor, "standard", "free");
  }
  return 0;
}
