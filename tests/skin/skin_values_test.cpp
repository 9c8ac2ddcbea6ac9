// The value syntaxes of skin files and the element readers built on them.
#include "skin/skin_values.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "skin/skin_objects.h"

namespace q2 {
namespace {

// Reading stops at the first character that cannot continue an integer, so "7.9" gives 7 and "4 5"
// gives 4, while text that does not start with a number gives 0. Values too large for an int stop
// at its nearest limit instead of wrapping round.
TEST(SkinValues, Integers) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"12", 12},
               {"  -7", -7},
               {"+3", 3},
               {"7.9", 7},
               {"abc", 0},
               {"", 0},
               {"4 5", 4},
               {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(ParseSkinInt(c.text), c.value) << c.text;
}

TEST(SkinValues, FlagsNeedLowerCaseTrueAnywhere) {
  EXPECT_TRUE(ParseSkinFlag("true"));
  EXPECT_TRUE(ParseSkinFlag("it is true here"));
  EXPECT_FALSE(ParseSkinFlag("TRUE"));
  EXPECT_FALSE(ParseSkinFlag("yes"));
  EXPECT_FALSE(ParseSkinFlag(""));
}

// The rectangle starts with four different values, so a reader that stored tokens before counting
// them would show up: after "10,20,30" the right edge must still be 3, not 30. Too many tokens are
// refused in the same way as too few.
TEST(SkinValues, RectKeepsThePreviousValueUnlessFourTokens) {
  Rect rect{1, 2, 3, 4};
  EXPECT_FALSE(ParseSkinRect("10,20,30", &rect));
  EXPECT_EQ(rect.right, 3);
  EXPECT_FALSE(ParseSkinRect("1,2,3,4,5", &rect));
  EXPECT_EQ(rect.left, 1);
  // Tokens are counted after empty ones are dropped, so this text has four, and the space before
  // 30 does no harm.
  EXPECT_TRUE(ParseSkinRect("10,,20, 30,40", &rect));  // empty token dropped
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 30);
  EXPECT_EQ(rect.bottom, 40);
}

// Each syntax has its own fallback when the number of values is wrong: a point becomes 0,0, a
// scale 1,1 and a colour opaque white. Point coordinates lose their fraction, so 12.7 reads as 12.
TEST(SkinValues, PointsScalesAndColours) {
  SkinPoint p = ParseSkinPoint("12.7, -3");
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, -3);
  p = ParseSkinPoint("5");
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  SkinPoint s = ParseSkinScale("0.5,2.25");
  EXPECT_FLOAT_EQ(s.x, 0.5f);
  EXPECT_FLOAT_EQ(s.y, 2.25f);
  s = ParseSkinScale("2");
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 1);
  // Values that are not finite fall back to 1 as well, which keeps them out of later size
  // arithmetic.
  s = ParseSkinScale("nan,inf");
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 1);
  // The order is alpha, red, green, blue: 128 becomes the top byte 0x80 and 255 the red byte 0xFF.
  EXPECT_EQ(ParseSkinColour("128,255,0,0"), 0x80FF0000u);
  // A component above 255 keeps its low eight bits rather than being clamped: 300 - 256 = 44.
  EXPECT_EQ(ParseSkinColour("300,0,0,0") >> 24, 44u);
  EXPECT_EQ(ParseSkinColour("1,2,3"), 0xFFFFFFFFu);
}

// A usable format holds at most one plain %s, and %% for a percent sign. A second conversion would
// read an argument that is not passed, and %n would write to memory, so a refused format is shown
// literally instead of being formatted. Even a width, as in %10s, is refused.
TEST(SkinFormats, OnlyASingleStringConversionIsUsed) {
  const struct {
    const char* format;
    bool safe;
    const char* shown;  // with the value "Song"
  } cases[] = {
      {"%s", true, "Song"},
      {"Title: %s (100%%)", true, "Title: Song (100%)"},
      {"no conversion", true, "no conversion"},
      {"%s%s", false, "%s%s"},
      {"%d", false, "%d"},
      {"%n", false, "%n"},
      {"%10s", false, "%10s"},
      {"%", false, "%"},
      {"end %", false, "end %"},
  };
  std::string out;
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeTextFormat(c.format), c.safe) << c.format;
    FormatSkinText(c.format, "Song", 999, &out);
    EXPECT_EQ(out, c.shown) << c.format;
  }
  // The limit applies to the whole result, not to the inserted value: "ab" and 2000 letters make
  // 2002 characters, cut to 999.
  FormatSkinText("ab%s", std::string(2000, 'x'), 999, &out);
  EXPECT_EQ(out.size(), 999u);
}

