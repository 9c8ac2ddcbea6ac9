/*
 * Draws the game's skin textures from shapes and text, with no picture files as input. Each atlas
 * builder asks Atlas::Place() for a named rectangle and then paints inside it, so the name is the
 * link between the pixels and whoever looks the item up later. Placement follows call order, and a
 * reordered or resized item moves those after it without changing their names. The full-screen
 * pictures use fixed coordinates instead and are painted from back to front, with later shapes
 * covering earlier ones. They carry the captions, decimal points and percent signs that never
 * change, so moving one of these means moving the numbers shown beside it.
 */
#include "tools/content/skin_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace q2content {
namespace {

// Clear pixels kept to the right of an item and below its row, so that filtered sampling at an
// item's edge does not pick up its neighbour.
constexpr int kPadding = 2;

Colour Darker(Colour c, double t) {
  return Mix(c, Hex(0x000000), t);
}
Colour Lighter(Colour c, double t) {
  return Mix(c, Hex(0xFFFFFF), t);
}

// A seven-segment digit for machines without any font, so numbers stay
// readable.
void SegmentDigit(ArgbImage* image, Rect r, int digit, Colour colour) {
  // Indexed directly by the digit, so it must be 0 to 9; DigitSet() passes nothing else.
  static const int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  // Bars are 14% of the width but at least 2 pixels thick: a 34-wide digit gets 4.76, while a
  // 14-wide one would get 1.96 and is raised to 2.
  const double w = r.width(), h = r.height(), t = std::max(2.0, w * 0.14);
  const double l = r.left + w * 0.15, rr = r.right - w * 0.15, top = r.top + h * 0.08,
               mid = r.top + h * 0.5, bottom = r.bottom - h * 0.08;
  const int s = kSegments[digit];
  auto bar = [&](double x0, double y0, double x1, double y1) {
    FillRect(image, x0, y0, x1, y1, colour, 1.0);
  };
  // Each bit switches one bar on. Digit 1 is 0x06, so only the two tests for the right-hand bars
  // pass.
  if (s & 0x01) bar(l, top, rr, top + t);
  if (s & 0x02) bar(rr - t, top, rr, mid);
  if (s & 0x04) bar(rr - t, mid, rr, bottom);
  if (s & 0x08) bar(l, bottom - t, rr, bottom);
  if (s & 0x10) bar(l, mid, l + t, bottom);
  if (s & 0x20) bar(l, top, l + t, mid);
  if (s & 0x40) bar(l, mid - t / 2, rr, mid + t / 2);
}

// A text centred in `r` with a dark shadow for contrast on any background.
void Label(TextPainter& text, ArgbImage* image, Rect r, const char* s, int size, bool bold,
           Colour colour, double alpha = 1.0) {
  // Takes a line as 1.2 times the font size and centres that in the box. A 30-high pill with size
  // 17 has a line of 20.4, so the text starts 4.8 below the top.
  const double top = r.top + (r.height() - size * 1.2) / 2;
  // The shadow goes first, 1.5 pixels right and down, so the text covers it. Its strength follows
  // alpha, so both fade together.
  text.Draw(image, s, size, bold, (r.left + r.right) / 2.0 + 1.5, top + 1.5, Hex(0x000000),
            0.55 * alpha, 1);
  text.Draw(image, s, size, bold, (r.left + r.right) / 2.0, top, colour, alpha, 1);
}

// Places fourteen items for a style: ten digits and four marks. The items are reserved whether or
// not a font is available, so lookups by name and the packing of later items are the same on each
// machine.
void DigitSet(Atlas* atlas, TextPainter& text, const DigitStyle& style) {
  const Colour c = Hex(style.colour);
  const int size = int(style.height * 0.95);
  for (int d = 0; d < 10; ++d) {
    const Rect r =
        atlas->Place(std::string(style.name) + "_" + std::to_string(d), style.width, style.height);
    // Draw() is given C strings, so the single character needs its own terminator.
    const char s[2] = {char('0' + d), 0};
    if (text.available()) {
      Label(text, &atlas->image(), r, s, size, true, c);
    } else {
      SegmentDigit(&atlas->image(), r, d, c);
    }
  }
  const std::pair<const char*, const char*> marks[] = {
      {"dot", "."}, {"percent", "%"}, {"range", "~"}, {"unknown", "?"}};
  for (const auto& [name, glyph] : marks) {
    // The point takes half a digit's width, so 14 pixels in a 28-wide set, which keeps decimals
    // from looking spread out.
    const int w = std::string(name) == "dot" ? style.width / 2 : style.width;
    const Rect r = atlas->Place(std::string(style.name) + "_" + name, w, style.height);
    if (text.available()) {
      Label(text, &atlas->image(), r, glyph, size, true, c);
    } else if (std::string(name) == "dot") {
      // Without a font only the point is drawn by hand; the other three marks keep their reserved
      // rectangles but stay transparent.
      FillRect(&atlas->image(), r.left + w * 0.3, r.bottom - 6, r.left + w * 0.7, r.bottom - 2, c,
               1);
    }
  }
}

// A corner radius of half the height turns both ends into half circles. The shape is inset by one
// pixel so that its outline stays inside the item.
void Pill(Atlas* atlas, TextPainter& text, const std::string& name, int w, int h, uint32_t rgb,
          const char* label, int size) {
  const Rect r = atlas->Place(name, w, h);
  const Colour c = Hex(rgb);
  RoundedRect(&atlas->image(), r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, h / 2.0,
              Lighter(c, 0.15), Darker(c, 0.25), 1.0);
  RoundedFrame(&atlas->image(), r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, h / 2.0, 1.5,
               Lighter(c, 0.6), 0.9);
  Label(text, &atlas->image(), r, label, size, true, Hex(0xFFFFFF));
}

// Here the radius is half the width, as tags are tall and narrow: an 8 x 44 tag gets corners of 4.
void Tag(Atlas* atlas, const std::string& name, int w, int h, uint32_t rgb) {
  const Rect r = atlas->Place(name, w, h);
  RoundedRect(&atlas->image(), r.left, r.top, r.right, r.bottom, w / 2.0, Lighter(Hex(rgb), 0.2),
              Darker(Hex(rgb), 0.2), 1.0);
}

// Words and colours are matched by index, and that index also ends the item names: entry 3 gives
// "result_3" and "lamp_3". Reordering one table alone would mismatch them.
const char* const kResultWords[7] = {"ALL COOL", "ALL GREAT",  "FULL COMBO", "HARD CLEAR",
                                     "CLEAR",    "EASY CLEAR", "FAILED"};
constexpr uint32_t kResultColours[7] = {0xFFE070, 0xFFC0F0, 0x70E8FF, 0xFF6060,
                                        0x60FF90, 0xA0FFA0, 0x9098A8};
const char* const kRankWords[9] = {"SSSS", "SSS", "SS", "S", "A", "B", "C", "D", "E"};
constexpr uint32_t kRankColours[9] = {0xFFF2A0, 0xFFE070, 0xFFD040, 0xFFC020, 0x60FF90,
                                      0x60D0FF, 0x8090FF, 0xB0A0C0, 0x9098A8};
// Entry 0 is a filler so that judgements can be counted from 1, as in the "judge_<k>" names. Code
// that counts its rows from 0 has to add 1, as the background pictures do.
constexpr uint32_t kJudgeColours[7] = {0,        0xFFFFFF, 0xFFE070, 0x70FF90,
                                       0x60B0FF, 0xC0C0D0, 0xFF5060};
const char* const kJudgeWords[7] = {"", "PERFECT", "COOL", "GREAT", "GOOD", "SAFE", "MISS"};
// Explosion colours by judgement (perfect..safe), then mine, then hold.
constexpr uint32_t kExplosionColours[7] = {0xFFF4C0, 0xFFE070, 0x70FF90, 0x60B0FF,
                                           0xB0B0C0, 0xFF4040, 0xFFFFFF};

void PanelBox(ArgbImage* image, double l, double t, double r, double b) {
  RoundedRect(image, l, t, r, b, 10, Hex(0x1C2038), Hex(0x12142A), 0.82);
  RoundedFrame(image, l, t, r, b, 10, 1.2, Hex(0x5A66B0), 0.6);
}

void SmallLabel(TextPainter& text, ArgbImage* image, double x, double y, const char* s,
                Colour colour = Hex(0x9CA8E0)) {
  text.Draw(image, s, 15, true, x, y, colour, 1.0, 0);
}

// The gradient covers the whole image and must come first, or it would hide the grid. At 1024 x
// 768 the 32-pixel step gives 32 upright and 24 level lines.
void Backdrop(ArgbImage* image, Colour top, Colour bottom) {
  VerticalGradient(image, top, bottom);
  // A faint grid of fine lines, calm enough to sit behind text.
  for (int x = 0; x < image->width; x += 32)
    FillRect(image, x, 0, x + 1, image->height, Hex(0x8090FF), 0.035);
  for (int y = 0; y < image->height; y += 32)
    FillRect(image, 0, y, image->width, y + 1, Hex(0x8090FF), 0.035);
}

}  // namespace

