// The settings screen's skin and its pictures, in the package's skin folder
// and, for direct play, in quorel2_data/skin:
//   settings.xml        the skin (elements in skin/settings_skin.h)
//   settings.png        the row cursor and the calibration beat
//   bg_settings.png     the background
// and the desktop icon of the installed game, quorel2_data/resource/icon.png
// (256 x 256), with its desktop entry quorel2_data/resource/quorel2.desktop.
#include <string>
#include <vector>

#include "platform/texture_image.h"
#include "tools/content/canvas.h"
#include "tools/content/generator.h"
#include "tools/content/package_layout.h"

namespace q2content {
namespace {

// The last row starts at 150 + 17 * 28 = 626 and ends 26 lower, at 652. SettingsBackground() fills
// the panel behind the rows from 140 to 656, so a change here has to stay within it.
constexpr int kRows = 18;
constexpr int kRowTop = 150;
constexpr int kRowPitch = 28;

// The text goes in without XML escaping, so callers must not pass '&' or '<' in it.
std::string Element(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}

std::string Box(int left, int top, int right, int bottom) {
  return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
         std::to_string(bottom);
}

std::string Text(const char* name, int font, int left, int top, int right, int bottom,
                 const char* colour, const char* align = "left") {
  std::string text(1, '<');
  text.append(name).push_back('>');
  text += Element("font_index", std::to_string(font));
  text += Element("position_range", Box(left, top, right, bottom));
  text += Element("color", colour);
  text += Element("align", align);
  text.append("</").append(name).push_back('>');
  return text;
}

// Textures, fonts and animations are referred to by their place in their list, counted from 0:
// texture 0 is the background and 1 the atlas. An inserted entry shifts the indexes after it, and
// the numbers used further down must follow.
std::string SettingsSkinXml() {
  const char kWhite[] = "255,255,255,255";
  const char kSoft[] = "255,200,206,236";
  const char kDim[] = "255,130,138,176";
  const char kGold[] = "255,255,216,80";
  const char kRed[] = "255,255,120,120";
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin>\n";
  x += "  <textures>" + Element("image", "bg_settings.png") + Element("image", "settings.png") +
       "</textures>\n";
  x += "  <fonts>\n";
  // The order of the pairs sets font_index: 0 the title, 1 the tabs, 2 the rows, 3 the help and
  // message lines.
  for (const auto& [size, weight] :
       {std::pair{36, 700}, std::pair{20, 700}, std::pair{19, 400}, std::pair{17, 400}}) {
    x += "    <font>" + Element("family", "ＭＳ Ｐゴシック") +
         Element("size", std::to_string(size)) + Element("weight", std::to_string(weight)) +
         "</font>\n";
  }
  x += "  </fonts>\n";
  // These ranges are cut from the picture SettingsAtlas() draws: two cursor frames of 904 x 26,
  // then the 80 x 80 beat. A shape moved there needs its range moved here.
  x += "  <animation_objects>\n"
       "    <animation><texture_index>1</texture_index><range_list><range>0,0,904,26</range>"
       "<range>0,32,904,58</range></range_list><interval>400</interval><repeat>true</repeat>"
       "<repeat_index>0</repeat_index></animation>\n"
       "    <animation><texture_index>1</texture_index><range_list><range>0,64,80,144</range>"
       "</range_list></animation>\n"
       "  </animation_objects>\n  <number_objects/>\n  <layout>\n";
  x += "    <background><texture_index>0</texture_index><range>0,0,1024,768</range>"
       "<position>0,0</position></background>\n";
  x += "    " + Text("text_title", 0, 60, 36, 600, 80, kWhite) + "\n";
  x += "    <tab_list>";
  // A tab is 160 wide on a pitch of 180, so the fourth spans 600 to 760. The selected list repeats
  // the same boxes in gold, so a tab keeps its place when picked.
  for (int i = 0; i < 4; ++i) {
    x += Text("tab", 1, 60 + i * 180, 96, 220 + i * 180, 124, kDim, "center");
  }
  x += "</tab_list>\n    <tab_selected_list>";
  for (int i = 0; i < 4; ++i) {
    x += Text("tab", 1, 60 + i * 180, 96, 220 + i * 180, 124, kGold, "center");
  }
  x += "</tab_selected_list>\n";
  for (const char* list : {"row_label_list", "row_value_list", "row_selected_value_list"}) {
    x += "    <" + std::string(list) + ">";
    for (int r = 0; r < kRows; ++r) {
      const int top = kRowTop + r * kRowPitch;
      // The std::string is needed, as comparing two char pointers would compare addresses and not
      // text.
      if (std::string(list) == "row_label_list") {
        x += Text("row", 2, 72, top, 400, top + 26, kSoft);
      } else {
        x += Text("row", 2, 400, top, 960, top + 26,
                  std::string(list) == "row_value_list" ? kWhite : kGold);
      }
    }
    x += "</" + std::string(list) + ">\n";
  }
  // Counted from a row's left edge of 72, -12 puts the 904-wide cursor at 60 to 964, the span of
  // the help text.
  x += "    <row_cursor><animation_index>0</animation_index><position>-12,0</position>"
       "</row_cursor>\n";
  x += "    " + Text("text_help", 3, 60, 670, 964, 694, kSoft) + "\n";
  x += "    " + Text("text_message", 3, 60, 700, 964, 724, kRed) + "\n";
  x += "    <calibration_beat><animation_index>1</animation_index><position>904,30</position>"
       "</calibration_beat>\n";
  x += "  </layout>\n</skin>\n";
  return x;
}

// Each cursor frame is drawn one pixel inside its range, which leaves a clear rim. The beat is
// centred at (40, 104), the middle of its range, and the glow's radius of 40 just reaches the
// sides.
ArgbImage SettingsAtlas() {
  ArgbImage atlas(1024, 160, 0x00000000);
  RoundedRect(&atlas, 1, 1, 903, 25, 8, Hex(0x3A4490), Hex(0x262E6A), 0.85);
  RoundedRect(&atlas, 1, 33, 903, 57, 8, Hex(0x4A56B0), Hex(0x303A80), 0.9);
  Glow(&atlas, 40, 104, 40, Hex(0xFFD850), 1.0);
  Ring(&atlas, 40, 104, 30, 4, Hex(0xFFFFFF), 1.0);
  return atlas;
}

ArgbImage SettingsBackground(TextPainter& text) {
  ArgbImage bg(1024, 768, 0xFF000000);
  VerticalGradient(&bg, Hex(0x141833), Hex(0x07080F));
  FillRect(&bg, 40, 88, 984, 132, Hex(0x1E2348), 0.8);
  FillRect(&bg, 40, 140, 984, 656, Hex(0x0E1128), 0.7);
  text.Draw(&bg, "Quorel 2", 18, true, 964, 46, Hex(0x5A66B0), 0.8, 2);
  return bg;
}

// The icon: a rounded square with three falling notes over a judge line.
ArgbImage Icon() {
  ArgbImage icon(256, 256, 0x00000000);
  RoundedSquare(&icon, 48, Hex(0xFF4A6A), Hex(0x3A4490));
  // The line starts at 196, four pixels below the lowest note, which ends at 192.
  FillRect(&icon, 28, 196, 228, 206, Hex(0xFFFFFF), 0.9);
  RoundedRect(&icon, 40, 60, 96, 84, 8, Hex(0xFFFFFF), Hex(0xD8DCF8), 0.95);
  RoundedRect(&icon, 100, 120, 156, 144, 8, Hex(0xFFD850), Hex(0xF0B030), 0.95);
  RoundedRect(&icon, 160, 168, 216, 192, 8, Hex(0xFFFFFF), Hex(0xD8DCF8), 0.95);
  return icon;
}

std::string DesktopEntry() {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quorel 2\n"
         "Comment=Rhythm game player for BMS charts\n"
         "Exec=quorel2\n"
         "Icon=quorel2\n"
         "Terminal=false\n"
         "Categories=Game;MusicalGame;\n";
}

// The pictures are all encoded before the first write, so a failed encoding, seen as an empty
// string, returns false before anything is written.
bool MakeSettingsSkin(const std::string& dist_dir) {
  TextPainter text;
  const std::string xml = SettingsSkinXml();
  const std::string atlas = q2::EncodePng(SettingsAtlas());
  const std::string background = q2::EncodePng(SettingsBackground(text));
  const std::string icon = q2::EncodePng(Icon());
  if (atlas.empty() || background.empty() || icon.empty()) return false;
  bool ok = true;
  // Both folders get the same bytes. Once a write fails, ok stays false and && skips the later
  // ones; files written before it remain.
  for (const std::string& dir :
       {std::string(kPackageDir) + "/" + kSkinDir + "/", std::string(kDataSkinDir) + "/"}) {
    ok = ok && WriteContentFile(dist_dir, dir + "settings.xml", xml) &&
         WriteContentFile(dist_dir, dir + "settings.png", atlas) &&
         WriteContentFile(dist_dir, dir + "bg_settings.png", background);
  }
  return ok && WriteContentFile(dist_dir, "quorel2_data/resource/icon.png", icon) &&
         WriteContentFile(dist_dir, "quorel2_data/resource/quorel2.desktop", DesktopEntry());
}

}  // namespace

// MakeSettingsSkin() has internal linkage, so this line is what makes it reachable from outside.
Q2CONTENT_GENERATOR(settings_skin, MakeSettingsSkin);

}  // namespace q2content