// The returned element belongs to `doc`, so the document must outlive each use of it. The check is
// an EXPECT because ASSERT macros cannot be used in a function that returns a value.
const tinyxml2::XMLElement* Parse(tinyxml2::XMLDocument* doc, const char* xml) {
  EXPECT_EQ(doc->Parse(xml), tinyxml2::XML_SUCCESS);
  return doc->RootElement();
}

// Alignment is 0 for left, 1 for centre and 2 for right. A true align_right overrides left but not
// center, so the first two rows differ only in the align text and give 1 and 2.
TEST(SkinReaders, TextObjectAlignmentOrderAndLimits) {
  const struct {
    const char* xml;
    int align;
  } cases[] = {
      {"<t><align>center</align><align_right>true</align_right></t>", 1},
      {"<t><align>left</align><align_right>true</align_right></t>", 2},
      {"<t><align>right</align></t>", 2},
      {"<t><align_right>false</align_right></t>", 0},
  };
  for (const auto& c : cases) {
    tinyxml2::XMLDocument doc;
    SkinTextObject text;
    ReadTextObject(Parse(&doc, c.xml), &text);
    EXPECT_EQ(text.align, c.align) << c.xml;
    EXPECT_EQ(text.font_index, 0);  // present: index 0 by default
    EXPECT_EQ(text.format, "%s");
  }
  tinyxml2::XMLDocument doc;
  SkinTextObject text;
  ReadTextObject(Parse(&doc,
                       "<t><font_index>2</font_index><format>0123456789012345678901234567890123"
                       "</format><color>128,255,0,0</color><position_range>1,2,3,4</position_range>"
                       "</t>"),
                 &text);
  EXPECT_EQ(text.font_index, 2);
  // The format in the file has 34 characters; the reader keeps the first 31.
  EXPECT_EQ(text.format.size(), 31u);
  EXPECT_EQ(text.colour, 0x80FF0000u);
  EXPECT_EQ(text.rect.bottom, 4);
}

// An index of -1 marks an element the skin does not have. It must stay distinct from 0, which an
// element that is present but names no index gets, as the font index in the test above shows.
TEST(SkinReaders, AbsentElementsStayAbsent) {
  SkinImageObject image;
  SkinNumberObject number;
  SkinTextObject text;
  SkinBarObject bar;
  ReadImageObject(nullptr, &image);
  ReadNumberObject(nullptr, &number);
  ReadTextObject(nullptr, &text);
  ReadBarObject(nullptr, {}, &bar);
  EXPECT_EQ(image.animation_index, -1);
  EXPECT_EQ(number.numberset_index, -1);
  EXPECT_EQ(text.font_index, -1);
  EXPECT_EQ(bar.animation_index, -1);
}

