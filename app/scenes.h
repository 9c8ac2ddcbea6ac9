// The scenes of the game, one class per scene number, each owning its own
// state: the select scene its preview timer, the loading scene its option
// panel, the chart-load scene its one-frame step, the play scene the chart,
// the play state, the play threads and the autoplay source, the result
// scene the change from play to result. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/chart_preview.h"
#include "app/direct_play_option.h"
#include "app/scene_id.h"
#include "app/scene_machine.h"
#include "chart/bms_play_data.h"
#include "library/list_build_job.h"
#include "library/select_view.h"
#include "play/autoplay_source.h"
#include "play/lane_cover_settings.h"
#include "play/play_context.h"
#include "play/play_frame.h"
#include "play/play_key_assign.h"
#include "play/play_session.h"

namespace q2 {

class CDirectInput;
class Clock;
class PlayOption;

// Scenes 0..9 (slot 1 holds an empty scene: number 1 is not used).
std::array<std::unique_ptr<Scene>, kSceneIdCount> MakeScenes(SceneMachine& machine);

class SceneBase : public Scene {
 public:
  explicit SceneBase(SceneMachine& machine) : m_(machine) {}

 protected:
  SceneMachine& m_;
};

// Scene 2.
class PackageMenuScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool Enter(SceneId from) override;
  bool has_update() const override { return true; }
  void Update(uint32_t now_ms) override;
  void Paint(uint32_t now_ms) override;
  std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) override;
};

// Scene 3. A cursor move makes the new chart's preview images due
// kPreviewDelayMs later; they are loaded by the first pass at or after
// that time.
class SelectScene final : public SceneBase {
 public:
  static constexpr uint32_t kPreviewDelayMs = 500;
  // Longest search text.
  static constexpr size_t kMaxQuery = 64;

  using SceneBase::SceneBase;
  bool Enter(SceneId from) override;
  void Leave(SceneId to) override;
  bool has_update() const override { return true; }
  void Update(uint32_t now_ms) override;
  std::optional<SceneId> Pass(uint32_t now_ms) override;
  void Paint(uint32_t now_ms) override;
  std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) override;

  uint32_t preview_due() const { return preview_due_; }
  bool preview_pending() const { return preview_pending_; }
  // The list is being built: the scanning screen shows, Esc stops the build
  // and goes back to the menu, the list appears once it is built.
  bool scanning() const { return scanning_; }
  bool preview_playing() const { return preview_.playing(); }
  const ListBuildJob& list_build() const { return job_; }
  const SelectView& view() const { return view_; }

 private:
  bool EnterFromMenu();
  void EnterFromResult();
  // Waits up to the services' list_build_wait_ms for the job; true when it
  // is done (scanning_ is set otherwise).
  bool WaitForList();
  // After the menu's build: false (the mode left again) when it is empty.
  bool FinishMenuList();
  void FinishStageList();

  // Shows the built list (folders, order, search) and keeps the cursor on
  // the chart stored when the game last ran.
  void AttachView();
  // After the view's cursor moved: the new chart's difficulty, its preview
  // images due kPreviewDelayMs after `now`.
  void CursorMoved(uint32_t now);
  std::optional<SceneId> ViewKey(int key, uint32_t now);

  ListBuildJob job_;
  SelectView view_;
  ChartPreview preview_;
  bool scanning_ = false;
  bool scanning_stage_ = false;  // the list of a later course stage
  void SetPreviewDue(uint32_t due) {
    preview_due_ = due;
    preview_pending_ = true;
  }
  // Releases the selected chart's preview images (and cancels a due load).
  void ReleasePreviewImages();
  void LoadPreviewImages();

  uint32_t preview_due_ = 0;
  bool preview_pending_ = false;
  // A course stage of one chart has nothing to choose: the next pass goes
  // on to its loading screen.
  bool straight_to_loading_ = false;
};

// Scene 4.
class DirectPlayOptionScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool Enter(SceneId from) override;
  void Paint(uint32_t now_ms) override;
  std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) override;
  DirectPlayOptionScreen& screen() { return screen_; }

 private:
  DirectPlayOptionScreen screen_;
};

