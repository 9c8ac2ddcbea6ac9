/*
 * Adapts a package's modes, skins and sounds to the interfaces that the scene machine drives.
 * PackageContentFactory builds either a PackageScene, which wraps the course and free modes of a
 * package, or a single ScreenSkins for direct play. The two mode adapters lend their mode's skins
 * to a ScreenSkins as plain pointers: Start lends the select skin, MakePlaySkins the others, and
 * End takes them back. An absent skin, mode or stage is answered by drawing nothing or by a null,
 * empty or -1 result.
 */
#include "app/package_content.h"

#include <array>
#include <functional>

#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "chart/game_layout.h"
#include "library/bms_info_list.h"
#include "modes/package.h"
#include "platform/paths.h"
#include "play/bms_play_status.h"
#include "play/play_option.h"
#include "skin/loading_skin.h"
#include "skin/menu_skin.h"
#include "skin/play_skin.h"
#include "skin/result_skin.h"
#include "skin/select_skin.h"

namespace q2 {

namespace {

// The skins of one mode's screens: the mode's own (or direct play's). A
// screen whose skin is absent draws nothing.
class ScreenSkins final : public ModeSkins {
 public:
  void SetSelectDifficultyIndex(int) override {}
  void SetLoadingDifficultyIndex(int index) override {
    if (loading) loading->SetDifficultyIndex(index);
  }
  void SetResultDifficultyIndex(int index) override {
    if (result) result->SetDifficultyIndex(index);
  }
  void DrawSelect(const SelectView& view, int stage_number) override {
    if (select) select->DrawSelectScreen(view, stage_number);
  }
  void AdvanceSelect(uint32_t now) override {
    if (select) select->AdvanceSelectAnimations(now);
  }
  void DrawLoading(const BMSInfoData& chart, const LoadingScreenPanel& panel) override {
    if (loading) loading->DrawLoadingScreen(chart, panel);
  }
  void UpdateLoading(uint32_t now) override {
    if (loading) loading->Update(now);
  }
  // Has to run before ResetPlay and DrawPlay, which work on the skin chosen here. With play_for
  // set, its answer replaces play even when it is null, and the play screen then draws nothing.
  // Without it the current skin stays and is only fitted to the chart's lanes.
  void SelectPlayLayout(const BMSPlayData& chart) override {
    if (play_for) play = play_for(chart.info.layout);
    if (play) play->FitLanesTo(chart.info.layout, &chart);
  }
  void ResetPlay(int difficulty, int game_level) override {
    if (play) play->ResetForPlay(difficulty, game_level);
  }
  void DrawPlay(const PlayFrame& frame) override {
    if (!play) return;
    // The skin takes in the frame's state first, then draws from it.
    play->ApplyFrame(frame);
    play->DrawPlayScreen(frame);
  }
  // 0 tells the caller that there is no play skin to measure.
  double PlayLaneHeight() const override { return play ? play->LaneHeight() : 0; }
  void DrawResult(const BMSPlayStatus& status, const BMSInfoData& chart) override {
    if (result) result->DrawResultScreen(status, chart);
  }
  void UpdateResult(uint32_t now, const BMSPlayStatus& status) override {
    if (result) result->Update(now, status);
  }
  void DrawTotalResult() override {
    // Both are needed: the skin draws, the course supplies the figures. Only CourseScene sets
    // them, so free mode and direct play show no total result.
    if (total && course) total->DrawTotalResultScreen(course->TotalResultView());
  }
  void UpdateTotalResult(uint32_t now) override {
    if (total && course) total->Update(now, course->course_totals.playrank);
  }

  // Forgets the borrowed skins of a mode.
  void Borrow() {
    // Clears the pointers without deleting anything, because the mode owns those skins. The own_
    // members are left as they are.
    play_for = nullptr;
    select = nullptr;
    loading = nullptr;
    result = nullptr;
    total = nullptr;
    play = nullptr;
    course = nullptr;
  }

