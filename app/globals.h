// Process-wide state of the application shell, read by every part of it.
//
// `g_scene` is the current scene number; the play threads loop while it is
// kScenePlay, so it is atomic (written by the main thread, and by the
// timeline thread when a play ends by itself). `g_play_mode` is the running
// mode; it changes only on the main thread while no play thread runs, and is
// atomic so those threads may read it freely.
#pragma once

#include <atomic>

#include "modes/play_mode.h"

namespace q2 {

// Scene numbers (1 is not used).
constexpr int kSceneStartUp = 0;
constexpr int kScenePackageMenu = 2;
constexpr int kSceneSelect = 3;
constexpr int kSceneDirectPlayOption = 4;
constexpr int kSceneLoading = 5;
constexpr int kSceneChartLoad = 6;
constexpr int kScenePlay = 7;
constexpr int kSceneResult = 8;
constexpr int kSceneTotalResult = 9;
// Scene numbers are 0 .. kSceneCount - 1.
constexpr int kSceneCount = 10;

// The window title, window class name and application core title.
inline constexpr char kWindowTitle[] = "Quorel 2 beta";

// 0 until start-up completes.
extern std::atomic<int> g_scene;
extern std::atomic<PlayMode> g_play_mode;

}  // namespace q2
