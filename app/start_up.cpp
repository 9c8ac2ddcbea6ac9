/*
 * Brings up the process-wide devices, settings and databases in a fixed order, after registering
 * the steps that will release them. InstallStartUp only stores callbacks; the work happens when
 * the start-up callback runs StartUp and, on success, hands over to the scene machine. StartUp
 * returns false at the first required part that fails, leaving later globals untouched. The
 * database pointer and the counters flag together decide whether shutdown may save the counters.
 */
#include "app/start_up.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "app/application_core.h"
#include "app/game_flow.h"
#include "app/main_data.h"
#include "app/main_loop.h"
#include "app/package_content.h"
#include "app/resources.h"
#include "app/shell.h"
#include "app/start_up_scene.h"
#include "base/text_util.h"
#include "library/database.h"
#include "library/system_settings.h"
#include "platform/clock.h"
#include "platform/font.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "play/layout_key_assign.h"

namespace q2 {

std::unique_ptr<Texture> g_option_panel_texture;
OggDecoder g_ogg_decoder;
CDirectInput g_direct_input;
SystemCondition g_system_condition;
BranchConditions g_branch_conditions;
std::string g_work_dir;

namespace {

// Set once the counters are read: a start-up that failed before that never
// writes them.
bool g_counters_loaded = false;

// The lambdas capture nothing and read the globals when they run, so they can be installed before
// those objects are ready.
void InstallShutdownSteps() {
  ShutdownSteps& steps = GetShutdownSteps();
  steps.save_system_counters = [] {
    // Counters that were never loaded hold no stored totals, and saving them could overwrite the
    // real ones.
    if (g_system_db && g_counters_loaded)
      g_system_condition.SaveAll(g_system_db, WallClockSeconds());
  };
  steps.release_option_panel = [] { g_option_panel_texture.reset(); };
  steps.release_input = [] { g_direct_input.Release(); };
  steps.unload_ogg_decoder = [] { g_ogg_decoder.Release(); };
  steps.release_sound = [] { DSRelease(); };
}

}  // namespace

bool StartUp() {
  // Comes first so that the release steps are already in place on each early return below.
  InstallShutdownSteps();
  GraphicsDevice* device = g_main_data.device.get();

  // The panel picture is optional: on failure the pointer is cleared and start-up goes on.
  if (LoadResourceTexture(device, kResourceOptionPanel, &g_option_panel_texture) != 0) {
    g_option_panel_texture.reset();
  }

  g_main_data.font = std::make_unique<CDXGFont8>();
  g_main_data.font->SetDevice(device);
  g_main_data.font->AddFont(12, 400, false, "ＭＳ ゴシック");
  g_main_data.font->AddFont(18, 400, false, "ＭＳ ゴシック");

  if (!DSInit()) {
    DebugTrace("StartUp: DSInit failed\n");
    g_main_data.Release();
    return false;
  }

  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return false;
  std::error_code ec;
  std::filesystem::create_directories("quorel2_data/work", ec);
  // Built from the current directory to be absolute, so it still names the same folder if the
  // process changes directory later.
  g_work_dir = std::string(cwd) + "/quorel2_data/work";

  LoadSecretSettings("quorel2_data/settings/system.xml");

  if (!g_ogg_decoder.Init()) {
    DebugTrace("StartUp: Ogg Vorbis decoder failed\n");
    return false;
  }
  if (!g_direct_input.Init()) {
    DebugTrace("StartUp: input failed\n");
    return false;
  }
  g_direct_input.CreateDevices();
  g_direct_input.Calibrate();

  std::string failed_file;
  if (!OpenDatabases(&failed_file)) {
    DebugTrace("StartUp: OpenDatabases failed\n");
    // The player would otherwise see the game vanish. The file is left as it
    // is: it may hold every score they have.
    std::error_code path_error;
    // The full path lets the player find the file, and the error code form does not throw while a
    // failure is being reported.
    const std::string shown = std::filesystem::absolute(failed_file, path_error).string();
    const std::string text =
        "The database file\n" + shown +
        "\nis damaged or cannot be opened, so Quorel 2 cannot start.\n\n"
        "It has not been changed. Move it somewhere else (keep it: it may still hold your "
        "scores) or put back a copy you saved, then start the game again; a missing file is "
        "made anew, empty.";
    ShowInitError(text.c_str());
    return false;
  }
  g_system_condition.Load(g_system_db);
  // Set only after the load, since this flag is what allows the shutdown step to write.
  g_counters_loaded = true;
  // The launch is on record at once, not only at shutdown.
  const int64_t now = WallClockSeconds();
  g_system_condition.SaveAll(g_system_db, now);

  g_layout_key_assign.Load("quorel2_data/settings/input");
  // Uses the same clock reading as the save above, so both agree on the moment of launch.
  g_branch_conditions.now = LocalTimeAt(now);
  return true;
}

void InstallStartUp() {
  SetStartUp([] {
    if (!StartUp()) return false;
    // Static, so the factory is built on the first successful start-up, once DSInit has run, and
    // outlives this callback; the scene machine is given its address.
    static PackageContentFactory content(DSDevice(), &g_ogg_decoder);
    return StartSceneMachine(ReadGameCommandLine(*g_core->command_line), &content);
  });
  SetEventListener([](const SDL_Event& event) { g_direct_input.OnSdlEvent(event); });
}

}  // namespace q2