  // Borrowed from the running mode, or owned (direct play).
  StandardBMSSelectSkin* select = nullptr;
  StandardLoadingSkin* loading = nullptr;
  StandardResultSkin* result = nullptr;
  TotalResultSkin* total = nullptr;
  PlaySkin* play = nullptr;
  // The play skin of each layout; empty: `play` for every layout.
  std::function<PlaySkin*(GameLayout)> play_for;
  // Null outside a course.
  const Standard* course = nullptr;
  // For direct play, loading, result and play point at these, so the skins live exactly as long as
  // this object.
  std::unique_ptr<StandardLoadingSkin> own_loading;
  std::unique_ptr<StandardResultSkin> own_result;
  std::unique_ptr<PlaySkin> own_play;
  // Indexed by layout; an empty slot means that own_play serves that layout.
  std::array<std::unique_ptr<PlaySkin>, kGameLayoutCount> own_layout_play;
};

// Presents a Standard as a SceneMode. It keeps only a reference, so the course must outlive it.
// Whatever depends on the running stage is asked of CurrentStage at each call, since the stage
// changes as the course advances and may be null.
class CourseScene final : public SceneMode {
 public:
  explicit CourseScene(Standard& course) : course_(course) {}
  void Start(GraphicsDevice* device, const WorkFolder& work_dir) override {
    course_.Start(device, work_dir);
    // Drops what an earlier run lent before the new select skin is taken. The loading, result and
    // play pointers then stay null until MakePlaySkins, and those screens draw nothing until then.
    skins_.Borrow();
    skins_.select = course_.select_skin.get();
    skins_.course = &course_;
  }
  void MakePlaySkins(GraphicsDevice* device, const WorkFolder& work_dir) override {
    course_.MakePlaySkins(device, work_dir);
    // Read only after the course has made its skins, as these are copies of its pointers and do
    // not follow later changes.
    skins_.loading = course_.loading_skin.get();
    skins_.result = course_.result_skin.get();
    skins_.total = course_.total_result_skin.get();
    skins_.play = course_.play_skin.get();
    // Captures this adapter, which is sound because skins_ is its member and cannot be copied out
    // of it.
    skins_.play_for = [this](GameLayout layout) { return course_.PlaySkinFor(layout); };
  }
  void End() override {
    course_.End();
    // The lent pointers must not be used once the mode has ended. Clearing them does not touch the
    // skins, so it may come after End.
    skins_.Borrow();
  }
  ModeSkins& skins() override { return skins_; }
  BMSInfoList& list() override {
    StandardStageData* stage = course_.CurrentStage();
    // The result is a reference, so the empty list has to be a member rather than a temporary. The
    // same holds for the empty status.
    return stage ? stage->list : empty_list_;
  }
  BMSPlayStatus& status() override {
    StandardStageData* stage = course_.CurrentStage();
    return stage ? stage->status : empty_status_;
  }
  std::string list_directory() const override { return course_.standard_dir; }
  int forced_shuffle() const override {
    const StandardStageData* stage = course_.CurrentStage();
    // Without a stage this is -1, the value that FreeScene always gives; the forced game level
    // works the same way.
    return stage ? stage->shuffle : -1;
  }
  int forced_game_level() const override {
    const StandardStageData* stage = course_.CurrentStage();
    return stage ? stage->gamelevel : -1;
  }
  int stage_number() const override { return course_.current_stage; }
  void GetCourseStatus(CourseStatus* out) const override { *out = course_.GetCourseStatus(); }
  bool Advance(const SystemCondition& counters) override { return course_.Advance(&counters); }
  void ComputeTotals() override { course_.ComputeTotals(); }

 private:
  Standard& course_;
  ScreenSkins skins_;
  BMSInfoList empty_list_;
  BMSPlayStatus empty_status_;
};

// Presents a FreeMode as a SceneMode. One list and one status serve the whole mode, as it has no
// stages: the stage number and the forced values are fixed at -1, Advance returns false and there
// are no totals to compute. The mode is borrowed and must outlive this object.
class FreeScene final : public SceneMode {
 public:
  explicit FreeScene(FreeMode& mode) : mode_(mode) {}
  void Start(GraphicsDevice* device, const WorkFolder& work_dir) override {
    mode_.Start(device, work_dir);
    skins_.Borrow();
    skins_.select = mode_.select_skin.get();
  }
  void MakePlaySkins(GraphicsDevice* device, const WorkFolder& work_dir) override {
    mode_.MakePlaySkins(device, work_dir);
    skins_.loading = mode_.loading_skin.get();
    skins_.result = mode_.result_skin.get();
    skins_.play = mode_.play_skin.get();
    skins_.play_for = [this](GameLayout layout) { return mode_.PlaySkinFor(layout); };
  }
  void End() override {
    mode_.End();
    skins_.Borrow();
  }
  ModeSkins& skins() override { return skins_; }
  BMSInfoList& list() override { return mode_.list; }
  BMSPlayStatus& status() override { return mode_.status; }
  std::string list_directory() const override { return mode_.freemode_dir; }
  int forced_shuffle() const override { return -1; }
  int forced_game_level() const override { return -1; }
  int stage_number() const override { return -1; }
  // Overwrites the caller's struct with defaults, so nothing from an earlier course remains in it.
  void GetCourseStatus(CourseStatus* out) const override { *out = CourseStatus(); }
  bool Advance(const SystemCondition&) override { return false; }
  void ComputeTotals() override {}

 private:
  FreeMode& mode_;
  ScreenSkins skins_;
};

// Passes sound calls on to a borrowed Sound with the index unchanged.
class SoundsScene final : public SceneSounds {
 public:
  explicit SoundsScene(Sound& sound) : sound_(sound) {}
  void PlayEffect(int index) override { sound_.PlayEffect(index); }
  void PlayMusic(int index) override { sound_.PlayMusic(index); }
  void StopMusic() override { sound_.StopMusic(); }