// Scene 5, with the option panel that Space opens and closes.
class LoadingScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool Enter(SceneId from) override;
  bool has_update() const override { return true; }
  void Update(uint32_t now_ms) override;
  void Paint(uint32_t now_ms) override;
  std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) override;

  bool option_panel_open() const { return option_panel_open_; }

 private:
  bool option_panel_open_ = false;
};

// Scene 6 lasts one frame: the loading screen with "LOADING...", then, on
// the first pass after that frame was shown, the chart load, which goes on
// to play or back (or ends the game when the chart of direct play does not
// load).
class ChartLoadScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool Enter(SceneId from) override;
  std::optional<SceneId> Pass(uint32_t now_ms) override;
  void Paint(uint32_t now_ms) override;

 private:
  std::optional<SceneId> LoadChart();
  bool shown_ = false;
};

// What one play starts from.
struct PlaySetup {
  BMSPlayStatus* status = nullptr;
  const PlayOption* options = nullptr;
  ModeSkins* skins = nullptr;  // null: no play skin
  CDirectInput* input = nullptr;
  KeyChangeSource* key_changes = nullptr;  // null: no key changes
  const PlayKeyAssign* keys = nullptr;     // null: no key assigned
  const Clock* clock = nullptr;
  bool autoplay = false;  // the chart plays itself through its own key source
  int32_t judge_offset_ms = 0;
  // > 0: the scroll multiplier of this play gives notes this many ms on
  // screen at the chart's main tempo.
  int32_t fixed_green_number_ms = 0;
};

// Scene 7: owns the chart (loaded by the chart-load scene), the play state,
// the play threads and the autoplay source.
class PlayScene final : public SceneBase {
 public:
  explicit PlayScene(SceneMachine& machine);
  ~PlayScene() override;
  bool Enter(SceneId from) override;
  void Leave(SceneId to) override;
  std::optional<SceneId> Pass(uint32_t now_ms) override;
  void Paint(uint32_t now_ms) override;
  std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) override;

  // Resets the chart and the status for play and starts both play threads.
  void Start(const PlaySetup& setup);

  BMSPlayData& chart() { return chart_; }
  PlayContext& play() { return play_; }
  PlaySession& session() { return session_; }

  // The play's lane cover and lift (thousandths of the lane), kept per
  // layout in the lane cover file (GameServices::lane_cover_path, read on
  // first use); a change is written when the play is left.
  LaneCover lane_cover() const { return lane_cover_; }
  void ChangeLaneCover(int cover_step, int lift_step);
  // The kept cover of the layout the next play uses.
  LaneCover KeptLaneCover();
  const std::string& layout() const { return layout_; }
  // Enter once every note is judged: the play ends at the timeline's next
  // pass as at the chart's end; false before.
  bool RequestFinish();

 private:
  BMSPlayData chart_;
  PlayContext play_;
  PlaySession session_;
  PlayKeyAssign autoplay_keys_;
  std::unique_ptr<KeyChangeSource> autoplay_source_;
  PlayFrame frame_;  // the play as this frame shows it, reused frame to frame
  NoKeyChanges no_keys_;
  PlayKeyAssign no_assignment_;

  LaneCoverSettings lane_covers_;
  bool lane_covers_loaded_ = false;
  LaneCover lane_cover_;
  bool lane_cover_changed_ = false;
  std::string layout_ = "9b";
  // The green number shows until this clock time (the start, a speed or
  // cover change).
  uint32_t green_number_until_ = 0;
};

// Scene 8: entered from play, it decides the result and records it.
class ResultScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool Enter(SceneId from) override;
  bool has_update() const override { return true; }
  void Update(uint32_t now_ms) override;
  void Paint(uint32_t now_ms) override;
  std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) override;
};

// Scene 9.
class TotalResultScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool Enter(SceneId from) override;
  void Leave(SceneId to) override;
  bool has_update() const override { return true; }
  void Update(uint32_t now_ms) override;
  void Paint(uint32_t now_ms) override;
  std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) override;
};

}  // namespace q2
