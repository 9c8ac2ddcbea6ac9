// A small play skin for the tests, the fuzz seeds and the frame-rate benchmark: one picture
// with a coloured cell per graphic, every lane of both sides filled.
//
// Canvas layout: mainframe at (100, 0), note band y 50..650, judge line
// at y 600 (judge bar at mainframe + (0, 600)). Lane l of side s is drawn at
// x = 100 + (s - 1) * 300 + l * 30 (the note offsets).
#pragma once

#include <string>

#include "platform/texture_image.h"

namespace q2test {

// Colours of the graphics' cells.
constexpr uint32_t kNoteColour = 0xFFFF0000;        // 20 x 5
constexpr uint32_t kLongTopColour = 0xFF00FF00;     // 20 x 5
constexpr uint32_t kLongCentreColour = 0xFF0000FF;  // 20 x 4
constexpr uint32_t kLongBottomColour = 0xFFFFFF00;  // 20 x 5
constexpr uint32_t kMineColour = 0xFFFF00FF;        // 20 x 5
constexpr uint32_t kJudgeBarColour = 0xFFFFFFFF;    // 200 x 2
// The three frames lie side by side in one 72 px wide fill, so they share a colour and can't be
// told apart by it.
constexpr uint32_t kExplosionColour = 0xFF00FFFF;   // 24 x 24, three frames
constexpr uint32_t kBeamColour = 0xFF404040;        // 20 x 50
constexpr uint32_t kJudgeColour = 0xFFFF8000;       // 40 x 10
constexpr uint32_t kEffectColour = 0xFF8000FF;      // 40 x 10
constexpr uint32_t kGaugeColour = 0xFF00C000;       // 200 x 10

// The picture "play.png": cells in rows.
inline q2::ArgbImage PlaySkinPicture() {
  // Cells reach x 250 (digit 9 spans 240..249) and y 120, so a new or larger cell must still fit
  // inside 256 x 128.
  q2::ArgbImage image(256, 128, 0xFF000000);
  // Takes a width and height rather than corners and doesn't clip: the caller keeps x0 + w and y0
  // + h within the picture.
  auto fill = [&](int x0, int y0, int w, int h, uint32_t c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) image.at(x, y) = c;
  };
  fill(0, 0, 20, 5, kNoteColour);
  fill(20, 0, 20, 5, kLongTopColour);
  fill(40, 0, 20, 4, kLongCentreColour);
  fill(60, 0, 20, 5, kLongBottomColour);
  fill(80, 0, 20, 5, kMineColour);
  fill(0, 10, 200, 2, kJudgeBarColour);
  fill(0, 20, 72, 24, kExplosionColour);
  fill(0, 50, 20, 50, kBeamColour);
  fill(100, 50, 40, 10, kJudgeColour);
  fill(100, 60, 40, 10, kEffectColour);
  fill(0, 110, 200, 10, kGaugeColour);
  // Digits 0..9 at y 70..80, 10 px each: colour 0xFF0000(20 + 20 d)
  for (int d = 0; d < 10; ++d) fill(150 + d * 10, 70, 10, 10, 0xFF000000u | uint32_t(20 + 20 * d));
  return image;
}

// Builds one animation element whose frames are cut from texture 0 in a row to the right. Each
// range is left, top, right, bottom, so Anim(0, 20, 24, 24, 3, 50) gives "0,20,24,44",
// "24,20,48,44" and "48,20,72,44".
inline std::string Anim(int x0, int y0, int w, int h, int frames = 1, int interval = 100,
                        bool beatsync = false) {
  std::string xml = "<animation><texture_index>0</texture_index><range_list>";
  for (int f = 0; f < frames; ++f) {
    xml += "<range>" + std::to_string(x0 + f * w) + "," + std::to_string(y0) + "," +
           std::to_string(x0 + (f + 1) * w) + "," + std::to_string(y0 + h) + "</range>";
  }
  xml += "</range_list><interval>" + std::to_string(interval) + "</interval>";
  if (beatsync) xml += "<beatsync>true</beatsync>";
  return xml + "</animation>\n";
}

// Animation indexes of the skin below.
enum PlaySkinAnim {
  // The values are positions in the animation list, so the order must match the Anim calls in
  // PlaySkinXml. The layout text there mostly repeats them as literal numbers (5 for the judge
  // bar, 6 for explosions), which have to change along with this order. The digits come last
  // because they take ten indexes, 11..20.
  kAnimNote,
  kAnimLongTop,
  kAnimLongCentre,
  kAnimLongBottom,
  kAnimMine,
  kAnimJudgeBar,
  kAnimExplosion,
  kAnimBeam,
  kAnimJudge,
  kAnimEffect,
  kAnimGauge,
  kAnimDigit0
};

// Writes the attribute that ParseLine reads back: side digit, then the lane as one base 36 digit,
// so side 2 lane 10 becomes line="2a". The lane indexes the digit string unchecked and must be
// 0..35. The leading space lets the result follow a tag name directly.
inline std::string LaneAttr(int side, int lane) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  return std::string(" line=\"") + char('0' + side) + digits[lane] + "\"";
}

