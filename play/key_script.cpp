/*
 * Builds lists of lane key changes, either from the text of a presses file or from a chart's own
 * notes. Text goes through a line loop that splits each line into words, checks them and gathers
 * the changes in a local list, which replaces the caller's list only once the whole text has
 * parsed. Both sources end in the same stable sort by chart time.
 */
#include "play/key_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "chart/bms_play_data.h"
#include "platform/file_read.h"

namespace q2 {
namespace {

// The returned words are views into `line`, so they are valid only as long as the text behind it.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of a line leave `start` at its end; without this check they would add an
    // empty word and upset the word count.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool ParseNumber(std::string_view word, double* value) {
  // strtod needs a terminated string, which a view does not promise.
  std::string text(word);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The whole word must be used up, so "12x" is refused. strtod also accepts "inf" and "nan"; a
  // NaN would break the ordering the sort relies on.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParseInt(std::string_view word, int* value) {
  // from_chars takes no leading blank or plus sign, so "+1" is refused, as is a number too large
  // for int.
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return ec == std::errc() && ptr == word.data() + word.size();
}

void SortByTime(std::vector<ScriptedKeyChange>* changes) {
  std::stable_sort(changes->begin(), changes->end(),
                   [](const ScriptedKeyChange& a, const ScriptedKeyChange& b) {
                     return a.chart_ms < b.chart_ms;
                   });
}

}  // namespace

bool LoadKeyScriptFile(const std::string& path, std::vector<ScriptedKeyChange>* changes,
                       std::string* error) {
  std::string text;
  const FileReadStatus status = ReadRegularFile(path, kMaxPressesFileBytes, &text);
  if (status != FileReadStatus::kRead) {
    *error = FileReadMessage(path, status, kMaxPressesFileBytes);
    return false;
  }
  if (!ParseKeyScript(text, changes, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool ParseKeyScript(std::string_view text, std::vector<ScriptedKeyChange>* changes,
                    std::string* error) {
  std::vector<ScriptedKeyChange> parsed;
  int line_number = 0;
  size_t pos = 0;
  // `pos` steps one past each line end, so the loop stops after the last line with or without a
  // final newline. Empty text gives one blank line and succeeds with no changes.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    // Drops the carriage return of a CRLF line, which would otherwise stick to the last word and
    // make "down\r" an error.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;

    auto fail = [&](const std::string& reason) {
      if (error) *error = "line " + std::to_string(line_number) + ": " + reason;
      return false;
    };
    if (words.size() != 4) return fail("expected '<ms> <side> <lane> <down|up>'");
    ScriptedKeyChange change;
    if (!ParseNumber(words[0], &change.chart_ms))
      return fail("bad time '" + std::string(words[0]) + "'");
    if (!ParseInt(words[1], &change.side) || change.side < 1 || change.side > 2)
      return fail("side must be 1 or 2");
    if (!ParseInt(words[2], &change.lane) || change.lane < 0 || change.lane >= kLaneCount)
      return fail("lane must be 0..35");
    if (words[3] == "down") {
      change.down = true;
    } else if (words[3] == "up") {
      change.down = false;
    } else {
      return fail("expected 'down' or 'up', got '" + std::string(words[3]) + "'");
    }
    parsed.push_back(change);
  }
  SortByTime(&parsed);
  *changes = std::move(parsed);
  return true;
}

std::vector<ScriptedKeyChange> AutoplayScript(const BMSPlayData& chart,
                                              const std::function<double(double)>& due_ms) {
  constexpr double kReleaseAfterMs = 40;
  std::vector<ScriptedKeyChange> script;
  for (int side = 1; side <= 2; ++side) {
    const auto& lanes = side == 1 ? chart.playobj_data_p1 : chart.playobj_data_p2;
    for (int l = 0; l < kLaneCount; ++l) {
      const auto& objects = lanes[l].objects;
      std::vector<const PlayObject*> notes;
      for (const PlayObject& o : objects) {
        // Objects of other kinds are left out here, so they cannot count as the lane's next press
        // below.
        if (o.kind == kObjectUnjudged) notes.push_back(&o);
      }
      for (size_t i = 0; i < notes.size(); ++i) {
        const PlayObject& note = *notes[i];
        const double press = due_ms(note.position);
        double release;
        if (note.is_long_note()) {
          release = due_ms(note.end_position);
        } else {
          release = press + kReleaseAfterMs;
          if (i + 1 < notes.size()) {
            // Lets the key come up before the next press. Notes due at 1000 and 1060 ms give
            // min(1040, 1030), a release at 1030; with the second at 1200 it stays at 1040.
            release = std::min(release, press + (due_ms(notes[i + 1]->position) - press) / 2);
          }
        }
        script.push_back(ScriptedKeyChange{press, side, l, true});
        script.push_back(ScriptedKeyChange{release, side, l, false});
      }
    }
  }
  // The script was built lane by lane, so it needs sorting to interleave the lanes.
  SortByTime(&script);
  return script;
}

}  // namespace q2
