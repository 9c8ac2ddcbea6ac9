// q2tool branch FILE [--seed N] [--conditions FILE.json]: resolves a chart's
// random, switch and static blocks as the game does before a play and
// writes the chosen lines on standard output, exactly as the parser would
// read them.
//
// --seed N seeds the process generator first (without it the generator is
// seeded from the clock, as at game start). --conditions names a JSON file
// holding one flat object whose keys are BranchConditions field names, for
// example {"played": true, "best_score": 120000, "hit_rate": 91.5,
// "running_time": 3600, "now": "2024-12-25T22:00"}; fields it leaves out
// keep their defaults ("now": the local time).
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "chart/bms_branch.h"
#include "platform/clock.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/json_reader.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

constexpr const char* kName = "branch";

// "YYYY-MM-DDTHH:MM[:SS]" (a blank may stand for the T).
bool ParseLocalTime(const std::string& text, q2::LocalTime* time) {
  // Seconds are optional, so `second` keeps this 0 when the text stops after the minutes.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char separator = 0;
  // The separator counts as a field: "2024-12-25T22:00" gives 6 and a text with seconds gives 7.
  // The %c takes any character, hence the test after the call.
  int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day,
                           &separator, &hour, &minute, &second);
  if (fields < 6 || (separator != 'T' && separator != ' ')) return false;
  // All checks come before the write, so a refused text leaves `time` as it was.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return false;
  }
  *time = q2::LocalTime{year, month, day, hour, minute, second};
  return true;
}

// Fills `c` member by member and stops at the first bad one. Members read before the failure have
// already been stored, so the caller must not use `c` after false; RunBranch exits.
bool ReadConditions(const JsonValue& root, q2::BranchConditions* c, std::string* error) {
  if (!root.is_object()) {
    *error = "not a JSON object";
    return false;
  }
  struct BoolField {
    const char* key;
    bool* value;
  };
  struct IntField {
    const char* key;
    int* value;
  };
  struct RealField {
    const char* key;
    double* value;
  };
  // These tables tie each JSON key to the address of its field in `c`, so a new condition of these
  // types needs just a row here and no code in the loop.
  const BoolField bools[] = {
      {"played", &c->played},
      {"cleared", &c->cleared},
      {"easy_cleared", &c->easy_cleared},
      {"hard_cleared", &c->hard_cleared},
      {"full_combo", &c->full_combo},
      {"all_great", &c->all_great},
      {"all_cool", &c->all_cool},
  };
  const IntField ints[] = {
      {"perfect_count", &c->perfect_count},
      {"cool_count", &c->cool_count},
      {"great_count", &c->great_count},
      {"good_count", &c->good_count},
      {"ok_count", &c->ok_count},
      {"miss_count", &c->miss_count},
      {"total_perfect", &c->total_perfect},
      {"total_cool", &c->total_cool},
      {"total_great", &c->total_great},
      {"total_good", &c->total_good},
      {"total_ok", &c->total_ok},
      {"total_miss", &c->total_miss},
      {"total_notes", &c->total_notes},
      {"play_count", &c->play_count},
      {"total_play_count", &c->total_play_count},
      {"launch_count", &c->launch_count},
      {"total_running_time", &c->total_running_time},
      {"best_score", &c->best_score},
      {"best_max_combo", &c->best_max_combo},
  };
  const RealField reals[] = {
      {"perfect_rate", &c->perfect_rate}, {"cool_rate", &c->cool_rate},
      {"great_rate", &c->great_rate},     {"good_rate", &c->good_rate},
      {"ok_rate", &c->ok_rate},           {"hit_rate", &c->hit_rate},
  };

  for (const auto& member : root.members()) {
    // Named copies: lambdas cannot capture structured bindings before C++20
    // support for that landed in every compiler.
    const auto& key = member.first;
    const auto& value = member.second;
    // Returns false so that a type mismatch can set the message and leave the function in one
    // statement.
    auto wrong = [&](const char* expected) {
      *error = "'" + key + "' must be " + expected;
      return false;
    };
    // Shared by the three tables and the two special keys below; if none of them claims the key,
    // the member is refused.
    bool known = false;
    for (const BoolField& f : bools) {
      if (key != f.key) continue;
      if (!value.is_bool()) return wrong("true or false");
      *f.value = value.boolean();
      known = true;
    }
    for (const IntField& f : ints) {
      if (key != f.key) continue;
      int64_t v = 0;
      // The range is tested on the 64-bit value, before the cast could cut it down: 3000000000 is
      // refused, not wrapped to a negative number.
      if (!value.AsInt64(&v) || v < std::numeric_limits<int>::min() ||
          v > std::numeric_limits<int>::max()) {
        return wrong("a 32-bit integer");
      }
      *f.value = static_cast<int>(v);
      known = true;
    }
    for (const RealField& f : reals) {
      if (key != f.key) continue;
      if (!value.is_number()) return wrong("a number");
      *f.value = value.number();
      known = true;
    }
    if (key == "running_time") {
      // Kept out of the integer table because this field is 64 bits wide and needs no range test.
      if (!value.AsInt64(&c->running_time)) return wrong("an integer");
      known = true;
    } else if (key == "now") {
      if (!value.is_string() || !ParseLocalTime(value.text(), &c->now)) {
        return wrong("a local time \"YYYY-MM-DDTHH:MM\"");
      }
      known = true;
    }
    // Refusing unknown keys makes a misspelled name an error; otherwise its field would silently
    // keep the default.
    if (!known) {
      *error = "unknown key '" + key + "'";
      return false;
    }
  }
  return true;
}

