// Pieces the select, loading, result and total-result screens share: the
// chart's text block, the tempo block, the fraction-digit rule of paired
// numbers and the slot lists filled in file order.
//
// Main thread only, like the screens.
#pragma once

#include <tinyxml2.h>

#include <array>
#include <cstdint>
#include <string>

#include "library/package_file.h"
#include "skin/skin_common.h"

namespace q2 {

class BMSInfoData;

// The first child `name` of `parent`; null when either is missing.
const tinyxml2::XMLElement* SkinChild(const tinyxml2::XMLElement* parent, const char* name);

template <typename Fn>
void ForEachSkinChild(const tinyxml2::XMLElement* parent, const char* name, Fn fn) {
  if (!parent) return;
  for (const tinyxml2::XMLElement* e = parent->FirstChildElement(name); e;
       e = e->NextSiblingElement(name)) {
    fn(e);
  }
}

// A value shown by a pair of numbers: the one ending in 1 shows the value
// truncated, the one ending in 2 the first `figure` fraction digits
// (value - floor(value)) x 10^figure, truncated. A value a hair below a
// decimal step (12.29 stored as 12.2899999...) still shows its digits.
int64_t SkinIntegerPart(double value);
int64_t SkinFractionDigits(double value, int figure);

// Draws `value` with the pair (first, second) of a screen without a base
// offset.
void DrawSkinFraction(const SkinCommon& common, const SkinNumberObject& first,
                      const SkinNumberObject& second, double value);

// "layout" / `list` / `item` elements filling slots in file order: each
// item fills the first slot whose index is still -1; an item without the
// index element leaves that slot empty and the next item fills it.
void ReadSpriteSlots(const tinyxml2::XMLElement* layout, const char* list, const char* item,
                     SkinSprite* slots, size_t count);
void ReadImageSlots(const tinyxml2::XMLElement* layout, const char* list, const char* item,
                    SkinImageObject* slots, size_t count);

// Title, subtitle, genre, artist, subartists 1..3 and (where the screen has
// it) the comment of a chart.
class SkinChartTexts {
 public:
  void Read(const tinyxml2::XMLElement* layout, bool with_comment);
  // Inside the renderer's begin / end.
  void Draw(SkinCommon* common, const BMSInfoData& chart);

  SkinTextObject title, subtitle, genre, artist;
  std::array<SkinTextObject, 3> subartists{};
  SkinTextObject comment;
};

// A chart's tempo: its tempo text, or the range lowest-highest, or the
// constant tempo, each number as integer part and fraction digits, with the
// decimal points and the marks of an uncertain tempo.
class SkinTempoPanel {
 public:
  void Read(const tinyxml2::XMLElement* layout);
  // Text objects inside the renderer's begin / end.
  void Draw(SkinCommon* common, const BMSInfoData& chart);

  template <typename Fn>
  void ForEachImage(Fn fn) {
    for (SkinImageObject* o : {&range_mark, &dot1, &dot2, &dot3, &unknown_mark1, &unknown_mark2}) {
      fn(o);
    }
  }
  template <typename Fn>
  void ForEachNumber(Fn fn) {
    for (SkinNumberObject* n : {&default1, &default2, &min1, &min2, &max1, &max2}) fn(n);
  }

  SkinNumberObject default1, default2, min1, min2, max1, max2;
  SkinImageObject range_mark, dot1, dot2, dot3, unknown_mark1, unknown_mark2;
  SkinTextObject text;
};

// The difficulty element names, beginner .. append (difficulty 1..5).
extern const char* const kSkinDifficultyImageNames[5];

// The chart's images by slot: 0 back image, 1 stage file, 2 banner.
Texture* ChartBackImage(const BMSInfoData& chart);
Texture* ChartStageImage(const BMSInfoData& chart);
Texture* ChartBanner(const BMSInfoData& chart);
// Draws category pictures 1..3 while each slot is present and its image
// loaded.
void DrawCategoryPictures(const SkinCommon& common, const std::array<SkinPicture, 3>& pictures,
                          const BMSInfoData& chart);
void ReadCategoryPictures(const tinyxml2::XMLElement* layout, std::array<SkinPicture, 3>* pictures);

// The chart pictures of a "layout": "backbmp", "stagefile", "banner", the
// category pictures and the difficulty images.
struct SkinChartPictures {
  SkinPicture* backbmp;
  SkinPicture* stagefile;
  SkinPicture* banner;
  std::array<SkinPicture, 3>* categories;
  std::array<SkinImageObject, 5>* difficulties;
};
void ReadChartPictures(const tinyxml2::XMLElement* layout, const SkinChartPictures& pictures);

// Loads a screen skin (numbers read, no beat sync) into `document` and
// returns its "layout" element; null when the file did not load or has none.
const tinyxml2::XMLElement* LoadScreenLayout(SkinCommon* common, const std::string& skin_path,
                                             const WorkFolder& work_dir, const char* class_name,
                                             tinyxml2::XMLDocument* document);

}  // namespace q2
