// What the scene machine asks of the content of the game: the package with
// its menu, its system sounds and its two modes, and the skins of the
// running mode. The package, mode and skin classes of modes/ and skin/ are
// reached through these interfaces (app/package_content.h adapts them), so
// the machine and every transition run in tests without SDL, files or
// skins.
//
// Main thread only, like the scene machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chart/game_layout.h"
#include "library/package_file.h"
#include "skin/loading_skin.h"

namespace q2 {

class BMSInfoData;
class BMSInfoList;
class SelectView;
class BMSPlayData;
class BMSPlayStatus;
class GraphicsDevice;
class SystemCondition;
struct CourseStatus;
struct PlayFrame;

// The package's seven effects and three looping tunes, by index.
class SceneSounds {
 public:
  virtual ~SceneSounds() = default;
  virtual void PlayEffect(int index) = 0;  // 0..6
  virtual void PlayMusic(int index) = 0;   // 0..2, looping; restarts a playing tune
  virtual void StopMusic() = 0;
};

// The screen skins of one mode (or of direct play). A skin that the mode
// does not name is absent: its draws and updates do nothing.
class ModeSkins {
 public:
  virtual ~ModeSkins() = default;

  // The difficulty index (the chart's difficulty - 1) of the select,
  // loading and result skins.
  virtual void SetSelectDifficultyIndex(int index) = 0;
  virtual void SetLoadingDifficultyIndex(int index) = 0;
  virtual void SetResultDifficultyIndex(int index) = 0;

  // Chart select: `stage_number` is the course's stage counter, or -1 in
  // the free mode.
  virtual void DrawSelect(const SelectView& view, int stage_number) = 0;
  virtual void AdvanceSelect(uint32_t now_ms) = 0;

  // The loading screen: the chart, with the option panel or "LOADING..."
  // over it.
  virtual void DrawLoading(const BMSInfoData& chart, const LoadingScreenPanel& panel) = 0;
  virtual void UpdateLoading(uint32_t now_ms) = 0;

  // Picks the play skin for `chart` (the mode's skin for the chart's
  // layout, else its one play skin) and lays its lanes out for the chart;
  // called before ResetPlay.
  virtual void SelectPlayLayout(const BMSPlayData&) {}

  // Per-play reset of the play skin (difficulty of the chart, game level
  // index).
  virtual void ResetPlay(int difficulty, int game_level) = 0;
  // The play screen of one frame: its events' animations started, the
  // animations advanced to its time, then drawn.
  virtual void DrawPlay(const PlayFrame& frame) = 0;
  // The play skin's lane height in pixels from its top to the judge line
  // (0 without a play skin), for the green number.
  virtual double PlayLaneHeight() const { return 0; }

  virtual void DrawResult(const BMSPlayStatus& status, const BMSInfoData& chart) = 0;
  virtual void UpdateResult(uint32_t now_ms, const BMSPlayStatus& status) = 0;

  // The total result of the course that owns these skins.
  virtual void DrawTotalResult() = 0;
  virtual void UpdateTotalResult(uint32_t now_ms) = 0;
};

// The standard course or the free mode.
class SceneMode {
 public:
  virtual ~SceneMode() = default;

  // Creates the mode's skins (and, for the course, restarts it). The
  // current directory is restored before it returns.
  virtual void Start(GraphicsDevice* device, const WorkFolder& work_dir) = 0;
  // Makes the skins of the screens after the select screen (loading, play,
  // result, the course's total result) once a chart is chosen, when Start
  // left them for then; nothing when they are made already. The current
  // directory is restored.
  virtual void MakePlaySkins(GraphicsDevice*, const WorkFolder&) {}
  // Leaves the mode: skins destroyed, lists cleared.
  virtual void End() = 0;
  virtual ModeSkins& skins() = 0;

  // The chart list and play status of the free mode or of the course's
  // current stage.
  virtual BMSInfoList& list() = 0;
  virtual BMSPlayStatus& status() = 0;
  // The absolute directory the list is built from (the mode XML's).
  virtual std::string list_directory() const = 0;

  // Course only (the free mode gives -1, false, nothing).
  virtual int forced_shuffle() const = 0;     // -1 = free
  virtual int forced_game_level() const = 0;  // -1 = free
  virtual int stage_number() const = 0;       // current stage index, -1 = no course
  // The course status handed to a later stage's list.
  virtual void GetCourseStatus(CourseStatus* out) const = 0;
  // Judges the stage just played; true when another stage follows.
  virtual bool Advance(const SystemCondition& counters) = 0;
  virtual void ComputeTotals() = 0;
};

// The package: its menu (with the cursor: 0 standard, 1 free, 2 quit),
// sounds and modes.
class ScenePackage {
 public:
  virtual ~ScenePackage() = default;
  virtual int menu_cursor() const = 0;
  virtual int MenuNext() = 0;
  virtual int MenuPrevious() = 0;
  // Restarts the selected entry of the menu cursor's item.
  virtual void StartMenuEntry(uint32_t now_ms) = 0;
  virtual void AdvanceMenu(uint32_t now_ms) = 0;
  virtual void DrawMenu() = 0;

  virtual SceneSounds& sounds() = 0;
  // The menu skin's file (absolute); empty when the package has none.
  virtual std::string menu_skin_file() const { return ""; }
  // Null when the package lacks the mode.
  virtual SceneMode* standard() = 0;
  virtual SceneMode* free_mode() = 0;
};

// Makes the package and the skins of direct play.
class SceneContentFactory {
 public:
  virtual ~SceneContentFactory() = default;
  // The package at `package_path` (its XML, or "package.q2x"), with its
  // sounds loaded from its directory. Never null: a package that cannot be
  // read is an empty one (no modes, cursor on quit).
  virtual std::unique_ptr<ScenePackage> LoadPackage(const std::string& package_path,
                                                    const std::string& start_dir,
                                                    const WorkFolder& work_dir,
                                                    GraphicsDevice* device) = 0;
  // The loading, result and play skins of direct play (play skin lanes
  // filled), from the three skin files.
  virtual std::unique_ptr<ModeSkins> MakeDirectPlaySkins(const std::string& loading_skin,
                                                         const std::string& result_skin,
                                                         const std::string& play_skin,
                                                         const WorkFolder& work_dir,
                                                         GraphicsDevice* device) = 0;
};

}  // namespace q2
