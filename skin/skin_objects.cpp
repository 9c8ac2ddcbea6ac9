/*
 * Turns the XML elements of a skin into plain structs, steps their animations by the clock, and
 * expands text formats. Each reader looks up named children and passes their text to the skin
 * value parsers, so absent and empty children both arrive there as empty text. Bars and number
 * sets take sizes from the first frame of an animation, so the animation list has to be read
 * before them. Afterwards StartAnimation sets an object's frame and deadline, and AdvanceAnimation
 * moves it on from the time passed in.
 */
#include "skin/skin_objects.h"

#include <tinyxml2.h>

#include <cmath>

namespace q2 {

// The view points into the document's own storage, so it must not outlive the document. A null
// parent, a missing child and a child without leading text all give an empty view; use HasChild
// where absence needs its own default.
std::string_view ChildText(const tinyxml2::XMLElement* parent, const char* name) {
  if (!parent) return {};
  const tinyxml2::XMLElement* child = parent->FirstChildElement(name);
  if (!child) return {};
  const char* text = child->GetText();
  return text ? std::string_view(text) : std::string_view();
}

bool HasChild(const tinyxml2::XMLElement* parent, const char* name) {
  return parent && parent->FirstChildElement(name);
}

static std::string_view TextOf(const tinyxml2::XMLElement* element) {
  if (!element) return {};
  const char* text = element->GetText();
  return text ? std::string_view(text) : std::string_view();
}

int ReadInt(const tinyxml2::XMLElement* element) {
  return ParseSkinInt(TextOf(element));
}
bool ReadFlag(const tinyxml2::XMLElement* element) {
  return ParseSkinFlag(TextOf(element));
}
void ReadRect(const tinyxml2::XMLElement* element, Rect* rect) {
  ParseSkinRect(TextOf(element), rect);
}
SkinPoint ReadPoint(const tinyxml2::XMLElement* element) {
  return ParseSkinPoint(TextOf(element));
}
SkinPoint ReadScale(const tinyxml2::XMLElement* element) {
  return ParseSkinScale(TextOf(element));
}

// The divisor shortens or stretches only animations marked beat_sync, rounding to the nearest
// millisecond: interval 100 with divisor 1.5 gives floor(66.67 + 0.5) = 67. A zero, negative, NaN
// or infinite divisor leaves the interval as it is.
uint32_t EffectiveInterval(const SkinAnimation& animation, double beat_divisor) {
  if (!animation.beat_sync || !(beat_divisor > 0) || !std::isfinite(beat_divisor)) {
    return animation.interval;
  }
  const double interval = std::floor(double(animation.interval) / beat_divisor + 0.5);
  // Converting a double beyond the uint32_t range is undefined, so a tiny divisor stops at the
  // largest value.
  if (!(interval < 4294967295.0)) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(interval);
}

void StartAnimation(const SkinAnimation& animation, SkinAnimationState* state, uint32_t now_ms,
                    double beat_divisor) {
  state->frame = 0;
  state->next_ms = now_ms + EffectiveInterval(animation, beat_divisor);
}

// Moves at most one frame per call and returns whether a deadline passed, even if a finished
// animation stays on its last frame. With interval 100 and a start at 1000, a call at 1100 does
// nothing and one at 1101 steps. A negative frame means hidden and stays so until StartAnimation.
bool AdvanceAnimation(const SkinAnimation& animation, SkinAnimationState* state, uint32_t now_ms,
                      double beat_divisor, SkinLastFrame last) {
  const int count = animation.frame_count();
  if (count == 0 || state->frame < 0) return false;
  // Wrap-safe "now > next" on the 32-bit millisecond clock.
  if (static_cast<int32_t>(now_ms - state->next_ms) <= 0) return false;
  if (state->frame < count - 1) {
    ++state->frame;
  } else if (last == SkinLastFrame::kHide) {
    state->frame = -1;
  } else if (animation.repeat) {
    // With four frames and repeat_index 1 the order is 0, 1, 2, 3, 1, 2, 3.
    state->frame = animation.repeat_index;
  } else {
    state->frame = count - 1;
  }
  // Counted from now, not from the old deadline, so a late call delays later frames instead of
  // skipping through them.
  state->next_ms = now_ms + EffectiveInterval(animation, beat_divisor);
  return true;
}

// A null element leaves the sprite untouched, so values set beforehand act as defaults.
void ReadSprite(const tinyxml2::XMLElement* element, SkinSprite* sprite) {
  if (!element) return;
  sprite->texture_index = ReadInt(element->FirstChildElement("texture_index"));
  ReadRect(element->FirstChildElement("range"), &sprite->range);
  sprite->position = ReadPoint(element->FirstChildElement("position"));
}

// Unlike ReadSprite, this resets first: a null element yields a picture with present at its
// default, not old contents.
void ReadPicture(const tinyxml2::XMLElement* element, SkinPicture* picture) {
  *picture = SkinPicture{};
  if (!element) return;
  picture->present = true;
  ReadRect(element->FirstChildElement("range"), &picture->range);
  picture->position = ReadPoint(element->FirstChildElement("position"));
  picture->scale = ReadScale(element->FirstChildElement("scale"));
}

void ReadImageObject(const tinyxml2::XMLElement* element, SkinImageObject* object) {
  if (!element) return;
  object->animation_index = ReadInt(element->FirstChildElement("animation_index"));
  object->position = ReadPoint(element->FirstChildElement("position"));
  object->enable_base_offset = ReadFlag(element->FirstChildElement("enable_base_offset"));
  object->state = SkinAnimationState{};
}

void ReadPairObject(const tinyxml2::XMLElement* element, SkinPairObject* object) {
  if (!element) return;
  object->animation_index[0] = ReadInt(element->FirstChildElement("animation_index1"));
  object->animation_index[1] = ReadInt(element->FirstChildElement("animation_index2"));
  object->position = ReadPoint(element->FirstChildElement("position"));
  object->enable_base_offset = ReadFlag(element->FirstChildElement("enable_base_offset"));
  // No animation of the pair is selected after reading.
  object->active = -1;
  object->state = {};
}

void ReadTextObject(const tinyxml2::XMLElement* element, SkinTextObject* object) {
  if (!element) return;
  object->font_index = ReadInt(element->FirstChildElement("font_index"));
  object->format = "%s";
  if (HasChild(element, "format")) {
    object->format = ParseSkinText(ChildText(element, "format"), SkinTextObject::kFormatLimit);
  }
  // Cleared first because a failed rectangle read keeps the previous value.
  object->rect = Rect{};
  ReadRect(element->FirstChildElement("position_range"), &object->rect);
  object->colour =
      HasChild(element, "color") ? ParseSkinColour(ChildText(element, "color")) : kColourWhite;
  object->align = 0;
  // The align element is read after align_right and overrides it, but only if its text contains
  // "right" or "center"; other text keeps the align_right result. The codes are 2 for right, 1 for
  // center and 0 otherwise.
  if (HasChild(element, "align_right")) {
    object->align = ReadFlag(element->FirstChildElement("align_right")) ? 2 : 0;
  }
  if (HasChild(element, "align")) {
    const std::string_view align = ChildText(element, "align");
    if (align.find("right") != std::string_view::npos) {
      object->align = 2;
    } else if (align.find("center") != std::string_view::npos) {
      object->align = 1;
    }
  }
  object->enable_base_offset = ReadFlag(element->FirstChildElement("enable_base_offset"));
}

void ReadNumberObject(const tinyxml2::XMLElement* element, SkinNumberObject* object) {
  if (!element) return;
  object->numberset_index = ReadInt(element->FirstChildElement("numberset_index"));
  object->position = ReadPoint(element->FirstChildElement("position"));
  // A missing figure means one digit; a present one is taken as parsed.
  object->figure = HasChild(element, "figure") ? ReadInt(element->FirstChildElement("figure")) : 1;
  object->zero_fill = ReadFlag(element->FirstChildElement("zero_fill"));
  object->align_right = ReadFlag(element->FirstChildElement("align_right"));
  object->enable_base_offset = ReadFlag(element->FirstChildElement("enable_base_offset"));
  object->digit_state = {};
}

void ReadBarObject(const tinyxml2::XMLElement* element,
                   const std::vector<SkinAnimation>& animations, SkinBarObject* object) {
  if (!element) return;
  object->animation_index = ReadInt(element->FirstChildElement("animation_index"));
  object->start = ReadPoint(element->FirstChildElement("position_start"));
  object->end = ReadPoint(element->FirstChildElement("position_end"));
  object->type = ReadInt(element->FirstChildElement("type"));
  object->vertical = ReadFlag(element->FirstChildElement("vertical"));
  object->reverse = ReadFlag(element->FirstChildElement("reverse"));
  object->enable_base_offset = ReadFlag(element->FirstChildElement("enable_base_offset"));
  object->length = 0;
  const int a = object->animation_index;
  // Type 2 bars, and bars whose animation is missing or has no frames, keep length 0. Otherwise
  // the first frame gives it: left 10 and right 210 make a horizontal length of 200.
  if (object->type != 2 && a >= 0 && a < int(animations.size()) && !animations[a].frames.empty()) {
    const Rect& first = animations[a].frames[0];
    object->length =
        object->vertical ? double(first.bottom) - first.top : double(first.right) - first.left;
  }
  object->state = SkinAnimationState{};
}

void ReadAnimation(const tinyxml2::XMLElement* element, bool read_beat_sync,
                   SkinAnimation* animation, SkinWarnings* warnings) {
  *animation = SkinAnimation{};
  if (!element) return;
  animation->texture_index = ReadInt(element->FirstChildElement("texture_index"));
  if (const tinyxml2::XMLElement* list = element->FirstChildElement("range_list")) {
    for (const tinyxml2::XMLElement* range = list->FirstChildElement("range"); range;
         range = range->NextSiblingElement("range")) {
      // A malformed range keeps the previous frame's rectangle, as a
      // rectangle read does.
      Rect rect = animation->frames.empty() ? Rect{} : animation->frames.back();
      const char* text = range->GetText();
      if (!ParseSkinRect(text ? text : "", &rect) && warnings) {
        warnings->push_back({range->GetLineNum(), "range is not four numbers"});
      }
      // Added even after a failed parse, so later frames keep their index.
      animation->frames.push_back(rect);
    }
  }
  if (HasChild(element, "interval")) {
    animation->interval = static_cast<uint32_t>(ReadInt(element->FirstChildElement("interval")));
  }
  animation->repeat = ReadFlag(element->FirstChildElement("repeat"));
  animation->repeat_index = ReadInt(element->FirstChildElement("repeat_index"));
  if (read_beat_sync) animation->beat_sync = ReadFlag(element->FirstChildElement("beatsync"));
  // Only warns; the value is kept. A repeating animation without frames also lands here.
  if (animation->repeat &&
      (animation->repeat_index < 0 || animation->repeat_index >= animation->frame_count()) &&
      warnings) {
    warnings->push_back({element->GetLineNum(), "repeat_index outside the frames"});
  }
}

void ReadNumberSet(const tinyxml2::XMLElement* element,
                   const std::vector<SkinAnimation>& animations, SkinNumberSet* number_set,
                   SkinWarnings* warnings) {
  *number_set = SkinNumberSet{};
  if (!element) return;
  if (const tinyxml2::XMLElement* list = element->FirstChildElement("animation_list")) {
    int digit = 0;
    // Position in the list decides the digit: the first entry draws 0, the tenth 9, and further
    // entries are ignored.
    for (const tinyxml2::XMLElement* index = list->FirstChildElement("animation_index");
         index && digit < 10; index = index->NextSiblingElement("animation_index"), ++digit) {
      number_set->digit_animation[size_t(digit)] = ReadInt(index);
    }
  }
  const int zero = number_set->digit_animation[0];
  if (zero >= 0 && zero < int(animations.size()) && !animations[size_t(zero)].frames.empty()) {
    number_set->digit_width = animations[size_t(zero)].frames[0].width();
  } else if (warnings) {
    warnings->push_back({element->GetLineNum(), "digit 0 has no animation frame"});
  }
}

// Accepts "%%" and at most one plain "%s". "%s of 100%%" passes; "%d", "%5s", a lone trailing "%"
// and "%s %s" are refused.
bool IsSafeTextFormat(std::string_view format) {
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
    } else if (i + 1 < format.size() && format[i + 1] == 's') {
      ++conversions;
      ++i;
    } else {
      return false;
    }
  }
  return conversions <= 1;
}

// Writes at most limit bytes, replacing what out held; neither view may point into out, which is
// cleared first. "Lv.%s" with value "12" and limit 4 gives "Lv.1".
void FormatSkinText(std::string_view format, std::string_view value, size_t limit,
                    std::string* out) {
  out->clear();
  // A refused format is shown literally, without the value.
  if (!IsSafeTextFormat(format)) {
    out->append(format.substr(0, std::min(format.size(), limit)));
    return;
  }
  for (size_t i = 0; i < format.size() && out->size() < limit; ++i) {
    // Past the check each "%" has a following character, so reading format[i + 1] stays in range.
    if (format[i] != '%') {
      out->push_back(format[i]);
    } else if (format[i + 1] == '%') {
      out->push_back('%');
      ++i;
    } else {  // "%s"
      out->append(value.substr(0, std::min(value.size(), limit - out->size())));
      ++i;
    }
  }
}

}  // namespace q2