// The skin text; `extra_layout` is added inside "layout", `extra_images`
// after "play.png" in "textures" (texture indexes from 1).
inline std::string PlaySkinXml(const std::string& extra_layout = "",
                               const std::string& extra_images = "") {
  // "play.png" has to stay the first image, since Anim always refers to texture index 0.
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin><name>test</name>"
      "<textures><image>play.png</image>" +
      extra_images +
      "</textures>"
      "<fonts><font><size>16</size></font></fonts><animation_objects>\n";
  // Same order as PlaySkinAnim, from the note to the gauge; an entry inserted here shifts each
  // index after it.
  xml += Anim(0, 0, 20, 5) + Anim(20, 0, 20, 5) + Anim(40, 0, 20, 4) + Anim(60, 0, 20, 5) +
         Anim(80, 0, 20, 5) + Anim(0, 10, 200, 2) + Anim(0, 20, 24, 24, 3, 50) +
         Anim(0, 50, 20, 50) + Anim(100, 50, 40, 10) + Anim(100, 60, 40, 10) +
         Anim(0, 110, 200, 10);
  // These land on indexes 11..20, directly after the gauge, which is what kAnimDigit0 + d below
  // relies on.
  for (int d = 0; d < 10; ++d) xml += Anim(150 + d * 10, 70, 10, 10);
  xml += "</animation_objects><number_objects><numberset><animation_list>";
  for (int d = 0; d < 10; ++d) {
    xml += "<animation_index>" + std::to_string(kAnimDigit0 + d) + "</animation_index>";
  }
  xml +=
      "</animation_list></numberset></number_objects>\n<layout>"
      "<mainframe><texture_index>-1</texture_index><position>100,0</position>"
      "<object_start>0,50</object_start><object_end>0,650</object_end></mainframe>"
      "<judgebar><animation_index>5</animation_index><position>0,600</position></judgebar>"
      "<gauge_play><animation_index>10</animation_index><position_start>0,700</position_start>"
      "<enable_base_offset>true</enable_base_offset></gauge_play>"
      "<effect_fullcombo><animation_index>9</animation_index><position>0,-300</position>"
      "<enable_base_offset>true</enable_base_offset></effect_fullcombo>"
      "<judgelist><judge><animation_index>8</animation_index></judge>";
  // Together with the entry before the loop this makes seven judge elements; the first one has no
  // position or base offset.
  for (int k = 1; k <= 6; ++k) {
    xml +=
        "<judge><animation_index>8</animation_index><position>50,400</position>"
        "<enable_base_offset>true</enable_base_offset></judge>";
  }
  xml +=
      "</judgelist><num_combo_list><num_combo><numberset_index>0</numberset_index>"
      "<position>60,420</position><figure>4</figure><enable_base_offset>true"
      "</enable_base_offset></num_combo></num_combo_list>"
      "<num_score><numberset_index>0</numberset_index><position>900,20</position>"
      "<figure>7</figure><zero_fill>true</zero_fill></num_score>"
      "<num_maxcombo><numberset_index>0</numberset_index><position>900,40</position>"
      "<figure>4</figure></num_maxcombo>"
      "<text_bmstitle><position_range>700,100,1000,130</position_range></text_bmstitle>"
      "<text_bmsartist><position_range>700,130,1000,160</position_range></text_bmsartist>"
      "<text_songtext><position_range>700,160,1000,190</position_range></text_songtext>\n";
  // The reader takes the first child of a given name. An extra element that repeats a name written
  // above is therefore ignored, while an extra "playnotes" or "explosion_list" hides the one
  // appended below.
  xml += extra_layout;
  std::string beams = "<line_background_list>", explosions = "<explosion_list>",
              normal = "<normalnotes>", longs = "<longnotes>", mines = "<minenotes>";
  // One string per judgement kind, filled lane by lane, because the skin groups explosions by kind
  // first and by lane second.
  std::string kinds[5] = {"", "", "", "", ""};
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < 10; ++lane) {
      const std::string attr = LaneAttr(side, lane);
      // Lanes are 30 px apart and side 2 starts 300 px further right: side 2 lane 3 gives 300 + 90
      // = 390. With ten lanes a side, side 1 ends at 270 and the two sides don't overlap.
      const std::string x = std::to_string((side - 1) * 300 + lane * 30);
      // The beam is 50 px high, so from y 550 it ends at 600, the judge line.
      beams += "<line_background" + attr +
               "><animation_index1>7</animation_index1>"
               "<animation_index2>7</animation_index2><position>" +
               x + ",550</position><enable_base_offset>true</enable_base_offset></line_background>";
      for (int k = 0; k < 5; ++k) {
        kinds[k] += "<explosion" + attr + "><animation_index>6</animation_index><position>" + x +
                    ",-12</position><enable_base_offset>true</enable_base_offset></explosion>";
      }
      normal += "<playobject" + attr +
                "><animation_index>0</animation_index>"
                "<position_offset>" +
                x + ",0</position_offset></playobject>";
      longs += "<longnote" + attr +
               "><animation_index_top>1</animation_index_top>"
               "<animation_index_center>2</animation_index_center>"
               "<animation_index_bottom>3</animation_index_bottom>"
               "<position_offset>" +
               x + ",0</position_offset></longnote>";
      mines += "<playobject" + attr +
               "><animation_index>4</animation_index>"
               "<position_offset>" +
               x + ",0</position_offset></playobject>";
    }
  }
  const char* names[5] = {"perfect", "cool", "great", "good", "safe"};
  for (int k = 0; k < 5; ++k) {
    // The std::string around the first literal is needed, as two character pointers can't be
    // added.
    explosions += std::string("<") + names[k] + ">" + kinds[k] + "</" + names[k] + ">";
  }
  // Each list's opening tag was put in when its string was declared; only the closing tags are
  // added here, and the three note lists are wrapped in "playnotes".
  xml += beams + "</line_background_list>" + explosions + "</explosion_list><playnotes>" + normal +
         "</normalnotes>" + longs + "</longnotes>" + mines +
         "</minenotes></playnotes></layout></skin>\n";
  return xml;
}

}  // namespace q2test
