// Fuzz target: the lane cover file. Whatever the text, every layout's cover
// and lift stay within 0..1000 and together at most 1000.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "play/lane_cover_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  q2::LaneCoverSettings settings;
  settings.Parse(text);
  for (const auto& [name, value] : settings.layouts()) {
    if (name.empty() || value.cover < 0 || value.lift < 0 || value.cover + value.lift > 1000) {
      __builtin_trap();
    }
  }
  return 0;
}