// One animation is read first and then serves as the animation list for the number set and the
// bar, whose sizes come from its first frame of 20 by 30.
TEST(SkinReaders, AnimationNumberSetAndBarLength) {
  tinyxml2::XMLDocument doc;
  SkinAnimation animation;
  SkinWarnings warnings;
  ReadAnimation(Parse(&doc,
                      "<animation>\n<texture_index>1</texture_index><range_list>"
                      "<range>0,0,20,30</range>\n<range>1,2,3</range><range>20,0,40,30</range>"
                      "</range_list><interval>50</interval><repeat>true</repeat>"
                      "<beatsync>true</beatsync></animation>"),
                true, &animation, &warnings);
  EXPECT_EQ(animation.texture_index, 1);
  ASSERT_EQ(animation.frame_count(), 3);
  // A range with three values still makes a frame, so the count stays 3 and the later frames keep
  // their positions.
  EXPECT_EQ(animation.frames[1].right, 20);  // malformed: the previous rectangle
  EXPECT_EQ(animation.interval, 50u);
  EXPECT_TRUE(animation.repeat);
  EXPECT_TRUE(animation.beat_sync);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line, 3);

  SkinAnimation without_sync;
  // The same element is read with beat sync switched off by the caller, which wins over the true
  // in the skin. A null warning list is accepted even though this element has a malformed range.
  ReadAnimation(doc.RootElement(), false, &without_sync, nullptr);
  EXPECT_FALSE(without_sync.beat_sync);

  std::vector<SkinAnimation> animations = {animation};
  tinyxml2::XMLDocument set_doc;
  SkinNumberSet set;
  ReadNumberSet(Parse(&set_doc,
                      "<numberset><animation_list><animation_index>0</animation_index>"
                      "<animation_index>3</animation_index></animation_list></numberset>"),
                animations, &set, nullptr);
  EXPECT_EQ(set.digit_width, 20);
  // Index 3 is kept although the list holds a single animation, so code that uses digit_animation
  // has to check the range itself. Digits the set does not list stay at 0.
  EXPECT_EQ(set.digit_animation[1], 3);
  EXPECT_EQ(set.digit_animation[9], 0);

  tinyxml2::XMLDocument bar_doc;
  SkinBarObject bar;
  ReadBarObject(Parse(&bar_doc, "<bar><vertical>true</vertical></bar>"), animations, &bar);
  EXPECT_EQ(bar.animation_index, 0);
  // A vertical bar takes its length from the frame's height, 30, not from its width, 20.
  EXPECT_EQ(bar.length, 30);
}

// Time is passed in by the caller, so the whole rule can be checked without waiting.
TEST(SkinAnimationRule, TicksAdvanceOneFrameAfterNext) {
  SkinAnimation a;
  a.frames.resize(2);
  a.interval = 100;
  SkinAnimationState s;
  StartAnimation(a, &s, 1000, 1);
  EXPECT_EQ(s.next_ms, 1100u);
  // 16 ms ticks: the first tick strictly after 1100 is 1112.
  uint32_t changed_at = 0;
  for (uint32_t t = 1016; t <= 1200; t += 16) {
    if (AdvanceAnimation(a, &s, t, 1)) {
      changed_at = t;
      break;
    }
  }
  EXPECT_EQ(changed_at, 1112u);
  EXPECT_EQ(s.frame, 1);
  // The next change is counted from the tick that made this one, 1112 + 100, and not from the
  // planned 1100, so small delays add up instead of being caught up.
  EXPECT_EQ(s.next_ms, 1212u);
  // Without repeat it stays on the last frame; a very late tick skips nothing.
  AdvanceAnimation(a, &s, 5000, 1);
  EXPECT_EQ(s.frame, 1);
  a.repeat = true;
  AdvanceAnimation(a, &s, 9000, 1);
  // With repeat on, the last frame wraps to the first. The tick is thousands of milliseconds late,
  // yet the animation moves a single frame.
  EXPECT_EQ(s.frame, 0);
  AdvanceAnimation(a, &s, 9200, 1);
  EXPECT_EQ(s.frame, 1);
  // Objects that play once hide after the last frame.
  AdvanceAnimation(a, &s, 9400, 1, SkinLastFrame::kHide);
  // Frame -1 means hidden. kHide takes effect even though repeat is still on, and a hidden
  // animation does not start again by itself: the next call uses the default ending and still
  // reports no change.
  EXPECT_EQ(s.frame, -1);
  EXPECT_FALSE(AdvanceAnimation(a, &s, 9600, 1));
}

// The second argument is the tempo relative to 120 BPM, and the interval is divided by it: 500 / 2
// = 250 and 500 / 0.5 = 1000. A ratio of 0 leaves the interval as it is, which avoids a division
// by zero.
TEST(SkinAnimationRule, BeatSyncDividesTheInterval) {
  SkinAnimation a;
  a.interval = 500;
  a.beat_sync = true;
  EXPECT_EQ(EffectiveInterval(a, 240.0 / 120), 250u);
  EXPECT_EQ(EffectiveInterval(a, 60.0 / 120), 1000u);
  EXPECT_EQ(EffectiveInterval(a, 0), 500u);
  a.beat_sync = false;
  EXPECT_EQ(EffectiveInterval(a, 2), 500u);
  SkinAnimation empty;
  SkinAnimationState s;
  // An animation without frames reports no change, however late the tick.
  EXPECT_FALSE(AdvanceAnimation(empty, &s, 100000, 1));
}

}  // namespace
}  // namespace q2
