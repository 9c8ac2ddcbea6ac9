// Shared pieces of the select, loading and result screens.
#include "skin/screen_parts.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

#include "chart/bms_info_data.h"

namespace q2 {

// Position i is the difficulty index, so the order must match the slots that ReadChartPictures
// fills and the index the screens use to pick an image.
const char* const kSkinDifficultyImageNames[5] = {
    "difficulty_image_beginner", "difficulty_image_normal", "difficulty_image_hyper",
    "difficulty_image_extra", "difficulty_image_append"};

// Null in gives null out, so a lookup can be made on a layout or a list that does not exist
// without a test at each call.
const tinyxml2::XMLElement* SkinChild(const tinyxml2::XMLElement* parent, const char* name) {
  return parent ? parent->FirstChildElement(name) : nullptr;
}

// Drops the fraction towards zero, so 153.75 gives 153. The limits lie inside the range of
// int64_t, since casting a double outside it is undefined; a value that is not finite gives 0.
int64_t SkinIntegerPart(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int64_t>(std::clamp(std::trunc(value), -9e18, 9e18));
}

int64_t SkinFractionDigits(double value, int figure) {
  if (!std::isfinite(value) || figure <= 0) return 0;
  // At most 18 figures, because 10 to the power 18 still fits in int64_t.
  const double scale = std::pow(10.0, std::min(figure, 18));
  const double fraction = value - std::floor(value);
  // The relative error of a decimal fraction stored in binary is far below
  // 1e-9; without the nudge 0.29 x 100 shows 28.
  const double scaled = std::trunc(fraction * scale + 1e-9 * scale);
  // The nudge can carry a fraction just below 1 up to a full unit. With 2 figures, 0.9999999999
  // scales to slightly over 100, and the limit brings it back to 99 so that no third digit
  // appears.
  return static_cast<int64_t>(std::clamp(scaled, 0.0, std::min(scale - 1, 9e18)));
}

// Splits one value over two number objects, the second deciding by its `figure` how many decimals
// are taken. Digits are cut off, not rounded: 85.679 with two figures shows 85 and 67. The decimal
// point is not drawn here; SkinTempoPanel, for one, has separate dot images for it.
void DrawSkinFraction(const SkinCommon& common, const SkinNumberObject& first,
                      const SkinNumberObject& second, double value) {
  common.DrawNumber(first, nullptr, SkinIntegerPart(value));
  common.DrawNumber(second, nullptr, SkinFractionDigits(value, second.figure));
}

namespace {

// The first slot still -1 by `index_of`, or null when every slot is taken.
template <typename T, typename IndexOf>
T* FirstFreeSlot(T* slots, size_t count, IndexOf index_of) {
  for (size_t i = 0; i < count; ++i) {
    if (index_of(slots[i]) < 0) return &slots[i];
  }
  return nullptr;
}

}  // namespace

// Fills the slots in document order, so an item's position in the list decides the rank or result
// it stands for.
void ReadSpriteSlots(const tinyxml2::XMLElement* layout, const char* list, const char* item,
                     SkinSprite* slots, size_t count) {
  ForEachSkinChild(SkinChild(layout, list), item, [&](const tinyxml2::XMLElement* e) {
    SkinSprite* slot =
        FirstFreeSlot(slots, count, [](const SkinSprite& s) { return s.texture_index; });
    // An item without a texture index is skipped and uses up no slot, so the next one moves
    // forward: of three items with the middle one lacking it, the third lands in slot 1. Items
    // past the last slot are ignored.
    if (!slot || !HasChild(e, "texture_index")) return;
    ReadSprite(e, slot);
  });
}

// Works like ReadSpriteSlots, but a slot counts as free by its animation index, which is also what
// an item must have to be read.
void ReadImageSlots(const tinyxml2::XMLElement* layout, const char* list, const char* item,
                    SkinImageObject* slots, size_t count) {
  ForEachSkinChild(SkinChild(layout, list), item, [&](const tinyxml2::XMLElement* e) {
    SkinImageObject* slot =
        FirstFreeSlot(slots, count, [](const SkinImageObject& o) { return o.animation_index; });
    if (!slot || !HasChild(e, "animation_index")) return;
    ReadImageObject(e, slot);
  });
}

void SkinChartTexts::Read(const tinyxml2::XMLElement* layout, bool with_comment) {
  ReadTextObject(SkinChild(layout, "text_bmstitle"), &title);
  ReadTextObject(SkinChild(layout, "text_bmssubtitle"), &subtitle);
  ReadTextObject(SkinChild(layout, "text_bmsgenre"), &genre);
  ReadTextObject(SkinChild(layout, "text_bmsartist"), &artist);
  // Counts elements instead of looking for a free slot, so each subartist element takes the next
  // place whatever it contains.
  size_t slot = 0;
  ForEachSkinChild(SkinChild(layout, "text_bmssubartist"), "subartist",
                   [&](const tinyxml2::XMLElement* e) {
                     // The size is tested before the increment, so surplus elements change
                     // nothing.
                     if (slot < subartists.size()) ReadTextObject(e, &subartists[slot++]);
                   });
  // When this is skipped, `comment` stays as constructed. Draw has no such switch and passes the
  // chart's comment to the text object in either case.
  if (with_comment) ReadTextObject(SkinChild(layout, "text_bmscomment"), &comment);
}

void SkinChartTexts::Draw(SkinCommon* common, const BMSInfoData& chart) {
  common->DrawTextObject(&title, nullptr, chart.title);
  common->DrawTextObject(&subtitle, nullptr, chart.subtitle);
  common->DrawTextObject(&genre, nullptr, chart.genre);
  common->DrawTextObject(&artist, nullptr, chart.artist);
  common->DrawTextObject(&subartists[0], nullptr, chart.subartist1);
  common->DrawTextObject(&subartists[1], nullptr, chart.subartist2);
  common->DrawTextObject(&subartists[2], nullptr, chart.subartist3);
  common->DrawTextObject(&comment, nullptr, chart.comment);
}

// Members ending in 1 and 2 among the three tempo pairs are the whole part and the decimals of one
// tempo, as DrawSkinFraction takes them. The dots and unknown marks are numbered differently: see
// Draw for which tempo each belongs to.
void SkinTempoPanel::Read(const tinyxml2::XMLElement* layout) {
  ReadNumberObject(SkinChild(layout, "bpm_default1"), &default1);
  ReadNumberObject(SkinChild(layout, "bpm_default2"), &default2);
  ReadNumberObject(SkinChild(layout, "bpm_min1"), &min1);
  ReadNumberObject(SkinChild(layout, "bpm_min2"), &min2);
  ReadNumberObject(SkinChild(layout, "bpm_max1"), &max1);
  ReadNumberObject(SkinChild(layout, "bpm_max2"), &max2);
  ReadImageObject(SkinChild(layout, "bpm_range_mark"), &range_mark);
  ReadImageObject(SkinChild(layout, "bpm_dot1"), &dot1);
  ReadImageObject(SkinChild(layout, "bpm_dot2"), &dot2);
  ReadImageObject(SkinChild(layout, "bpm_dot3"), &dot3);
  ReadImageObject(SkinChild(layout, "bpm_unknown_mark1"), &unknown_mark1);
  ReadImageObject(SkinChild(layout, "bpm_unknown_mark2"), &unknown_mark2);
  ReadTextObject(SkinChild(layout, "bpm_text"), &text);
}

void SkinTempoPanel::Draw(SkinCommon* common, const BMSInfoData& chart) {
  // A tempo text given by the chart replaces all the numbers, dots and marks.
  if (!chart.bpm_string.empty()) {
    common->DrawTextObject(&text, nullptr, chart.bpm_string);
  } else if (chart.bpm_min > 0 && chart.bpm_min < chart.bpm_max) {
    // The range form needs a positive minimum below the maximum: 120 to 180 is drawn as two tempos
    // with the range mark. A minimum of 0, or one equal to the maximum, falls through to the
    // single default tempo.
    DrawSkinFraction(*common, min1, min2, chart.bpm_min);
    common->DrawImageObject(dot2, nullptr);
    common->DrawImageObject(range_mark, nullptr);
    DrawSkinFraction(*common, max1, max2, chart.bpm_max);
    common->DrawImageObject(dot3, nullptr);
    // The question mark has its own image for each form, the second for a range and the first for
    // a single tempo, so that a skin can place them separately.
    if (chart.bpm_question_mark) common->DrawImageObject(unknown_mark2, nullptr);
  } else {
    DrawSkinFraction(*common, default1, default2, chart.bpm_default);
    common->DrawImageObject(dot1, nullptr);
    if (chart.bpm_question_mark) common->DrawImageObject(unknown_mark1, nullptr);
  }
}

// This and the next two functions lend out a texture that the chart owns. Callers must not delete
// it or use it after the chart has let it go.
Texture* ChartBackImage(const BMSInfoData& chart) {
  return chart.backbmp_texture.get();
}
Texture* ChartStageImage(const BMSInfoData& chart) {
  return chart.stagefile_texture.get();
}
Texture* ChartBanner(const BMSInfoData& chart) {
  return chart.banner_texture.get();
}

void ReadCategoryPictures(const tinyxml2::XMLElement* layout,
                          std::array<SkinPicture, 3>* pictures) {
  size_t slot = 0;
  ForEachSkinChild(SkinChild(layout, "categoryimage_list"), "categoryimage",
                   [&](const tinyxml2::XMLElement* e) {
                     // Pictures are placed in document order, and elements beyond the third are
                     // ignored.
                     if (slot < pictures->size()) ReadPicture(e, &(*pictures)[slot++]);
                   });
}

// All the pointers in `pictures` must be set. They are written through directly, and the
// difficulty array is dereferenced without a test.
void ReadChartPictures(const tinyxml2::XMLElement* layout, const SkinChartPictures& pictures) {
  ReadPicture(SkinChild(layout, "backbmp"), pictures.backbmp);
  ReadPicture(SkinChild(layout, "stagefile"), pictures.stagefile);
  ReadPicture(SkinChild(layout, "banner"), pictures.banner);
  ReadCategoryPictures(layout, pictures.categories);
  for (size_t i = 0; i < pictures.difficulties->size(); ++i) {
    ReadImageObject(SkinChild(layout, kSkinDifficultyImageNames[i]), &(*pictures.difficulties)[i]);
  }
}

// Returns null both when the skin fails to load and when its root has no "layout". The element
// returned lives inside `*document`, so the caller must keep the document for as long as it reads
// from the layout.
const tinyxml2::XMLElement* LoadScreenLayout(SkinCommon* common, const std::string& skin_path,
                                             const WorkFolder& work_dir, const char* class_name,
                                             tinyxml2::XMLDocument* document) {
  const tinyxml2::XMLElement* root =
      common->Load(skin_path, work_dir, SkinLoadOptions{class_name, true, false}, document);
  if (!root) return nullptr;
  return root->FirstChildElement("layout");
}

void DrawCategoryPictures(const SkinCommon& common, const std::array<SkinPicture, 3>& pictures,
                          const BMSInfoData& chart) {
  for (size_t i = 0; i < pictures.size(); ++i) {
    Texture* image = chart.category_textures[i].get();
    // The first gap ends the row instead of being skipped: a chart with images 0 and 2 but not 1
    // shows image 0 alone.
    if (!pictures[i].present || !image) return;
    common.DrawPicture(pictures[i], image);
  }
}

}  // namespace q2
