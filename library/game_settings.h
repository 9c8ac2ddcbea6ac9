// The settings a player changes on the settings screen, as elements of
// "quorel2_data/settings/system.xml" (root `system`):
//
//   <judge_offset_ms>0</judge_offset_ms>      -1000..1000 ms
//   <visual_offset_ms>0</visual_offset_ms>    -1000..1000 ms
//   <master_volume>100</master_volume>        0..100 %
//   <key_sound_volume>100</key_sound_volume>  0..100 %
//   <background_volume>100</background_volume>  0..100 %
//   <audio_buffer_frames>256</audio_buffer_frames>  32..512, a power of two
//   <window_width>1024</window_width>         640..7680 pixels
//   <window_height>768</window_height>        480..4320 pixels
//   <fullscreen>false</fullscreen>
//   <max_fps>144</max_fps>                    1..1000; absent: the display's rate
//   <vsync>false</vsync>
//   <bga>true</bga>                           the background animation
//
// An absent element keeps its default; a value that is not a whole number
// in range is ignored with a warning. A boolean is true when its text
// contains "true", as everywhere in the system's files.
//
// Saving changes only the elements it is given: every other element, every
// comment and the order of a hand-edited file stay. A file that exists but
// does not read as XML with the root `system` is never overwritten (the
// player's edits would be lost); the save fails and says so. Files are
// replaced atomically (base/atomic_file.h).
//
// Plain functions on plain values; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace q2 {

class Mixer;

enum class SettingId {
  kJudgeOffset,
  kVisualOffset,
  kMasterVolume,
  kKeySoundVolume,
  kBackgroundVolume,
  kAudioBufferFrames,
  kWindowWidth,
  kWindowHeight,
  kFullScreen,
  kMaxFps,
  kVsync,
  kBga,
};
constexpr int kSettingCount = 12;

// How one setting is stored and checked.
struct SettingInfo {
  SettingId id;
  const char* element;  // element name in system.xml
  int min_value;        // for booleans 0 and 1
  int max_value;
  int default_value;
  bool boolean;
  bool power_of_two;  // only powers of two within the range
  bool zero_unset;    // 0 = the element is absent (max_fps)
};

const SettingInfo& GetSettingInfo(SettingId id);
const std::array<SettingInfo, kSettingCount>& AllSettingInfo();

struct GameSettings {
  int32_t judge_offset_ms = 0;
  int32_t visual_offset_ms = 0;
  int master_volume = 100;
  int key_sound_volume = 100;
  int background_volume = 100;
  int audio_buffer_frames = 256;
  int window_width = 1024;
  int window_height = 768;
  bool fullscreen = false;
  int max_fps = 0;  // 0: not set, the display's refresh rate
  bool vsync = false;
  bool bga = true;

  int Get(SettingId id) const;
  // Sets `value` when the setting accepts it; otherwise false, the value
  // unchanged and, when `refusal` is given, the reason with the range
  // ("master_volume 120 is refused: 0 to 100").
  bool Set(SettingId id, int value, std::string* refusal = nullptr);

  bool operator==(const GameSettings&) const = default;
};

// True when `value` is allowed for the setting.
bool SettingAccepts(SettingId id, int value);
// The allowed values in words: "-1000 to 1000", "32 to 512, a power of
// two", "1 to 1000, or 0 for the display's rate", "true or false".
std::string SettingRangeText(SettingId id);
// The value as written in system.xml ("true"/"false" for booleans).
std::string SettingValueText(SettingId id, int value);

// Reads the settings of a system.xml text over the values `*settings`
// already has. One line per ignored value goes to `*warnings` when given
// ("system.xml:LINE: ..."). False when the text is not XML with the root
// `system` (the values then stay).
// `reported`, when given, limits the warnings to those settings (the game
// reads the offsets and the frame settings through their own readers too).
bool ParseGameSettings(const std::string& xml_text, GameSettings* settings,
                       std::vector<std::string>* warnings = nullptr,
                       const std::string& file_name = "system.xml",
                       const std::vector<SettingId>* reported = nullptr);

// The same from a file (read through the bounded XML reader). A missing file
// gives the defaults and true; an unreadable one the defaults and false.
bool LoadGameSettings(const std::string& path, GameSettings* settings,
                      std::vector<std::string>* warnings = nullptr);

// Writes the values of `ids` from `settings` into the file `path`, keeping
// everything else in it; a missing file is created with only those
// elements. A setting with zero_unset and the value 0 removes its element.
// False, with the reason in `*error`, when a value is out of range (nothing
// is written), the existing file is not XML with the root `system`, or the
// write fails (the old file then stays whole).
bool SaveGameSettings(const std::string& path, const GameSettings& settings,
                      const std::vector<SettingId>& ids, std::string* error = nullptr);

// Puts the three volumes in force on `mixer` (null: nothing). Any thread.
void ApplyVolumes(const GameSettings& settings, Mixer* mixer);

}  // namespace q2
