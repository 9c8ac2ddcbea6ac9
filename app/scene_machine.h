// The scene machine: the game's screens as scene objects, the one current
// scene, and ChangeScene, which only switches: the old scene's Leave, then
// the new scene's Enter, each doing its part of the transition's work.
//
// Scenes (app/scene_id.h): 0 start-up, 2 package menu, 3 chart select, 4
// direct-play option screen, 5 loading, 6 chart load (one frame), 7 play, 8
// result, 9 total result. Modes: 0 standard course, 1 free mode, 2 direct
// play. Each scene owns its own state (app/scenes.h); the machine holds only
// what the scenes of the running mode share: the mode, the package, the
// current chart list, play status and skins, the branch conditions and the
// chart record of direct play.
//
// To add a scene: a SceneId (kSceneIdCount grows with it), a Scene class (in
// app/scenes.h or a file of its own), its slot in MakeScenes; the scenes it
// comes from return its id from their Key or Pass, and its Enter and Leave
// do the work of the changes into and out of it.
//
// Threads: everything here runs on the main thread. A play runs its input
// and timeline threads (PlaySession); when the play ends by itself the
// timeline only raises the session's finish request, and the play scene's
// pass makes the change to the result here, on the main thread, so the
// result, the counters and the high-score save never race Esc. The play
// threads are joined by every change out of play, so none runs when the
// result is left or a next play starts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/game_services.h"
#include "app/main_loop.h"
#include "app/scene_content.h"
#include "app/scene_id.h"
#include "chart/bms_branch.h"
#include "chart/bms_info_data.h"
#include "modes/play_mode.h"
#include "play/bms_play_status.h"

namespace q2 {

class BMSHiScore;
class BMSInfoList;
class BMSPlayData;
class ChartLoadScene;
class DirectPlayOptionScene;
class ListBuildJob;
class LoadingScene;
class PlayContext;
class PlayScene;
class PlaySession;
class ResultScene;
class SelectScene;
class SystemCondition;

// One screen. Enter and Leave hold the scene's part of a change of scene
// (Leave of the old scene runs first); Update is the paced update (at most
// every 16 ms), Pass the work of every main-loop pass, Paint draws one
// frame's content (between the device's begin and end), Key handles one key
// press (a virtual-key code). Pass and Key return the scene to change to,
// if any.
class Scene {
 public:
  virtual ~Scene() = default;
  // False refuses the change: the old scene stays current (its Leave is not
  // undone, so a scene that may refuse is entered only from scenes whose
  // Leave does nothing).
  virtual bool Enter(SceneId from) { return true; }
  virtual void Leave(SceneId to) {}
  // Paced updates exist for this scene (the main loop's table).
  virtual bool has_update() const { return false; }
  virtual void Update(uint32_t now_ms) {}
  virtual std::optional<SceneId> Pass(uint32_t now_ms) { return std::nullopt; }
  virtual void Paint(uint32_t now_ms) {}
  virtual std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) { return std::nullopt; }
};

class SceneMachine {
 public:
  // The direct-play skins, relative to the start directory.
  static constexpr const char* kDirectLoadingSkin = "quorel2_data/skin/standard_loading.xml";
  static constexpr const char* kDirectResultSkin = "quorel2_data/skin/standard_result.xml";
  static constexpr const char* kDirectPlaySkin = "quorel2_data/skin/playview.xml";

  explicit SceneMachine(GameServices services);
  ~SceneMachine();
  SceneMachine(const SceneMachine&) = delete;
  SceneMachine& operator=(const SceneMachine&) = delete;

  // The part of the start-up sequence after the platform's: the local time
  // of the branch conditions; the package ("package.q2x" preferred to
  // "package.xml", the work directory cleared after an archive) with its
  // sounds; then the direct-play option screen when a chart was named, else
  // the package menu. False when the first scene cannot be entered.
  bool StartUp();

  // Leave of the current scene, Enter of `target`, which becomes current.
  // False only when the target refuses (a mode without charts): the scene
  // is then unchanged.
  bool ChangeScene(SceneId target);

  // Main-loop entry points for the current scene. Update is false when the
  // scene has no paced update.
  bool Update(uint32_t now_ms);
  void Pass(uint32_t now_ms);
  void Paint(uint32_t now_ms);
  void Key(int virtual_key);

  SceneId scene() const { return scene_; }           // g_scene
  PlayMode play_mode() const { return play_mode_; }  // g_play_mode
  void set_play_mode(PlayMode mode) { play_mode_ = mode; }

