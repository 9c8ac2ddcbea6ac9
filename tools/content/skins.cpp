// The skins of every screen:
//   Paper Parade 3/skin/   menu, select (free mode), select_course, loading,
//                          play (nine buttons) and play_5k, play_7k,
//                          play_10k, play_14k, result, totalresult
//   quorel2_data/skin/     playview (nine buttons) and playview_5k ..
//                          playview_14k, standard_loading, standard_result
//                          (direct play), the same looks as the package's
// Each document lists its own textures, fonts, animations and number sets;
// the textures are shared atlases drawn in skin_art.cpp.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tools/content/generator.h"
#include "tools/content/package_layout.h"
#include "tools/content/play_fields.h"
#include "tools/content/skin_art.h"

namespace q2content {
namespace {

// The literal goes unchanged into a document that Finish declares as UTF-8, so this source must be
// compiled with UTF-8 string literals or the family name breaks the file.
const char kFontFamily[] = "ＭＳ Ｐゴシック";

std::string Int(int v) {
  return std::to_string(v);
}
std::string Point(int x, int y) {
  return Int(x) + "," + Int(y);
}
// The four values are edges, not a width and height: Rect{40, 378, 500, 414} gives
// "40,378,500,414", an area 460 wide and 36 high.
std::string RectText(const Rect& r) {
  return Int(r.left) + "," + Int(r.top) + "," + Int(r.right) + "," + Int(r.bottom);
}
std::string RectText(int l, int t, int r, int b) {
  return RectText(Rect{l, t, r, b});
}
// The text is not escaped, which is what lets one Element be nested in another. Plain text passed
// here must therefore hold no "<" or "&". The name is repeated in the closing tag, so it cannot
// carry attributes; Image and Pair build their own tags for that reason.
std::string Element(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}
std::string Flag(bool v) {
  return v ? "true" : "false";
}

// Colours of texts, as "alpha,red,green,blue".
const char kWhite[] = "255,255,255,255";
const char kSoft[] = "255,200,206,236";
const char kDim[] = "255,150,158,196";

// Collects the parts of one skin document. Texture, Font, Animation and Digits append to a list
// and return the position of the entry, which the layout then writes as its index. Entries are
// only ever appended, so an index once returned stays valid. The static builders only return text:
// nothing reaches the document until that text is passed to Add or Line.
class SkinDocument {
 public:
  // Returns the index of the file, adding it on first use. Because a known name is found again,
  // Anim can ask for its atlas on every call without listing it twice. In SelectSkin the
  // background is texture 0 and the common atlas 1, and each later Anim on that atlas gets 1
  // again.
  int Texture(const std::string& file) {
    for (size_t i = 0; i < textures_.size(); ++i)
      if (textures_[i] == file) return int(i);
    textures_.push_back(file);
    return int(textures_.size() - 1);
  }

  // Appends one animation and returns its index. Unlike Texture it does not look for an equal
  // entry, so a caller that needs the same animation in several places should keep the index. The
  // repeat index is written only together with repeat; without repeat the argument has no effect.
  int Animation(int texture, const std::vector<Rect>& frames, unsigned interval = 100,
                bool repeat = false, int repeat_index = 0, bool beatsync = false) {
    std::string a = "    <animation>" + Element("texture_index", Int(texture)) + "<range_list>";
    for (const Rect& f : frames) a += Element("range", RectText(f));
    a += "</range_list>" + Element("interval", Int(int(interval)));
    if (repeat) a += Element("repeat", "true") + Element("repeat_index", Int(repeat_index));
    if (beatsync) a += Element("beatsync", "true");
    a += "</animation>\n";
    animations_.push_back(a);
    return int(animations_.size() - 1);
  }

  // An animation of atlas items, one frame each.
  int Anim(const Atlas& atlas, const std::vector<std::string>& items, unsigned interval = 100,
           bool repeat = false, bool beatsync = false) {
    // The frames play in the order of the item names, and a list of one name makes a still
    // picture. The atlas file is registered as a texture here, so callers need not do it
    // themselves.
    std::vector<Rect> frames;
    for (const std::string& item : items) frames.push_back(atlas[item]);
    return Animation(Texture(atlas.file()), frames, interval, repeat, 0, beatsync);
  }

  // Builds a number set from ten one-frame animations, where entry d shows digit d: the set
  // "small" takes the atlas items "small_0" to "small_9". Each call adds ten new animations, so
  // keep the returned index instead of calling again for the same set.
  int Digits(const Atlas& atlas, const std::string& set) {
    std::string n = "    <numberset><animation_list>";
    for (int d = 0; d < 10; ++d)
      n += Element("animation_index", Int(Anim(atlas, {set + "_" + Int(d)})));
    n += "</animation_list></numberset>\n";
    numbersets_.push_back(n);
    return int(numbersets_.size() - 1);
  }

  // Sizes and weights are not compared with earlier fonts, so each call adds an entry. The weights
  // in use are 400 for regular and 700 for bold.
  int Font(int size, int weight) {
    fonts_.push_back("    <font>" + Element("family", kFontFamily) + Element("size", Int(size)) +
                     Element("weight", Int(weight)) + "</font>\n");
    return int(fonts_.size() - 1);
  }

  // Appends text as it is, for blocks that bring their own indentation and line ends. The order of
  // the calls is the order of the elements in the layout.
  void Add(const std::string& xml) { layout_ += xml; }

  // Placed objects, as the skin reader expects them.
  void Sprite(const char* name, int texture, const Rect& range, int x, int y,
              const std::string& extra = "") {
    // Goes straight into the layout, unlike the static builders below. `extra` is placed before
    // the closing tag, so it must be complete child elements.
    Add("    <" + std::string(name) + ">" + Element("texture_index", Int(texture)) +
        Element("range", RectText(range)) + Element("position", Point(x, y)) + extra + "</" + name +
        ">\n");
  }
  // Has no texture index: only the source size, the place and the scale are written. The size is
  // that of the unscaled picture, so 640 x 480 at 0.5 covers 320 x 240.
  static std::string Picture(const char* name, int width, int height, int x, int y,
                             double scale = 1.0) {
    char s[64];
    // Five significant digits are enough for the scales used here: 0.40625 and 0.46875 are written
    // exactly. One value serves both axes, which keeps the proportions.
    std::snprintf(s, sizeof s, "%.5g,%.5g", scale, scale);
    return "    <" + std::string(name) + ">" + Element("range", RectText(0, 0, width, height)) +
           Element("position", Point(x, y)) + Element("scale", s) + "</" + name + ">\n";
  }
  // `attributes` is joined directly to the tag name, so it must begin with a space, as in "
  // line=\"...\"". It appears in the opening tag only. The base offset element is left out when
  // `base` is false, not written as "false".
  static std::string Image(const char* name, int animation, int x, int y, bool base = false,
                           const std::string& attributes = "") {
    return "<" + std::string(name) + attributes + ">" + Element("animation_index", Int(animation)) +
           Element("position", Point(x, y)) +
           (base ? Element("enable_base_offset", "true") : std::string()) + "</" + name + ">";
  }
  // The order of the two animations matters. Lane backgrounds pass the still beam first and the
  // three-frame one second; long note explosions pass the looping hold first and the burst second.
  static std::string Pair(const char* name, int first, int second, int x, int y, bool base,
                          const std::string& attributes) {
    return "<" + std::string(name) + attributes + ">" + Element("animation_index1", Int(first)) +
           Element("animation_index2", Int(second)) + Element("position", Point(x, y)) +
           (base ? Element("enable_base_offset", "true") : std::string()) + "</" + name + ">";
  }
  // A "%s" in `format` is not filled in here but copied into the skin for its reader. With a null
  // `format` the element is left out.
  static std::string Text(const char* name, int font, const Rect& r, const char* colour,
                          const char* align = "left", const char* format = nullptr) {
    std::string t = "<" + std::string(name) + ">" + Element("font_index", Int(font)) +
                    Element("position_range", RectText(r)) + Element("color", colour) +
                    Element("align", align);
    if (format) t += Element("format", format);
    return t + "</" + name + ">";
  }
  // `figure` is the number of digits. For a right-aligned number the callers give the x where the
  // digits end: TempoBlock puts the tempo's whole part and the dot after it at the same x.
  static std::string Number(const char* name, int set, int x, int y, int figure, bool zero_fill,
                            bool align_right) {
    return "<" + std::string(name) + ">" + Element("numberset_index", Int(set)) +
           Element("position", Point(x, y)) + Element("figure", Int(figure)) +
           Element("zero_fill", Flag(zero_fill)) + Element("align_right", Flag(align_right)) +
           "</" + name + ">";
  }
  // The bar lies between two points. In the calls below type 0 goes with horizontal bars, whose
  // points share their y, and type 2 with the vertical progress bar, whose points share their x.
  static std::string Bar(const char* name, int animation, int x0, int y0, int x1, int y1,
                         int type) {
    return "<" + std::string(name) + ">" + Element("animation_index", Int(animation)) +
           Element("position_start", Point(x0, y0)) + Element("position_end", Point(x1, y1)) +
           Element("type", Int(type)) + "</" + name + ">";
  }
  // For a single element: adds the indentation and the line end that the static builders leave
  // out.
  void Line(const std::string& xml) { Add("    " + xml + "\n"); }

