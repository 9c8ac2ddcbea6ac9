// The game's scene machine on the real services of the start-up sequence,
// plugged into the main loop: the paint, key and scene-update hooks, and
// its place in the shutdown order. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/scene_machine.h"

namespace q2 {

class CWinCmdLine;
class RandomSource;

// The game options of the command line: "--autoplay" (every chart plays
// itself, nothing is saved) and the chart of direct play, the first token
// after the program that is no option ("/A", "/F", "/-F", "--autoplay");
// empty when there is none.
struct GameCommandLine {
  bool autoplay = false;
  std::string direct_chart;
};
GameCommandLine ReadGameCommandLine(const CWinCmdLine& command_line);

// Hooks for driving and watching the real game in tests: an observer run
// on every main-loop pass after the scene's own work, the machine's event
// log, and the random generator of branches and shuffles (null: the
// process generator).
// Set them before the game starts.
struct GameHooks {
  std::function<void(SceneMachine& machine, uint32_t now_ms)> pass_observer;
  std::function<void(std::string_view line)> event_log;
  RandomSource* random = nullptr;
};
void SetGameHooks(GameHooks hooks);

// The machine of the running game; null before start-up and after shutdown.
SceneMachine* RunningSceneMachine();

// Makes the scene machine on the objects of the platform start-up (StartUp
// in app/start_up.h must have succeeded), installs its main-loop hooks and
// runs its part of the start-up. `content` makes the package and the
// direct-play skins (null: no package, direct play without skins).
bool StartSceneMachine(const GameCommandLine& options, SceneContentFactory* content);

// Destroys the machine (the play threads are joined, the chart, the skins
// and the package released).
void StopSceneMachine();

}  // namespace q2
