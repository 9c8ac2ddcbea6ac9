/*
 * Carries a game from its command line to its exit code. Open prepares the window and settings,
 * then RunMainLoop connects the loop to the Game and runs it. PaintFrame passes StartUp to the
 * start-up screen as a callback; StartUp opens sound, input and databases and ends by building the
 * scene machine. From then on keys, updates, passes and frames are forwarded to that machine. The
 * machine works through pointers to the Game's members, so those must stay alive as long as it
 * does.
 */
#include "app/game.h"

#include <cstdio>
#include <filesystem>

#include "app/resources.h"
#include "app/virtual_key.h"
#include "app/win_cmd_line.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "play/lane_cover_settings.h"

namespace q2 {

namespace {

// How long entering the select screen waits before it shows the scanning
// screen (ms).
constexpr uint32_t kListBuildWaitMs = 250;

}  // namespace

GameCommandLine ReadGameCommandLine(const CWinCmdLine& command_line) {
  GameCommandLine options;
  options.autoplay = command_line.HasOption("--autoplay");
  const auto& args = command_line.args();
  // Begins at 1 to skip the program itself. With "--autoplay a.bms b.bms" the option is passed
  // over, a.bms becomes the chart and b.bms is ignored.
  for (size_t i = 1; i < args.size(); ++i) {
    if (!IsGameOption(args[i])) {
      options.direct_chart = args[i];
      break;
    }
  }
  return options;
}

// options_ reads core.command_line, so core has to be declared, and thus built, before options_.
Game::Game(std::string_view command_text, PlatformKind platform_kind, GameHooks hooks)
    : core(kWindowTitle, command_text),
      platform(platform_kind),
      hooks_(std::move(hooks)),
      options_(ReadGameCommandLine(*core.command_line)) {}

Game::~Game() {
  // First in the shutdown order; the members follow.
  if (databases.system_db && counters_loaded_) {
    // The destructor body runs before the members are destroyed, so the database is still open for
    // this save.
    system_condition.SaveAll(databases.system_db, WallClockSeconds());
  }
}

bool Game::Open() {
  CMainData& main_data = platform.main_data;
  if (!main_data.Init(kDataRoot)) {
    platform.ShowInitError("初期化失敗");
    refused_ = true;
    return false;
  }
  const CWinCmdLine& command_line = *core.command_line;
  // Returns without setting refused_, which is what separates this ending from a failure:
  // exit_code() does not report kRefusedStartExitCode.
  if (command_line.HasOption("/A")) {
    DebugTrace("arcademode\n");
    return false;
  }
  const bool windowed_option = command_line.HasOption("/-F");
  // Looked up only without "/-F", so when both are given the window wins.
  const bool fullscreen_option = !windowed_option && command_line.HasOption("/F");
  if (windowed_option) {
    DebugTrace("window\n");
    main_data.fullscreen = false;
  } else if (fullscreen_option) {
    DebugTrace("fullscreen\n");
    main_data.fullscreen = true;
  }
  if (!platform.CreateMainWindow()) {
    main_data.Release();
    platform.ShowInitError("ウィンドウ作成失敗");
    refused_ = true;
    return false;
  }
  if (!platform.StartGraphics()) {
    main_data.Release();
    platform.ShowInitError("D3D 初期化失敗");
    refused_ = true;
    return false;
  }

  settings = ReadSettings(kSystemSettingsPath);
  for (const std::string& warning : settings.warnings)
    std::fprintf(stderr, "%s\n", warning.c_str());
  // The window of the settings; "/F" and "/-F" win over its full screen.
  const bool fullscreen =
      windowed_option || fullscreen_option ? main_data.fullscreen : settings.game.fullscreen;
  // Applied while the window has not yet been shown, so the player does not see it change size or
  // mode.
  platform.SetWindowMode(settings.game.window_width, settings.game.window_height, fullscreen);
  // Frame rate cap and vsync (a bad value was ignored with a warning).
  bool vsync = settings.display.vsync;
  // A device that refuses vsync does not stop the game; the local flag is cleared so that the
  // trace below reports what is in force.
  if (vsync && !main_data.device->SetVSync(true)) vsync = false;
  loop.SetFrameRateCap(platform.FrameRateCap(settings.display.max_fps));
  DebugTrace("Frames: at most %.0f a second, vsync %s\n", loop.frame_rate_cap(),
             vsync ? "on" : "off");
  platform.ShowWindow();
  return true;
}

bool Game::StartUp() {
  // The hook replaces the whole sequence. counters_loaded_ then stays false, so the destructor
  // writes no counters.
  if (hooks_.start_up) return hooks_.start_up(*this);
  GraphicsDevice* device = platform.main_data.device.get();
  // Zero means success. The panel texture is optional: on failure the pointer is emptied and the
  // start continues, and the scene machine receives null.
  if (LoadResourceTexture(device, kResourceOptionPanel, &option_panel_texture) != 0) {
    option_panel_texture.reset();
  }
  platform.CreateFonts();
  if (!platform.StartSound(settings.game.audio_buffer_frames)) {
    DebugTrace("StartUp: DSInit failed\n");
    return false;
  }

  // The absolute work path is built from the current directory, which the core has already set.
  // The relative path created below names the same folder as long as the directory does not change
  // in between.
  const std::string cwd = CurrentDirectory();
  if (cwd.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories("quorel2_data/work", ec);
  work_dir = cwd + "/quorel2_data/work";

  // Has to follow StartSound, which comes before the mixer can be used; without a sound device a
  // null mixer is passed.
  ApplyVolumes(settings.game, platform.sound ? platform.sound->mixer().get() : nullptr);

  if (!platform.StartDecoderAndInput()) return false;

  if (!databases.Open("")) {
    DebugTrace("StartUp: OpenDatabases failed\n");
    // The player would otherwise see the game vanish. The file is left as it
    // is: it may hold every score they have.
    std::error_code path_error;
    // The error_code overload reports a failure through path_error instead of throwing, so the
    // message can still be shown.
    const std::string shown = std::filesystem::absolute(databases.failed_file, path_error).string();
    const std::string text =
        "The database file\n" + shown +
        "\nis damaged or cannot be opened, so Quorel 2 cannot start.\n\n"
        "It has not been changed. Move it somewhere else (keep it: it may still hold your "
        "scores) or put back a copy you saved, then start the game again; a missing file is "
        "made anew, empty.";
    platform.ShowInitError(text.c_str());
    return false;
  }
  // The stored counters are read before anything is saved; saving first would replace them with
  // the fresh values of a new SystemCondition.
  system_condition.Load(databases.system_db);
  counters_loaded_ = true;
  // The launch is on record at once, not only at shutdown.
  system_condition.SaveAll(databases.system_db, WallClockSeconds());

  layout_key_assign.Load(kKeyAssignDir);
  return StartSceneMachine();
}

// Fills GameServices mostly with raw pointers to members of this Game. scene_machine_ is the last
// member declared and so the first destroyed, which keeps those pointers valid for the machine's
// whole life; a member it uses must not be declared after it.
bool Game::StartSceneMachine() {
  // Made before the services, which take its raw pointer; content_ keeps the ownership.
  content_ = std::make_unique<PackageContentFactory>(platform.sound.get(), &platform.ogg_decoder);
  GameServices services;
  services.clock = &platform.clock();
  services.device = platform.main_data.device.get();
  services.font = platform.main_data.font.get();
  services.option_panel_texture = option_panel_texture.get();
  services.sound = platform.sound.get();
  services.ogg = &platform.ogg_decoder;
  services.input = &platform.input;
  services.key_changes = &platform.key_changes;
  services.key_down = [this](int virtual_key) { return platform.IsKeyDown(virtual_key); };
  services.system_db = databases.system_db;
  services.bmsinfo_db = databases.bmsinfo_db;
  services.hiscore_db = databases.hiscore_db;
  services.counters = &system_condition;
  services.secrets = settings.secrets;
  services.options = &play_option;
  services.keys = &layout_key_assign;
  services.work_dir = work_dir;
  std::error_code ec;
  services.start_dir = std::filesystem::current_path(ec).string();
  services.content = content_.get();
  // scene_machine_ is null until the make_unique below has returned, so a quit requested while the
  // machine is being constructed posts 0.
  services.quit = [this] { Quit(scene_machine_ ? scene_machine_->exit_code() : 0); };
  // In a window the list is built in the background behind the scanning
  // screen, which shows when the build takes longer than a blink.
  if (!platform.headless()) services.list_build_wait_ms = kListBuildWaitMs;
  services.select_flat_list = settings.display.select_flat_list;
  services.apply_settings = [this](const GameSettings& changed) { ApplySettings(changed); };
  services.autoplay = options_.autoplay;
  services.judge_offset_ms = settings.timing.judge_offset_ms;
  services.visual_offset_ms = settings.timing.visual_offset_ms;
  services.bga = settings.display.bga;
  services.fixed_green_number_ms = settings.timing.fixed_green_number_ms;
  services.show_timing_ms = settings.timing.show_timing_ms;
  services.lane_cover_path = kLaneCoverSettingsPath;
  services.direct_chart = options_.direct_chart;
  services.event_log = hooks_.event_log;
  // Assigned only when the hook supplies a generator, so the default in GameServices otherwise
  // stays.
  if (hooks_.random) services.random = hooks_.random;
  scene_machine_ = std::make_unique<SceneMachine>(std::move(services));
  // The services were moved into the machine and are not used again here. If this returns false
  // the machine still exists, but PaintFrame receives the failure through StartUp and quits.
  return scene_machine_->StartUp();
}

void Game::ApplySettings(const GameSettings& changed) {
  // Copied before the overwrite so that the window, vsync and frame cap are touched only when
  // their values differ. A volume change alone does not reset the window. Volumes and key files
  // are applied on every call.
  const GameSettings before = settings.game;
  settings.game = changed;
  ApplyVolumes(changed, platform.sound ? platform.sound->mixer().get() : nullptr);
  if (changed.window_width != before.window_width ||
      changed.window_height != before.window_height || changed.fullscreen != before.fullscreen) {
    platform.SetWindowMode(changed.window_width, changed.window_height, changed.fullscreen);
  }
  if (changed.vsync != before.vsync && platform.main_data.device) {
    platform.main_data.device->SetVSync(changed.vsync);
  }
  if (changed.max_fps != before.max_fps) {
    loop.SetFrameRateCap(platform.FrameRateCap(changed.max_fps));
  }
  // The key files may have changed: read them again, each into a clean
  // assignment.
  layout_key_assign.Load(kKeyAssignDir);
}

void Game::PaintFrame(GraphicsDevice& device) {
  SceneMachine* machine = scene_machine_.get();
  // The start-up screen paints both before the machine exists and while the machine is still in
  // kStartUp. It makes its own use of the device, so this branch returns before BeginFrame.
  if (!machine || machine->scene() == SceneId::kStartUp) {
    if (!start_up_screen_.Paint(device, [this] { return StartUp(); })) {
      Quit(kRefusedStartExitCode);
    }
    return;
  }
  start_up_screen_.Reset();
  device.BeginFrame();
  machine->Paint(platform.clock().NowMs());
  device.EndFrame();
}

void Game::Key(int virtual_key) {
  if (scene_machine_) {
    // Once the machine exists it decides what Escape does; before that, Escape ends the game with
    // code 0 and other keys do nothing.
    scene_machine_->Key(virtual_key);
  } else if (virtual_key == kVkEscape) {
    Quit();
  }
}

bool Game::Update(uint32_t now_ms) {
  return scene_machine_ && scene_machine_->Update(now_ms);
}

void Game::Pass(uint32_t now_ms) {
  // The turntables are updated before the machine's pass, so the scene works with input of the
  // same now_ms. The observer runs last and sees the state after both.
  platform.input.UpdateTurntables(now_ms);
  if (scene_machine_) scene_machine_->Pass(now_ms);
  if (hooks_.pass_observer) hooks_.pass_observer(*this, now_ms);
}

int Game::exit_code() const {
  // A refused start outranks the codes below. A posted code of 0 does not settle the result:
  // main_data.exit_code is then returned.
  if (refused_) return kRefusedStartExitCode;
  if (loop.exit_code() != 0) return loop.exit_code();
  return platform.main_data.exit_code;
}

// Open must have succeeded first, because the device is dereferenced below. The handlers capture
// game by reference and stay in its own loop, so the Game must not be moved or destroyed while
// they can run.
int RunMainLoop(Game& game) {
  MainLoop& loop = game.loop;
  loop.SetEventListener([&game](const SDL_Event& event) { game.platform.input.OnSdlEvent(event); });
  loop.SetPaintHandler([&game](GraphicsDevice& device) { game.PaintFrame(device); });
  loop.SetKeyHandler([&game](int virtual_key) { game.Key(virtual_key); });
  loop.SetSceneUpdate([&game](uint32_t now) { return game.Update(now); });
  loop.SetScenePass([&game](uint32_t now) { game.Pass(now); });
  // Headless games take their events from the platform's script; otherwise the loop keeps its own
  // event source.
  if (game.platform.headless()) {
    loop.SetEventSource(
        [&game](SDL_Event* event) { return game.platform.NextScriptedEvent(event); });
  }
  return loop.Run(*game.platform.main_data.device, game.platform.clock());
}

}  // namespace q2
