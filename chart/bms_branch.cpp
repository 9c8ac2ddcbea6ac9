#include "chart/bms_branch.h"

#include <cstdio>
#include <vector>

#include "base/bms_number_text.h"
#include "chart/bmson.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/trace.h"

namespace q2 {
namespace {

using bms_numbers::LeadingInt;
using bms_numbers::LeadingInt64;
using bms_numbers::LeadingReal;

// Blocks nested deeper than this end the resolution as an unterminated block
// would: the chart is malformed, and the recursion must not exhaust the stack.
constexpr int kMaxNesting = 200;

enum class CompareOp { kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual };

CompareOp ParseOp(std::string_view op) {
  if (op == "!=") return CompareOp::kNotEqual;
  if (op == "<") return CompareOp::kLess;
  if (op == "<=") return CompareOp::kLessEqual;
  if (op == ">") return CompareOp::kGreater;
  if (op == ">=") return CompareOp::kGreaterEqual;
  return CompareOp::kEqual;  // "=" and every unknown operator
}

template <typename T>
bool Compare(T record, CompareOp op, T written) {
  switch (op) {
    case CompareOp::kEqual:
      return record == written;
    case CompareOp::kNotEqual:
      return record != written;
    case CompareOp::kLess:
      return record < written;
    case CompareOp::kLessEqual:
      return record <= written;
    case CompareOp::kGreater:
      return record > written;
    case CompareOp::kGreaterEqual:
      return record >= written;
  }
  return false;
}

// Booleans know only equality: "=", "<=" and ">=" test it, the others its
// opposite.
bool CompareBool(bool record, CompareOp op, bool written) {
  bool equal = record == written;
  switch (op) {
    case CompareOp::kEqual:
    case CompareOp::kLessEqual:
    case CompareOp::kGreaterEqual:
      return equal;
    default:
      return !equal;
  }
}

// "12/25", "22:00", "3-1": two numbers joined by one of the separators; -1
// when the text does not hold two parts. 64-bit, as each part may be as
// large as an int.
int64_t PairValue(std::string_view value) {
  std::vector<std::string> parts = SplitText(value, "/-:;,.");
  if (parts.size() < 2) return -1;
  return static_cast<int64_t>(LeadingInt(parts[0])) * 100 + LeadingInt(parts[1]);
}

const bool* BoolField(std::string_view rule, const BranchConditions& c) {
  if (rule == "PLAY") return &c.played;
  if (rule == "CLEAR") return &c.cleared;
  if (rule == "EASYCLEAR") return &c.easy_cleared;
  if (rule == "HARDCLEAR") return &c.hard_cleared;
  if (rule == "FULLCOMBO") return &c.full_combo;
  if (rule == "ALLGREAT") return &c.all_great;
  if (rule == "ALLCOOL") return &c.all_cool;
  return nullptr;
}

const int* IntField(std::string_view rule, const BranchConditions& c) {
  if (rule == "PERFECT") return &c.perfect_count;
  if (rule == "COOL") return &c.cool_count;
  if (rule == "GREAT") return &c.great_count;
  if (rule == "GOOD") return &c.good_count;
  if (rule == "OK") return &c.ok_count;
  if (rule == "MISS") return &c.miss_count;
  if (rule == "TOTAL_PERFECT") return &c.total_perfect;
  if (rule == "TOTAL_COOL") return &c.total_cool;
  if (rule == "TOTAL_GREAT") return &c.total_great;
  if (rule == "TOTAL_GOOD") return &c.total_good;
  if (rule == "TOTAL_OK") return &c.total_ok;
  if (rule == "TOTAL_MISS") return &c.total_miss;
  if (rule == "TOTAL_NOTES") return &c.total_notes;
  if (rule == "PLAYCOUNT") return &c.play_count;
  if (rule == "TOTALCOUNT") return &c.total_play_count;
  if (rule == "LAUNCH") return &c.launch_count;
  if (rule == "TOTALRUNNING") return &c.total_running_time;
  if (rule == "SCORE") return &c.best_score;
  if (rule == "MAXCOMBO") return &c.best_max_combo;
  return nullptr;
}

const double* RealField(std::string_view rule, const BranchConditions& c) {
  if (rule == "PERFECT_RATE") return &c.perfect_rate;
  if (rule == "COOL_RATE") return &c.cool_rate;
  if (rule == "GREAT_RATE") return &c.great_rate;
  if (rule == "GOOD_RATE") return &c.good_rate;
  if (rule == "OK_RATE") return &c.ok_rate;
  if (rule == "HITRATE") return &c.hit_rate;
  return nullptr;
}

// The chosen value of a #RANDOM / #SWITCH block declaring `n`: 1..n, or 0
// when n < 1.
int ChooseValue(int n, RandomSource& random) {
  return n < 1 ? 0 : random.Next() % n + 1;
}

// Walks the '#' lines of a chart text and writes the chosen ones. Every
// block processor returns false when the text ends inside its block (or the
// nesting gets too deep); the callers then stop reading.
class BranchResolver {
 public:
  BranchResolver(std::string_view text, const BranchConditions& conditions, RandomSource& random,
                 std::string* out)
      : text_(text), conditions_(conditions), random_(random), out_(out) {
    // A UTF-8 byte-order mark is no part of the first line.
    if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
  }

