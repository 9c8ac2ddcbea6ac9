/*
 * Builds the scene machine from the process-wide platform objects and plugs it into the main loop.
 * StartSceneMachine fills the service bundle, makes the machine, installs the hooks and then runs
 * the machine's start-up. From there the loop's paint, key, update and pass hooks reach it through
 * g_machine. SetGameHooks has to come first for the event log and random generator, which are
 * copied into the bundle, while the pass observer is looked up on each pass.
 */
#include "app/game_flow.h"

#include <cctype>
#include <filesystem>
#include <memory>

#include "app/application_core.h"
#include "app/globals.h"
#include "app/main_data.h"
#include "app/main_loop.h"
#include "app/player_settings.h"
#include "app/shell.h"
#include "app/start_up.h"
#include "app/start_up_scene.h"
#include "app/virtual_key.h"
#include "app/win_cmd_line.h"
#include "library/database.h"
#include "platform/sound.h"
#include "play/layout_key_assign.h"
#include "play/play_option.h"

namespace q2 {

namespace {

std::unique_ptr<SceneMachine> g_machine;
std::unique_ptr<DirectInputChangeSource> g_key_changes;
GameHooks g_hooks;

// g_machine must exist already, as the scene loop below asks it directly. The hooks look it up and
// check it for null at each call, so they can stay installed after StopSceneMachine.
void InstallHooks() {
  SetPaintHandler([](GraphicsDevice& device) {
    SceneMachine* machine = g_machine.get();
    if (!machine || machine->scene() == kSceneStartUp) {
      PaintStartUpScene(device);
      return;
    }
    ResetStartUpScene();
    device.BeginFrame();
    machine->Paint(machine->services().clock->NowMs());
    device.EndFrame();
    machine->AfterPaint();
  });
  SetKeyHandler([](int virtual_key) {
    if (g_machine) g_machine->Key(virtual_key);
  });
  for (int scene = 0; scene < kSceneCount; ++scene) {
    if (g_machine->SceneHasUpdate(scene)) {
      SetSceneUpdate(scene, [](uint32_t now) {
        if (g_machine) g_machine->Update(now);
      });
    }
    SetScenePass(scene, [](uint32_t now) {
      // Runs before the machine's pass, and also while there is no machine.
      g_direct_input.UpdateTurntables(now);
      if (!g_machine) return;
      g_machine->Pass(now);
      if (g_hooks.pass_observer) g_hooks.pass_observer(*g_machine, now);
    });
  }
}

}  // namespace

GameCommandLine ReadGameCommandLine(const CWinCmdLine& command_line) {
  GameCommandLine options;
  options.autoplay = command_line.HasOption("--autoplay");
  const auto& args = command_line.args();
  // Starts at 1 to skip the program name. With "game --autoplay a.bms b.bms" the option is passed
  // over, a.bms becomes direct_chart and b.bms is ignored.
  for (size_t i = 1; i < args.size(); ++i) {
    if (!IsGameOption(args[i])) {
      options.direct_chart = args[i];
      break;
    }
  }
  return options;
}

void SetGameHooks(GameHooks hooks) {
  g_hooks = std::move(hooks);
}

SceneMachine* RunningSceneMachine() {
  return g_machine.get();
}

bool StartSceneMachine(const GameCommandLine& options, SceneContentFactory* content) {
  const PlayerSettings timing = LoadPlayerSettings("quorel2_data/settings/system.xml");
  g_key_changes = std::make_unique<DirectInputChangeSource>(g_direct_input);
  GameServices services;
  services.device = g_main_data.device.get();
  services.font = g_main_data.font.get();
  services.option_panel_texture = g_option_panel_texture.get();
  services.sound = DSDevice();
  services.ogg = &g_ogg_decoder;
  services.input = &g_direct_input;
  services.key_changes = g_key_changes.get();
  services.key_down = [](int virtual_key) { return IsVirtualKeyDown(virtual_key); };
  services.system_db = g_system_db;
  services.bmsinfo_db = g_bmsinfo_db;
  services.hiscore_db = g_hiscore_db;
  services.counters = &g_system_condition;
  services.options = &g_play_option;
  services.keys = &g_layout_key_assign;
  services.work_dir = g_work_dir;
  std::error_code ec;
  // With the error code, a failed lookup leaves start_dir empty instead of throwing.
  services.start_dir = std::filesystem::current_path(ec).string();
  services.content = content;
  services.quit = [] { PostQuitMessage(0); };
  services.autoplay = options.autoplay;
  services.judge_offset_ms = timing.judge_offset_ms;
  services.visual_offset_ms = timing.visual_offset_ms;
  services.direct_chart = options.direct_chart;
  services.event_log = g_hooks.event_log;
  // A null generator keeps the bundle's default, the process generator.
  if (g_hooks.random) services.random = g_hooks.random;
  g_machine = std::make_unique<SceneMachine>(std::move(services));
  g_machine->branch_conditions() = g_branch_conditions;
  InstallHooks();
  // Registered before StartUp, so that shutdown also destroys a machine whose start-up returned
  // false.
  GetShutdownSteps().clear_chart = [] { StopSceneMachine(); };
  return g_machine->StartUp();
}

void StopSceneMachine() {
  // The machine goes first because its services point to g_key_changes.
  g_machine.reset();
  g_key_changes.reset();
}

}  // namespace q2