  // Puts the document together from what has been collected so far, so it must be the last call.
  // Each list is written in the order it was filled, because the indices in the layout are
  // positions in these lists; sorting or dropping an entry would shift the ones after it. `head`
  // goes in unchanged right after the opening skin tag.
  std::string Finish(const std::string& head) const {
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin>\n" + head;
    doc += "  <textures>\n";
    for (const std::string& t : textures_) doc += "    " + Element("image", t) + "\n";
    doc += "  </textures>\n  <fonts>\n";
    for (const std::string& f : fonts_) doc += f;
    doc += "  </fonts>\n  <animation_objects>\n";
    for (const std::string& a : animations_) doc += a;
    doc += "  </animation_objects>\n  <number_objects>\n";
    for (const std::string& n : numbersets_) doc += n;
    doc += "  </number_objects>\n  <layout>\n" + layout_ + "  </layout>\n</skin>\n";
    return doc;
  }

 private:
  std::vector<std::string> textures_, fonts_, animations_, numbersets_;
  std::string layout_;
};

// The four finished atlases. The skin builders and the picture threads take them by const
// reference, so one set serves them all at the same time.
struct Art {
  Atlas common, play, menu, lanes;
};

// Word i belongs to the atlas items numbered i + 1: "beginner" uses "difficulty_1" and
// "difficulty_tag_1". A change of order here must be matched in the atlas.
const char* const kDifficultyWords[5] = {"beginner", "normal", "hyper", "extra", "append"};

// Places five images on the same spot, each under its own element name, which leaves the choice of
// the visible one to the reader of the skin.
void DifficultyImages(SkinDocument* d, const Art& art, int x, int y, bool base = false) {
  for (int i = 0; i < 5; ++i) {
    const std::string name = std::string("difficulty_image_") + kDifficultyWords[i];
    d->Line(SkinDocument::Image(name.c_str(), d->Anim(art.common, {"difficulty_" + Int(i + 1)}), x,
                                y, base));
  }
}

// Tempo numbers: "bpm_default1" "." "bpm_default2", or "min ~ max" for a
// chart whose tempo changes; the "?" marks follow them.
void TempoBlock(SkinDocument* d, const Art& art, int digits, int x, int y) {
  // The three marks are registered once and their indices used again below, which saves an entry
  // for each of the three dots.
  const int dot = d->Anim(art.common, {"small_dot"});
  const int range = d->Anim(art.common, {"small_range"});
  const int unknown = d->Anim(art.common, {"small_unknown"});
  // The whole part ends at x + 48, the dot stands there, and the single decimal starts 8 further
  // on. The first value and the minimum share these places, so they are alternatives. With x = 80,
  // as on the select screen, the whole part ends at 128 and the decimal starts at 136.
  d->Line(SkinDocument::Number("bpm_default1", digits, x + 48, y, 3, false, true));
  d->Line(SkinDocument::Image("bpm_dot1", dot, x + 48, y));
  d->Line(SkinDocument::Number("bpm_default2", digits, x + 56, y, 1, true, false));
  d->Line(SkinDocument::Image("bpm_unknown_mark1", unknown, x + 76, y));
  d->Line(SkinDocument::Number("bpm_min1", digits, x + 48, y, 3, false, true));
  d->Line(SkinDocument::Image("bpm_dot2", dot, x + 48, y));
  d->Line(SkinDocument::Number("bpm_min2", digits, x + 56, y, 1, true, false));
  d->Line(SkinDocument::Image("bpm_range_mark", range, x + 76, y));
  // The maximum repeats the arrangement of the minimum 92 to the right: 48 becomes 140, 56 becomes
  // 148, and the "?" moves from 76 to 168. Move all of them together.
  d->Line(SkinDocument::Number("bpm_max1", digits, x + 140, y, 3, false, true));
  d->Line(SkinDocument::Image("bpm_dot3", dot, x + 140, y));
  d->Line(SkinDocument::Number("bpm_max2", digits, x + 148, y, 1, true, false));
  d->Line(SkinDocument::Image("bpm_unknown_mark2", unknown, x + 168, y));
}

// --- Play -----------------------------------------------------------------------

// FAST / SLOW above the judgement, the green number mid-field, the lane
// cover and lift over the lanes, EX score, rate and the gap to the best on
// the side panel, and the finish prompt over the field.
// `frame_x` and `frame_width` are the playfield frame's place and width;
// the lanes span `field_left` to `field_right` in the frame.
void PlayTiming(SkinDocument* d, int title, int sub, int frame_x, int frame_width, int field_left,
                int field_right) {
  // The range starts at x 0 and is as wide as the frame, while the texts below add frame_x
  // themselves. The difference is the base offset switched on in the next statement.
  std::string timing =
      SkinDocument::Text("timing_display", sub, Rect{0, 368, frame_width, 396}, kWhite, "center");
  // Text has no parameter for further children, so they are inserted just before the closing tag,
  // found by counting its length back from the end. The tag spelled here must equal the name
  // passed to Text above, or the insertion lands in the wrong place.
  timing.insert(timing.size() - std::string("</timing_display>").size(),
                Element("enable_base_offset", "true") + Element("color_fast", "255,110,180,255") +
                    Element("color_slow", "255,255,150,100"));
  d->Line(timing);
  d->Line(SkinDocument::Text("text_green_number", sub,
                             Rect{frame_x, 300, frame_x + frame_width, 326}, "255,120,255,140",
                             "center", "GREEN %s"));
  // Covers the lanes from the top of the screen to the judge line. The field's edges are relative
  // to the frame, hence frame_x is added to both.
  d->Line(
      "<lane_cover>" +
      Element("position_range", RectText(frame_x + field_left, 0, frame_x + field_right, kJudgeY)) +
      Element("color", "255,22,24,34") + Element("lift_color", "255,22,24,34") + "</lane_cover>");
  // In the tempo panel, right of the tempo.
  d->Line(
      SkinDocument::Text("text_ex_score", sub, Rect{700, 318, 846, 340}, kWhite, "right", "EX %s"));
  d->Line(
      SkinDocument::Text("text_play_rate", sub, Rect{850, 318, 1000, 340}, kWhite, "right", "%s"));
  d->Line(SkinDocument::Text("text_best_gap", sub, Rect{700, 340, 1000, 362}, kSoft, "right",
                             "BEST %s"));
  d->Line(SkinDocument::Text("text_finish_prompt", title,
                             Rect{frame_x, 150, frame_x + frame_width, 190}, kWhite, "center"));
}

// The play skin of one field. The nine buttons take their lane parts from
// the play atlas, the other layouts from the lane atlas; the panels right
// of the field are the same for every layout.
std::string PlaySkin(const Art& art, const PlayField& field) {
  // Selects both the atlas and the scheme of item names. The two must change together, since the
  // names of one atlas are built differently from those of the other.
  const bool nine = field.layout == "9b";
  const Atlas& parts = nine ? art.play : art.lanes;
  // The lane part `kind` ("note", "beam_0", ...) of a lane's colour, and the
  // judge bar frame f.
  auto part = [&](const std::string& kind, const FieldLane& lane, const std::string& frame = "") {
    // For a lane of colour 2 with notes 30 wide, kind "beam" and frame "_0" give "beam_2_0" for
    // the nine buttons and "beam_2_30_0" for other layouts, whose lanes differ in width. The names
    // must match the items drawn into the atlas.
    const std::string c = Int(lane.colour);
    if (nine) return kind + "_" + c + frame;
    return kind + "_" + c + "_" + Int(lane.note_width()) + frame;
  };
  auto mine = [&](const FieldLane& lane) {
    // Mines look the same in every lane colour, so only the width of the note can enter the name.
    return nine ? std::string("mine") : "mine_" + Int(lane.note_width());
  };
  auto judgebar = [&](int f) {
    // The bar spans the field without its two side margins of kFieldLeft, and that inner width is
    // part of the item name for all layouts but the nine buttons.
    return nine ? "judgebar_" + Int(f)
                : "judgebar_" + Int(field.width - 2 * kFieldLeft) + "_" + Int(f);
  };
  // The judgement and the combo stay centred over the field.
  const int centre_shift = (field.width - kFrameWidth) / 2;
  SkinDocument d;
  const int bg = d.Texture("bg_play.png");
  // The suffix must give the same file name that MakeSkins uses when it writes the picture. An
  // empty suffix gives "play_frame.png".
  const int frame = d.Texture("play_frame" + field.suffix + ".png");
  const int title = d.Font(28, 700), sub = d.Font(18, 400), small = d.Font(16, 400);
  const int big = d.Digits(art.common, "big");
  const int digits = d.Digits(art.common, "small");
  const int accent = d.Digits(art.common, "accent");
  int combo[4];
  // Four separate digit sets, "combo0" to "combo3"; their order here becomes the order of the
  // entries in num_combo_list below.
  for (int k = 0; k < 4; ++k) combo[k] = d.Digits(art.play, "combo" + Int(k));
  // A wide field starts further left so that it ends before the panels.
  const int frame_x = field.width > 420 ? 456 - field.width : 40;

  d.Sprite("background", bg, Rect{0, 0, 1024, 768}, 0, 0);
  // A chart's back picture (640 x 480) behind the lanes, as wide as they are.
  {
    // Measured from the left edge of the first lane to the right edge of the last, so the lanes
    // must be listed from left to right and there must be at least one.
    const int lanes_width = field.lanes.back().x + field.lanes.back().width - field.lanes.front().x;
    // The conversion to double comes before the division; with integers a width below 640 would
    // give 0. Lanes 320 wide give 0.5, so the picture is 240 high and its top is at (kJudgeY -
    // 240) / 2, midway between the screen's top and the judge line.
    const double scale = double(lanes_width) / 640;
    d.Add("    <backbmp>" + Element("range", "0,0,640,480") +
          Element("position",
                  Point(frame_x + field.lanes.front().x, int((kJudgeY - 480 * scale) / 2))) +
          Element("scale", std::to_string(scale) + "," + std::to_string(scale)) + "</backbmp>\n");
  }
  // A frame wider than 420 ends at x 456 whatever its width: one of 430 starts at 26. A narrower
  // one starts at 40 and ends at 460 at most, which keeps both clear of the texts from 470 on.
  d.Sprite("mainframe", frame, Rect{0, 0, field.width, 768}, frame_x, 0,
           Element("object_start", Point(0, 0)) + Element("object_end", Point(0, kJudgeY)));
  // The scale makes the picture 260 x 195, so it ends at x 1004, in line with the right edge of
  // the title and artist texts.
  d.Add(SkinDocument::Picture("stagefile", 640, 480, 744, 380, 0.40625));
  // The chart's background animation, over the stage picture when it has one.
  d.Line(Element("bga", Element("range", "780,376,975,571")));
  d.Add(SkinDocument::Picture("banner", 300, 80, 470, 22));
  // Two frames that alternate without end. This is the only animation in these skins that asks for
  // beatsync. Its y is kJudgeY, the same value that ends the mainframe's object range, so the two
  // stay together.
  d.Line(SkinDocument::Image("judgebar", d.Anim(parts, {judgebar(0), judgebar(1)}, 250, true, true),
                             kFieldLeft, kJudgeY));
  DifficultyImages(&d, art, 800, 30);
  // Result effects over the playfield, relative to the judge line.
  const int effect_x = (field.width - 220) / 2;
  // The x of the three effects centres an image 220 wide in the field. The atlas numbers results
  // from the best down: 0 is allcool, 1 allgreat and 2 fullcombo, the order SelectSkin's result
  // words follow too.
  d.Line(SkinDocument::Image("effect_fullcombo", d.Anim(art.common, {"result_2"}), effect_x, -340,
                             true));
  d.Line(SkinDocument::Image("effect_allgreat", d.Anim(art.common, {"result_1"}), effect_x, -340,
                             true));
  d.Line(SkinDocument::Image("effect_allcool", d.Anim(art.common, {"result_0"}), effect_x, -340,
                             true));
  const char* const gauges[4] = {"gauge_play", "gauge_easy", "gauge_hard", "gauge_expert"};
  // The four gauges lie on the same strip from x 480 to 880; the names and the atlas items pair up
  // by index.
  for (int g = 0; g < 4; ++g)
    d.Line(
        SkinDocument::Bar(gauges[g], d.Anim(art.play, {"gauge_" + Int(g)}), 480, 684, 880, 684, 0));
  // The progress mark runs down the playfield's right rail.
  d.Line(SkinDocument::Bar("gauge_progress", d.Anim(art.play, {"progress"}), field.width - 9, 2,
                           field.width - 9, kJudgeY - 18, 2));
  // The current score and the best one run over the same 400 pixels, one row above the other, so
  // their lengths can be compared directly.
  d.Line(SkinDocument::Bar("gauge_score_playing", d.Anim(art.play, {"rate_now"}), 580, 590, 980,
                           590, 0));
  d.Line(SkinDocument::Bar("gauge_score_mybest", d.Anim(art.play, {"rate_best"}), 580, 618, 980,
                           618, 0));

  // The list is read by position, so the unused first entry is needed: without it the images of
  // judgement 1 would move into slot 0 and the rest would follow.
  std::string judges = "    <judgelist>";
  judges +=
      SkinDocument::Image("judge", d.Anim(art.play, {"judge_1_0"}), 0, 0);  // slot 0: never shown
  // Each judgement has two frames that alternate for as long as it is shown. centre_shift is 0 for
  // a field as wide as kFrameWidth, so 16 is the x for that width and other fields move by half
  // the difference.
  for (int k = 1; k <= 6; ++k) {
    judges += SkinDocument::Image(
        "judge", d.Anim(art.play, {"judge_" + Int(k) + "_0", "judge_" + Int(k) + "_1"}, 60, true),
        16 + centre_shift, 400, true);
  }
  d.Add(judges + "</judgelist>\n");
  std::string combos = "    <num_combo_list>";
  // The four counters share one place and differ only in their digit set.
  for (int k = 0; k < 4; ++k) {
    std::string n =
        SkinDocument::Number("num_combo", combo[k], 226 + centre_shift, 402, 4, false, false);
    // Number has no parameter for the base offset, so the element is inserted before the closing
    // tag by counting back its length. The tag here must match the name passed to Number.
    n.insert(n.size() - std::string("</num_combo>").size(), Element("enable_base_offset", "true"));
    combos += n;
  }
  d.Add(combos + "</num_combo_list>\n");

  d.Line(SkinDocument::Number("num_score", big, 722, 256, 7, false, true));
  // The tempo is split into two numbers: three digits that end at 640 and one decimal from 648.
  // The 8 pixels between them leave room for a point. The gauge's percentage below is split in the
  // same way.
  d.Line(SkinDocument::Number("num_bpm1", digits, 640, 334, 3, false, true));
  d.Line(SkinDocument::Number("num_bpm2", digits, 648, 334, 1, true, false));
  d.Line(SkinDocument::Number("num_play_gauge1", accent, 948, 682, 3, false, true));
  d.Line(SkinDocument::Number("num_play_gauge2", accent, 956, 682, 1, true, false));
  d.Line(SkinDocument::Number("num_maxcombo", big, 996, 256, 5, false, true));
  const char* const counts[6] = {"num_judge_count_perfect", "num_judge_count_cool",
                                 "num_judge_count_great",   "num_judge_count_good",
                                 "num_judge_count_safe",    "num_judge_count_miss"};
  // The rows are 29 apart, from y 386 for "perfect" to 531 for "miss", so the order of the names
  // decides which row a count lands in.
  for (int i = 0; i < 6; ++i)
    d.Line(SkinDocument::Number(counts[i], digits, 722, 386 + i * 29, 4, false, true));

  d.Line(SkinDocument::Text("text_name_player", small, Rect{478, 582, 572, 604}, kSoft));
  d.Line(SkinDocument::Text("text_name_target", small, Rect{478, 610, 572, 632}, kSoft));
  d.Line(SkinDocument::Text("text_bmstitle", title, Rect{470, 112, 1004, 146}, kWhite));
  d.Line(SkinDocument::Text("text_bmssubtitle", sub, Rect{470, 146, 1004, 168}, kSoft));
  d.Line(SkinDocument::Text("text_bmsgenre", small, Rect{470, 192, 1004, 214}, kDim));
  d.Line(SkinDocument::Text("text_bmsartist", small, Rect{470, 170, 1004, 192}, kSoft));
  d.Line(SkinDocument::Text("text_bmsplaylevel", sub, Rect{800, 66, 1000, 96}, kWhite, "left",
                            "LEVEL %s"));
  d.Line(SkinDocument::Text("text_songtext", sub, Rect{470, 722, 1004, 752}, kWhite, "center"));
  // The lane edges are passed relative to the frame; PlayTiming adds frame_x itself.
  PlayTiming(&d, title, sub, frame_x, field.width, field.lanes.front().x,
             field.lanes.back().x + field.lanes.back().width);

  std::string beams = "    <line_background_list>";
  // The three note lists grow side by side in one pass over the lanes. Only `normal` opens the
  // playnotes element, and only the text added after the loop closes it, so `normal` must be
  // written first and `mines` last.
  std::string normal = "    <playnotes><normalnotes>", longs = "<longnotes>", mines = "<minenotes>";
  for (const FieldLane& lane : field.lanes) {
    // Notes and beams start one pixel inside the lane's left edge.
    const int lane_x = lane.x + 1;
    // The leading space is needed because Image, Pair and the tags below join this text directly
    // to the element name.
    const std::string line = " line=\"" + lane.line + "\"";
    // The first animation is a single still frame, the second runs through the other three beam
    // frames once. Subtracting the beam's height from kJudgeY makes it stand on the judge line.
    beams += SkinDocument::Pair(
        "line_background", d.Anim(parts, {part("beam", lane, "_0")}),
        d.Anim(parts,
               {part("beam", lane, "_1"), part("beam", lane, "_2"), part("beam", lane, "_3")}, 40),
        lane_x, kJudgeY - kBeamHeight, true, line);
    // The offset of minus one note height puts the lower edge of the note, not its top, on the
    // reference point. Long notes and mines use the same offset, so the three kinds line up.
    normal += "<playobject" + line + ">" +
              Element("animation_index", Int(d.Anim(parts, {part("note", lane)}))) +
              Element("position_offset", Point(lane_x, -kNoteHeight)) + "</playobject>";
    // A long note is made of three pieces with separate animations. Its bottom piece is raised by
    // one note height, while the centre piece has no offset of its own.
    longs += "<longnote" + line + ">" +
             Element("animation_index_top", Int(d.Anim(parts, {part("ln_top", lane)}))) +
             Element("animation_index_center", Int(d.Anim(parts, {part("ln_body", lane)}))) +
             Element("animation_index_bottom", Int(d.Anim(parts, {part("ln_bottom", lane)}))) +
             Element("center_offset", "0") + Element("bottom_offset", Int(-kNoteHeight)) +
             Element("position_offset", Point(lane_x, -kNoteHeight)) + "</longnote>";
    mines += "<playobject" + line + ">" +
             Element("animation_index", Int(d.Anim(parts, {mine(lane)}))) +
             Element("position_offset", Point(lane_x, -kNoteHeight)) + "</playobject>";
  }
  d.Add(beams + "</line_background_list>\n");
  d.Add(normal + "</normalnotes>" + longs + "</longnotes>" + mines + "</minenotes></playnotes>\n");

  // Explosions, centred on the note's middle at the judge line.
  auto burst = [&](int k) {
    // Plays explosion set k once from its first frame to its last. Each call adds an animation, so
    // the loops below call it once for a judgement and share the index between the lanes.
    std::vector<std::string> frames;
    for (int f = 0; f < kExplosionFrames; ++f)
      frames.push_back("explosion_" + Int(k) + "_" + Int(f));
    return d.Anim(art.play, frames, 30);
  };
  // Set 6 is the effect for a note that is being held. It repeats, unlike the bursts, since a hold
  // has no fixed length, and the one animation serves all five judgements.
  std::vector<std::string> hold_frames;
  for (int f = 0; f < kExplosionFrames; ++f) hold_frames.push_back("explosion_6_" + Int(f));
  const int hold = d.Anim(art.play, hold_frames, 60, true);
  const char* const kinds[5] = {"perfect", "cool", "great", "good", "safe"};
  std::string explosions = "    <explosion_list>\n";
  // Each judgement gets two lists covering every lane: one for plain hits with the burst alone,
  // and one for long notes that pairs the looping hold with the same burst.
  for (int k = 0; k < 5; ++k) {
    const int anim = burst(k);
    std::string hit = std::string("      <") + kinds[k] + ">";
    std::string held = std::string("      <") + kinds[k] + "_longnote>";
    for (const FieldLane& lane : field.lanes) {
      // Centres the square explosion on the lane. With a lane at x 10 that is 40 wide and an
      // explosion of 100, x is 10 + 20 - 50 = -20, so a negative position is normal for lanes near
      // the edge.
      const int x = lane.x + lane.width / 2 - kExplosionSize / 2;
      const int y = -kNoteHeight / 2 - kExplosionSize / 2;
      const std::string line = " line=\"" + lane.line + "\"";
      hit += SkinDocument::Image("explosion", anim, x, y, true, line);
      held += SkinDocument::Pair("explosion", hold, anim, x, y, true, line);
    }
    explosions += hit + "</" + kinds[k] + ">\n" + held + "</" + kinds[k] + "_longnote>\n";
  }
  // Set 5 belongs to mines. It follows sets 0 to 4 of the judgements and precedes the hold set 6.
  // There is one list only, as a mine has no judgement and no long form.
  const int mine_burst = burst(5);
  explosions += "      <mine>";
  for (const FieldLane& lane : field.lanes) {
    const int x = lane.x + lane.width / 2 - kExplosionSize / 2;
    explosions +=
        SkinDocument::Image("explosion", mine_burst, x, -kNoteHeight / 2 - kExplosionSize / 2, true,
                            " line=\"" + lane.line + "\"");
  }
  d.Add(explosions + "</mine>\n    </explosion_list>\n");
  // Play skins are the only ones here with a head: the line type tells the reader which layout the
  // line names in the lists above belong to.
  return d.Finish("  <name>Paper Parade 3</name>\n  <line_type>" + field.line_type +
                  "</line_type>\n");
}

// --- Select ---------------------------------------------------------------------

std::string SelectSkin(const Art& art, bool course) {
  SkinDocument d;
  const int bg = d.Texture("bg_select.png");
  // The badge is placed as a Sprite, which needs the texture index itself. The later Anim calls on
  // the same atlas find this entry again.
  const int common = d.Texture(art.common.file());
  const int title = d.Font(26, 700), row = d.Font(20, 400), small = d.Font(16, 400);
  const int digits = d.Digits(art.common, "small");
  const int list_digits = d.Digits(art.common, "list");

  d.Sprite("background", bg, Rect{0, 0, 1024, 768}, 0, 0);
  // The only difference between the two select skins: the course one has another badge and the
  // stage number beside it. Everything below applies to both.
  if (course) {
    d.Sprite("mainframe", common, art.common["badge_stage"], 516, 2);
    d.Line(
        SkinDocument::Number("num_stage", d.Digits(art.common, "big"), 652, -2, 1, false, false));
  } else {
    d.Sprite("mainframe", common, art.common["badge_free"], 516, 2);
  }
  // At half size the picture covers 320 x 240 and ends at y 280, just above the banner at 290.
  d.Add(SkinDocument::Picture("stagefile", 640, 480, 40, 40, 0.5));
  d.Add(SkinDocument::Picture("banner", 300, 80, 40, 290));
  DifficultyImages(&d, art, 350, 300);
  d.Line(SkinDocument::Image("icon_use_random", d.Anim(art.common, {"icon_random"}), 40, 518));
  d.Line(SkinDocument::Image("icon_use_longnote", d.Anim(art.common, {"icon_longnote"}), 160, 518));
  d.Line(SkinDocument::Image("icon_use_mine", d.Anim(art.common, {"icon_mine"}), 280, 518));
  d.Line(SkinDocument::Text("text_layout", small, Rect{380, 518, 488, 544}, kWhite, "right"));
  TempoBlock(&d, art, digits, 80, 487);
  // This text lies over the tempo digits placed by TempoBlock at the same height, so they are two
  // forms of one value and the reader must show one at a time. playlevel_text and playlevel_num
  // below share their place in the same way.
  d.Line(SkinDocument::Text("bpm_text", small, Rect{90, 486, 320, 512}, kWhite));
  d.Line(SkinDocument::Text("text_bmstitle", title, Rect{40, 378, 500, 414}, kWhite));
  d.Line(SkinDocument::Text("text_bmssubtitle", small, Rect{40, 414, 500, 436}, kSoft));
  d.Line(SkinDocument::Text("text_bmsartist", small, Rect{40, 436, 500, 458}, kSoft));
  d.Line(SkinDocument::Text("text_bmsgenre", small, Rect{40, 458, 500, 480}, kDim));
  d.Line(SkinDocument::Text("text_bmscomment", small, Rect{28, 2, 500, 28}, kSoft));
  d.Line(SkinDocument::Text("playlevel_text", small, Rect{390, 486, 490, 512}, kWhite, "right"));
  d.Line(SkinDocument::Number("playlevel_num", digits, 488, 487, 2, false, true));
  d.Line(SkinDocument::Number("num_hiscore_score", digits, 250, 563, 7, false, true));
  // The rate is split into a whole part and two decimals. The decimals are filled with zeros,
  // otherwise 98.05 would show its parts 98 and 5 and read as 98.5.
  d.Line(SkinDocument::Number("num_hiscore_playrate1", digits, 440, 563, 3, false, true));
  d.Line(SkinDocument::Number("num_hiscore_playrate2", digits, 446, 563, 2, true, false));
  d.Line(SkinDocument::Number("num_hiscore_exscore", digits, 250, 595, 6, false, true));
  d.Line(SkinDocument::Number("num_hiscore_maxcombo", digits, 488, 595, 5, false, true));
  d.Line(SkinDocument::Number("num_hiscore_notes", digits, 250, 627, 5, false, true));
  std::string results = "    <hiscore_result_image_list>";
  // Seven images on one spot, picked by their position in the list. The order must stay that of
  // result_words below, from allcool to failed.
  for (int r = 0; r < 7; ++r)
    results +=
        SkinDocument::Image("result_image", d.Anim(art.common, {"result_" + Int(r)}), 40, 668);
  d.Add(results + "</hiscore_result_image_list>\n");
  std::string ranks = "    <hiscore_playrank_image_list>";
  for (int r = 0; r < 9; ++r)
    ranks += SkinDocument::Image("playrank_image", d.Anim(art.common, {"rank_small_" + Int(r)}),
                                 400, 674);
  d.Add(ranks + "</hiscore_playrank_image_list>\n");

  // Finding a chart: the order, the search text, the folder entered and the
  // lamps of the selected folder.
  d.Line(SkinDocument::Text("text_select_order", small, Rect{864, 6, 1010, 28}, kSoft, "right"));
  // Beside the mode's badge (516..716), not over it.
  d.Line(SkinDocument::Text("text_select_folder", small, Rect{724, 6, 860, 28}, kWhite));
  // The lamps line of a large folder ("100000 charts  FC 12345 ...") runs to
  // about x 620: the search text starts past it.
  d.Line(SkinDocument::Text("text_select_search", row, Rect{640, 736, 1010, 764}, kWhite));
  d.Line(SkinDocument::Text("text_folder_lamps", small, Rect{28, 740, 620, 762}, kSoft));

  // The chart column: six rows above the selected one and six below.
  constexpr int kRows = 6;
  // Row 0 is the one next to the selected chart and the count goes away from it. Above, i = 0
  // gives y 300 and i = 5 gives 40; below, they give 416 and 676. Rows are 52 apart and their
  // texts 48 high, which leaves a gap of 4.
  auto above = [](int i) { return 352 - 52 * (i + 1); };
  auto below = [](int i) { return 416 + 52 * i; };
  // Writes one list of six rows. `make` receives the child's element name and the y of the row and
  // returns the finished element, so titles, tags, lamps and levels share the same row positions.
  auto rows = [&](const char* list, const char* child, auto make) {
    std::string xml = "    <" + std::string(list) + ">";
    // The side is read from the list's name: "difficulty_list1_normal" goes above the selected
    // row, "difficulty_list2_normal" below. A list whose name lacks "list1" is placed below, so a
    // new upper list needs it in its name.
    const bool first = std::string(list).find("list1") != std::string::npos;
    for (int i = 0; i < kRows; ++i) xml += make(child, first ? above(i) : below(i));
    return xml + "</" + list + ">\n";
  };
  d.Line(
      SkinDocument::Text("text_bmstitle_list_selected", title, Rect{540, 350, 900, 414}, kWhite));
  for (const char* list : {"text_bmstitle_list1", "text_bmstitle_list2"}) {
    d.Add(rows(list, "text_bmstitle", [&](const char* child, int y) {
      return SkinDocument::Text(child, row, Rect{540, y, 912, y + 48}, kSoft);
    }));
  }
  for (int i = 0; i < 5; ++i) {
    const std::string word = kDifficultyWords[i];
    // One animation serves the selected row and the twelve others, instead of one entry for each
    // row.
    const int tag = d.Anim(art.common, {"difficulty_tag_" + Int(i + 1)});
    d.Line(SkinDocument::Image(("difficulty_list_selected_" + word).c_str(), tag, 520, 360));
    // The two names are temporaries, but the braced list keeps them alive until the loop ends, so
    // the reference and the c_str() taken from it stay valid.
    for (const std::string& list : {"difficulty_list1_" + word, "difficulty_list2_" + word}) {
      d.Add(rows(list.c_str(), "difficulty_image", [&](const char* child, int y) {
        return SkinDocument::Image(child, tag, 524, y + 2);
      }));
    }
  }
  const char* const result_words[7] = {"allcool", "allgreat", "fullcombo", "hard",
                                       "clear",   "easy",     "failed"};
  // Index r links the word in the element names to the atlas item "lamp_r", so the words and the
  // lamps must keep the same order.
  for (int r = 0; r < 7; ++r) {
    const std::string word = result_words[r];
    const int lamp = d.Anim(art.common, {"lamp_" + Int(r)});
    d.Line(SkinDocument::Image(("hiscore_result_list_selected_" + word).c_str(), lamp, 996, 360));
    for (const std::string& list :
         {"hiscore_result_list1_" + word, "hiscore_result_list2_" + word}) {
      d.Add(rows(list.c_str(), "result_image", [&](const char* child, int y) {
        return SkinDocument::Image(child, lamp, 996, y + 2);
      }));
    }
  }
  // Up to five figures: a folder row shows its chart count here.
  d.Line(SkinDocument::Number("num_playlevel_list_selected", digits, 984, 370, 5, false, true));
  // The rows use the "list" digits, while the selected level above uses "small". The 14 added to y
  // sets the digits lower within a row 48 high.
  for (const char* list : {"num_playlevel_list1", "num_playlevel_list2"}) {
    d.Add(rows(list, "num_playlevel", [&](const char* child, int y) {
      return SkinDocument::Number(child, list_digits, 984, y + 14, 5, false, true);
    }));
  }
  d.Line(SkinDocument::Text("text_playlevel_list_selected", small, Rect{930, 350, 986, 414}, kWhite,
                            "right"));
  // A level that is not a number ("?") shows as text in every row.
  for (const char* list : {"text_playlevel_list1", "text_playlevel_list2"}) {
    d.Add(rows(list, "text_playlevel", [&](const char* child, int y) {
      return SkinDocument::Text(child, row, Rect{912, y, 986, y + 48}, kSoft, "right");
    }));
  }
  return d.Finish("");
}

// --- Loading --------------------------------------------------------------------

std::string LoadingSkin(const Art& art) {
  SkinDocument d;
  const int bg = d.Texture("bg_loading.png");
  const int title = d.Font(34, 700), sub = d.Font(20, 400), small = d.Font(16, 400);
  const int digits = d.Digits(art.common, "small");
  d.Sprite("background", bg, Rect{0, 0, 1024, 768}, 0, 0);
  // Shown at full size and centred: (1024 - 640) / 2 = 192. It ends at y 580, which leaves the
  // title at 594 free.
  d.Add(SkinDocument::Picture("stagefile", 640, 480, 192, 100));
  d.Add(SkinDocument::Picture("banner", 300, 80, 24, 12, 0.8));
  DifficultyImages(&d, art, 442, 56);
  // As on the select screen, the digits and the bpm_text after them occupy the same place and
  // stand for the same value.
  TempoBlock(&d, art, digits, 80, 727);
  d.Line(SkinDocument::Text("bpm_text", small, Rect{90, 724, 400, 752}, kWhite));
  d.Line(SkinDocument::Text("text_bmstitle", title, Rect{0, 594, 1024, 636}, kWhite, "center"));
  d.Line(SkinDocument::Text("text_bmssubtitle", sub, Rect{0, 636, 1024, 660}, kSoft, "center"));
  d.Line(SkinDocument::Text("text_bmsartist", small, Rect{0, 662, 1024, 684}, kSoft, "center"));
  d.Line(SkinDocument::Text("text_bmsgenre", small, Rect{0, 686, 1024, 708}, kDim, "center"));
  d.Line(SkinDocument::Text("playlevel_text", small, Rect{930, 724, 1000, 752}, kWhite, "right"));
  d.Line(SkinDocument::Number("playlevel_num", digits, 996, 727, 2, false, true));
  return d.Finish("");
}

// --- Result and total result ----------------------------------------------------------

// The numbers table shared by the two result screens; x is its left edge,
// top the panel's top (labels are drawn into the background).
void ResultNumbers(SkinDocument* d, const Art& art, int x, int top, bool rates) {
  // The digit sets are registered here and not by the caller, so call this once for each document;
  // a second call would add both sets again.
  const int big = d->Digits(art.common, "big");
  const int digits = d->Digits(art.common, "small");
  // Four rows 34 apart. With a top of 140 they lie at 236, 270, 304 and 338. The subtractions
  // below, 12 for the big digits and 4 for the small ones, bring both sizes into line with the
  // labels in the background.
  const int rows[4] = {top + 96, top + 130, top + 164, top + 198};
  d->Line(SkinDocument::Number("num_score", big, x + 340, rows[0] - 12, 7, false, true));
  d->Line(SkinDocument::Number("num_exscore", digits, x + 340, rows[1] - 4, 6, false, true));
  d->Line(SkinDocument::Number("num_maxcombo", digits, x + 340, rows[2] - 4, 5, false, true));
  d->Line(SkinDocument::Number("num_notes", digits, x + 340, rows[3] - 4, 5, false, true));
  // The rate is the fifth row of the same table, 4 * 34 below the first: with a top of 140 this
  // gives 368.
  const int rate_y = top + 96 + 4 * 34 - 4;
  d->Line(SkinDocument::Number("num_playrate1", digits, x + 300, rate_y, 3, false, true));
  d->Line(SkinDocument::Number("num_playrate2", digits, x + 308, rate_y, 2, true, false));
  const char* const counts[6] = {"num_judge_perfect", "num_judge_cool", "num_judge_great",
                                 "num_judge_good",    "num_judge_safe", "num_judge_miss"};
  const char* const kinds[5] = {"perfect", "cool", "great", "good", "safe"};
  for (int i = 0; i < 6; ++i) {
    // The judgements are a second table 30 apart. With a top of 140 the first is at 417 and the
    // last at 567. The labels are part of the background picture, so these numbers cannot be moved
    // alone.
    const int y = top + 280 + i * 30 - 3;
    d->Line(SkinDocument::Number(counts[i], digits, x + 300, y, 4, false, true));
    // A miss has no rate. The test also keeps the index inside `kinds`, which has five entries
    // against the six in `counts`.
    if (i < 5 && rates) {
      const std::string rate = std::string("num_judge_") + kinds[i] + "_rate";
      d->Line(SkinDocument::Number((rate + "1").c_str(), digits, x + 432, y, 3, false, true));
      d->Line(SkinDocument::Number((rate + "2").c_str(), digits, x + 440, y, 2, true, false));
    }
  }
}

// Nine rank images on one spot, chosen by their position in the list. The select screen uses the
// smaller "rank_small_" items with the same numbering.
void RankImages(SkinDocument* d, const Art& art, int x, int y) {
  std::string ranks = "    <playrank_image_list>";
  for (int r = 0; r < 9; ++r)
    ranks += SkinDocument::Image("playrank_image", d->Anim(art.common, {"rank_" + Int(r)}), x, y);
  d->Add(ranks + "</playrank_image_list>\n");
}

// The timing of the play: the previous best beside the numbers, the gauge
// graph under the chart's pictures, the offsets' histogram and figures at
// the panel's foot.
void ResultTiming(SkinDocument* d, int sub, int small) {
  // These are the colours PlayTiming gives to color_fast and color_slow. Keep the two places
  // equal, so that fast and slow look the same during play and on the result.
  const char kFast[] = "255,110,180,255", kSlow[] = "255,255,150,100";
  d->Line(SkinDocument::Text("text_best_score", small, Rect{760, 236, 984, 258}, kDim, "right",
                             "BEST %s"));
  d->Line(
      SkinDocument::Text("text_best_score_diff", sub, Rect{760, 258, 984, 284}, kWhite, "right"));
  d->Line(SkinDocument::Text("text_best_ex_score", small, Rect{760, 300, 984, 322}, kDim, "right",
                             "BEST EX %s"));
  d->Line(SkinDocument::Text("text_best_ex_score_diff", sub, Rect{760, 322, 984, 348}, kWhite,
                             "right"));
  d->Line(SkinDocument::Text("text_fast", sub, Rect{700, 612, 984, 636}, kFast, "left", "FAST %s"));
  d->Line(SkinDocument::Text("text_slow", sub, Rect{700, 638, 984, 662}, kSlow, "left", "SLOW %s"));
  d->Line(SkinDocument::Text("text_offset_mean", sub, Rect{700, 664, 984, 688}, kSoft, "left",
                             "MEAN %s"));
  d->Line(SkinDocument::Text("text_offset_sd", sub, Rect{700, 690, 984, 714}, kSoft, "left",
                             "SPREAD %s"));
  // 29 bins of 4 ms cover 116 ms. The odd number leaves one bin in the middle with 14 on each
  // side; an even number would have no middle bin.
  d->Line("<offset_histogram>" + Element("position_range", RectText(392, 612, 680, 716)) +
          Element("bins", "29") + Element("bin_ms", "4") + Element("color", "255,120,190,255") +
          Element("center_color", "200,255,255,255") + "</offset_histogram>");
  d->Line("<gauge_graph>" + Element("position_range", RectText(40, 546, 340, 606)) +
          Element("color", "255,90,150,255") + Element("clear_color", "255,255,96,110") +
          Element("background_color", "255,16,20,40") + "</gauge_graph>");
}

std::string ResultSkin(const Art& art) {
  SkinDocument d;
  const int bg = d.Texture("bg_result.png");
  const int cleared = d.Texture("bg_result_clear.png");
  const int failed = d.Texture("bg_result_failed.png");
  const int title = d.Font(30, 700), sub = d.Font(18, 400), small = d.Font(16, 400);
  // The plain background is placed first, before the list of backdrops for the separate results.
  d.Sprite("background", bg, Rect{0, 0, 1024, 768}, 0, 0);
  // Backdrops by result: allcool .. easyclear share the bright one.
  d.Add("    <result_background_list>\n");
  // Entries 0 to 5 use the bright picture and only entry 6, failed, the other. Sprite writes
  // directly into the layout, so the list's opening tag has to be added before this loop and its
  // closing tag after it.
  for (int r = 0; r < 7; ++r)
    d.Sprite("result_background", r < 6 ? cleared : failed, Rect{0, 0, 1024, 768}, 0, 0);
  d.Add("    </result_background_list>\n");
  // Scaled to 300 x 225, as wide as the banner below it, and ending at y 381 above the banner's
  // 400.
  d.Add(SkinDocument::Picture("stagefile", 640, 480, 40, 156, 0.46875));
  d.Add(SkinDocument::Picture("banner", 300, 80, 40, 400));
  DifficultyImages(&d, art, 40, 500);
  d.Line(SkinDocument::Text("text_bmstitle", title, Rect{40, 36, 984, 76}, kWhite));
  d.Line(SkinDocument::Text("text_bmssubtitle", sub, Rect{40, 76, 984, 100}, kSoft));
  d.Line(SkinDocument::Text("text_bmsgenre", small, Rect{40, 100, 500, 124}, kDim));
  d.Line(SkinDocument::Text("text_bmsartist", small, Rect{500, 100, 984, 124}, kSoft, "right"));
  ResultNumbers(&d, art, 392, 140, true);
  RankImages(&d, art, 780, 150);
  // The same seven result images as on the select screen, again in the order that makes the
  // position in the list the result's number.
  std::string results = "    <result_image_list>";
  for (int r = 0; r < 7; ++r)
    results +=
        SkinDocument::Image("result_image", d.Anim(art.common, {"result_" + Int(r)}), 392, 166);
  d.Add(results + "</result_image_list>\n");
  d.Line(Element("failed_playrank_image_disp", "true"));
  ResultTiming(&d, sub, small);
  return d.Finish("");
}

// Uses the table of ResultNumbers at another place: with a top of 280 the score row is at 376 and
// the last judgement at 707. The document has numbers and images only, so its font list stays
// empty.
std::string TotalResultSkin(const Art& art) {
  SkinDocument d;
  const int bg = d.Texture("bg_total.png");
  d.Sprite("background", bg, Rect{0, 0, 1024, 768}, 0, 0);
  d.Line(SkinDocument::Number("num_stage", d.Digits(art.common, "big"), 60, 160, 2, false, false));
  ResultNumbers(&d, art, 60, 280, true);
  RankImages(&d, art, 740, 134);
  return d.Finish("");
}

// --- Package menu ----------------------------------------------------------------

std::string MenuSkin(const Art& art) {
  SkinDocument d;
  const int bg = d.Texture("bg_menu.png");
  const int help = d.Font(20, 400);
  d.Sprite("background", bg, Rect{0, 0, 1024, 768}, 0, 0);
  const char* const entries[4] = {"standard", "free", "settings", "exit"};
  // The entries are 80 apart, at y 330, 410, 490 and 570. Each word forms both the element names
  // and the atlas item names, so renaming one means renaming the items in the menu atlas as well.
  for (int i = 0; i < 4; ++i) {
    const int y = 330 + i * 80;
    const std::string e = entries[i];
    d.Line(SkinDocument::Image(("menu_" + e).c_str(), d.Anim(art.menu, {"menu_" + e}), 302, y));
    // The selected form lies exactly over the plain one and alternates between two frames without
    // end.
    d.Line(SkinDocument::Image(
        ("menu_" + e + "_selected").c_str(),
        d.Anim(art.menu, {"menu_" + e + "_selected_0", "menu_" + e + "_selected_1"}, 400, true),
        302, y));
  }
  d.Line(SkinDocument::Text("text_help", help, Rect{0, 680, 1024, 720}, kWhite, "center"));
  return d.Finish("");
}

// Encodes every picture on its own thread; the names are relative to a
// skin folder.
std::map<std::string, std::string> EncodePictures(
    const std::vector<std::pair<std::string, std::function<ArgbImage()>>>& pictures) {
  // Sized before the threads start and never resized while they run. Each thread writes only its
  // own element, so no lock is needed.
  std::vector<std::string> encoded(pictures.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < pictures.size(); ++i) {
    // `i` is copied because the loop changes it while the threads run; the vectors can be taken by
    // reference because every thread is joined before the function returns. A picture function
    // must not let an exception out, since that would end the program.
    threads.emplace_back([&, i] { encoded[i] = q2::EncodePng(pictures[i].second()); });
  }
  // The results may be read only after this loop; until then a thread may still be writing its
  // string.
  for (std::thread& t : threads) t.join();
  std::map<std::string, std::string> out;
  // The file name is the key, so if a name occurs twice the later picture replaces the earlier
  // one. A picture that came out empty is kept as an empty string, which MakeSkins takes as a
  // failure.
  for (size_t i = 0; i < pictures.size(); ++i) out[pictures[i].first] = std::move(encoded[i]);
  return out;
}

// Draws the atlases first, because the skins take their rectangles from them, then encodes the
// pictures and writes pictures and skins to their folders. Returns false if an atlas is full, a
// picture is empty or a file cannot be written.
bool MakeSkins(const std::string& dist_dir) {
  // One painter is shared by the atlas threads and later by the background threads, so drawing
  // with it must tolerate calls from several threads at once.
  TextPainter text;
  // The atlases on three threads, then everything that needs them.
  const std::vector<PlayField> fields = PlayFields();
  // Empty atlases that exist only so that each thread has its own variable to assign its result
  // to.
  Atlas common("", 0, 0), play("", 0, 0), menu("", 0, 0), lanes("", 0, 0);
  {
    std::thread a([&] { common = MakeCommonAtlas(text); });
    std::thread b([&] { play = MakePlayAtlas(text); });
    std::thread c([&] { menu = MakeMenuAtlas(text); });
    std::thread e([&] { lanes = MakeLaneAtlas(fields); });
    // All four must be joined before the atlases are moved into `art`; a thread still assigning
    // would clash with the move.
    a.join();
    b.join();
    c.join();
    e.join();
  }
  // The local atlases are moved from here on, so use only `art` after this. It is const and is
  // read by many threads without a lock.
  const Art art{std::move(common), std::move(play), std::move(menu), std::move(lanes)};
  // Checked before anything is written, so a full atlas leaves the output folder as it was.
  if (art.common.full() || art.play.full() || art.menu.full() || art.lanes.full()) return false;
  const std::string package = std::string(kPackageDir) + "/" + kSkinDir + "/";
  const std::string data = std::string(kDataSkinDir) + "/";

  // Pictures that the play, loading and result skins need, which exist in both folders. The
  // functions capture `art` and `text` by reference and run only within EncodePictures, while both
  // are still alive.
  std::vector<std::pair<std::string, std::function<ArgbImage()>>> shared_pictures = {
      {art.common.file(), [&] { return art.common.image(); }},
      {art.play.file(), [&] { return art.play.image(); }},
      {art.lanes.file(), [&] { return art.lanes.image(); }},
      {"play_frame.png", [] { return MakePlayFrame(); }},
      {"bg_play.png", [&] { return MakePlayBackground(text); }},
      {"bg_loading.png", [&] { return MakeLoadingBackground(text); }},
      {"bg_result.png", [&] { return MakeResultBackground(text, false); }},
      {"bg_result_clear.png",
       [&] { return MakeResultBackground(text, false, ResultMood::kCleared); }},
      {"bg_result_failed.png",
       [&] { return MakeResultBackground(text, false, ResultMood::kFailed); }},
  };
  for (const PlayField& field : fields) {
    // The layout without a suffix already has its "play_frame.png" in the list above; adding it
    // here would give the same name twice.
    if (field.suffix.empty()) continue;
    // The capture refers to the element in `fields`, not to the loop variable, so it stays valid
    // until the pictures are encoded after the loop.
    shared_pictures.push_back(
        {"play_frame" + field.suffix + ".png", [&field] { return MakeFieldFrame(field); }});
  }
  const std::map<std::string, std::string> shared = EncodePictures(shared_pictures);
  // Pictures for the menu, select and total result screens, which exist only in the package and so
  // go to one folder.
  const std::map<std::string, std::string> own = EncodePictures({
      {art.menu.file(), [&] { return art.menu.image(); }},
      {"bg_select.png", [&] { return MakeSelectBackground(text); }},
      {"bg_total.png", [&] { return MakeResultBackground(text, true); }},
      {"bg_menu.png", [&] { return MakeMenuBackground(text); }},
  });
  // Every write is joined to this with &&, so after the first failure no further file is written.
  // Files written before it stay where they are.
  bool ok = true;
  // The names are the same in both folders, which is why one skin text can be written to both
  // without changing its texture list.
  for (const auto& [name, png] : shared) {
    ok = ok && !png.empty() && WriteContentFile(dist_dir, package + name, png) &&
         WriteContentFile(dist_dir, data + name, png);
  }
  for (const auto& [name, png] : own) {
    ok = ok && !png.empty() && WriteContentFile(dist_dir, package + name, png);
  }

  // One play skin per layout: "play.xml" (nine buttons), "play_5k.xml" ..
  // in the package, "playview.xml", "playview_5k.xml" .. for direct play.
  for (const PlayField& field : fields) {
    // Built once and written under two names: with the suffix "_5k" it becomes "play_5k.xml" in
    // the package and "playview_5k.xml" in the data folder.
    const std::string play_xml = PlaySkin(art, field);
    ok = ok && WriteContentFile(dist_dir, package + "play" + field.suffix + ".xml", play_xml) &&
         WriteContentFile(dist_dir, data + "playview" + field.suffix + ".xml", play_xml);
  }
  // These two are needed in both folders, so they are built once beforehand. The other skins are
  // built inside the chain below and are skipped once a write has failed.
  const std::string loading = LoadingSkin(art), result = ResultSkin(art);
  ok = ok && WriteContentFile(dist_dir, package + "loading.xml", loading) &&
       WriteContentFile(dist_dir, package + "result.xml", result) &&
       WriteContentFile(dist_dir, package + "select.xml", SelectSkin(art, false)) &&
       WriteContentFile(dist_dir, package + "select_course.xml", SelectSkin(art, true)) &&
       WriteContentFile(dist_dir, package + "totalresult.xml", TotalResultSkin(art)) &&
       WriteContentFile(dist_dir, package + "menu.xml", MenuSkin(art)) &&
       WriteContentFile(dist_dir, data + "standard_loading.xml", loading) &&
       WriteContentFile(dist_dir, data + "standard_result.xml", result);
  return ok;
}

}  // namespace

// MakeSkins is in the unnamed namespace and cannot be named from other source files, so this line
// in the same file is what hands it out, under the name skins.
Q2CONTENT_GENERATOR(skins, MakeSkins);

}  // namespace q2content
