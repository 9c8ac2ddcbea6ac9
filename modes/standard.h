// The standard mode: a course of stages read from one XML file (root
// `standard`). Each stage offers its own chart list, may force shuffle and
// game level, and decides by its conditions which stage follows; at the end
// the course's totals are shown on the total result screen.
//
// Owned by the package; the scene flow drives it (Start when the player
// picks the mode, Advance after each result, ComputeTotals before the total
// result, End on the way back to the package menu). Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "library/bms_info_list.h"
#include "library/package_file.h"
#include "modes/layout_play_skins.h"
#include "play/bms_play_status.h"
#include "skin/loading_skin.h"
#include "skin/play_skin.h"
#include "skin/result_skin.h"
#include "skin/select_skin.h"

namespace tinyxml2 {
class XMLElement;
}

namespace q2 {

class GraphicsDevice;
class SystemCondition;

// Kinds of the checks of a stage condition; the element names are in
// kStageCheckNames.
enum StageCheckKind : int {
  kCheckResult = 0,
  kCheckScore = 1,
  kCheckExScore = 2,
  kCheckPlayRate = 3,
  kCheckMaxCombo = 4,
  kCheckNotesCount = 5,
  kCheckTotalScore = 6,
  kCheckTotalExScore = 7,
  kCheckTotalPlayRate = 8,
  kCheckTimeYear = 9,
  kCheckTimeMonth = 10,
  kCheckTimeDay = 11,
  kCheckTimeHour = 12,
  kCheckTimeMinute = 13,
  kCheckTotalPlayCount = 14,
  kCheckDifficulty = 15,
};
constexpr int kStageCheckKindCount = 16;
extern const char* const kStageCheckNames[kStageCheckKindCount];

// One check: for `result` the value is the result code (0 allcool ..
// 5 easyclear, 6 for any other word) and the check holds for that result or
// a better one; for the two play rates the value is a percentage; every
// other check holds for a compared value of at least `value`. `equal` (only
// for the kinds that allow equal_check) asks for equality instead.
struct StageCheck {
  int kind = 0;
  int value = 0;
  bool equal = false;
};

// A rule for leaving a stage: when all its checks hold, the course goes on
// at `target_stage` (1-based; 2 or more jumps there, anything else means the
// following stage; -1 when the attribute is absent).
struct StageCondition {
  int target_stage = -1;
  std::vector<StageCheck> checks;
};

// What a stage's conditions compare with, besides the stage's own play.
struct CourseCheckValues {
  int64_t total_score = 0;
  int64_t total_ex_score = 0;
  double total_play_rate = 0;  // 0..10000
  LocalTime now;
  // Null: total_playcount checks are skipped.
  const SystemCondition* counters = nullptr;
};

// Whether `check` holds for the stage play `status` and the course values.
bool StageCheckHolds(const StageCheck& check, const BMSPlayStatus& status,
                     const CourseCheckValues& values);

class StandardStageData {
 public:
  // Reads one `stage` element; its list is configured with the start-up
  // directory `app_dir` and `package_dir` (built only when the stage is
  // entered). A null element gives a stage without conditions or list.
  StandardStageData(const tinyxml2::XMLElement* stage, const std::string& app_dir,
                    const std::string& package_dir);
  virtual ~StandardStageData() = default;
  StandardStageData(const StandardStageData&) = delete;
  StandardStageData& operator=(const StandardStageData&) = delete;

  // The first condition all of whose checks hold, or null.
  const StageCondition* FirstHoldingCondition(const CourseCheckValues& values) const;

