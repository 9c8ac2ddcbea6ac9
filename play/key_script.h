// Scripted key changes for headless play: a presses file, or the presses of
// autoplay. Times are chart milliseconds: 0 is the start of measure 0 (the
// play itself starts one second earlier, at the chart's start position).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace q2 {

class BMSPlayData;

struct ScriptedKeyChange {
  double chart_ms = 0;
  int side = 1;  // 1 or 2
  int lane = 0;  // 0..35
  bool down = false;
};

// One change per line, "<ms> <side> <lane> <down|up>" (ms a decimal number,
// side 1 or 2, lane 0..35); blank lines and lines whose first non-blank
// character is '#' are skipped. On a bad line: false, `error` = "line N:
// <reason>", and `changes` is left as it was. The result is in time order
// (lines with equal times keep their order).
bool ParseKeyScript(std::string_view text, std::vector<ScriptedKeyChange>* changes,
                    std::string* error);

// ParseKeyScript of the presses file `path`, read only when it is a regular
// file of at most kMaxPressesFileBytes (a FIFO or /dev/zero fails at once).
// On failure `error` names the file or the line.
bool LoadKeyScriptFile(const std::string& path, std::vector<ScriptedKeyChange>* changes,
                       std::string* error);

// Autoplay: a press at the due time of every playable note (kind 0) of both
// sides, a release 40 ms later (or halfway to the lane's next press when
// that comes first) for a normal note, and at its end for a long note.
// `due_ms` gives the chart time of a position. In time order.
std::vector<ScriptedKeyChange> AutoplayScript(const BMSPlayData& chart,
                                              const std::function<double(double)>& due_ms);

}  // namespace q2