Atlas::Atlas(std::string file, int width, int height)
    : file_(std::move(file)), image_(width, height, 0x00000000) {}

// Fills a row from left to right and opens a new one when the item and its padding no longer fit.
// In a 1024-wide atlas, 420-wide items start at 0 and 422; a third would need 844 + 422 = 1266, so
// it wraps. The new row starts below the tallest item of the old one, so mixing heights in a row
// wastes space.
Rect Atlas::Place(const std::string& name, int width, int height) {
  if (x_ + width + kPadding > image_.width) {
    x_ = 0;
    y_ += row_height_ + kPadding;
    row_height_ = 0;
  }
  Rect r{x_, y_, x_ + width, y_ + height};
  // Running out of height does not stop the build: the item is recorded with an empty rectangle
  // and full_ stays set from then on. Check full() after building, since the returned atlas looks
  // normal otherwise.
  if (r.bottom > image_.height) {
    std::fprintf(stderr, "q2content: atlas %s is full at %s\n", file_.c_str(), name.c_str());
    r = Rect{};
    full_ = true;
  }
  x_ += width + kPadding;
  row_height_ = std::max(row_height_, height);
  // A repeated name replaces the earlier rectangle; the earlier pixels stay in the picture but can
  // no longer be found by name.
  items_[name] = r;
  return r;
}