  bool Run() {
    while (NextLine()) {
      bool ok = true;
      if (StartBlock(0, &ok)) {
        if (!ok) return false;
        continue;
      }
      Write();
    }
    return true;
  }

 private:
  // The next line whose first character is '#' (every other line is dropped
  // here and never reaches the output); false at the end of the text.
  bool NextLine() {
    while (position_ < text_.size()) {
      size_t end = text_.find('\n', position_);
      end = end == std::string_view::npos ? text_.size() : end + 1;
      line_ = CommandPart(text_.substr(position_, end - position_));
      position_ = end;
      if (line_.empty() || line_[0] != '#') continue;
      if (line_.size() >= 2 && line_[1] >= '0' && line_[1] <= '9') {
        // A channel line: no command starts with a digit, so its tokens
        // are never looked at.
        tokens_.clear();
        return true;
      }
      SplitToBuffers(ToUpper(line_), " \t\r\n", &tokens_);
      return true;
    }
    return false;
  }

  // A line from its '#' on when only spaces, tabs and CRs (the CR of a
  // LF+CR line end) stand before it, as other players read indented lines;
  // otherwise the line as it is.
  static std::string_view CommandPart(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first != 0 && first != std::string_view::npos && line[first] == '#') {
      line.remove_prefix(first);
    }
    return line;
  }

  // The first token of the next '#' line, upper-cased, without reading it.
  std::string PeekCommand() const {
    size_t position = position_;
    while (position < text_.size()) {
      size_t end = text_.find('\n', position);
      end = end == std::string_view::npos ? text_.size() : end + 1;
      std::string_view line = CommandPart(text_.substr(position, end - position));
      position = end;
      if (line.empty() || line[0] != '#') continue;
      size_t word_end = line.find_first_of(" \t\r\n");
      return ToUpper(line.substr(0, word_end));
    }
    return "";
  }

  // After the #ENDIF of the #IF for the declared (highest) value: the block
  // goes on only when more #IF groups or its #ENDRANDOM follow. Charts that
  // leave out #ENDRANDOM are closed there, while a block with several groups
  // of #IF sections (or with a nested block before its own #ENDRANDOM) is
  // not cut short, which would write every variant of its later sections.
  bool RandomBlockGoesOn() const {
    std::string next = PeekCommand();
    return next == "#IF" || next == "#ENDRANDOM";
  }

  bool Is(const char* word) const { return !tokens_.empty() && tokens_[0] == word; }
  // The leading decimal integer of the second token; 0 when absent.
  int Number() const { return tokens_.size() < 2 ? 0 : LeadingInt(tokens_[1]); }
  void Write() { out_->append(line_.data(), line_.size()); }

  // The condition of a #STATICBRANCH line: one condition (four tokens) or two
  // joined by "AND" / "OR" (eight tokens); any other shape is false. Both
  // conditions are always tested, so a "PROBABILITY" draw happens whatever
  // the other condition gives.
  bool StaticCondition() const {
    const std::vector<std::string>& t = tokens_;
    if (t.size() == 4) return BranchConditionHolds(t[1], t[2], t[3], conditions_, random_);
    if (t.size() == 8 && (t[4] == "AND" || t[4] == "OR")) {
      bool first = BranchConditionHolds(t[1], t[2], t[3], conditions_, random_);
      bool second = BranchConditionHolds(t[5], t[6], t[7], conditions_, random_);
      return t[4] == "AND" ? first && second : first || second;
    }
    return false;
  }

  // A line that starts a block is processed as that block (true, with *ok
  // its result); any other line is left to the caller (false).
  bool StartBlock(int depth, bool* ok) {
    if (Is("#RANDOM")) {
      int declared = Number();
      *ok = RandomBlock(ChooseValue(declared, random_), declared, depth + 1);
    } else if (Is("#SWITCH")) {
      *ok = SwitchBlock(ChooseValue(Number(), random_), depth + 1);
    } else if (Is("#SETSWITCH")) {
      *ok = SwitchBlock(Number(), depth + 1);
    } else if (Is("#STATICBRANCH")) {
      *ok = StaticBlock(StaticCondition(), depth + 1);
    } else {
      return false;
    }
    return true;
  }

