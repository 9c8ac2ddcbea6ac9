// Fuzz target: the settings screen's skin loader on arbitrary bytes (the
// skin file), then frames of every page with the cursor on every row.
#include "skin/settings_skin.h"
#include "tools/fuzz/screen_skin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ScreenScratch& s = q2fuzz::SharedScreenScratch("settings");
  q2::SettingsSkin skin(s.WriteSkin(data, size), s.work(), s.device.get());
  q2::SettingsScreen screen((s.dir / "settings").string());
  for (int tick = 0; tick < 8; ++tick) {
    const uint32_t now = uint32_t(tick) * 50;
    const int key = q2fuzz::InputByte(data, size, size_t(tick), 0) % 2 ? q2::SettingsScreen::kVkDown
                                                                       : q2::SettingsScreen::kVkUp;
    screen.Key(key, false, now);
    skin.Advance(now);
    s.device->BeginFrame();
    skin.Draw(screen, now);
  }
  return 0;
}
