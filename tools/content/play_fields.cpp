/*
 * Computes the lane geometry of the playfields and paints the pictures that depend on it. Lanes
 * are laid out from left to right with a running x, and the finished field list then drives both
 * painters: the atlas takes the distinct colours and widths from it, the frame takes positions and
 * flags. A changed lane width therefore alters the names of the atlas parts as well as the frame.
 * The nine-button field is part of the list, but the atlas passes over it.
 */
#include "tools/content/play_fields.h"

#include <algorithm>
#include <set>
#include <utility>

namespace q2content {
namespace {

constexpr int kSingleScratch = 64, kSingleKey = 42;
constexpr int kDoubleScratch = 36, kDoubleKey = 24, kSideGap = 12;
constexpr int kWhite = 0, kBlue = 3, kRed = 4;

Colour FieldDarker(Colour c, double t) {
  return Mix(c, Hex(0x000000), t);
}
Colour FieldLighter(Colour c, double t) {
  return Mix(c, Hex(0xFFFFFF), t);
}

// One side of keys and turntable from `x`: keys 1..keys (lanes 1-5, 8, 9),
// the scratch (lane 6) on the left of side 1 and on the right of side 2.
int AddSide(int side, int keys, int key_width, int scratch_width, int x,
            std::vector<FieldLane>* lanes) {
  // Lane digits in key order, so keys 6 and 7 become lanes 8 and 9 and leave 6 to the scratch. The
  // table limits keys to seven; five-key fields use its first five entries.
  const char* const kKeyLanes[7] = {"1", "2", "3", "4", "5", "8", "9"};
  const std::string digit = std::to_string(side);
  // Captures x by reference, so the scratch advances the same running position as the keys,
  // whichever side of them it is placed on.
  auto scratch = [&] {
    lanes->push_back({digit + "6", x, scratch_width, kRed, true, false});
    x += scratch_width;
  };
  if (side == 1) scratch();
  for (int k = 0; k < keys; ++k) {
    // k counts from 0, so an odd k is an even-numbered key: k = 1 is key 2, blue and in the upper
    // row.
    const bool even = k % 2 == 1;
    lanes->push_back({digit + kKeyLanes[k], x, key_width, even ? kBlue : kWhite, false, even});
    x += key_width;
  }
  if (side == 2) scratch();
  return x;
}

PlayField KeysField(const char* layout, const char* line_type, int keys, bool both_sides) {
  PlayField field{layout, line_type, std::string("_") + layout, {}, 0};
  const int key = both_sides ? kDoubleKey : kSingleKey;
  const int scratch = both_sides ? kDoubleScratch : kSingleScratch;
  int x = AddSide(1, keys, key, scratch, kFieldLeft, &field.lanes);
  if (both_sides) x = AddSide(2, keys, key, scratch, x + kSideGap, &field.lanes);
  // x already includes the left margin, so this adds an equal one on the right. For 14k the lanes
  // take 204 + 12 + 204 = 420 between the margins.
  field.width = x + kFieldLeft;
  return field;
}

void PaintNote(ArgbImage* img, const Rect& r, Colour colour) {
  RoundedRect(img, r.left, r.top, r.right, r.bottom, 4, FieldLighter(colour, 0.35),
              FieldDarker(colour, 0.15), 1.0);
  FillRect(img, r.left + 3, r.top + 2, r.right - 3, r.top + 4, Hex(0xFFFFFF), 0.55);
}

}  // namespace

std::vector<PlayField> PlayFields() {
  std::vector<PlayField> fields;
  PlayField nine{"9b", "9BUTTON", "", {}, kFrameWidth};
  for (int b = 0; b < 9; ++b) {
    std::string line(1, b < 5 ? '1' : '2');
    line += std::to_string(b < 5 ? b + 1 : b - 3);
    nine.lanes.push_back(
        {line, kFieldLeft + b * kLaneWidth, kLaneWidth, kButtonColour[b], false, b % 2 == 1});
  }
  fields.push_back(std::move(nine));
  fields.push_back(KeysField("5k", "5KEY", 5, false));
  fields.push_back(KeysField("7k", "7KEY", 7, false));
  fields.push_back(KeysField("10k", "10KEY", 5, true));
  fields.push_back(KeysField("14k", "14KEY", 7, true));
  return fields;
}

Atlas MakeLaneAtlas(const std::vector<PlayField>& fields) {
  Atlas atlas("play_lanes.png", 1024, 512);
  ArgbImage& img = atlas.image();
  // Sets keep a part from being placed twice when layouts share it, as 5k and 7k do with their 42
  // px keys, and give a fixed placing order.
  std::set<std::pair<int, int>> parts;  // (colour, note width)
  std::set<int> widths, bars;
  for (const PlayField& field : fields) {
    if (field.layout == "9b") continue;
    bars.insert(field.width - 2 * kFieldLeft);
    for (const FieldLane& lane : field.lanes) {
      parts.insert({lane.colour, lane.note_width()});
      widths.insert(lane.note_width());
    }
  }
  // The tall beams first: they fill one row.
  for (const auto& [c, w] : parts) {
    // Frame 0 has strength 0.55, and frames 1 to 3 fade through 0.4125, 0.275 and 0.1375. Squaring
    // t makes a beam grow from nothing at its top; halfway down it has a quarter of its strength.
    for (int f = 0; f < 4; ++f) {
      const Rect beam = atlas.Place(
          "beam_" + std::to_string(c) + "_" + std::to_string(w) + "_" + std::to_string(f), w,
          kBeamHeight);
      const double strength = f == 0 ? 0.55 : 0.55 * (4 - f) / 4.0;
      for (int y = beam.top; y < beam.bottom; ++y) {
        const double t = double(y - beam.top) / kBeamHeight;
        FillRect(&img, beam.left, y, beam.right, y + 1, Hex(kColourValues[c]), strength * t * t);
      }
    }
  }
  for (const auto& [c, w] : parts) {
    const Colour colour = Hex(kColourValues[c]);
    const std::string n = std::to_string(c) + "_" + std::to_string(w);
    PaintNote(&img, atlas.Place("note_" + n, w, kNoteHeight), colour);
    PaintNote(&img, atlas.Place("ln_top_" + n, w, kNoteHeight), colour);
    const Rect body = atlas.Place("ln_body_" + n, w, 16);
    // Narrow notes get a thinner inset so that enough body remains: a 22 px note keeps 18, a 40 px
    // note keeps 32.
    const int inset = w >= 30 ? 4 : 2;
    FillRect(&img, body.left + inset, body.top, body.right - inset, body.bottom,
             FieldDarker(colour, 0.25), 0.75);
    FillRect(&img, body.left + inset, body.top, body.left + inset + 2, body.bottom,
             FieldLighter(colour, 0.3), 0.9);
    FillRect(&img, body.right - inset - 2, body.top, body.right - inset, body.bottom,
             FieldLighter(colour, 0.3), 0.9);
    const Rect bottom = atlas.Place("ln_bottom_" + n, w, kNoteHeight);
    RoundedRect(&img, bottom.left, bottom.top, bottom.right, bottom.bottom, 4,
                FieldLighter(colour, 0.2), FieldDarker(colour, 0.3), 1.0);
    FillRect(&img, bottom.left + 3, bottom.bottom - 4, bottom.right - 3, bottom.bottom - 2,
             Hex(0xFFFFFF), 0.5);
  }
  for (int w : widths) {
    const Rect mine = atlas.Place("mine_" + std::to_string(w), w, kNoteHeight);
    RoundedRect(&img, mine.left, mine.top, mine.right, mine.bottom, 4, Hex(0x301018), Hex(0x180808),
                1.0);
    // Whole stripes only: a 40 px mine gets 5, spaced 34 / 5 = 6.8 apart. The cast to double below
    // keeps that fraction.
    const int stripes = w / 8;
    for (int i = 0; i < stripes; ++i) {
      const double x = mine.left + 3 + i * double(w - 6) / stripes;
      FillRect(&img, x, mine.top + 2, x + 4, mine.bottom - 2, Hex(0xFF3040), 0.95);
    }
  }
  for (int w : bars) {
    for (int f = 0; f < 2; ++f) {
      const Rect bar = atlas.Place("judgebar_" + std::to_string(w) + "_" + std::to_string(f), w, 8);
      FillRect(&img, bar.left, bar.top, bar.right, bar.bottom, Hex(0xFF3050), f ? 1.0 : 0.85);
      FillRect(&img, bar.left, bar.top + 3, bar.right, bar.top + 5, Hex(0xFFFFFF), f ? 0.8 : 0.45);
    }
  }
  return atlas;
}

ArgbImage MakeFieldFrame(const PlayField& field) {
  ArgbImage frame(field.width, 768, 0x00000000);
  FillRect(&frame, 0, 0, field.width, 768, Hex(0x05060C), 0.96);
  for (const FieldLane& lane : field.lanes) {
    const Colour tint = Hex(kColourValues[lane.colour]);
    FillRect(&frame, lane.x, 0, lane.x + lane.width, kJudgeY,
             Mix(Hex(0x0A0C16), tint, lane.scratch ? 0.10 : 0.06), 1.0);
    FillRect(&frame, lane.x, 0, lane.x + 1, kJudgeY, Hex(0x3A4070), 0.8);
    FillRect(&frame, lane.x + lane.width - 1, 0, lane.x + lane.width, kJudgeY, Hex(0x3A4070), 0.8);
  }
  // The lanes (not their edges) let a chart's back picture (#BACKBMP, drawn
  // behind the frame) show through, dimmed.
  for (const FieldLane& lane : field.lanes) {
    // Replaces the alpha with 0xB4, about 71 %, and keeps the colour. This has to follow the lane
    // fills, which are painted at full opacity, and it spares the edge column on both sides of a
    // lane.
    for (int y = 0; y < kJudgeY; ++y) {
      for (int x = lane.x + 1; x < lane.x + lane.width - 1; ++x) {
        uint32_t& pixel = frame.at(x, y);
        pixel = (pixel & 0x00FFFFFFu) | 0xB4000000u;
      }
    }
  }
  FillRect(&frame, 0, 0, kFieldLeft, 768, Hex(0x20244A), 1.0);
  FillRect(&frame, field.width - kFieldLeft, 0, field.width, 768, Hex(0x20244A), 1.0);
  // The deck under the judge line: a turntable for each scratch, the keys
  // in two rows (keys 2, 4, 6 above).
  RoundedRect(&frame, 4, kJudgeY + 12, field.width - 4, 764, 12, Hex(0x1C2040), Hex(0x0C0E1E), 1.0);
  // A second pass over the lanes, because the deck panel just painted would cover anything drawn
  // here earlier.
  for (const FieldLane& lane : field.lanes) {
    const double cx = lane.x + lane.width / 2.0;
    const Colour c = Hex(kColourValues[lane.colour]);
    if (lane.scratch) {
      // The radius goes 2 px beyond half the lane: 34 for a 64 px scratch, 20 for a 36 px one. The
      // cap of 60 takes effect for lanes wider than 116 px.
      const double r = std::min(lane.width / 2.0 + 2, 60.0);
      const double cy = kJudgeY + 76;
      Glow(&frame, cx, cy, r + 8, c, 0.25);
      RoundedRect(&frame, cx - r, cy - r, cx + r, cy + r, r, Hex(0x2A2E44), Hex(0x101220), 1.0);
      Ring(&frame, cx, cy, r * 0.8, 2, FieldLighter(c, 0.2), 0.8);
      Ring(&frame, cx, cy, r * 0.25, 3, c, 0.9);
      continue;
    }
    const double half = lane.width / 2.0 - 3;
    // Keys are 40 high, so the upper row spans 32 to 72 below the judge line and the lower row 80
    // to 120, leaving 8 px between them.
    const double cy = lane.upper ? kJudgeY + 52 : kJudgeY + 100;
    RoundedRect(&frame, cx - half, cy - 20, cx + half, cy + 20, 5, FieldLighter(c, 0.25),
                FieldDarker(c, 0.35), 1.0);
    RoundedFrame(&frame, cx - half, cy - 20, cx + half, cy + 20, 5, 2, FieldDarker(c, 0.6), 0.8);
  }
  return frame;
}

}  // namespace q2content