  // The scenes.
  SelectScene& select_scene();
  LoadingScene& loading_scene();
  PlayScene& play_scene();
  ResultScene& result_scene();
  DirectPlayOptionScene& direct_play_option_scene();
  // The play scene's chart, play state and threads.
  BMSPlayData& chart();
  PlayContext& play();
  PlaySession& session();

  // What the scenes of the running mode share.
  GameServices& services() { return services_; }
  BranchConditions& branch_conditions() { return branch_conditions_; }
  BMSInfoData& direct_chart_info() { return direct_chart_info_; }
  BMSPlayStatus& direct_status() { return direct_status_; }
  BMSInfoList* current_list() { return current_list_; }
  BMSPlayStatus* current_status() { return current_status_; }
  ModeSkins* skins() { return skins_; }
  ScenePackage* package() { return package_.get(); }
  SceneMode* current_mode();
  // The chart the loading, play and result screens show: the list's
  // selected chart, or the chart of direct play.
  const BMSInfoData& shown_chart();

  // The running mode's list, status and skins (null: none).
  void SetCurrent(BMSInfoList* list, BMSPlayStatus* status, ModeSkins* skins) {
    current_list_ = list;
    current_status_ = status;
    skins_ = skins;
  }
  void set_current_status(BMSPlayStatus* status) { current_status_ = status; }
  // The loading, result and play skins of direct play, made once.
  void MakeDirectSkins();
  // Frees them.
  void ReleaseDirectSkins();

  // Builds the mode's current list (with the course status for a later
  // stage) and makes it and the mode's status current; false when it holds
  // no chart.
  bool BuildModeList(SceneMode& mode, bool with_course_status);
  // The same in the background: makes the list and status current and
  // starts `job` on the list; FinishModeList after the job is done (false
  // when the list holds no chart).
  void StartModeList(SceneMode& mode, bool with_course_status, ListBuildJob* job);
  bool FinishModeList();
  void SetSelectDifficultyFromList();
  void ForceStageOptions(SceneMode& mode);

  // Sounds and the event log.
  void Effect(int index);
  void Music(int index);
  void StopMusic();
  void Log(const std::string& line) const;

  // Ends the game.
  void Quit();
  // The exit code the game ends with: kRefusedStartExitCode while the
  // direct-play chart could not be read or loaded, else 0.
  int exit_code() const { return direct_chart_failed_ ? kRefusedStartExitCode : 0; }
  void set_direct_chart_failed(bool failed) { direct_chart_failed_ = failed; }

 private:
  Scene& current() { return *scenes_[size_t(SceneNumber(scene_))]; }

  GameServices services_;
  SceneId scene_ = SceneId::kStartUp;
  PlayMode play_mode_ = PlayMode::kStandard;

  std::unique_ptr<ScenePackage> package_;
  std::unique_ptr<ModeSkins> direct_skins_;
  BMSPlayStatus direct_status_;
  BMSInfoData direct_chart_info_;
  BMSInfoList* current_list_ = nullptr;
  BMSPlayStatus* current_status_ = nullptr;
  ModeSkins* skins_ = nullptr;
  BranchConditions branch_conditions_;
  bool direct_chart_failed_ = false;

  // Last: the scenes (the play scene's threads, its chart) go before the
  // package and skins they use.
  std::array<std::unique_ptr<Scene>, kSceneIdCount> scenes_;
};

// Fills `conditions` for a normal play: the flags, counts, rates and best
// values from the chart's high-score record `best`, the totals from the
// system counters, and the local time `now`.
void FillBranchConditions(const SystemCondition& counters, const BMSHiScore& best,
                          const LocalTime& now, BranchConditions* conditions);

// Where and how a chart is loaded for play.
struct ChartLoadRequest {
  std::string directory;      // the chart's directory, or empty (then taken from chart_file)
  std::string chart_file;     // relative to `directory`, or a path of its own
  bool unpack_packed = true;  // a ".q2s" chart is unpacked into the work directory first
};

// The chart-load step: a packed chart unpacked into the work directory, the
// branches resolved with `conditions` into a work file, the result loaded
// into `chart` (sounds, images, shuffle of the services' play options), the
// work directory emptied. False when any step fails.
bool LoadChartForPlay(const GameServices& services, const ChartLoadRequest& request,
                      const BranchConditions& conditions, BMSPlayData* chart);

// Removes every plain file directly inside `work_dir`. Subdirectories,
// links and anything they lead to stay; nothing is removed when `work_dir`
// is missing, is a link or is not a directory. Returns the number of files
// removed.
int ClearWorkDirectory(const std::string& work_dir);

}  // namespace q2