// An unknown name and an item that did not fit both give an empty rectangle. Has() tells them
// apart, as it is true for the second.
Rect Atlas::operator[](const std::string& name) const {
  auto it = items_.find(name);
  return it == items_.end() ? Rect{} : it->second;
}

Atlas MakeCommonAtlas(TextPainter& text) {
  Atlas atlas("common.png", 1024, 640);
  for (const DigitStyle& s :
       {DigitStyle{"big", 28, 40, 0xFFFFFF}, DigitStyle{"small", 16, 24, 0xF0F2FF},
        DigitStyle{"list", 14, 20, 0xE0E4FF}, DigitStyle{"accent", 16, 24, 0xFFD850}}) {
    DigitSet(&atlas, text, s);
  }
  const char* const kDifficulty[5] = {"BEGINNER", "NORMAL", "HYPER", "EXTRA", "APPEND"};
  for (int i = 0; i < 5; ++i) {
    // Item names count from 1 while the tables count from 0, so "difficulty_1" takes the first
    // word and the first colour.
    Pill(&atlas, text, "difficulty_" + std::to_string(i + 1), 140, 30, kDifficultyColour[i],
         kDifficulty[i], 17);
    Tag(&atlas, "difficulty_tag_" + std::to_string(i + 1), 8, 44, kDifficultyColour[i]);
  }
  for (int i = 0; i < 7; ++i) {
    const Rect r = atlas.Place("result_" + std::to_string(i), 220, 44);
    Label(text, &atlas.image(), r, kResultWords[i], 30, true, Hex(kResultColours[i]));
    Tag(&atlas, "lamp_" + std::to_string(i), 8, 44, kResultColours[i]);
  }
  for (int i = 0; i < 9; ++i) {
    const Rect r = atlas.Place("rank_" + std::to_string(i), 200, 96);
    Glow(&atlas.image(), (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, 60,
         Hex(kRankColours[i]), 0.25);
    // The first three ranks have two to four letters, so they use the smaller size to fit the
    // 200-pixel item.
    Label(text, &atlas.image(), r, kRankWords[i], i < 3 ? 58 : 76, true, Hex(kRankColours[i]));
    const Rect s = atlas.Place("rank_small_" + std::to_string(i), 72, 32);
    Label(text, &atlas.image(), s, kRankWords[i], 24, true, Hex(kRankColours[i]));
  }
  Pill(&atlas, text, "icon_random", 110, 26, 0x8060E0, "RANDOM", 14);
  Pill(&atlas, text, "icon_longnote", 110, 26, 0x30A0A0, "LONG NOTE", 14);
  Pill(&atlas, text, "icon_mine", 110, 26, 0xC03040, "MINE", 14);
  Pill(&atlas, text, "badge_free", 200, 36, 0x3A8BFF, "FREE PLAY", 20);
  Pill(&atlas, text, "badge_stage", 130, 36, 0xFF4050, "STAGE", 20);
  return atlas;
}

Atlas MakePlayAtlas(TextPainter& text) {
  Atlas atlas("play_parts.png", 1024, 1280);
  // The reference stays good while items are added, as Place() changes the bookkeeping and not the
  // image.
  ArgbImage& img = atlas.image();
  for (int c = 0; c < 5; ++c) {
    const Colour colour = Hex(kColourValues[c]);
    const std::string n = std::to_string(c);
    const Rect note = atlas.Place("note_" + n, kNoteWidth, kNoteHeight);
    RoundedRect(&img, note.left, note.top, note.right, note.bottom, 4, Lighter(colour, 0.35),
                Darker(colour, 0.15), 1.0);
    FillRect(&img, note.left + 3, note.top + 2, note.right - 3, note.top + 4, Hex(0xFFFFFF), 0.55);
    const Rect top = atlas.Place("ln_top_" + n, kNoteWidth, kNoteHeight);
    RoundedRect(&img, top.left, top.top, top.right, top.bottom, 4, Lighter(colour, 0.35),
                Darker(colour, 0.15), 1.0);
    // The body is the same in each of its 16 rows, so it can be stretched or repeated along a long
    // note without a seam. It is inset by 4 on both sides, which makes it 32 wide between caps of
    // 40.
    const Rect body = atlas.Place("ln_body_" + n, kNoteWidth, 16);
    FillRect(&img, body.left + 4, body.top, body.right - 4, body.bottom, Darker(colour, 0.25),
             0.75);
    FillRect(&img, body.left + 4, body.top, body.left + 6, body.bottom, Lighter(colour, 0.3), 0.9);
    FillRect(&img, body.right - 6, body.top, body.right - 4, body.bottom, Lighter(colour, 0.3),
             0.9);
    const Rect bottom = atlas.Place("ln_bottom_" + n, kNoteWidth, kNoteHeight);
    RoundedRect(&img, bottom.left, bottom.top, bottom.right, bottom.bottom, 4, Lighter(colour, 0.2),
                Darker(colour, 0.3), 1.0);
    // The light line sits near the lower edge, mirroring the one near the top of a normal note.
    FillRect(&img, bottom.left + 3, bottom.bottom - 4, bottom.right - 3, bottom.bottom - 2,
             Hex(0xFFFFFF), 0.5);
  }
  {
    const Rect mine = atlas.Place("mine", kNoteWidth, kNoteHeight);
    RoundedRect(&img, mine.left, mine.top, mine.right, mine.bottom, 4, Hex(0x301018), Hex(0x180808),
                1.0);
    // Five stripes, 4 wide and 7.5 apart. The last one covers 33 to 37 of the 40 pixels, leaving
    // the same margin of 3 as on the left.
    for (int i = 0; i < 5; ++i) {
      FillRect(&img, mine.left + 3 + i * 7.5, mine.top + 2, mine.left + 7 + i * 7.5,
               mine.bottom - 2, Hex(0xFF3040), 0.95);
    }
  }
  for (int f = 0; f < 2; ++f) {
    const Rect bar = atlas.Place("judgebar_" + std::to_string(f), 9 * kLaneWidth, 8);
    FillRect(&img, bar.left, bar.top, bar.right, bar.bottom, Hex(0xFF3050), f ? 1.0 : 0.85);
    FillRect(&img, bar.left, bar.top + 3, bar.right, bar.top + 5, Hex(0xFFFFFF), f ? 0.8 : 0.45);
  }
  for (int c = 0; c < 5; ++c) {
    for (int f = 0; f < 4; ++f) {
      const Rect beam = atlas.Place("beam_" + std::to_string(c) + "_" + std::to_string(f),
                                    kNoteWidth, kBeamHeight);
      // The held beam has strength 0.55, and the three fading frames drop by a quarter of that
      // each time: 0.4125, 0.275 and 0.1375.
      const double strength = f == 0 ? 0.55 : 0.55 * (4 - f) / 4.0;
      for (int y = beam.top; y < beam.bottom; ++y) {
        // Squaring t gathers the light near the bottom: halfway up, t is 0.5 and the row has a
        // quarter of the strength, and the top row has none.
        const double t = double(y - beam.top) / kBeamHeight;  // 0 top, 1 bottom
        FillRect(&img, beam.left, y, beam.right, y + 1, Hex(kColourValues[c]), strength * t * t);
      }
    }
  }
  for (int k = 0; k < 7; ++k) {
    const Colour colour = Hex(kExplosionColours[k]);
    for (int f = 0; f < kExplosionFrames; ++f) {
      const Rect r = atlas.Place("explosion_" + std::to_string(k) + "_" + std::to_string(f),
                                 kExplosionSize, kExplosionSize);
      const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
      // t runs from 1/6 to 1, so even the first frame shows a burst that has opened a little. In
      // the last frame the rays end 48 from the centre, exactly half of the 96-pixel item; larger
      // growth factors would paint into neighbouring items.
      const double t = (f + 1.0) / kExplosionFrames;
      if (k == 6) {
        // The held long note: a steady pulse.
        const double pulse = f % 2 ? 0.7 : 0.95;
        Glow(&img, cx, cy, 40, colour, 0.6 * pulse);
        Ring(&img, cx, cy, 22 + 4 * (f % 3), 3, colour, 0.8 * pulse);
        continue;
      }
      const double fade = 1.0 - t * 0.85;
      Glow(&img, cx, cy, 20 + 26 * t, colour, 0.9 * fade);
      // The ring thins as it grows. The 1.1 keeps its width above zero in the last frame, where it
      // is 5 * 0.1 = 0.5.
      Ring(&img, cx, cy, 10 + 34 * t, 5 * (1.1 - t), Lighter(colour, 0.3), fade);
      for (int ray = 0; ray < 8; ++ray) {
        const double a = ray * 3.14159265 / 4 + 0.3;
        const double r0 = 8 + 30 * t, r1 = r0 + 10;
        // Half-pixel steps leave no gaps in a slanted ray. A pixel can be hit more than once,
        // which makes it stronger than a single blend would.
        for (double s = r0; s < r1; s += 0.5) {
          Blend(&img, int(cx + std::cos(a) * s), int(cy + std::sin(a) * s), colour, fade * 0.9);
        }
      }
    }
  }
  for (int k = 1; k <= 6; ++k) {
    for (int f = 0; f < 2; ++f) {
      const Rect r = atlas.Place("judge_" + std::to_string(k) + "_" + std::to_string(f), 200, 52);
      Colour colour = Hex(kJudgeColours[k]);
      if (f == 1) colour = Lighter(colour, 0.5);
      // The first judgement's word is white, so lightening it for frame 1 changes nothing. The two
      // glow colours are what make its frames differ, and the glow is drawn first to stay behind
      // the word.
      if (k == 1)
        Glow(&img, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, 60,
             Hex(f ? 0x80E0FF : 0xFFE070), 0.25);
      Label(text, &img, r, kJudgeWords[k], 36, true, colour);
    }
  }
  const uint32_t combo_colours[4] = {0xFFF0A0, 0xFFE070, 0x70FF90, 0x60B0FF};
  for (int k = 0; k < 4; ++k) {
    const std::string name = "combo" + std::to_string(k);
    // DigitStyle holds only a pointer, so name must outlive the call. Passing the c_str() of a
    // temporary stored in an earlier statement would leave it dangling.
    DigitSet(&atlas, text, DigitStyle{name.c_str(), 34, 48, combo_colours[k]});
  }
  const uint32_t gauge_colours[4][2] = {
      {0x30C8FF, 0xFF50A0}, {0x50E070, 0xB0FF60}, {0xFF4040, 0xFF9020}, {0xA040FF, 0xFF40E0}};
  for (int g = 0; g < 4; ++g) {
    const Rect r = atlas.Place("gauge_" + std::to_string(g), 400, 18);
    // Blocks of 4 pixels with a gap of 1 give 400 / 5 = 80 segments. Each has one flat colour,
    // taken from its left edge, so the last is mixed at 395 / 400.
    for (int x = r.left; x < r.right; x += 5) {
      const Colour c =
          Mix(Hex(gauge_colours[g][0]), Hex(gauge_colours[g][1]), double(x - r.left) / r.width());
      FillRect(&img, x, r.top, x + 4, r.bottom, c, 1.0);
      FillRect(&img, x, r.top, x + 4, r.top + 4, Hex(0xFFFFFF), 0.35);
    }
  }
  const Rect now = atlas.Place("rate_now", 400, 12);
  RoundedRect(&img, now.left, now.top, now.right, now.bottom, 5, Hex(0x60E0FF), Hex(0x2080C0), 1);
  const Rect best = atlas.Place("rate_best", 400, 12);
  RoundedRect(&img, best.left, best.top, best.right, best.bottom, 5, Hex(0xFFD060), Hex(0xC08020),
              1);
  const Rect progress = atlas.Place("progress", 8, 18);
  RoundedRect(&img, progress.left, progress.top, progress.right, progress.bottom, 3, Hex(0xFFFFFF),
              Hex(0xA0B0FF), 1);
  return atlas;
}

Atlas MakeMenuAtlas(TextPainter& text) {
  Atlas atlas("menu.png", 1024, 512);
  const std::pair<const char*, const char*> entries[] = {{"standard", "STANDARD COURSE"},
                                                         {"free", "FREE PLAY"},
                                                         {"settings", "SETTINGS"},
                                                         {"exit", "EXIT"}};
  // Each entry gets one plain item and two selected ones of the same size, so the pictures can be
  // swapped in place. The selected pair differs only in its border's width and colour.
  for (const auto& [name, label] : entries) {
    const Rect r = atlas.Place(std::string("menu_") + name, 420, 64);
    RoundedRect(&atlas.image(), r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, 14, Hex(0x262B52),
                Hex(0x181B36), 0.85);
    RoundedFrame(&atlas.image(), r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, 14, 1.5,
                 Hex(0x5A66B0), 0.7);
    Label(text, &atlas.image(), r, label, 28, true, Hex(0xB8C0E8));
    for (int f = 0; f < 2; ++f) {
      const Rect s =
          atlas.Place(std::string("menu_") + name + "_selected_" + std::to_string(f), 420, 64);
      const Colour edge = f ? Hex(0xFFE070) : Hex(0xFFC040);
      RoundedRect(&atlas.image(), s.left + 2, s.top + 2, s.right - 2, s.bottom - 2, 14,
                  Hex(0xFF4A6A), Hex(0xB02850), 0.95);
      RoundedFrame(&atlas.image(), s.left + 2, s.top + 2, s.right - 2, s.bottom - 2, 14,
                   f ? 3.0 : 2.0, edge, 1.0);
      Label(text, &atlas.image(), s, label, 30, true, Hex(0xFFFFFF));
    }
  }
  return atlas;
}

ArgbImage MakePlayFrame() {
  ArgbImage frame(kFrameWidth, 768, 0x00000000);
  FillRect(&frame, 0, 0, kFrameWidth, 768, Hex(0x05060C), 0.96);
  for (int b = 0; b < 9; ++b) {
    const double x = kFieldLeft + b * kLaneWidth;
    const Colour lane = Hex(kColourValues[kButtonColour[b]]);
    // Dark lanes with a faint tint of their button's colour.
    FillRect(&frame, x, 0, x + kLaneWidth, kJudgeY, Mix(Hex(0x0A0C16), lane, 0.06), 1.0);
    FillRect(&frame, x, 0, x + 1, kJudgeY, Hex(0x3A4070), 0.8);
  }
  FillRect(&frame, kFieldLeft + 9 * kLaneWidth, 0, kFieldLeft + 9 * kLaneWidth + 1, kJudgeY,
           Hex(0x3A4070), 0.8);
  // The lanes let a chart's back picture (#BACKBMP, drawn behind the frame)
  // show through, dimmed.
  for (int y = 0; y < kJudgeY; ++y) {
    for (int x = kFieldLeft + 1; x < kFieldLeft + 9 * kLaneWidth; ++x) {
      uint32_t& pixel = frame.at(x, y);
      // Replaces only the alpha byte and keeps the colour; 0xB4 is 180 of 255, about 71%. Columns
      // where the offset divides by 42 are the lane dividers, and they are skipped so that they
      // stay solid. This has to run after the lanes are filled, or the opaque fill would undo it.
      if ((x - kFieldLeft) % kLaneWidth != 0) pixel = (pixel & 0x00FFFFFFu) | 0xB4000000u;
    }
  }
  // Side rails.
  FillRect(&frame, 0, 0, kFieldLeft, 768, Hex(0x20244A), 1.0);
  FillRect(&frame, kFrameWidth - kFieldLeft, 0, kFrameWidth, 768, Hex(0x20244A), 1.0);
  // Button deck under the judge line: the two rows of the cabinet, upper
  // buttons 2, 4, 6, 8 and lower buttons 1, 3, 5, 7, 9.
  RoundedRect(&frame, 4, kJudgeY + 12, kFrameWidth - 4, 764, 12, Hex(0x1C2040), Hex(0x0C0E1E), 1.0);
  for (int b = 0; b < 9; ++b) {
    const double cx = kFieldLeft + b * kLaneWidth + kLaneWidth / 2.0;
    // b counts from 0, so an odd b is an even-numbered button: b = 1 is button 2, in the upper row
    // at 668, and b = 0 is button 1, in the lower row at 716.
    const double cy = b % 2 ? kJudgeY + 52 : kJudgeY + 100;
    const Colour c = Hex(kColourValues[kButtonColour[b]]);
    Glow(&frame, cx, cy, 30, c, 0.25);
    // A 36-pixel box with a radius of 18 comes out as a circle.
    RoundedRect(&frame, cx - 18, cy - 18, cx + 18, cy + 18, 18, Lighter(c, 0.25), Darker(c, 0.35),
                1.0);
    RoundedFrame(&frame, cx - 18, cy - 18, cx + 18, cy + 18, 18, 2, Darker(c, 0.6), 0.8);
  }
  return frame;
}

ArgbImage MakePlayBackground(TextPainter& text) {
  ArgbImage bg(1024, 768);
  Backdrop(&bg, Hex(0x151936), Hex(0x06070F));
  PanelBox(&bg, 464, 228, 1010, 304);
  SmallLabel(text, &bg, 478, 234, "SCORE");
  SmallLabel(text, &bg, 752, 234, "MAX COMBO");
  PanelBox(&bg, 464, 312, 1010, 366);
  SmallLabel(text, &bg, 478, 318, "BPM");
  FillRect(&bg, 642, 352, 646, 356, Hex(0xF0F2FF), 1);  // the BPM's decimal point
  PanelBox(&bg, 464, 374, 736, 570);
  const char* const judges[6] = {"PERFECT", "COOL", "GREAT", "GOOD", "SAFE", "MISS"};
  for (int i = 0; i < 6; ++i) {
    text.Draw(&bg, judges[i], 17, true, 480, 388 + i * 29, Hex(kJudgeColours[i + 1]), 1.0, 0);
  }
  PanelBox(&bg, 744, 374, 1010, 570);
  PanelBox(&bg, 464, 578, 1010, 648);
  PanelBox(&bg, 464, 656, 1010, 716);
  SmallLabel(text, &bg, 478, 660, "GROOVE GAUGE");
  // The trough is 400 x 18, the size of the "gauge_<g>" items, so a full gauge covers it exactly.
  FillRect(&bg, 480, 684, 880, 702, Hex(0x000000), 0.55);
  FillRect(&bg, 950, 702, 954, 706, Hex(0xFFD850), 1);  // the gauge's decimal point
  text.Draw(&bg, "%", 20, true, 978, 682, Hex(0xFFD850), 1.0, 0);
  return bg;
}

ArgbImage MakeSelectBackground(TextPainter& text) {
  ArgbImage bg(1024, 768);
  Backdrop(&bg, Hex(0x121634), Hex(0x07080F));
  // The chart column: rows above and below the selected one.
  for (int i = 0; i < 6; ++i) {
    // Rows step by 52 away from the selected one. For i = 0 they start at 300 and 416, so the
    // 48-high rows leave a gap of 2 on either side of the selected box at 350 to 414; for i = 5
    // they start at 40 and 676.
    const int above = 352 - 52 * (i + 1), below = 416 + 52 * i;
    for (int y : {above, below})
      RoundedRect(&bg, 516, y, 1012, y + 48, 8, Hex(0x1A1E3C), Hex(0x13152C), 0.85);
  }
  RoundedRect(&bg, 508, 350, 1016, 414, 10, Hex(0x39407E), Hex(0x262A58), 0.95);
  RoundedFrame(&bg, 508, 350, 1016, 414, 10, 2, Hex(0xFFD060), 1.0);
  // Chart information.
  PanelBox(&bg, 24, 30, 500, 548);
  FillRect(&bg, 40, 40, 360, 280, Hex(0x000000), 0.45);  // where the stage picture goes
  SmallLabel(text, &bg, 40, 490, "BPM");
  SmallLabel(text, &bg, 330, 490, "LEVEL");
  PanelBox(&bg, 24, 556, 500, 748);
  SmallLabel(text, &bg, 40, 566, "SCORE");
  SmallLabel(text, &bg, 270, 566, "RATE");
  FillRect(&bg, 441, 583, 445, 587, Hex(0xF0F2FF), 1);  // the rate's decimal point
  text.Draw(&bg, "%", 18, true, 480, 564, Hex(0xF0F2FF), 1.0, 0);
  SmallLabel(text, &bg, 40, 598, "EX SCORE");
  SmallLabel(text, &bg, 270, 598, "MAX COMBO");
  SmallLabel(text, &bg, 40, 630, "NOTES");
  return bg;
}

ArgbImage MakeLoadingBackground(TextPainter& text) {
  ArgbImage bg(1024, 768);
  Backdrop(&bg, Hex(0x0E1230), Hex(0x040508));
  // The dark area is 640 x 480, and the frame runs 4 pixels outside it so that a picture of that
  // size does not touch the line.
  FillRect(&bg, 192, 100, 832, 580, Hex(0x000000), 0.5);
  RoundedFrame(&bg, 188, 96, 836, 584, 6, 2, Hex(0x5A66B0), 0.8);
  SmallLabel(text, &bg, 40, 730, "BPM");
  SmallLabel(text, &bg, 880, 730, "LEVEL");
  return bg;
}

ArgbImage MakeResultBackground(TextPainter& text, bool total, ResultMood mood) {
  ArgbImage bg(1024, 768);
  // A course total has its own top colour whatever the mood, but the mood's band and glow below
  // are still drawn for it.
  const uint32_t top_colour = total                          ? 0x2A1236
                              : mood == ResultMood::kCleared ? 0x1C2C5A
                              : mood == ResultMood::kFailed  ? 0x2A1418
                                                             : 0x122036;
  Backdrop(&bg, Hex(top_colour), Hex(0x06070F));
  if (mood == ResultMood::kCleared) {
    Glow(&bg, 880, 200, 300, Hex(0xFFD060), 0.18);
    FillRect(&bg, 0, 124, 1024, 128, Hex(0xFFD060), 0.6);
  } else if (mood == ResultMood::kFailed) {
    FillRect(&bg, 0, 124, 1024, 128, Hex(0xFF4050), 0.5);
  }
  if (total) {
    text.Draw(&bg, "COURSE RESULT", 44, true, 512, 30, Hex(0xFFFFFF), 1.0, 1);
    PanelBox(&bg, 40, 110, 984, 260);
    SmallLabel(text, &bg, 60, 124, "FINAL STAGE");
  } else {
    PanelBox(&bg, 24, 140, 356, 620);
    FillRect(&bg, 40, 156, 340, 381, Hex(0x000000), 0.45);
  }
  // The score and judgement blocks are laid out from top and x alone, so both layouts share the
  // code below. For a single stage the first label is at (392, 236), for a total at (60, 376).
  const int top = total ? 280 : 140;
  PanelBox(&bg, total ? 40 : 372, top, 1000, 740);
  const int x = total ? 60 : 392;
  const char* const labels[5] = {"SCORE", "EX SCORE", "MAX COMBO", "NOTES", "PLAY RATE"};
  for (int i = 0; i < 5; ++i) SmallLabel(text, &bg, x, top + 96 + i * 34, labels[i]);
  // The row for index 4, PLAY RATE, is the one score line with a fraction. The point sits 18 below
  // that row's top, so it must move if the labels are reordered.
  FillRect(&bg, x + 301, top + 96 + 4 * 34 + 18, x + 305, top + 96 + 4 * 34 + 22, Hex(0xF0F2FF), 1);
  text.Draw(&bg, "%", 20, true, x + 346, top + 94 + 4 * 34, Hex(0xF0F2FF), 1.0, 0);
  const char* const judges[6] = {"PERFECT", "COOL", "GREAT", "GOOD", "SAFE", "MISS"};
  for (int i = 0; i < 6; ++i) {
    text.Draw(&bg, judges[i], 17, true, x, top + 280 + i * 30, Hex(kJudgeColours[i + 1]), 1.0, 0);
    // The last judgement, MISS, gets no decimal point or percent sign.
    if (i < 5) {
      const int y = top + 280 + i * 30;
      FillRect(&bg, x + 433, y + 18, x + 437, y + 22, Hex(0xF0F2FF), 1);
      text.Draw(&bg, "%", 17, true, x + 480, y, Hex(0xC0C8F0), 1.0, 0);
    }
  }
  return bg;
}

ArgbImage MakeMenuBackground(TextPainter& text) {
  ArgbImage bg(1024, 768);
  Backdrop(&bg, Hex(0x1A1D46), Hex(0x07080F));
  Glow(&bg, 512, 200, 380, Hex(0x4050FF), 0.22);
  for (int b = 0; b < 9; ++b) {
    const Colour c = Hex(kColourValues[kButtonColour[b]]);
    // The nine buttons are 32 wide on a pitch of 40 and span 332 to 684. Those with an odd b sit
    // 18 lower, which gives two rows.
    const double x = 332 + b * 40;
    RoundedRect(&bg, x, 228 + (b % 2) * 18, x + 32, 262 + (b % 2) * 18, 9, Lighter(c, 0.2),
                Darker(c, 0.3), 0.95);
  }
  text.Draw(&bg, "Paper Parade 3", 76, true, 512, 110, Hex(0xFFFFFF), 1.0, 1);
  FillRect(&bg, 0, 670, 1024, 730, Hex(0x000000), 0.4);
  return bg;
}

}  // namespace q2content