int RunBranch(const std::vector<std::string>& args) {
  std::string file, conditions_file;
  // A separate flag, because 0 is itself a usable seed and can't stand for "none given".
  bool seeded = false;
  uint32_t seed = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option given last without its value fails this test, and since it starts with "-" it
    // can't be taken as the file either, so it ends in the usage error.
    if (args[i] == "--seed" && i + 1 < args.size()) {
      if (!ParseUnsigned(args[++i], &seed)) return UsageError(kName);
      seeded = true;
    } else if (args[i] == "--conditions" && i + 1 < args.size()) {
      conditions_file = args[++i];
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      return UsageError(kName);
    }
  }
  if (file.empty()) return UsageError(kName);

  q2::BranchConditions conditions;
  // Set before the conditions file is read, so that a "now" in the file replaces it.
  conditions.now = q2::LocalTimeNow();
  if (!conditions_file.empty()) {
    std::string error;
    JsonValue root;
    if (!ReadJsonFile(conditions_file, q2::kMaxConditionsFileBytes, &root, &error)) {
      std::fprintf(stderr, "q2tool branch: %s\n", error.c_str());
      return 1;
    }
    if (!ReadConditions(root, &conditions, &error)) {
      std::fprintf(stderr, "q2tool branch: %s: %s\n", conditions_file.c_str(), error.c_str());
      return 1;
    }
  }

  // Tested up front so that a missing chart is reported before a work directory is made.
  if (!q2::FileExists(q2::ResolvePath(file))) {
    std::fprintf(stderr, "q2tool branch: cannot read %s\n", file.c_str());
    return 1;
  }
  // Handed to the branch parser for its output, so it must stay in scope until the resolved text
  // has been read back below.
  TempDirectory work("q2tool-branch");
  if (work.path().empty()) {
    std::fprintf(stderr, "q2tool branch: cannot create a work directory\n");
    return 1;
  }
  // The same seed with the same chart and conditions repeats the same draws; without one, the
  // clock value changes them from run to run.
  q2::SeededRandom random(seeded ? seed : q2::TimeGetTime());
  std::string resolved_path = q2::BMSBranchParseMain("", file, conditions, work.path(), random);
  std::string resolved;
  // An empty path means the parser produced nothing; it is tested first so that no read is tried
  // on it.
  if (resolved_path.empty() || !ReadWholeFile(resolved_path, q2::kMaxChartFileBytes, &resolved)) {
    std::fprintf(stderr, "q2tool branch: cannot read %s\n", file.c_str());
    return 1;
  }
  // Written by byte count, so NUL bytes and line ends reach the stream as stored. Messages go to
  // stderr, which leaves nothing but chart text on standard output.
  std::fwrite(resolved.data(), 1, resolved.size(), stdout);
  // Flushing here brings out write errors still held back by buffering, such as a full disk, while
  // the exit code can still report them.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

Q2TOOL_COMMAND(branch, "branch", "FILE [--seed N] [--conditions FILE.json]",
               "resolve a chart's #RANDOM/#SWITCH/#STATICBRANCH blocks to standard output",
               RunBranch);

}  // namespace q2tool
