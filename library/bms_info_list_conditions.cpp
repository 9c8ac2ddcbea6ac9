// Unlock conditions of chart-list files.
#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/sha1.h"
#include "base/text_util.h"
#include "library/bms_info_list.h"
#include "library/system_condition.h"
#include "platform/paths.h"

namespace q2 {

namespace {

// GetText gives null for an element without leading text, such as an empty one. The empty string
// returned instead lets the callers pass the result straight to strcmp, strtoll and strtod.
const char* TextOf(const tinyxml2::XMLElement& element) {
  const char* text = element.GetText();
  return text ? text : "";
}

// Reads the leading decimal integer: "120 notes" gives 120, and text that starts with no number
// gives 0, so an empty element sets a threshold of 0.
int64_t IntegerOf(const tinyxml2::XMLElement& element) {
  return std::strtoll(TextOf(element), nullptr, 10);
}

double RealOf(const tinyxml2::XMLElement& element) {
  return std::strtod(TextOf(element), nullptr);
}

// Holds when the attribute contains "true" anywhere, in lower case only; without the attribute the
// comparison stays "at least".
bool EqualCheck(const tinyxml2::XMLElement& element) {
  const char* value = element.Attribute("equal_check");
  return value && std::strstr(value, "true");
}

// A result word: the result (0 best .. 6 failed) must be that one or better,
// or exactly that one with equal_check. Any other text holds; 7 (never
// played) fails every word.
bool ResultHolds(const tinyxml2::XMLElement& element, int result) {
  // The index of a word is its result code, so the order of this table must follow the result
  // codes.
  static const char* const kWords[] = {"allcool", "allgreat",  "fullcombo", "hardclear",
                                       "clear",   "easyclear", "failed"};
  const char* text = TextOf(element);
  for (int code = 0; code < 7; ++code) {
    if (std::strcmp(text, kWords[code]) == 0) {
      // "hardclear" is code 3: results 0 to 3 hold, but with equal_check only 3 does. "failed" is
      // code 6, which is why 7 fails even the loosest word.
      return EqualCheck(element) ? result == code : result <= code;
    }
  }
  return true;
}

bool CountHolds(const tinyxml2::XMLElement& element, int64_t value) {
  return EqualCheck(element) ? value == IntegerOf(element) : value >= IntegerOf(element);
}

// The checks on one high score (`prefix` "self_" or "target_").
bool ScoreChecksHold(const tinyxml2::XMLElement& condition, const char* prefix,
                     const BMSHiScore& score) {
  // Gives null when the condition has no such element, and each check below is then skipped rather
  // than failed.
  auto check = [&](const char* name) {
    return condition.FirstChildElement((std::string(prefix) + name).c_str());
  };
  if (auto* e = check("result"); e && !ResultHolds(*e, score.result)) return false;
  if (auto* e = check("score"); e && !(score.score >= IntegerOf(*e))) return false;
  if (auto* e = check("ex_score"); e && !(score.ex_score >= IntegerOf(*e))) return false;
  if (auto* e = check("playrate"); e && !(score.play_rate >= RealOf(*e))) return false;
  if (auto* e = check("max_combo"); e && !CountHolds(*e, score.max_combo)) return false;
  return true;
}

}  // namespace

// Every check present must hold, and the first that fails ends the test; a condition without
// checks holds. A null `course` skips the stage_ and total_ checks inside its block, and a null
// `counters` skips the time checks as well as total_playcount.
bool UnlockConditionHolds(const tinyxml2::XMLElement& condition, const BMSHiScore& self,
                          const std::string& list_dir, Database* hiscore_db,
                          const std::string& player_key, const CourseStatus* course,
                          const SystemCondition* counters, const LocalTime& now,
                          FileHashMemo* target_hashes) {
  if (const char* target = condition.Attribute("target")) {
    std::string path =
        ResolvePath(list_dir.empty() ? std::string(target) : list_dir + "/" + target);
    // When the target file does not exist, the target_ checks are skipped, so the condition can
    // still hold through its other checks.
    if (FileExists(path)) {
      BMSHiScore target_score;
      // The target's score is looked up by the hash of the file's present content, so an edited
      // chart no longer finds the scores of its former content.
      const std::string hash = target_hashes ? target_hashes->Sha1OfFile(path) : Sha1OfFile(path);
      target_score.Load(hiscore_db, hash, player_key);
      if (!ScoreChecksHold(condition, "target_", target_score)) return false;
    }
  }
  if (!ScoreChecksHold(condition, "self_", self)) return false;

  auto check = [&](const char* name) { return condition.FirstChildElement(name); };
  if (course) {
    if (auto* e = check("stage_result"); e && !ResultHolds(*e, course->result)) return false;
    if (auto* e = check("stage_score"); e && !(course->score >= IntegerOf(*e))) return false;
    if (auto* e = check("stage_ex_score"); e && !(course->ex_score >= IntegerOf(*e))) return false;
    if (auto* e = check("stage_playrate"); e && !(course->play_rate >= RealOf(*e))) return false;
    if (auto* e = check("stage_max_combo"); e && !CountHolds(*e, course->max_combo)) return false;
    if (auto* e = check("stage_notes_count"); e && !CountHolds(*e, course->notes_count))
      return false;
    if (auto* e = check("total_score"); e && !(course->total_score >= IntegerOf(*e))) return false;
    if (auto* e = check("total_ex_score"); e && !(course->total_ex_score >= IntegerOf(*e))) {
      return false;
    }
    if (auto* e = check("total_playrate"); e && !(course->total_playrate >= RealOf(*e))) {
      return false;
    }
    if (auto* e = check("total_notes_count"); e && !CountHolds(*e, course->total_notes_count)) {
      return false;
    }
  }
  if (counters) {
    // Each part of the time is compared alone, without carrying into the next: time_hour 22 holds
    // at 22 and 23 but not at 0, and time_minute 30 holds in the second half of every hour.
    if (auto* e = check("time_year"); e && !CountHolds(*e, now.year)) return false;
    if (auto* e = check("time_month"); e && !CountHolds(*e, now.month)) return false;
    if (auto* e = check("time_day"); e && !CountHolds(*e, now.day)) return false;
    if (auto* e = check("time_hour"); e && !CountHolds(*e, now.hour)) return false;
    if (auto* e = check("time_minute"); e && !CountHolds(*e, now.minute)) return false;
    if (auto* e = check("total_playcount"); e && !CountHolds(*e, counters->total_playcount)) {
      return false;
    }
  }
  return true;
}

}  // namespace q2
