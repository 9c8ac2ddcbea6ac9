// Writing key files, the input XML files of the key assignment (format in
// play/play_key_assign.h), and the layouts whose files the settings screen
// edits.
//
// A save changes only the `dxi_index` children of the lines it is given:
// every other line, element, attribute and comment of the file stays. A
// missing file is created; a file that exists but does not read as XML with
// an `input` root is never overwritten. Files are replaced atomically
// (base/atomic_file.h). Plain functions; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "play/play_key_assign.h"

namespace q2 {

// One lane of a layout: the chart channel it plays and how it is shown.
struct KeyLane {
  int side = 1;  // 1 or 2
  int lane = 1;  // 0..35, the channel's second character in base 36
  std::string label;
};

// A button layout with its key file (relative to the data root's
// "settings/input" folder) and its lanes from left to right.
struct KeyLayout {
  std::string name;
  std::string file;
  std::vector<KeyLane> lanes;
};

// The layouts the game knows, in the order the settings screen shows them:
// 9b, 5k, 7k, 10k, 14k; lanes in drawing order (the scratch left of side
// 1's keys, right of side 2's).
const std::vector<KeyLayout>& KnownKeyLayouts();

// The channel text of a lane: the side digit and the lane in base 36
// (upper case), e.g. "11", "2A".
std::string KeyChannelText(int side, int lane);

// A lane and the codes it gets (a negative code is not written; all
// negative clears the lane).
struct KeyLaneCodes {
  int side = 1;
  int lane = 1;
  PlayKeyAssign::LaneCodes codes{-1, -1, -1, -1};
};

// Writes the codes of `lanes` into the key file `path`. The first `line`
// of each lane's channel (matched as the reader matches it) gets the new
// `dxi_index` children in place of its old ones; later lines of the same
// channel lose theirs, so the file reads back as written; a lane without a
// line gets one at the end of `input_list`. False with the reason in
// `*error` when the file is not a key file or cannot be written (it then
// stays as it was).
bool SaveKeyFileLanes(const std::string& path, const std::vector<KeyLaneCodes>& lanes,
                      std::string* error = nullptr);

}  // namespace q2
