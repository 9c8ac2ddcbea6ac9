// The loading screen's skin and the play option panel drawn over it.
#include "skin/loading_skin.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>

#include "chart/bms_info_data.h"
#include "play/play_option.h"

namespace q2 {

namespace {

constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kGreySelected = 0xFF808080;
constexpr uint32_t kGrey = 0xFF606060;
// White leaves the picture's own colours unchanged; alpha 0xC0 is 192 of 255, about 75% opaque.
constexpr uint32_t kPanelColour = 0xC0FFFFFF;
// Brings the 640x480 picture to the 1024x768 canvas: 640 * 1.6 = 1024 and 480 * 1.6 = 768.
constexpr float kPanelScale = 1.6f;

void DrawPanelBackground(GraphicsDevice* device, const LoadingScreenPanel& panel) {
  if (panel.option_panel_texture) {
    const Rect source{0, 0, 640, 480};
    device->DrawSprite(*panel.option_panel_texture, &source, 0, 0, kPanelColour, kPanelScale,
                       kPanelScale);
  } else {
    // Clearing also wipes the chart pictures and texts that DrawLoadingScreen has drawn before the
    // panel.
    device->Clear(0xFF000000);
  }
}

}  // namespace

// Renders a line again only when its text, colour or font object differs from the slot's last use.
// The font index, rectangle and flags are not compared, so a slot has to be used with the same
// ones on each call.
void PlayOptionPanel::DrawLine(int line, CDXGFont8* font, int font_index, const Rect& rect,
                               uint32_t flags, uint32_t colour, std::string_view text) {
  Line& l = lines_[size_t(line)];
  if (!l.prepared.ready || l.font != font || l.colour != colour || l.text != text) {
    // The slot keeps its own copy because `text` may view a buffer that is soon reused, as
    // DrawOptions does with one buffer for its rows.
    l.text.assign(text);
    l.colour = colour;
    l.font = font;
    font->PrepareText(font_index, rect, flags, colour, l.text, &l.prepared);
  }
  font->DrawPrepared(l.prepared, rect, flags);
}

// Without a font or options the background is still drawn, and the lines are left out.
void PlayOptionPanel::DrawOptions(GraphicsDevice* device, const LoadingScreenPanel& panel) {
  if (!device) return;
  DrawPanelBackground(device, panel);
  CDXGFont8* font = panel.font;
  const PlayOption* options = panel.options;
  if (!font || !options) return;
  DrawLine(kHeading, font, 1, Rect{0, 20, 1024, 50}, kDtScreenFormat | kDtCenter, kYellow,
           "プレイオプション");
  // In row order: scroll speed, shuffle, game level. The switch below uses the same numbering.
  const bool locked[PlayOption::kRowCount] = {options->scroll_speed_locked, options->shuffle_locked,
                                              options->game_level_locked};
  char text[160];
  for (int row = 0; row < PlayOption::kRowCount; ++row) {
    const bool selected = row == options->cursor;
    // The lock decides before the cursor does, so a locked row under the cursor turns a lighter
    // grey, not yellow.
    const uint32_t colour =
        locked[row] ? (selected ? kGreySelected : kGrey) : (selected ? kYellow : kColourWhite);
    switch (row) {
      case 0:
        // A fixed green number is shown without the multiplier. Adding 0.5 before the cast rounds
        // to the nearest, so 499.6 shows as 500, and the cap of 99999 keeps the cast within int.
        if (panel.green_number_fixed && panel.green_number_ms > 0) {
          std::snprintf(text, sizeof text, "SCROLLSPEED: GREEN %d (fixed)",
                        int(std::min(panel.green_number_ms, 99999.0) + 0.5));
        } else if (panel.green_number_ms > 0) {
          std::snprintf(text, sizeof text, "SCROLLSPEED: x%3.2f  GREEN %d", options->ScrollSpeed(),
                        int(std::min(panel.green_number_ms, 99999.0) + 0.5));
        } else {
          std::snprintf(text, sizeof text, "SCROLLSPEED: x%3.2f", options->ScrollSpeed());
        }
        break;
      case 1:
        std::snprintf(text, sizeof text, "SHUFFLE: %s", options->ShuffleName());
        break;
      default:
        std::snprintf(text, sizeof text, "GAMELEVEL: %s", options->CurrentGameLevel().name.c_str());
        break;
    }
    // The rows start at y 120, 160 and 200.
    const int top = 120 + row * 40;
    DrawLine(kRow0 + row, font, 0, Rect{10, top, 512, top + 20}, kDtScreenFormat, colour, text);
  }
  // The description changes only with the cursor, the shuffle and the game
  // level: it is built again only then.
  const int key = options->cursor * 4096 + options->shuffle * 1024 + (options->game_level & 1023);
  // Cursor 1, shuffle 2 and level 5 give 4096 + 2048 + 5 = 6149. Keys stay distinct while shuffle
  // is 0 to 3 and the level 0 to 1023. The initial -1 matches no key built from values in those
  // ranges, so the first call builds the text.
  if (key != description_key_) {
    description_ = options->RowDescription();
    description_key_ = key;
  }
  DrawLine(kDescription, font, 1, Rect{0, 708, 1024, 738}, kDtScreenFormat | kDtCenter,
           kColourWhite, description_);
}

// Needs no options, so it also works when panel.options is null.
void PlayOptionPanel::DrawLoading(GraphicsDevice* device, const LoadingScreenPanel& panel) {
  if (!device) return;
  DrawPanelBackground(device, panel);
  if (!panel.font) return;
  DrawLine(kLoading, panel.font, 1, Rect{20, 728, 1004, 748}, kDtScreenFormat | kDtRight, kYellow,
           "LOADING...");
}

StandardLoadingSkin::StandardLoadingSkin(const std::string& skin_path, const WorkFolder& work_dir,
                                         GraphicsDevice* device)
    : common_(device) {
  // The layout element belongs to `document`, so it has to be read before the document goes out of
  // scope at the end of the constructor.
  tinyxml2::XMLDocument document;
  ReadLayout(LoadScreenLayout(&common_, skin_path, work_dir, "StandardLoadingSkin", &document));
}

StandardLoadingSkin::~StandardLoadingSkin() = default;

void StandardLoadingSkin::ReadLayout(const tinyxml2::XMLElement* layout) {
  // A null layout leaves the objects as they were constructed.
  if (!layout) return;
  ReadSprite(SkinChild(layout, "background"), &background_);
  ReadSprite(SkinChild(layout, "mainframe"), &mainframe_);
  ReadChartPictures(layout, SkinChartPictures{&backbmp_, &stagefile_, &banner_, &category_pictures_,
                                              &difficulty_images_});
  tempo_.Read(layout);
  texts_.Read(layout, true);
  ReadTextObject(SkinChild(layout, "playlevel_text"), &playlevel_text_);
  ReadNumberObject(SkinChild(layout, "playlevel_num"), &playlevel_num_);
}

void StandardLoadingSkin::Update(uint32_t now_ms) {
  // An index outside the five images, such as the initial -1, means that no difficulty image is
  // advanced or drawn. Only the chosen image is stepped, not the other four.
  if (difficulty_index_ >= 0 && difficulty_index_ < int(difficulty_images_.size())) {
    SkinImageObject& image = difficulty_images_[size_t(difficulty_index_)];
    if (image.animation_index >= 0) common_.Advance(image.animation_index, &image.state, now_ms, 1);
  }
  auto advance = [&](SkinNumberObject* n) {
    // A negative numberset index marks a number without digits to animate.
    if (n->numberset_index >= 0) common_.AdvanceNumber(n, now_ms, 1, 2);
  };
  tempo_.ForEachNumber(advance);
  advance(&playlevel_num_);
}

// Draws from back to front: the chart's pictures first, the frame over the back and stage images,
// then the banner, category pictures and difficulty image, and the texts last.
void StandardLoadingSkin::DrawLoadingScreen(const BMSInfoData& chart,
                                            const LoadingScreenPanel& panel) {
  common_.DrawSprite(background_);
  common_.DrawPicture(backbmp_, ChartBackImage(chart));
  common_.DrawPicture(stagefile_, ChartStageImage(chart));
  common_.DrawSprite(mainframe_);
  common_.DrawPicture(banner_, ChartBanner(chart));
  DrawCategoryPictures(common_, category_pictures_, chart);
  if (difficulty_index_ >= 0 && difficulty_index_ < int(difficulty_images_.size())) {
    common_.DrawImageObject(difficulty_images_[size_t(difficulty_index_)], nullptr);
  }
  common_.fonts().Begin();
  texts_.Draw(&common_, chart);
  tempo_.Draw(&common_, chart);
  // A negative play level means that the level is given as text, so the text object replaces the
  // digits.
  if (chart.playlevel < 0) {
    common_.DrawTextObject(&playlevel_text_, nullptr, chart.playlevel_text);
  } else {
    common_.DrawNumber(playlevel_num_, nullptr, chart.playlevel);
  }
  common_.fonts().End();

  GraphicsDevice* device = common_.device();
  // When both flags are set, the loading notice wins over the option panel.
  if (!panel.chart_load_step && !panel.option_panel_open) return;
  // The panel's font has its own begin and end, opened after the skin's fonts are closed. It may
  // be null, in which case just the panel background appears.
  if (panel.font) panel.font->Begin();
  if (panel.chart_load_step) {
    panel_.DrawLoading(device, panel);
  } else {
    panel_.DrawOptions(device, panel);
  }
  if (panel.font) panel.font->End();
}

}  // namespace q2
