// The one owner of a running game: the application core with the command
// line, the platform (window, graphics, sound, input, decoders, clock), the
// settings read once, the databases, the system counters, the play options
// and key assignment, the main loop and the scene machine. Nothing of a game
// lives outside it, so several games can run one after another in one
// process (on headless platforms, each in its own data tree).
//
// Lifetime: the constructor makes the core (which changes into the program
// directory); Open runs the entry steps up to the shown window; the main
// loop (RunMainLoop in app/main_loop.h) paints scene 0, whose first frame
// runs StartUp; the destructor saves the system counters and then releases
// the members in reverse order of declaration, which is the shutdown order:
// the scene machine (the play threads joined, the chart, the skins and the
// package released), the option-panel texture, the databases, the input
// devices, the decoder, the sound device, the window with its device.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/application_core.h"
#include "app/main_loop.h"
#include "app/package_content.h"
#include "app/platform.h"
#include "app/scene_machine.h"
#include "app/settings.h"
#include "app/start_up_scene.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "play/layout_key_assign.h"
#include "play/play_option.h"

namespace q2 {

class CWinCmdLine;
class Game;

// The game options of the command line: "--autoplay" (every chart plays
// itself, nothing is saved) and the chart of direct play, the first token
// after the program that is no option ("/A", "/F", "/-F", "--autoplay");
// empty when there is none.
struct GameCommandLine {
  bool autoplay = false;
  std::string direct_chart;
};
GameCommandLine ReadGameCommandLine(const CWinCmdLine& command_line);

// Hooks for driving and watching a game in tests and tools: an observer run
// on every main-loop pass after the scene's own work, the machine's event
// log, the random generator of branches and shuffles (null: the process
// generator) and a start-up sequence run instead of the game's own.
struct GameHooks {
  std::function<void(Game& game, uint32_t now_ms)> pass_observer;
  std::function<void(std::string_view line)> event_log;
  RandomSource* random = nullptr;
  std::function<bool(Game& game)> start_up;
};

class Game {
 public:
  // The data root, relative to the program directory.
  static constexpr const char* kDataRoot = "quorel2_data";
  // The key files of the game layouts ("9BUTTON.xml", "7KEY.xml" ...).
  static constexpr const char* kKeyAssignDir = "quorel2_data/settings/input";

  Game(std::string_view command_text, PlatformKind platform_kind = PlatformKind::kReal,
       GameHooks hooks = {});
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // The entry steps, in order: the single-instance check; "/A" (arcade
  // mode: end at once); "/-F" (window) winning over "/F" (desktop full
  // screen); the window; the graphics device; the settings (their warnings
  // on standard error); vsync and the frame rate cap; the cursor hidden in
  // full screen; the window shown. False when the game ends here: a failure
  // has shown its message box captioned "INIT ERROR" ("初期化失敗",
  // "ウィンドウ作成失敗" or "D3D 初期化失敗") and the exit code is 1; "/A"
  // ends with 0.
  bool Open();

  // The start-up sequence of scene 0's first frame, in order: the
  // option-panel texture; the shared fonts; the sound device; the work
  // directory; the Ogg decoder and the input system with the devices and
  // their neutral axes; the databases;
  // the system counters (this launch counted and saved at once); the key
  // assignment; then the scene machine with the package and its first
  // scene. False when the game should quit: the sound device, the decoder,
  // the input system or the databases cannot start (a damaged database file
  // is named in an "INIT ERROR" message and left untouched).
  bool StartUp();

  // The main loop's hooks (RunMainLoop installs them).
  void PaintFrame(GraphicsDevice& device);
  void Key(int virtual_key);
  bool Update(uint32_t now_ms);
  void Pass(uint32_t now_ms);

  // Ends the game after the current pass of the main loop, with `exit_code`
  // (the first posted code counts).
  void Quit(int exit_code = 0) { loop.PostQuitMessage(exit_code); }

  // The exit code of the process: kRefusedStartExitCode (1) when Open
  // failed with its "INIT ERROR" message, else the one posted with the quit
  // (1 for a failed start-up sequence or a direct-play chart that cannot be
  // read or loaded), else 0.
  int exit_code() const;

  // The machine once StartUp made it (null before).
  SceneMachine* scene_machine() { return scene_machine_.get(); }
  const GameCommandLine& options() const { return options_; }

  ApplicationCore core;  // g_core; first, so the game runs in its own directory
  Platform platform;
  MainLoop loop;
  Settings settings;
  std::unique_ptr<Texture> option_panel_texture;  // g_option_panel_texture: resource 101, or none
  DatabaseSet databases;                          // g_system_db, g_bmsinfo_db, g_hiscore_db
  SystemCondition system_condition;               // g_system_condition
  PlayOption play_option;                         // g_play_option
  LayoutKeyAssign layout_key_assign;              // one key assignment per game layout
  // Absolute path of "quorel2_data/work" (temporary files; emptied after
  // use); g_work_dir.
  std::string work_dir;

 private:
  bool StartSceneMachine();
  // What the settings screen saved, put in force (services.apply_settings).
  void ApplySettings(const GameSettings& changed);

  GameHooks hooks_;
  GameCommandLine options_;
  bool counters_loaded_ = false;  // a start-up that failed before never writes them
  bool refused_ = false;          // Open failed with its "INIT ERROR" message
  StartUpScreen start_up_screen_;
  std::unique_ptr<PackageContentFactory> content_;
  std::unique_ptr<SceneMachine> scene_machine_;  // g_scene is its scene()
};

}  // namespace q2
