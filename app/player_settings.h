// The player's own timing settings in "quorel2_data/settings/system.xml":
//
//   <system>
//     <judge_offset_ms>0</judge_offset_ms>    key changes are judged this
//                                             many ms earlier (positive
//                                             when presses come late)
//     <visual_offset_ms>0</visual_offset_ms>  notes are drawn this many ms
//                                             further along (positive when
//                                             the display shows late)
//     <fixed_green_number_ms>0</fixed_green_number_ms>
//                                             > 0: each play's scroll speed
//                                             is chosen so that a note is
//                                             on screen this many ms at the
//                                             chart's main tempo (100..10000;
//                                             0 keeps the chosen multiplier)
//     <show_timing_ms>true</show_timing_ms>   the offset in ms beside FAST
//                                             and SLOW during play
//   </system>
//
// Both offsets default to 0. An absent element keeps the default; a value
// that is not a whole number within its range is ignored with a warning on
// standard error. `show_timing_ms` is on unless the element is present
// without "true" in its text. Other elements of the file belong to other
// readers; the file is read once for all of them (app/settings.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace q2 {

struct PlayerSettings {
  static constexpr int32_t kMaxOffsetMs = 1000;
  int32_t judge_offset_ms = 0;
  int32_t visual_offset_ms = 0;
  static constexpr int32_t kMinGreenNumberMs = 100;
  static constexpr int32_t kMaxGreenNumberMs = 10000;
  int32_t fixed_green_number_ms = 0;  // 0: off
  bool show_timing_ms = true;
};

// Reads the settings from the text of a system.xml. `warnings` (when given)
// receives one line per ignored value. False when the text is not XML with
// the root `system` (the defaults then stay).
bool ParsePlayerSettings(std::string_view xml_text, PlayerSettings* settings,
                         std::string* warnings = nullptr);

}  // namespace q2
