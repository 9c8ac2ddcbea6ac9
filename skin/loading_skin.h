// `StandardLoadingSkin`: the skin of the loading screen, shown while the
// player sets the play options and while the chart loads. Draws the chosen
// chart's images, difficulty, texts, tempo and play level, then the play
// option panel or "LOADING..." over them.
//
// Main thread only. Drawing allocates nothing once the texts are rendered.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/package_file.h"
#include "platform/font.h"
#include "skin/screen_parts.h"
#include "skin/skin_common.h"

namespace q2 {

class BMSInfoData;
class PlayOption;
class Texture;

// What the loading screen draws over the chart: the option panel while it
// is open, "LOADING..." while the chart loads. Both go over the option
// panel picture (or black without it) with the shared text renderer
// (font 0 the small face, font 1 the large one).
struct LoadingScreenPanel {
  bool option_panel_open = false;
  bool chart_load_step = false;
  const PlayOption* options = nullptr;
  Texture* option_panel_texture = nullptr;
  CDXGFont8* font = nullptr;
  // The green number (ms a note is on screen) at the scroll speed and the
  // chart's tempo, shown beside the speed when > 0; `green_number_fixed`:
  // the fixed green number setting chooses the speed.
  double green_number_ms = 0;
  bool green_number_fixed = false;
};

// The play option panel and the chart-load notice, drawn with the shared
// text renderer over the option panel picture (or black): the heading, the
// three option rows (the row at the cursor yellow, locked rows grey), the
// description of the selected row; or "LOADING...". Each line is rendered
// once and drawn again until its text or colour changes.
class PlayOptionPanel {
 public:
  void DrawOptions(GraphicsDevice* device, const LoadingScreenPanel& panel);
  void DrawLoading(GraphicsDevice* device, const LoadingScreenPanel& panel);

 private:
  struct Line {
    std::string text;
    uint32_t colour = 0;
    const CDXGFont8* font = nullptr;
    PreparedText prepared;
  };
  enum { kHeading, kRow0, kRow1, kRow2, kDescription, kLoading, kLineCount };

  void DrawLine(int line, CDXGFont8* font, int font_index, const Rect& rect, uint32_t flags,
                uint32_t colour, std::string_view text);

  std::array<Line, kLineCount> lines_{};
  std::string description_;
  int description_key_ = -1;
};

class StandardLoadingSkin {
 public:
  StandardLoadingSkin(const std::string& skin_path, const WorkFolder& work_dir,
                      GraphicsDevice* device);
  virtual ~StandardLoadingSkin();
  StandardLoadingSkin(const StandardLoadingSkin&) = delete;
  StandardLoadingSkin& operator=(const StandardLoadingSkin&) = delete;

  // The chart's difficulty - 1 (0..4 shows a difficulty image).
  void SetDifficultyIndex(int index) { difficulty_index_ = index; }
  int difficulty_index() const { return difficulty_index_; }

  // The update tick: the difficulty image and the digits whose animation
  // has more than one frame.
  void Update(uint32_t now_ms);

  // Draws the loading screen for `chart`, inside the frame.
  void DrawLoadingScreen(const BMSInfoData& chart, const LoadingScreenPanel& panel);

  SkinCommon& common() { return common_; }
  const SkinImageObject& difficulty_image(int index) const {
    return difficulty_images_[size_t(index)];
  }
  const SkinChartTexts& texts() const { return texts_; }
  const SkinTempoPanel& tempo() const { return tempo_; }

 private:
  void ReadLayout(const tinyxml2::XMLElement* layout);

  SkinCommon common_;
  SkinSprite background_, mainframe_;
  SkinPicture backbmp_, stagefile_, banner_;
  std::array<SkinPicture, 3> category_pictures_{};
  std::array<SkinImageObject, 5> difficulty_images_{};
  SkinTempoPanel tempo_;
  SkinChartTexts texts_;
  SkinTextObject playlevel_text_;
  SkinNumberObject playlevel_num_;
  int difficulty_index_ = -1;
  PlayOptionPanel panel_;
};

}  // namespace q2
