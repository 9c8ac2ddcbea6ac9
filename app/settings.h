// The player's and the system's settings of "quorel2_data/settings/system.xml"
// in one value, read once when the game starts: the timing offsets
// (app/player_settings.h), the frame settings and the secret settings
// (library/system_settings.h) and the settings screen's values
// (library/game_settings.h), with the warnings of values that were ignored.
// A missing or unreadable file gives the defaults of all three.
#pragma once

#include <string>
#include <vector>

#include "app/player_settings.h"
#include "library/game_settings.h"
#include "library/system_settings.h"

namespace q2 {

struct Settings {
  PlayerSettings timing;
  DisplaySettings display;
  SecretSettings secrets;
  // Every value the settings screen changes (the offsets and frame settings
  // again, the volumes, the audio buffer, the window).
  GameSettings game;
  // One line per ignored value (no line end), in the order of the readers:
  // secrets (or the file as a whole), timing, then frames.
  std::vector<std::string> warnings;
};

// Reads `system_xml_path` once (relative to the current directory) and
// fills every part from its text.
Settings ReadSettings(const std::string& system_xml_path = kSystemSettingsPath);

}  // namespace q2
