// Lane cover (from the top) and lift (from the bottom) of the play screen,
// in thousandths of the lane's height, kept per layout in
// "quorel2_data/settings/lane_cover.xml":
//
//   <lane_cover>
//     <layout name="9b"><cover>250</cover><lift>0</lift></layout>
//   </lane_cover>
//
// A layout without an entry has neither. Values outside 0..1000 are
// clamped, and cover + lift is at most 1000 (the lift gives way). The play
// changes them with a held key and the arrow keys and the game writes the
// file when the play ends.
//
// Main thread (the play screen reads a copy).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace q2 {

constexpr const char kLaneCoverSettingsPath[] = "quorel2_data/settings/lane_cover.xml";

struct LaneCover {
  int cover = 0;  // thousandths of the lane height, from the top
  int lift = 0;   // thousandths, from the bottom
  bool operator==(const LaneCover&) const = default;
};

// `cover` and `lift` in range: each 0..1000, lift lowered so the sum is at
// most 1000.
LaneCover ClampedLaneCover(LaneCover value);

class LaneCoverSettings {
 public:
  // Reads `path`; false (every layout without cover) when it is missing or
  // is not such a document. Entries without a name or with unreadable
  // numbers are skipped.
  bool Load(const std::string& path);
  // The same from the text of such a file.
  bool Parse(std::string_view xml_text);
  // Writes every layout's values to `path` (through a temporary file beside
  // it, so a failed write leaves the old file); false when it cannot.
  bool Save(const std::string& path) const;

  LaneCover Get(const std::string& layout) const;
  void Set(const std::string& layout, LaneCover value);

  const std::map<std::string, LaneCover>& layouts() const { return layouts_; }

 private:
  std::map<std::string, LaneCover> layouts_;
};

}  // namespace q2
