/*
 * Reads a course of stages from XML, judges which stage follows a play, and adds up the course's
 * results. The constructor keeps only texts and stage data; Start resets the plays and makes the
 * select skin, and MakePlaySkins makes the others once per course. Each stage's `status` is the
 * shared record: Advance, GetCourseStatus and ComputeTotals all sum from it, so it must hold the
 * finished play before they run. Advance moves current_stage and previous_stage, which
 * GetCourseStatus then reads. TotalResultView only copies what ComputeTotals stored.
 */
#include "modes/standard.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

#include "base/smart_change_directory.h"
#include "library/system_condition.h"
#include "modes/mode_files.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/xml_file.h"

namespace q2 {

// Indexed by StageCheckKind, so the order must follow the enum: index 4, "max_combo", is
// kCheckMaxCombo. ReadCondition uses the index as the kind.
const char* const kStageCheckNames[kStageCheckKindCount] = {
    "result",         "score",       "ex_score",        "playrate",
    "max_combo",      "notes_count", "total_score",     "total_ex_score",
    "total_playrate", "time_year",   "time_month",      "time_day",
    "time_hour",      "time_minute", "total_playcount", "bms_difficulty",
};

namespace {

// Kinds whose element may carry equal_check.
bool EqualCheckAllowed(int kind) {
  // The score and rate kinds fall to false; StageCheckHolds compares them with >= and does not
  // look at `equal`.
  switch (kind) {
    case kCheckResult:
    case kCheckMaxCombo:
    case kCheckNotesCount:
    case kCheckTimeYear:
    case kCheckTimeMonth:
    case kCheckTimeDay:
    case kCheckTimeHour:
    case kCheckTimeMinute:
    case kCheckTotalPlayCount:
    case kCheckDifficulty:
      return true;
    default:
      return false;
  }
}

// "allcool" .. "easyclear" give 0..5; any other text 6 (failed).
int ResultCodeOf(const char* text) {
  static const char* const kWords[] = {"allcool",   "allgreat", "fullcombo",
                                       "hardclear", "clear",    "easyclear"};
  for (int code = 0; code < 6; ++code) {
    // The match is exact, including case, and the word's index is the code: "clear" gives 4. A
    // null text, from an element without one, ends at 6.
    if (text && std::strcmp(text, kWords[code]) == 0) return code;
  }
  return 6;
}

StageCondition ReadCondition(const tinyxml2::XMLElement& element) {
  StageCondition condition;
  bool found = false;
  const int target = LeadingInteger(element.Attribute("stage"), &found);
  // Advance treats -1 like 0 or 1: go on to the following stage.
  condition.target_stage = found ? target : -1;
  for (int kind = 0; kind < kStageCheckKindCount; ++kind) {
    // Takes the first element of each kind, so a condition holds at most one check per kind,
    // stored in kind order whatever the XML order.
    const tinyxml2::XMLElement* check = element.FirstChildElement(kStageCheckNames[kind]);
    if (!check) continue;
    StageCheck out;
    out.kind = kind;
    out.value =
        kind == kCheckResult ? ResultCodeOf(check->GetText()) : LeadingInteger(check->GetText());
    const char* equal = check->Attribute("equal_check");
    out.equal = EqualCheckAllowed(kind) && equal && std::strstr(equal, "true");
    condition.checks.push_back(out);
  }
  return condition;
}

bool AtLeast(int64_t compared, const StageCheck& check) {
  return check.equal ? compared == check.value : compared >= check.value;
}

// Σ perfect + Σ cool + ½ Σ great + ¼ Σ good over `notes`, on `scale`.
double CourseRate(const std::array<int64_t, 4>& counts, int64_t notes, double scale) {
  // Without notes the division below has no meaning; the rate is then 0.
  if (notes <= 0) return 0;
  // With 100 notes and counts 50, 20, 20, 8 the weighted sum is 70 + 10 + 2 = 82, giving 82 on
  // scale 100 and 8200 on scale 10000.
  return scale / static_cast<double>(notes) *
         (static_cast<double>(counts[0] + counts[1]) + 0.5 * static_cast<double>(counts[2]) +
          0.25 * static_cast<double>(counts[3]));
}

}  // namespace

bool StageCheckHolds(const StageCheck& check, const BMSPlayStatus& status,
                     const CourseCheckValues& values) {
  switch (check.kind) {
    case kCheckResult:
      // Lower codes are better, hence <=: a value of 4 (clear) holds for results 0 to 4, and with
      // `equal` for 4 alone.
      return check.equal ? status.result == check.value : status.result <= check.value;
    case kCheckScore:
      return status.score >= check.value;
    case kCheckExScore:
      return status.ex_score >= check.value;
    case kCheckPlayRate:
      // play_rate runs to 10000 while the XML gives a percentage: 80 is compared as 8000.
      return status.play_rate >= check.value * 100.0;
    case kCheckMaxCombo:
      return AtLeast(status.max_combo, check);
    case kCheckNotesCount:
      return AtLeast(status.notes_count, check);
    case kCheckTotalScore:
      return values.total_score >= check.value;
    case kCheckTotalExScore:
      return values.total_ex_score >= check.value;
    case kCheckTotalPlayRate:
      return values.total_play_rate >= check.value * 100.0;
    case kCheckTimeYear:
      return AtLeast(values.now.year, check);
    case kCheckTimeMonth:
      return AtLeast(values.now.month, check);
    case kCheckTimeDay:
      return AtLeast(values.now.day, check);
    case kCheckTimeHour:
      return AtLeast(values.now.hour, check);
    case kCheckTimeMinute:
      return AtLeast(values.now.minute, check);
    case kCheckTotalPlayCount:
      // Without counters the check counts as held, so the condition's other checks decide.
      return !values.counters || AtLeast(values.counters->total_playcount, check);
    case kCheckDifficulty:
      return AtLeast(status.difficulty, check);
    default:
      return true;
  }
}

StandardStageData::StandardStageData(const tinyxml2::XMLElement* stage, const std::string& app_dir,
                                     const std::string& package_dir) {
  if (!stage) return;
  for (const tinyxml2::XMLElement* e = stage->FirstChildElement("condition"); e;
       e = e->NextSiblingElement("condition")) {
    StageCondition condition = ReadCondition(*e);
    // A condition without checks is dropped because std::all_of over an empty list is true: it
    // would hold every time and hide the conditions after it.
    if (!condition.checks.empty()) conditions.push_back(std::move(condition));
  }
  for (const tinyxml2::XMLElement* e = stage->FirstChildElement("playoption"); e;
       e = e->NextSiblingElement("playoption")) {
    const char* text = e->GetText();
    if (!text) continue;
    static const struct {
      const char* text;
      bool is_shuffle;
      int value;
    } kOptions[] = {
        {"shuffle:none", true, 0},        {"shuffle:mirror", true, 1},
        {"shuffle:line-random", true, 2}, {"gamelevel:normal", false, 0},
        {"gamelevel:easy", false, 1},     {"gamelevel:hard", false, 2},
    };
    for (const auto& option : kOptions) {
      // Only an exact text sets a value; an unknown one leaves -1, the player's free choice. When
      // several elements set the same option, the last one wins.
      if (std::strcmp(text, option.text) != 0) continue;
      (option.is_shuffle ? shuffle : gamelevel) = option.value;
    }
  }
  list.Configure(stage->FirstChildElement("list"), app_dir, package_dir);
  layout_play_skins.Read(stage);
  // The element's presence is what counts; its text is not read.
  finalstage = stage->FirstChildElement("finalstage") != nullptr;
}

const StageCondition* StandardStageData::FirstHoldingCondition(
    const CourseCheckValues& values) const {
  // Conditions are tried in XML order and the first that holds wins, so a strict one must stand
  // before a looser one: a score of 9000 also meets a check for 5000.
  for (const StageCondition& condition : conditions) {
    const bool holds = std::all_of(
        condition.checks.begin(), condition.checks.end(),
        [&](const StageCheck& check) { return StageCheckHolds(check, status, values); });
    // Points into `conditions`, so it is valid only while that vector is unchanged.
    if (holds) return &condition;
  }
  return nullptr;
}

Standard::Standard(const std::string& path, const std::string& app_dir, const WorkFolder& work_dir,
                   const std::string& package_dir)
    : title("スタンダードモード") {
  // Resolved before the directory changes, since a relative `path` counts from the caller's
  // current directory. The XML is loaded before the change for the same reason.
  const std::string file = UnpackedPathOf(path, work_dir);
  tinyxml2::XMLDocument document;
  if (LoadXmlFile(&document, ResolvePath(file)) != tinyxml2::XML_SUCCESS) {
    DebugTrace("Standard: cannot read %s\n", file.c_str());
    return;
  }
  const tinyxml2::XMLElement* root = document.FirstChildElement("standard");
  if (!root) return;

  SmartChangeDirectory guard;
  if (!ChangeToDirectoryOf(file)) return;
  // Start and MakePlaySkins return to this directory later, because the skin texts stored below
  // are relative to it. While it is empty they make no skins.
  standard_dir = CurrentDirectoryPath();
  if (standard_dir.empty()) return;

  // Without a comment element the default title stays.
  if (std::string comment = ElementTextOf(root, "comment"); !comment.empty()) title = comment;
  skin_bmsplay = ModePlaySkinText(root);
  layout_play_skins.Read(root);
  skin_bmsloading = ElementTextOf(root, "skin_bmsloading");
  skin_bmsresult = ElementTextOf(root, "skin_bmsresult");
  skin_bmsselect = ElementTextOf(root, "skin_bmsselect");
  skin_totalresult = ElementTextOf(root, "skin_totalresult");
  for (const tinyxml2::XMLElement* stage = root->FirstChildElement("stage"); stage;
       stage = stage->NextSiblingElement("stage")) {
    stages.push_back(std::make_unique<StandardStageData>(stage, app_dir, package_dir));
  }
}

void Standard::Start(GraphicsDevice* device, const WorkFolder& work_dir) {
  current_stage = 0;
  stages_played = 0;
  previous_stage = -1;
  // A new course: plays of an earlier course must not count towards this
  // one's totals (a jump leaves stages unplayed).
  for (auto& stage : stages) {
    stage->status = BMSPlayStatus();
    stage->list.Clear();
  }
  // Also clears play_skins_made_, so that MakePlaySkins works again for the new course.
  FreeSkins();
  SmartChangeDirectory guard;
  // The course is already reset at this point; if the directory cannot be entered, only the select
  // skin is lacking.
  if (standard_dir.empty() || !ChangeDirectoryStepwise(standard_dir)) return;
  MakeSkin(skin_bmsselect, work_dir, device, &select_skin_file, &select_skin);
}

void Standard::MakePlaySkins(GraphicsDevice* device, const WorkFolder& work_dir) {
  if (play_skins_made_) return;
  // Set before the work starts, so a failed directory change is not tried again on every chart;
  // FreeSkins clears it.
  play_skins_made_ = true;
  SmartChangeDirectory guard;
  if (standard_dir.empty() || !ChangeDirectoryStepwise(standard_dir)) return;
  MakeSkin(skin_bmsplay, work_dir, device, &play_skin_file, &play_skin);
  layout_play_skins.Make(work_dir, device);
  // Covers all stages, not just the current one, because later calls in this course do nothing.
  for (auto& stage : stages) stage->layout_play_skins.Make(work_dir, device);
  MakeSkin(skin_bmsloading, work_dir, device, &loading_skin_file, &loading_skin);
  MakeSkin(skin_bmsresult, work_dir, device, &result_skin_file, &result_skin);
  MakeSkin(skin_totalresult, work_dir, device, &total_result_skin_file, &total_result_skin);
}

StandardStageData* Standard::CurrentStage() {
  // The range check also covers a mode without stages, where index 0 is already past the end.
  if (current_stage < 0 || current_stage >= static_cast<int>(stages.size())) return nullptr;
  return stages[static_cast<size_t>(current_stage)].get();
}

CourseStatus Standard::GetCourseStatus() {
  CourseStatus out;
  const int count = static_cast<int>(stages.size());
  // Nothing lies before the first stage, so the defaults are stored and returned.
  if (current_stage < 1 || count == 0) return course_status = out;
  // After a jump from the first stage to the fourth, previous_stage is 0 and current_stage 3;
  // index 2 was never played and must not be reported as the last play.
  int previous = previous_stage >= 0 ? previous_stage : current_stage - 1;
  previous = std::min(previous, count - 1);
  const BMSPlayStatus& last = stages[static_cast<size_t>(previous)]->status;
  out.result = last.result;
  out.score = last.score;
  out.ex_score = last.ex_score;
  // Turns the 0..10000 scale into percent: 8250 becomes 82.5.
  out.play_rate = last.play_rate * 0.01;
  out.max_combo = last.max_combo;
  out.notes_count = last.notes_count;

  int64_t score = 0, ex_score = 0, notes = 0;
  std::array<int64_t, 4> counts{};
  // Stops before the current stage, which is still to be played. Stages a jump skipped add only
  // their reset status.
  for (int i = 0; i < std::min(current_stage, count); ++i) {
    const BMSPlayStatus& s = stages[static_cast<size_t>(i)]->status;
    score += s.score;
    ex_score += s.ex_score;
    notes += s.notes_count;
    for (int k = 0; k < 4; ++k) counts[k] += s.judge_count[k];
  }
  // Summed in 64 bits and clamped, so a total too large for int stays at the limit instead of
  // wrapping.
  out.total_score = static_cast<int>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
  out.total_ex_score = static_cast<int>(std::clamp<int64_t>(ex_score, INT32_MIN, INT32_MAX));
  out.total_notes_count = static_cast<int>(std::clamp<int64_t>(notes, 0, INT32_MAX));
  out.total_playrate = CourseRate(counts, notes, 100);
  return course_status = out;
}

bool Standard::Advance(const SystemCondition* counters, const LocalTime& now) {
  StandardStageData* stage = CurrentStage();
  if (!stage) return false;
  // A final stage ends the course before its conditions are looked at, and leaves current_stage,
  // previous_stage and stages_played as they are.
  if (stage->finalstage) {
    stage->list.Clear();
    return false;
  }
  CourseCheckValues values;
  int64_t notes = 0;
  std::array<int64_t, 4> counts{};
  // Includes the current stage, as it has just been played; GetCourseStatus, called after the
  // move, stops one short of the current stage.
  for (int i = 0; i <= current_stage; ++i) {
    const BMSPlayStatus& s = stages[static_cast<size_t>(i)]->status;
    values.total_score += s.score;
    values.total_ex_score += s.ex_score;
    notes += s.notes_count;
    for (int k = 0; k < 4; ++k) counts[k] += s.judge_count[k];
  }
  // Uses the 10000 scale because StageCheckHolds multiplies the percentage from the XML by 100.
  values.total_play_rate = CourseRate(counts, notes, 10000);
  values.now = now;
  values.counters = counters;

  const StageCondition* condition = stage->FirstHoldingCondition(values);
  // No condition holding means the course is over; that is also the outcome for a stage that has
  // none.
  if (!condition) return false;
  stage->list.Clear();
  // target_stage counts from 1 and the index from 0: target 4 gives index 3. From index 1, a
  // target of 1, 0 or -1 gives index 2.
  const int next = condition->target_stage >= 2 ? condition->target_stage - 1 : current_stage + 1;
  ++stages_played;
  previous_stage = current_stage;
  // Past the last stage the course ends with current_stage still on the stage just judged, so
  // CurrentStage stays valid, while stages_played already counts it.
  if (next >= static_cast<int>(stages.size())) return false;
  current_stage = next;
  return true;
}

void Standard::ComputeTotals() {
  CourseTotals totals;
  std::array<int64_t, 4> counts{};
  int64_t notes = 0;
  // Goes over all stages wherever the course ended; unplayed ones add their reset status.
  for (const auto& stage : stages) {
    const BMSPlayStatus& s = stage->status;
    notes += s.notes_count;
    totals.score += s.score;
    totals.ex_score += s.ex_score;
    totals.max_combo = std::max(totals.max_combo, s.max_combo);
    for (int k = 0; k < kJudgeKindCount; ++k) totals.judge_count[k] += s.judge_count[k];
    totals.mine_count += s.mine_count;
    // Only the first four judge kinds carry weight in the rate, while the loop above totals every
    // kind for display.
    for (int k = 0; k < 4; ++k) counts[k] += s.judge_count[k];
  }
  totals.notes_count = static_cast<int>(std::clamp<int64_t>(notes, 0, INT32_MAX));
  totals.play_rate = CourseRate(counts, notes, 10000);
  totals.playrank = PlayRankOfRate(totals.play_rate);
  for (int i = 0; i < 5; ++i) {
    if (totals.judge_count[i] > 0 && notes > 0) {
      // The division is done in double: 25 of 200 notes gives 12.5. Without notes the rates stay
      // 0.
      totals.rate[i] = totals.judge_count[i] / static_cast<double>(notes) * 100;
    }
  }
  course_totals = totals;
}

// Reads stored totals only, so ComputeTotals must run first or the view shows older numbers.
TotalResultState Standard::TotalResultView() const {
  TotalResultState view;
  view.current_stage = current_stage;
  view.playrank = course_totals.playrank;
  ResultNumbers& n = view.numbers;
  n.score = course_totals.score;
  n.ex_score = course_totals.ex_score;
  n.max_combo = course_totals.max_combo;
  n.notes_count = course_totals.notes_count;
  n.play_rate = course_totals.play_rate;
  // The largest single-stage combo against the notes of the whole course: 150 of 600 gives 25.
  n.combo_rate = course_totals.notes_count > 0
                     ? course_totals.max_combo * 100.0 / course_totals.notes_count
                     : 0;
  n.judge_count = course_totals.judge_count;
  n.judge_rate = course_totals.rate;
  return view;
}

// The stages' statuses are left alone here; Start resets them before the next course.
void Standard::End() {
  current_stage = 0;
  stages_played = 0;
  previous_stage = -1;
  for (auto& stage : stages) stage->list.Clear();
  FreeSkins();
}

PlaySkin* Standard::PlaySkinFor(GameLayout layout) {
  const StandardStageData* stage = CurrentStage();
  // Without a current stage the lookup goes straight to the course's own skins.
  if (PlaySkin* own = stage ? stage->layout_play_skins.For(layout) : nullptr) return own;
  if (PlaySkin* own = layout_play_skins.For(layout)) return own;
  return play_skin.get();
}

// Frees the skins of the course and all stages together with their file names. A pointer that
// PlaySkinFor took from play_skin is no longer valid afterwards.
void Standard::FreeSkins() {
  play_skins_made_ = false;
  play_skin.reset();
  layout_play_skins.Free();
  for (auto& stage : stages) stage->layout_play_skins.Free();
  loading_skin.reset();
  result_skin.reset();
  select_skin.reset();
  total_result_skin.reset();
  play_skin_file.clear();
  loading_skin_file.clear();
  result_skin_file.clear();
  select_skin_file.clear();
  total_result_skin_file.clear();
}

}  // namespace q2
