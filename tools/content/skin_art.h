// The textures of the skins: atlases of named rectangles (digits, labels,
// notes, explosions, gauges) and the full-screen pictures, drawn from code.
// The skin documents (skins.cpp) refer to the atlas items by name, so the
// geometry lives in one place.
#pragma once

#include <map>
#include <string>

#include "tools/content/canvas.h"

namespace q2content {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// One texture file with named items packed in rows.
class Atlas {
 public:
  Atlas(std::string file, int width, int height);
  const std::string& file() const { return file_; }
  ArgbImage& image() { return image_; }
  const ArgbImage& image() const { return image_; }
  // Reserves a width x height item; false when the atlas is full.
  Rect Place(const std::string& name, int width, int height);
  // The item's rectangle; an empty one for an unknown name.
  Rect operator[](const std::string& name) const;
  bool Has(const std::string& name) const { return items_.count(name) != 0; }
  // True once an item did not fit.
  bool full() const { return full_; }

 private:
  std::string file_;
  ArgbImage image_;
  std::map<std::string, Rect> items_;
  int x_ = 0, y_ = 0, row_height_ = 0;
  bool full_ = false;
};

// Playfield geometry of the nine-button layout, in mainframe coordinates.
inline constexpr int kLaneWidth = 42;
inline constexpr int kFieldLeft = 10;  // first lane's left edge in the frame
inline constexpr int kFrameWidth = 2 * kFieldLeft + 9 * kLaneWidth;
inline constexpr int kJudgeY = 616;  // notes reach the judge line here
inline constexpr int kNoteWidth = 40, kNoteHeight = 12;
inline constexpr int kBeamHeight = 260;
inline constexpr int kExplosionSize = 96, kExplosionFrames = 6;
// Button colours, left to right: white, yellow, green, blue, red, blue,
// green, yellow, white; colour index of button b.
inline constexpr int kButtonColour[9] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
inline constexpr uint32_t kColourValues[5] = {0xF2F4F8, 0xFFD23C, 0x3CD068, 0x3C8CFF, 0xFF3C50};
inline constexpr uint32_t kDifficultyColour[5] = {0x40C060, 0x3A8BFF, 0xFFA020, 0xFF4050, 0xB040FF};

// Digit sets in the atlases: items "<set>_0" .. "<set>_9", "<set>_dot",
// "<set>_percent", "<set>_range" ("~"), "<set>_unknown" ("?").
struct DigitStyle {
  const char* name;
  int width, height;
  uint32_t colour;
};

// "common.png": digits "big", "small", "list", "accent"; difficulty labels
// "difficulty_1".."difficulty_5" and row tags "difficulty_tag_1"..;
// result words "result_0".."result_6" and row lamps "lamp_0".."lamp_6";
// rank letters "rank_0".."rank_8" and "rank_small_0"..; icons
// "icon_random", "icon_longnote", "icon_mine".
Atlas MakeCommonAtlas(TextPainter& text);
// "play_parts.png": notes "note_<c>", long-note parts "ln_top_<c>",
// "ln_body_<c>", "ln_bottom_<c>", "mine"; "judgebar_0/1"; beams
// "beam_<c>_<f>" (f 0 held, 1..3 fading); explosions "explosion_<k>_<f>"
// (k 0..4 judgements, 5 mine, 6 long-note hold); judgement words
// "judge_<k>_<f>" (k 1..6); combo digits "combo0".."combo3"; gauges
// "gauge_0".."gauge_3", "rate_now", "rate_best", "progress".
Atlas MakePlayAtlas(TextPainter& text);
// "menu.png": "menu_<entry>" and "menu_<entry>_selected_<f>" for the
// entries standard, free, exit.
Atlas MakeMenuAtlas(TextPainter& text);

// Full-screen pictures (1024x768) and the playfield frame.
ArgbImage MakePlayFrame();
ArgbImage MakePlayBackground(TextPainter& text);
ArgbImage MakeSelectBackground(TextPainter& text);
ArgbImage MakeLoadingBackground(TextPainter& text);
// The result backdrops: neutral, after a clear (easy clear or better), after
// a failed play.
enum class ResultMood { kNeutral, kCleared, kFailed };
ArgbImage MakeResultBackground(TextPainter& text, bool total,
                               ResultMood mood = ResultMood::kNeutral);
ArgbImage MakeMenuBackground(TextPainter& text);

}  // namespace q2content
