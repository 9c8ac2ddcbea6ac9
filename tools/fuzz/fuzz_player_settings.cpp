// Fuzz target: the timing offsets of system.xml. Whatever the text, the
// offsets stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/player_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  q2::PlayerSettings settings;
  std::string warnings;
  // The warnings are collected but not checked, since malformed text is expected here; only the
  // resulting values matter.
  q2::ParsePlayerSettings(text, &settings, &warnings);
  const int32_t bound = q2::PlayerSettings::kMaxOffsetMs;
  // A trap kills the process, which makes the fuzzer keep the input as a crash.
  if (settings.judge_offset_ms < -bound || settings.judge_offset_ms > bound) __builtin_trap();
  if (settings.visual_offset_ms < -bound || settings.visual_offset_ms > bound) __builtin_trap();
  // Zero is accepted as well as the range from minimum to maximum, so it is tested separately.
  const int32_t green = settings.fixed_green_number_ms;
  if (green != 0 && (green < q2::PlayerSettings::kMinGreenNumberMs ||
                     green > q2::PlayerSettings::kMaxGreenNumberMs)) {
    __builtin_trap();
  }
  return 0;
}