  std::vector<StageCondition> conditions;  // only conditions with checks
  BMSInfoList list;
  BMSPlayStatus status;  // the last play of this stage
  int shuffle = -1;      // -1 free, 0 none, 1 mirror, 2 line-random
  int gamelevel = -1;    // -1 free, 0 normal, 1 easy, 2 hard
  bool finalstage = false;
  // The play skins the stage names per layout (made with the course's).
  LayoutPlaySkins layout_play_skins;
};

// The totals over the whole course for the total result screen.
struct CourseTotals {
  int notes_count = 0;
  int64_t score = 0;
  int64_t ex_score = 0;
  int max_combo = 0;  // the largest single-stage max combo
  std::array<int, kJudgeKindCount> judge_count{};
  int mine_count = 0;
  double play_rate = 0;  // 0..10000
  int playrank = kPlayRankLowest;
  std::array<double, 5> rate{};  // percent of notes: perfect, cool, great, good, safe
};

class Standard {
 public:
  // Reads the standard XML `path` (a packed "q2x" one is unpacked into
  // `work_dir` first), relative to the current directory. A file that does
  // not parse gives a mode without stages, which the scene flow does not
  // enter. `app_dir` is the program's start-up directory, `package_dir`
  // the package's.
  Standard(const std::string& path, const std::string& app_dir, const WorkFolder& work_dir,
           const std::string& package_dir);
  virtual ~Standard() = default;
  Standard(const Standard&) = delete;
  Standard& operator=(const Standard&) = delete;

  // A new course from the first stage: every stage's play is reset and the
  // select skin is made (when its path is not empty), under standard_dir.
  void Start(GraphicsDevice* device, const WorkFolder& work_dir);

  // Makes the play skins (the course's and its stages'), the loading, result
  // and total result skins (those whose path is not empty), under
  // standard_dir: called when the course's first chart is chosen; later
  // calls until End or the next Start do nothing.
  void MakePlaySkins(GraphicsDevice* device, const WorkFolder& work_dir);
  bool play_skins_made() const { return play_skins_made_; }

  // The stage being played; null when the mode has no stages.
  StandardStageData* CurrentStage();

  // The stage played last and the course before the current stage,
  // recomputed on each call (and kept in course_status).
  CourseStatus GetCourseStatus();

  // Judges the stage just played and moves on. True when another stage
  // follows (its list is then to be built with GetCourseStatus), false when
  // the course is over. `counters` may be null (total_playcount checks are
  // then skipped); `now` is the local time the time checks compare with.
  bool Advance(const SystemCondition* counters, const LocalTime& now);
  bool Advance(const SystemCondition* counters) { return Advance(counters, LocalTimeNow()); }

  // Fills course_totals from every stage's play as it stands.
  void ComputeTotals();

  // What the total result screen shows: course_totals and the current
  // stage.
  TotalResultState TotalResultView() const;

  // The play skin for a chart of `layout` in the current stage: the one the
  // stage names for it, else the one the course names for it, else the
  // course's one play skin (null when none is made).
  PlaySkin* PlaySkinFor(GameLayout layout);

  // Leaves the course: back to the first stage, every list cleared, the
  // skins freed. The stages' plays keep their values.
  void End();

  std::string skin_bmsplay, skin_bmsloading, skin_bmsresult, skin_bmsselect, skin_totalresult;
  std::string title;
  int current_stage = 0;
  int stages_played = 0;
  // The stage Advance judged last (-1 before the first), whose play the
  // course status reports: after a jump it is not the stage before the
  // current one.
  int previous_stage = -1;
  CourseStatus course_status;
  CourseTotals course_totals;
  std::string standard_dir;

  // The skin files of the running course (absolute; empty when the course
  // names none or does not run) and the skins made from them.
  std::string play_skin_file, loading_skin_file, result_skin_file, select_skin_file,
      total_result_skin_file;
  std::unique_ptr<PlaySkin> play_skin;
  LayoutPlaySkins layout_play_skins;
  std::unique_ptr<StandardLoadingSkin> loading_skin;
  std::unique_ptr<StandardResultSkin> result_skin;
  std::unique_ptr<StandardBMSSelectSkin> select_skin;
  std::unique_ptr<TotalResultSkin> total_result_skin;

  std::vector<std::unique_ptr<StandardStageData>> stages;

 private:
  void FreeSkins();

  bool play_skins_made_ = false;
};

}  // namespace q2
