// The program entry of the game and its fixed shutdown order.
//
// Entry, in order: create the ApplicationCore titled "Quorel 2 beta" from
// the command text; CMainData::Init (the single-instance check); the
// options "/A" (arcade mode: end at once with 0), "/-F" (window) and "/F"
// (desktop full screen), "/-F" winning over "/F"; create the window; start
// the graphics device; hide the cursor in full screen; show the window; run
// the main loop; shut down. A failure before the main loop shows a message
// box captioned "INIT ERROR" ("初期化失敗", "ウィンドウ作成失敗" or
// "D3D 初期化失敗") and ends with kRefusedStartExitCode (1).
//
// Shutdown, after the loop: the steps of ShutdownSteps in their order (each
// only when set), the start-up scene's splash, the loop's hooks, the
// ApplicationCore, CMainData::Release. The result is the exit code posted
// with the loop's quit (1 for a refused start, see main_loop.h), else 0.
#pragma once

#include <functional>
#include <string_view>

namespace q2 {

// The parts of the shutdown order that other subsystems fill in when they
// start (the scene machine's start-up sequence); run in this order.
struct ShutdownSteps {
  std::function<void()> save_system_counters;  // 1. SystemCondition SaveAll with g_system_db
  std::function<void()> clear_chart;           // 2. chart data, its sounds, textures, info
  std::function<void()> release_package;       // 3. system sounds, textures, skins, modes
  std::function<void()> release_option_panel;  // 4. the texture of resource 101
  std::function<void()> release_input;         // 5. input devices
  std::function<void()> unload_ogg_decoder;    // 6. the Ogg Vorbis decoder
  std::function<void()> release_sound;         // 7. primary buffer and sound device
};
ShutdownSteps& GetShutdownSteps();

// Runs the set steps in order and clears them.
void RunShutdownSteps();

// Shows a start-up failure: a modal error message box captioned
// "INIT ERROR", or the same text on standard error when there is no display
// (no X11/Wayland display, or the "dummy"/"offscreen" video drivers).
void ShowInitError(const char* text);

// The whole game; returns the process exit code.
int QuorelMain(std::string_view command_text);

}  // namespace q2