  // The same for a block inside a branch that is not taken: it is skipped.
  bool SkipBlock(int depth, bool* ok) {
    if (Is("#RANDOM")) {
      *ok = SkipRandom(Number(), depth + 1);
    } else if (Is("#SWITCH") || Is("#SETSWITCH")) {
      *ok = SkipSwitch(depth + 1);
    } else if (Is("#STATICBRANCH")) {
      *ok = SkipStatic(depth + 1);
    } else {
      return false;
    }
    return true;
  }

  // Lines of a taken part of a block: nested blocks are processed, other
  // lines written.
  bool Process(int depth) {
    bool ok = true;
    if (StartBlock(depth, &ok)) return ok;
    Write();
    return true;
  }

  // #RANDOM with the chosen value `value` of `declared`. The #ENDIF of the
  // #IF for the declared (highest) value closes the block as #ENDRANDOM does
  // unless the block goes on (RandomBlockGoesOn), so charts that leave out
  // #ENDRANDOM still resolve.
  bool RandomBlock(int value, int declared, int depth) {
    if (depth > kMaxNesting) return false;
    while (NextLine()) {
      if (Is("#ENDRANDOM")) return true;
      if (!Is("#IF")) {
        if (!Process(depth)) return false;
        continue;
      }
      int tested = Number();
      bool active = tested == value;
      for (;;) {
        if (!NextLine()) return false;
        if (Is("#ENDIF")) {
          if (tested == declared && !RandomBlockGoesOn()) return true;
          break;
        }
        if (Is("#ELSE")) {
          active = !active;
          continue;
        }
        bool ok = true;
        if (active ? StartBlock(depth, &ok) : SkipBlock(depth, &ok)) {
          if (!ok) return false;
          continue;
        }
        if (active) Write();
      }
    }
    return false;
  }

  bool SkipRandom(int declared, int depth) {
    if (depth > kMaxNesting) return false;
    bool in_highest_if = false;
    while (NextLine()) {
      if (Is("#ENDRANDOM")) return true;
      if (Is("#RANDOM")) {
        if (!SkipRandom(Number(), depth + 1)) return false;
      } else if (Is("#IF")) {
        in_highest_if = Number() == declared;
      } else if (Is("#ENDIF")) {
        if (in_highest_if && !RandomBlockGoesOn()) return true;
        in_highest_if = false;
      }
    }
    return false;
  }

  // #SWITCH / #SETSWITCH with the value `value`. Lines before the first case
  // are processed; the first of a matching #CASE and a #DEF decides.
  bool SwitchBlock(int value, int depth) {
    if (depth > kMaxNesting) return false;
    while (NextLine()) {
      if (Is("#ENDSW")) return true;
      if (Is("#CASE")) {
        if (Number() == value) return WriteCases(depth);
        // Scan for a matching case or a default without writing.
        for (;;) {
          if (!NextLine()) return false;
          if (Is("#ENDSW")) return true;
          if ((Is("#CASE") && Number() == value) || Is("#DEF")) return WriteCases(depth);
          if (Is("#SWITCH") || Is("#SETSWITCH")) {
            if (!SkipSwitch(depth + 1)) return false;
          }
        }
      }
      if (Is("#DEF")) return WriteDefault(depth);
      if (!Process(depth)) return false;
    }
    return false;
  }

  // After a matching #CASE: cases fall through into the next one until a
  // #SKIP; after it nothing is written until #ENDSW.
  bool WriteCases(int depth) {
    bool skipped = false;
    while (NextLine()) {
      if (Is("#ENDSW")) return true;
      if (skipped) {
        if (Is("#SWITCH") || Is("#SETSWITCH")) {
          if (!SkipSwitch(depth + 1)) return false;
        }
        continue;
      }
      if (Is("#SKIP")) {
        skipped = true;
        continue;
      }
      if (Is("#CASE") || Is("#DEF")) continue;
      if (!Process(depth)) return false;
    }
    return false;
  }

  // A #DEF met before any matching case: everything up to #ENDSW is taken;
  // #SKIP has no effect here.
  bool WriteDefault(int depth) {
    while (NextLine()) {
      if (Is("#ENDSW")) return true;
      if (Is("#SKIP")) continue;
      if (!Process(depth)) return false;
    }
    return false;
  }

  bool SkipSwitch(int depth) {
    if (depth > kMaxNesting) return false;
    while (NextLine()) {
      if (Is("#ENDSW")) return true;
      if (Is("#SWITCH") || Is("#SETSWITCH")) {
        if (!SkipSwitch(depth + 1)) return false;
      }
    }
    return false;
  }

  bool StaticBlock(bool holds, int depth) {
    if (depth > kMaxNesting) return false;
    while (NextLine()) {
      if (Is("#ENDSTATICBRANCH")) return true;
      if (Is("#STATICBRANCH_ELSE")) {
        holds = !holds;
        continue;
      }
      bool ok = true;
      if (holds ? StartBlock(depth, &ok) : SkipBlock(depth, &ok)) {
        if (!ok) return false;
        continue;
      }
      if (holds) Write();
    }
    return false;
  }

