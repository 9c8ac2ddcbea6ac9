#include "app/shell.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/application_core.h"
#include "app/globals.h"
#include "app/main_data.h"
#include "app/main_loop.h"
#include "app/start_up_scene.h"
#include "library/system_settings.h"
#include "platform/trace.h"

namespace q2 {

ShutdownSteps& GetShutdownSteps() {
  static ShutdownSteps steps;
  return steps;
}

void RunShutdownSteps() {
  ShutdownSteps& steps = GetShutdownSteps();
  for (std::function<void()>* step :
       {&steps.save_system_counters, &steps.clear_chart, &steps.release_package,
        &steps.release_option_panel, &steps.release_input, &steps.unload_ogg_decoder,
        &steps.release_sound}) {
    if (*step) (*step)();
    *step = nullptr;
  }
}

namespace {

bool HasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    return false;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Frame rate cap and vsync from the settings file (a bad value is ignored
// with a warning on standard error).
void ConfigureFrames() {
  DisplaySettings display;
  std::vector<std::string> warnings;
  LoadDisplaySettings(kSystemSettingsPath, &display, &warnings);
  for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  if (display.vsync && !g_main_data.device->SetVSync(true)) display.vsync = false;
  SetFrameRateCap(FrameRateCapFor(display.max_fps, DisplayRefreshRate(g_main_data.window)));
  DebugTrace("Frames: at most %.0f a second, vsync %s\n", FrameRateCap(),
             display.vsync ? "on" : "off");
}

void DeleteCore() {
  delete g_core;
  g_core = nullptr;
}

}  // namespace

void ShowInitError(const char* text) {
  if (HasDisplay() &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "INIT ERROR", text, nullptr) == 0) {
    return;
  }
  std::fprintf(stderr, "INIT ERROR: %s\n", text);
}

int QuorelMain(std::string_view command_text) {
  g_core = new ApplicationCore(kWindowTitle, command_text);

  if (!g_main_data.Init()) {
    ShowInitError("初期化失敗");
    DeleteCore();
    return kRefusedStartExitCode;
  }
  const CWinCmdLine& command_line = *g_core->command_line;
  if (command_line.HasOption("/A")) {
    DebugTrace("arcademode\n");
    DeleteCore();
    return 0;
  }
  if (command_line.HasOption("/-F")) {
    DebugTrace("window\n");
    g_main_data.fullscreen = false;
  } else if (command_line.HasOption("/F")) {
    DebugTrace("fullscreen\n");
    g_main_data.fullscreen = true;
  }

  if (!g_main_data.CreateMainWindow()) {
    g_main_data.Release();
    ShowInitError("ウィンドウ作成失敗");
    DeleteCore();
    return kRefusedStartExitCode;
  }
  if (!InitDirect3D(g_main_data.window, &g_main_data.device)) {
    g_main_data.Release();
    ShowInitError("D3D 初期化失敗");
    DeleteCore();
    return kRefusedStartExitCode;
  }
  ConfigureFrames();
  if (g_main_data.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(g_main_data.window);

  const int loop_exit_code = RunMainLoop(*g_main_data.device);

  RunShutdownSteps();
  ResetStartUpScene();  // the splash texture goes before the device
  ResetMainLoop();
  DeleteCore();
  const int exit_code = g_main_data.Release();
  SDL_Quit();
  return loop_exit_code != 0 ? loop_exit_code : exit_code;
}

}  // namespace q2
