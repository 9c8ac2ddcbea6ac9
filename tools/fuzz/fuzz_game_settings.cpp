// Fuzz target: the settings-screen values of system.xml. Whatever the text,
// every value read is one the settings accept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/game_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  q2::GameSettings settings;
  std::vector<std::string> warnings;
  q2::ParseGameSettings(text, &settings, &warnings);
  for (const q2::SettingInfo& info : q2::AllSettingInfo()) {
    if (!q2::SettingAccepts(info.id, settings.Get(info.id))) __builtin_trap();
  }
  return 0;
}
