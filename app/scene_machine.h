// The scene machine: the game's screens as scene objects, the one current
// scene, and ChangeScene with the work of every transition.
//
// Scenes (numbers as in app/globals.h): 0 start-up, 2 package menu, 3 chart
// select, 4 direct-play option screen, 5 loading, 6 chart load (one frame),
// 7 play, 8 result, 9 total result. Modes: 0 standard course, 1 free mode,
// 2 direct play.
//
// Threads: everything here runs on the main thread. A play runs its input
// and timeline threads (PlaySession); when the play ends by itself the
// timeline only raises the session's finish request, and the play scene's
// per-pass work makes the change to the result here, on the main thread, so
// the result, the counters and the high-score save never race Esc. The play
// threads are joined by every change out of play, so none runs when the
// result is left or a next play starts.
//
// Only the machine writes the current scene (and g_scene, which mirrors it
// for the main loop).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/game_services.h"
#include "app/scene_content.h"
#include "chart/bms_branch.h"
#include "chart/bms_info_data.h"
#include "chart/bms_play_data.h"
#include "modes/play_mode.h"
#include "play/bms_play_status.h"
#include "play/lane_cover_settings.h"
#include "play/play_context.h"
#include "play/play_key_assign.h"
#include "play/play_session.h"

namespace q2 {

class BMSHiScore;
class BMSInfoList;
class SceneMachine;
class SystemCondition;

// One screen. Enter and Leave frame the scene's time as current scene (after
// and before the transition's work); Update is the paced update (at most
// every 16 ms), Pass the work of every main-loop pass, Paint draws one
// frame's content (between the device's begin and end), Key handles one
// key press (a virtual-key code).
class Scene {
 public:
  virtual ~Scene() = default;
  virtual void Enter(int from_scene) {}
  virtual void Leave(int to_scene) {}
  virtual void Update(uint32_t now_ms) {}
  virtual void Pass(uint32_t now_ms) {}
  virtual void Paint(uint32_t now_ms) {}
  virtual void Key(int virtual_key, uint32_t now_ms) {}
  // Paced updates exist for this scene (the main loop's table).
  virtual bool has_update() const { return false; }
};

class SceneMachine {
 public:
  // How long after a cursor move the select screen loads the new chart's
  // preview images (ms).
  static constexpr uint32_t kPreviewDelayMs = 500;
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

  // Does the work of the change from the current scene to `target` and
  // makes it current. False only when a mode cannot start (no charts): the
  // scene is then unchanged.
  bool ChangeScene(int target);

  // Main-loop entry points for the current scene.
  void Update(uint32_t now_ms);
  void Pass(uint32_t now_ms);
  void Paint(uint32_t now_ms);
  void Key(int virtual_key);
  bool SceneHasUpdate(int scene) const;

  // After each painted frame: in scene 6, the chart-load step.
  void AfterPaint();
  // The scene-6 step: loads the chosen chart and goes on to play, or back.
  void RunChartLoadStep();

  int scene() const { return scene_; }
  PlayMode play_mode() const { return play_mode_; }
  void set_play_mode(PlayMode mode);

  // State of the scenes (Part of the scene machine's own state).
  BranchConditions& branch_conditions() { return branch_conditions_; }
  BMSPlayData& chart() { return chart_; }
  BMSInfoData& direct_chart_info() { return direct_chart_info_; }
  BMSInfoList* current_list() { return current_list_; }
  BMSPlayStatus* current_status() { return current_status_; }
  ModeSkins* skins() { return skins_; }
  ScenePackage* package() { return package_.get(); }
  SceneMode* current_mode();
  PlaySession& session() { return session_; }
  PlayContext& play() { return play_; }
  GameServices& services() { return services_; }
  bool option_panel_open() const { return option_panel_open_; }
  void set_option_panel_open(bool open) { option_panel_open_ = open; }
  uint32_t preview_due() const { return preview_due_; }
  void set_preview_due(uint32_t due) {
    preview_due_ = due;
    preview_pending_ = true;
  }
  bool preview_pending() const { return preview_pending_; }
  void LoadPreviewImages();
  // Releases the selected chart's preview images (and cancels a due load).
  void ReleasePreviewImages();

  // Sounds and the event log.
  void Effect(int index);
  void Music(int index);
  void StopMusic();
  void Log(const std::string& line) const;

  // Ends the game.
  void Quit();
  // Frees the loading, result and play skins of direct play.
  void ReleaseDirectSkins();

  // Leaves play at once (Esc): the threads stop, the play counts as
  // aborted, and the result follows.
  void AbortPlay();
  // Enter in play: once every note is judged the play ends as at the
  // chart's end (the timeline's next pass); false before.
  bool RequestPlayFinish();

  // The play's lane cover and lift (thousandths of the lane), kept per
  // layout; a change is written to the lane cover file when the play ends.
  LaneCover lane_cover() const { return lane_cover_; }
  // The kept lane cover of the layout the next play uses (the lane cover
  // file is read on first use).
  LaneCover lane_cover_of_layout();
  void ChangeLaneCover(int cover_step, int lift_step);
  // The green number shows until this clock time (after a speed change).
  uint32_t green_number_until() const { return green_number_until_; }
  void ShowGreenNumber(uint32_t now_ms) { green_number_until_ = now_ms + 2000; }
  // The layout whose lane cover the play uses.
  const std::string& play_layout() const { return play_layout_; }

 private:
  using Transition = bool (SceneMachine::*)();
  struct TransitionEntry {
    int from;
    int to;
    Transition work;
  };
  static const TransitionEntry kTransitions[];

  bool StartUpToMenu();
  bool StartUpToDirectPlay();
  bool MenuToSelect();
  bool SelectToMenu();
  bool SelectToLoading();
  bool OptionToLoading();
  bool BackToSelect();
  bool ChartLoadToPlay();
  bool PlayToResult();
  bool ResultToSelect();
  bool ResultToTotal();
  bool ResultToOption();
  bool TotalToMenu();

  // Builds the mode's current list; false when it holds no chart.
  bool BuildModeList(SceneMode& mode, bool with_course_status);
  void SetSelectDifficultyFromList();
  void ForceStageOptions(SceneMode& mode);

  GameServices services_;
  std::array<std::unique_ptr<Scene>, 10> scenes_;
  int scene_ = 0;
  PlayMode play_mode_ = PlayMode::kStandard;
  // Set by a transition that goes straight on to another scene.
  int chain_target_ = -1;

  std::unique_ptr<ScenePackage> package_;
  std::unique_ptr<ModeSkins> direct_skins_;
  BMSPlayStatus direct_status_;
  BMSInfoData direct_chart_info_;
  BMSInfoList* current_list_ = nullptr;
  BMSPlayStatus* current_status_ = nullptr;
  ModeSkins* skins_ = nullptr;
  BranchConditions branch_conditions_;
  uint32_t preview_due_ = 0;
  bool preview_pending_ = false;
  bool option_panel_open_ = false;

  BMSPlayData chart_;
  PlayContext play_;
  PlaySession session_;
  PlayKeyAssign autoplay_keys_;
  std::unique_ptr<KeyChangeSource> autoplay_source_;

  LaneCoverSettings lane_covers_;
  bool lane_covers_loaded_ = false;
  LaneCover lane_cover_;
  bool lane_cover_changed_ = false;
  std::string play_layout_ = "9b";
  uint32_t green_number_until_ = 0;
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
