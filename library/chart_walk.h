// The walk of a search folder for its chart files, in list order: depth
// first, the subfolders of a folder (by name, hidden ones left out) before
// its own charts, which go by extension (".bms", ".bme", ".bml", ".pms",
// ".q2s", ".bmson", any letter case) and then by name. A folder reached a
// second time (through a link) is not walked again; the first path to it
// in list order is the one its charts are listed under.
//
// Several threads read folders at the same time; the order, the paths and
// which copy of a linked folder counts are decided afterwards, exactly as
// one thread walking the tree would decide them.
#pragma once

#include <string>
#include <vector>

#include "library/library_scan.h"

namespace q2 {

// Appends the charts below and in `directory` (absolute) to `out`; each
// records the absolute folder it was found in as its bms_directory text.
// `threads` folder readers (at least one). With `progress`, the folder being
// read and the charts found are reported there, and a cancelled progress
// ends the walk early (what was found is appended).
void WalkChartFolder(const std::string& directory, int threads, ScanProgress* progress,
                     std::vector<ChartSource>* out);

// Index into the chart extensions of a file name's extension (any letter
// case), or -1.
int ChartExtensionIndex(std::string_view name);

}  // namespace q2
