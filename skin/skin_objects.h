// The shared vocabulary of every skin file: animations, number sets and the
// placed-object kinds (sprite, picture, image, pair, text, number, bar), the
// readers that fill them from an XML element, and the animation timing rule.
//
// Records are plain data. A reader fills its record with the kind's
// defaults, then with the children present; it never fails. An optional
// object is absent while its index is -1 (the screen presets it before
// reading); absent objects are neither animated nor drawn. Indices read from
// a file are kept as written and validated when drawn.
//
// Run-time state (frame, next change time, active animation) lives in the
// records and is written and read by the screen that owns them, on the main
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/graphics.h"
#include "skin/skin_values.h"

namespace tinyxml2 {
class XMLElement;
}

namespace q2 {

// A note about one element of a skin file that was read with a fallback.
struct SkinWarning {
  int line = 0;  // line of the element in the file
  std::string message;
};
using SkinWarnings = std::vector<SkinWarning>;

// Reads the whole text of `parent`'s first child `name`; "" when either is
// missing or the child is empty.
std::string_view ChildText(const tinyxml2::XMLElement* parent, const char* name);
bool HasChild(const tinyxml2::XMLElement* parent, const char* name);

// Value readers on an element's text ("" for a null element).
int ReadInt(const tinyxml2::XMLElement* element);
bool ReadFlag(const tinyxml2::XMLElement* element);
// Unchanged `*rect` unless the text has exactly four values.
void ReadRect(const tinyxml2::XMLElement* element, Rect* rect);
SkinPoint ReadPoint(const tinyxml2::XMLElement* element);
SkinPoint ReadScale(const tinyxml2::XMLElement* element);

struct SkinAnimation {
  int texture_index = 0;
  std::vector<Rect> frames;  // source rectangles in the texture, in order
  uint32_t interval = 100;   // ms per frame
  bool repeat = false;       // after the last frame jump back to repeat_index
  int repeat_index = 0;
  bool beat_sync = false;  // the interval is divided by the beat divisor (play only)

  int frame_count() const { return static_cast<int>(frames.size()); }
};

// `interval`, or with beat sync floor(interval / divisor + 0.5); a divisor
// that is not a positive finite number leaves the interval as it is.
uint32_t EffectiveInterval(const SkinAnimation& animation, double beat_divisor);

// The run-time state of one animation on one object.
struct SkinAnimationState {
  int frame = 0;         // -1 = hidden (objects that play once)
  uint32_t next_ms = 0;  // the time after which the next frame shows
};

// What the last frame does in AdvanceAnimation.
enum class SkinLastFrame {
  kStay,  // repeat, or stay on the last frame
  kHide,  // objects that play once: frame -1
};

// frame := 0; next := now + effective interval.
void StartAnimation(const SkinAnimation& animation, SkinAnimationState* state, uint32_t now_ms,
                    double beat_divisor);

// One tick of the timing rule. Only when now is strictly later than next:
// the frame moves on by one; on the last frame a repeating animation jumps
// to its repeat index, others stay (or hide with kHide); then next := now +
// effective interval (from now: a late tick never catches up). An animation
// without frames never advances. Returns true when the state changed.
bool AdvanceAnimation(const SkinAnimation& animation, SkinAnimationState* state, uint32_t now_ms,
                      double beat_divisor, SkinLastFrame last = SkinLastFrame::kStay);

struct SkinNumberSet {
  std::array<int, 10> digit_animation{};  // animation index of digits 0..9
  int digit_width = 0;                    // horizontal advance per digit
};

// A fixed texture rectangle.
struct SkinSprite {
  int texture_index = -1;  // -1 = not drawn
  Rect range;
  SkinPoint position;
};

// A rectangle of an image the chart supplies, drawn scaled.
struct SkinPicture {
  bool present = false;
  Rect range;
  SkinPoint position;
  SkinPoint scale{1, 1};
};

// One animation at a point.
struct SkinImageObject {
  int animation_index = -1;  // -1 = absent
  SkinPoint position;
  bool enable_base_offset = false;
  SkinAnimationState state;
};

// Two animations at one point, at most one active.
struct SkinPairObject {
  std::array<int, 2> animation_index{-1, -1};  // -1 = absent
  SkinPoint position;
  bool enable_base_offset = false;
  int active = -1;  // -1 none, 0 first, 1 second
  std::array<SkinAnimationState, 2> state{};

  bool present() const { return animation_index[0] >= 0; }
};

// A formatted text in a rectangle.
struct SkinTextObject {
  static constexpr size_t kFormatLimit = 31;

  int font_index = -1;  // -1 = absent
  std::string format = "%s";
  Rect rect;
  uint32_t colour = kColourWhite;
  int align = 0;  // 0 left, 1 centre, 2 right
  bool enable_base_offset = false;

  // The text last drawn and its rendering: drawn again each frame until the
  // text changes. Main thread only.
  std::string shown;
  uint32_t shown_colour = 0;
  PreparedText prepared;
};

// An integer drawn with a number set.
struct SkinNumberObject {
  int numberset_index = -1;  // -1 = absent
  SkinPoint position;
  int figure = 1;
  bool zero_fill = false;
  bool align_right = false;
  bool enable_base_offset = false;
  // One state per digit value: the digits of one number share them.
  std::array<SkinAnimationState, 10> digit_state{};
};

// A gauge or progress mark.
struct SkinBarObject {
  int animation_index = -1;  // -1 = absent
  SkinPoint start;
  SkinPoint end;
  int type = 0;  // 0 cut bar, 2 moving mark, others the whole frame
  bool vertical = false;
  bool reverse = false;
  bool enable_base_offset = false;
  double length = 0;  // of the animation's first frame, read with the bar
  SkinAnimationState state;
};

// Readers. Each fills the record with its defaults and then with the
// children of `element` that are present. `warnings` (may be null) receives
// notes on malformed values.
void ReadSprite(const tinyxml2::XMLElement* element, SkinSprite* sprite);
void ReadPicture(const tinyxml2::XMLElement* element, SkinPicture* picture);
void ReadImageObject(const tinyxml2::XMLElement* element, SkinImageObject* object);
void ReadPairObject(const tinyxml2::XMLElement* element, SkinPairObject* object);
void ReadTextObject(const tinyxml2::XMLElement* element, SkinTextObject* object);
void ReadNumberObject(const tinyxml2::XMLElement* element, SkinNumberObject* object);
// The bar's length comes from `animations` (its animation must be read).
void ReadBarObject(const tinyxml2::XMLElement* element,
                   const std::vector<SkinAnimation>& animations, SkinBarObject* object);
void ReadAnimation(const tinyxml2::XMLElement* element, bool read_beat_sync,
                   SkinAnimation* animation, SkinWarnings* warnings);
// The digit width comes from `animations`.
void ReadNumberSet(const tinyxml2::XMLElement* element,
                   const std::vector<SkinAnimation>& animations, SkinNumberSet* number_set,
                   SkinWarnings* warnings);

// Skin text formats are printf formats read from a file. A format is used
// only when its only conversion is a single "%s" (besides "%%"); any other
// format is drawn as the plain text it is. Writes the text to draw into
// `out` (cut to `limit` bytes) without allocating when `out` has the
// capacity.
bool IsSafeTextFormat(std::string_view format);
void FormatSkinText(std::string_view format, std::string_view value, size_t limit,
                    std::string* out);

}  // namespace q2
