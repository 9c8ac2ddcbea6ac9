// The playfields of the play skins, one per game layout: where each lane
// lies in the mainframe, how wide it is and its colour. The nine-button
// field is the one of skin_art.h; the keys-and-turntable fields put the
// turntable (scratch) as a wider lane on the outer side of each side: left
// of side 1, right of side 2.
//
//   5k / 7k     scratch 64 px, keys 42 px
//   10k / 14k   scratch 36 px, keys 24 px, 12 px between the sides
#pragma once

#include <string>
#include <vector>

#include "tools/content/canvas.h"
#include "tools/content/skin_art.h"

namespace q2content {

struct FieldLane {
  std::string line;  // the skin's "line" attribute: side digit, lane in base 36
  int x = 0;         // left edge in the mainframe
  int width = 0;
  int colour = 0;  // index into kColourValues
  bool scratch = false;
  bool upper = false;  // a key of the upper row of the deck
  int note_width() const { return width - 2; }
};

struct PlayField {
  std::string layout;     // "9b", "5k", "7k", "10k", "14k"
  std::string line_type;  // the skin's "line_type": "9BUTTON", "5KEY", ...
  std::string suffix;     // of the file names: "" for 9b, "_7k" ...
  std::vector<FieldLane> lanes;
  int width = 0;  // of the mainframe
};

// Every field, the nine buttons first.
std::vector<PlayField> PlayFields();

// "play_lanes.png": the lane parts of the keys-and-turntable fields, by
// colour c and note width w: "note_<c>_<w>", "ln_top_<c>_<w>",
// "ln_body_<c>_<w>", "ln_bottom_<c>_<w>", "mine_<w>", "beam_<c>_<w>_<f>"
// (f 0 held, 1..3 fading), and the judge bars "judgebar_<w>_<f>" of a
// field's width w.
Atlas MakeLaneAtlas(const std::vector<PlayField>& fields);
// The mainframe picture of a keys-and-turntable field.
ArgbImage MakeFieldFrame(const PlayField& field);

}  // namespace q2content
