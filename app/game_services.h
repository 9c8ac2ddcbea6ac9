// The services of the game that the scene machine works with, in one
// bundle: clock, graphics, text, sound, input, databases, settings, paths
// and the random generator. The Game fills it from its own members once its
// start-up sequence has made them; tests of the machine alone fill it with
// stand-ins (a ManualClock, the null graphics device, no sound, scratch
// databases). Nothing in it is owned by the bundle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "library/package_file.h"
#include "library/system_settings.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace q2 {

class CDXGFont8;
struct GameSettings;
class CDirectInput;
class Database;
class GraphicsDevice;
class KeyChangeSource;
class OggDecoder;
class LayoutKeyAssign;
class PlayOption;
class SceneContentFactory;
class SoundDevice;
class SystemCondition;
class Texture;

struct GameServices {
  // Time base of the scenes and of play (ms).
  const Clock* clock = &ProcessClock();
  // Null pointers, or the null device, draw and load nothing.
  GraphicsDevice* device = nullptr;
  CDXGFont8* font = nullptr;
  Texture* option_panel_texture = nullptr;  // resource 101, or none
  SoundDevice* sound = nullptr;             // null: charts load without sounds
  OggDecoder* ogg = nullptr;

  // Input: the devices (key changes of the play's input thread, the
  // controllers' neutral axes); null plays without keys. `key_down` tells
  // whether a virtual key is held now (left Shift on some screens); empty
  // means never.
  CDirectInput* input = nullptr;
  KeyChangeSource* key_changes = nullptr;
  std::function<bool(int virtual_key)> key_down;

  // Databases (any may be null: nothing is read or written there).
  Database* system_db = nullptr;
  Database* bmsinfo_db = nullptr;
  Database* hiscore_db = nullptr;
  SystemCondition* counters = nullptr;
  // The seal of the high scores and the keys of packed files (the built-in
  // values unless the game's settings name others). Never traced or shown.
  SecretSettings secrets;

  PlayOption* options = nullptr;
  // The key assignment of each game layout; a play takes its chart's.
  const LayoutKeyAssign* keys = nullptr;

  // Paths: the directory the game runs in (its data root and package sit
  // there) and the work directory for temporary files.
  std::string start_dir;
  std::string work_dir;
  // work_dir with the secrets that read the packed files unpacked there.
  WorkFolder work_folder() const { return WorkFolder(work_dir, secrets); }
  // The package file of the start-up sequence, relative to start_dir.
  std::string package_dir = "Paper Parade 3";

  // The random generator of branches and shuffles (the process generator
  // unless a test hands its own, such as a SeededRandom).
  RandomSource* random = &ProcessRandomSource();

  // The package and the direct-play skins.
  SceneContentFactory* content = nullptr;

  // Ends the game (the main loop's quit).
  std::function<void()> quit;
  // Puts settings saved on the settings screen in force: volumes, window,
  // frame settings and the key assignment read again from its file; empty
  // does nothing.
  std::function<void(const GameSettings& settings)> apply_settings;

  // Options of the run.
  // How long entering the select screen waits for its list to be built
  // before it shows the scanning screen instead (ms); the build goes on in
  // the background either way. The game in a window waits briefly; tests of
  // the flow wait for the whole build unless they look at the scanning
  // screen.
  uint32_t list_build_wait_ms = UINT32_MAX;
  // The select screen lists every chart at once (no folders).
  bool select_flat_list = false;
  bool autoplay = false;         // every chart plays itself; nothing is saved
  int32_t judge_offset_ms = 0;   // subtracted from every key change's stamp
  int32_t visual_offset_ms = 0;  // notes are placed this much later in time
  bool bga = true;               // the "bga" setting: false loads no BGA picture or video
  // > 0: every play's scroll multiplier gives notes this many ms on screen
  // at the chart's main tempo (the "green number"); 0: the chosen multiplier.
  int32_t fixed_green_number_ms = 0;
  bool show_timing_ms = true;  // the offset in ms beside FAST / SLOW
  // The lane cover file (play/lane_cover_settings.h), relative to
  // start_dir; empty keeps the covers for the run only.
  std::string lane_cover_path;
  // The chart of direct play (already resolved to a path that works from
  // start_dir), or empty.
  std::string direct_chart;

  // Receives one line per scene change, key and sound the machine handles
  // (tests, the golden log); empty discards them.
  std::function<void(std::string_view line)> event_log;
};

}  // namespace q2
