// Branch pre-processor: resolves the random blocks (#RANDOM ... #IF ...
// #ENDRANDOM), the switch blocks (#SWITCH / #SETSWITCH ... #CASE ... #ENDSW)
// and the static blocks (#STATICBRANCH ... #STATICBRANCH_ELSE ...
// #ENDSTATICBRANCH) of a chart into a copy that holds only the chosen lines.
//
// Only lines starting with '#' reach the copy, each exactly as read (its
// own letter case and line end); commands are matched on an upper-cased
// working copy. Random choices, and the name of the resolved copy, draw from
// the generator handed in (the process generator, platform/random.h, by
// default), so a SeededRandom or a seeded process generator makes a
// resolution reproducible. With the process generator: main thread only (it
// is shared with the shuffle).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_util.h"
#include "platform/random.h"

namespace q2 {

// The play-history values a chart's static branches test, filled by the
// scene flow for the chart about to be played (its best record, the system
// counters and the local time) or typed in on the direct-play screen.
struct BranchConditions {
  // "PLAY" .. "ALLCOOL"
  bool played = false;
  bool cleared = false;
  bool easy_cleared = false;
  bool hard_cleared = false;
  bool full_combo = false;
  bool all_great = false;
  bool all_cool = false;
  // "PERFECT" .. "MISS": the best record's judgement counts.
  int perfect_count = 0;
  int cool_count = 0;
  int great_count = 0;
  int good_count = 0;
  int ok_count = 0;
  int miss_count = 0;
  // "PERFECT_RATE" .. "OK_RATE": the best record's judgement rates.
  double perfect_rate = 0;
  double cool_rate = 0;
  double great_rate = 0;
  double good_rate = 0;
  double ok_rate = 0;
  // "TOTAL_PERFECT" .. "TOTAL_NOTES": the system counters.
  int total_perfect = 0;
  int total_cool = 0;
  int total_great = 0;
  int total_good = 0;
  int total_ok = 0;
  int total_miss = 0;
  int total_notes = 0;
  // "PLAYCOUNT", "TOTALCOUNT", "LAUNCH"
  int play_count = 0;
  int total_play_count = 0;
  int launch_count = 0;
  // "RUNNINGTIME": seconds since the process started.
  int64_t running_time = 0;
  // "TOTALRUNNING": total running time in minutes.
  int total_running_time = 0;
  // "DATE", "TIME": the local time. `month` is the calendar month 1..12
  // (as LocalTimeNow gives it), `hour` 0..23.
  LocalTime now;
  // "SCORE", "HITRATE", "MAXCOMBO": the best record.
  int best_score = 0;
  double hit_rate = 0;
  int best_max_combo = 0;
};

// One condition of a #STATICBRANCH line: record value (by `rule`), operator,
// written value. `rule`, `op` and `value` are the upper-cased tokens of the
// line. An unknown operator counts as "="; an unknown rule word, an empty
// text or a malformed DATE/TIME value makes the condition false.
// "PROBABILITY" draws a fresh number 1..100 from `random`.
bool BranchConditionHolds(std::string_view rule, std::string_view op, std::string_view value,
                          const BranchConditions& conditions,
                          RandomSource& random = ProcessRandomSource());

// Resolves every branch block of `chart_text` and returns the chosen lines.
// `*complete` (when given) is false when the text ended inside a block;
// what was chosen up to that point is still returned.
std::string ResolveBranches(std::string_view chart_text, const BranchConditions& conditions,
                            bool* complete = nullptr, RandomSource& random = ProcessRandomSource());

// The work directory the game writes its resolved copies into, relative to
// the current directory (the data root's "work" folder).
inline constexpr const char* kBranchWorkDirectory = "quorel2_data/work";

// Resolves the chart `chart_path` into a new file of `work_dir` named by 63
// random letters and digits (drawn from `random` before the branches are)
// and returns that file's path (work_dir + "/" +
// name). The chart is read from `base_dir` + "/" + `chart_path` (the chart's
// directory and its file name, as the library records them), or from
// `chart_path` alone when `base_dir` is empty or `chart_path` is absolute or
// a drive path ("X:..."). Names resolve as chart paths do (either separator,
// case-insensitive components).
// Returns "" when the chart cannot be read or the output cannot be written
// (no file is left behind then). A chart that ends inside a block still
// gives its file, holding what was chosen up to the end.
// The caller removes the file (the parser deletes it after a successful
// load; the scene flow empties the work directory after every load).
std::string BMSBranchParseMain(const std::string& base_dir, const std::string& chart_path,
                               const BranchConditions& conditions, const std::string& work_dir,
                               RandomSource& random = ProcessRandomSource());

// The same with the game's work directory, kBranchWorkDirectory.
std::string BMSBranchParseMain(const std::string& base_dir, const std::string& chart_path,
                               const BranchConditions& conditions);

}  // namespace q2