  bool SkipStatic(int depth) {
    if (depth > kMaxNesting) return false;
    while (NextLine()) {
      if (Is("#ENDSTATICBRANCH")) return true;
      if (Is("#STATICBRANCH")) {
        if (!SkipStatic(depth + 1)) return false;
      }
    }
    return false;
  }

  std::string_view text_;
  size_t position_ = 0;
  const BranchConditions& conditions_;
  RandomSource& random_;
  std::string* out_;
  std::string_view line_;            // as read, with its line end
  std::vector<std::string> tokens_;  // of the upper-cased line
};

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  return ReadRegularFile(path, kMaxChartFileBytes, bytes) == FileReadStatus::kRead;
}

bool IsAbsoluteOrDrivePath(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  return path.size() > 1 && path[1] == ':';
}

}  // namespace

bool BranchConditionHolds(std::string_view rule, std::string_view op, std::string_view value,
                          const BranchConditions& conditions, RandomSource& random) {
  if (rule.empty() || op.empty() || value.empty()) return false;
  CompareOp compare = ParseOp(op);
  if (const bool* field = BoolField(rule, conditions)) {
    bool written = ToUpper(value) == "TRUE" || LeadingInt(value) > 0;
    return CompareBool(*field, compare, written);
  }
  if (const int* field = IntField(rule, conditions)) {
    return Compare<int64_t>(*field, compare, LeadingInt(value));
  }
  if (const double* field = RealField(rule, conditions)) {
    return Compare<double>(*field, compare, LeadingReal(value));
  }
  if (rule == "RUNNINGTIME") {
    return Compare<int64_t>(conditions.running_time, compare, LeadingInt64(value));
  }
  if (rule == "DATE" || rule == "TIME") {
    const int64_t written = PairValue(value);
    if (written < 0) return false;
    const LocalTime& now = conditions.now;
    const int64_t record =
        rule == "DATE" ? int64_t{now.month} * 100 + now.day : int64_t{now.hour} * 100 + now.minute;
    return Compare<int64_t>(record, compare, written);
  }
  if (rule == "PROBABILITY") {
    return Compare<int>(random.Next() % 100 + 1, compare, LeadingInt(value));
  }
  return false;
}

std::string ResolveBranches(std::string_view chart_text, const BranchConditions& conditions,
                            bool* complete, RandomSource& random) {
  std::string out;
  out.reserve(chart_text.size());
  BranchResolver resolver(chart_text, conditions, random, &out);
  bool finished = resolver.Run();
  if (complete) *complete = finished;
  return out;
}

std::string BMSBranchParseMain(const std::string& base_dir, const std::string& chart_path,
                               const BranchConditions& conditions, const std::string& work_dir,
                               RandomSource& random) {
  std::string input_path = chart_path;
  if (!base_dir.empty() && !IsAbsoluteOrDrivePath(chart_path)) {
    input_path = base_dir;
    if (input_path.back() != '/' && input_path.back() != '\\') input_path += '/';
    input_path += chart_path;
  }
  input_path = ResolvePath(input_path);

  std::string output_path = work_dir;
  if (!output_path.empty() && output_path.back() != '/' && output_path.back() != '\\') {
    output_path += '/';
  }
  output_path += RandomAlnumText(63, random);

  std::string chart_text;
  if (!ReadWholeFile(input_path, &chart_text)) {
    DebugTrace("BMSBranchParseMain: fopen() failed.\n");
    return "";
  }
  // "x": never reuse or follow an existing entry of the work directory.
  FILE* out = std::fopen(output_path.c_str(), "wbx");
  if (!out) {
    DebugTrace("BMSBranchParseMain: fopen() failed.\n");
    return "";
  }
  // A bmson document has no branches and is copied as it stands.
  bool complete = true;
  std::string resolved = LooksLikeBmson(chart_text)
                             ? std::move(chart_text)
                             : ResolveBranches(chart_text, conditions, &complete, random);
  bool written = std::fwrite(resolved.data(), 1, resolved.size(), out) == resolved.size();
  written = std::fclose(out) == 0 && written;
  if (!written) {
    DebugTrace("BMSBranchParseMain: write failed.\n");
    std::remove(output_path.c_str());
    return "";
  }
  if (complete) {
    DebugTrace("BMSBranchParseMain: %s\n", output_path.c_str());
  } else {
    DebugTrace("BMSBranchParseMain: failed.\n");
  }
  return output_path;
}

std::string BMSBranchParseMain(const std::string& base_dir, const std::string& chart_path,
                               const BranchConditions& conditions) {
  return BMSBranchParseMain(base_dir, chart_path, conditions, kBranchWorkDirectory);
}

}  // namespace q2
