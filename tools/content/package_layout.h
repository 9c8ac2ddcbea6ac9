// Where the default package's files lie, shared by the generators that
// write them and by the ones that refer to them (mode files, chart lists,
// skins).
#pragma once

namespace q2content {

// The default package's directory beside the program.
inline constexpr const char* kPackageDir = "Paper Parade 3";
// Chart folders inside the package: the free mode searches the first; the
// second holds the chart that a chart-list file unlocks.
inline constexpr const char* kChartDir = "charts";
inline constexpr const char* kBonusDir = "bonus";
// The package's skins, relative to the package directory.
inline constexpr const char* kSkinDir = "skin";
// The data root's skins, used by direct play.
inline constexpr const char* kDataSkinDir = "quorel2_data/skin";

}  // namespace q2content