 private:
  Sound& sound_;
};

// Owns a Package together with the adapters that refer into it. An adapter exists only for a mode
// the package has, so null from standard() or free_mode() means that the mode is absent.
class PackageScene final : public ScenePackage {
 public:
  // package_ is declared before sounds_, so its sound member is already constructed when the
  // reference is bound.
  PackageScene() : sounds_(package_.sound) {}
  ~PackageScene() override {
    // The adapters hold references to the package's modes, so they go before the package releases
    // anything.
    course_.reset();
    free_.reset();
    package_.Release();
  }
  void Load(const std::string& path, const std::string& start_dir, const WorkFolder& work_dir,
            GraphicsDevice* device, SoundDevice* sound, const OggDecoder* ogg) {
    package_.Load(path, start_dir, work_dir, device);
    // Sounds are loaded only when the package has a directory and the change into it succeeded;
    // otherwise the package goes on without them.
    if (!package_.package_dir.empty()) {
      SmartChangeDirectory guard;
      if (ChangeDirectoryStepwise(package_.package_dir)) package_.sound.Load(sound, ogg);
    }
    // Has to follow package_.Load, because the adapters bind to the mode objects found after it.
    if (package_.standard) course_ = std::make_unique<CourseScene>(*package_.standard);
    if (package_.free_mode) free_ = std::make_unique<FreeScene>(*package_.free_mode);
  }
  int menu_cursor() const override { return package_.menu_cursor; }
  std::string menu_skin_file() const override { return package_.menu_skin_file; }
  int MenuNext() override { return package_.MenuNext(); }
  int MenuPrevious() override { return package_.MenuPrevious(); }
  void StartMenuEntry(uint32_t now) override {
    if (package_.menu_skin) package_.menu_skin->StartSelectedEntry(package_.menu_cursor, now);
  }
  void AdvanceMenu(uint32_t now) override {
    if (package_.menu_skin) package_.menu_skin->AdvanceMenuAnimations(now);
  }
  void DrawMenu() override {
    if (!package_.menu_skin) return;
    // A mode that is absent is passed to the menu skin as an empty title.
    package_.menu_skin->DrawPackageMenu(package_.menu_cursor,
                                        package_.standard ? package_.standard->title : "",
                                        package_.free_mode ? package_.free_mode->title : "");
  }
  SceneSounds& sounds() override { return sounds_; }
  SceneMode* standard() override { return course_.get(); }
  SceneMode* free_mode() override { return free_.get(); }

 private:
  Package package_;
  SoundsScene sounds_;
  std::unique_ptr<CourseScene> course_;
  std::unique_ptr<FreeScene> free_;
};

}  // namespace

std::unique_ptr<ScenePackage> PackageContentFactory::LoadPackage(const std::string& package_path,
                                                                 const std::string& start_dir,
                                                                 const WorkFolder& work_dir,
                                                                 GraphicsDevice* device) {
  auto package = std::make_unique<PackageScene>();
  package->Load(package_path, start_dir, work_dir, device, sound_, ogg_);
  // The result is never null; a package without modes shows itself through null standard() and
  // free_mode().
  return package;
}

std::unique_ptr<ModeSkins> PackageContentFactory::MakeDirectPlaySkins(
    const std::string& loading_skin, const std::string& result_skin, const std::string& play_skin,
    const WorkFolder& work_dir, GraphicsDevice* device) {
  auto skins = std::make_unique<ScreenSkins>();
  skins->own_loading = std::make_unique<StandardLoadingSkin>(loading_skin, work_dir, device);
  skins->own_result = std::make_unique<StandardResultSkin>(result_skin, work_dir, device);
  skins->own_play = std::make_unique<PlaySkin>(play_skin, work_dir, device);
  skins->loading = skins->own_loading.get();
  skins->result = skins->own_result.get();
  skins->play = skins->own_play.get();
  // Beside "playview.xml": "playview_5k.xml" .. "playview_14k.xml" for the
  // other layouts, each used when its file is there.
  const size_t dot = play_skin.rfind('.');
  for (GameLayout layout : AllGameLayouts()) {
    // The main skin already covers its own layout, and without a dot there is no place to insert
    // the layout name.
    if (layout == skins->own_play->layout() || dot == std::string::npos) continue;
    // For "playview.xml" the dot is at 8, so layout name "5k" gives "playview" + "_5k" + ".xml".
    const std::string file =
        play_skin.substr(0, dot) + "_" + GameLayoutName(layout) + play_skin.substr(dot);
    if (!FileExists(ResolvePath(file))) continue;
    skins->own_layout_play[size_t(layout)] = std::make_unique<PlaySkin>(file, work_dir, device);
  }
  // The function is stored inside the object it points to. Returning skins moves only the
  // unique_ptr, not the object, so this pointer stays valid, whereas a reference to the local
  // skins would not.
  ScreenSkins* owner = skins.get();
  skins->play_for = [owner](GameLayout layout) {
    PlaySkin* own = owner->own_layout_play[size_t(layout)].get();
    // Layouts without a file of their own fall back to the main skin, as does the main skin's own
    // layout, whose slot was skipped above.
    return own ? own : owner->own_play.get();
  };
  return skins;
}

}  // namespace q2
