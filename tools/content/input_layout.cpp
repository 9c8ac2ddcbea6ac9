// The shipped key assignments, one per game layout, in
// "quorel2_data/settings/input":
//
// 9BUTTON.xml: the home-row layout that nine-button players use on a PC
// keyboard, both hands resting as on the cabinet's two button rows:
//
//   button  1  2  3  4    5    6  7  8  9
//   key     A  S  D  F  Space  J  K  L  ;
//
// Buttons 1..9 of the first game controller are its buttons 0..8 (the
// order of the usual nine-button USB controllers). The nine buttons are the
// chart lanes of the nine-button layout: side-1 lanes 1..5 and side-2 lanes
// 2..5.
//
// 5KEY.xml, 7KEY.xml, 10KEY.xml, 14KEY.xml: the keyboard layout of
// keys-and-turntable players, the keys on the lower two letter rows:
//
//   side 1  scratch  key 1 2 3 4 5 6 7
//           LShift   Z S X D C F V       (and Left Ctrl for the scratch)
//   side 2  key 1 2 3 4 5 6 7  scratch
//           M K , L . ; /      RShift    (and Right Ctrl for the scratch)
//
// The 5-key layouts use keys 1..5. Buttons 0..6 of the first controller
// play side 1's keys 1..7 and its turntable (first axis) the scratch; the
// second controller does the same for side 2. Keys 1..5 are chart lanes
// 1..5, keys 6 and 7 lanes 8 and 9, the scratch lane 6.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/content/generator.h"

namespace q2content {
namespace {

// Input code of button b of controller c: 270 + 44 * c + 12 + b; the
// turntable of controller c: 256 + c.
constexpr int ControllerButtonCode(int controller, int button) {
  return 270 + 44 * controller + 12 + button;
}
constexpr int TurntableCode(int controller) {
  return 256 + controller;
}

const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Key assignment of the %s layout. Each line is one chart lane (ch: side\n"
    "     digit, then the lane in base 36); each dxi_index one input code, at most\n"
    "     four per lane: 0..255 keyboard keys (DirectInput key codes), 256 + c the\n"
    "     turntable (first axis) of controller c, 270 + 44 * c + s for controller c\n"
    "     (s 0..11 axis directions, 12..43 buttons 0..31). -->\n"
    "<input>\n  <input_list>\n";

struct Line {
  std::string channel;
  std::string comment;
  std::vector<int> codes;
};

std::string LayoutXml(const char* name, const std::vector<Line>& lines) {
  char header[sizeof kHeader + 32];
  std::snprintf(header, sizeof header, kHeader, name);
  std::string xml = header;
  for (const Line& line : lines) {
    xml += "    <!-- " + line.comment + " -->\n    <line ch=\"" + line.channel + "\">";
    for (int code : line.codes) xml += "<dxi_index>" + std::to_string(code) + "</dxi_index>";
    xml += "</line>\n";
  }
  xml += "  </input_list>\n</input>\n";
  return xml;
}

std::vector<Line> NineButtonLines() {
  struct Button {
    const char* channel;
    int key;  // DirectInput key code
    const char* key_name;
  };
  // DIK_A 0x1E, DIK_S 0x1F, DIK_D 0x20, DIK_F 0x21, DIK_SPACE 0x39, DIK_J
  // 0x24, DIK_K 0x25, DIK_L 0x26, DIK_SEMICOLON 0x27.
  constexpr Button kButtons[] = {
      {"11", 0x1E, "A"}, {"12", 0x1F, "S"},     {"13", 0x20, "D"},
      {"14", 0x21, "F"}, {"15", 0x39, "Space"}, {"22", 0x24, "J"},
      {"23", 0x25, "K"}, {"24", 0x26, "L"},     {"25", 0x27, ";"},
  };
  std::vector<Line> lines;
  int button = 0;
  for (const Button& b : kButtons) {
    lines.push_back({b.channel,
                     "button " + std::to_string(button + 1) + ": key " + b.key_name +
                         ", first controller's button " + std::to_string(button),
                     {b.key, ControllerButtonCode(0, button)}});
    ++button;
  }
  return lines;
}

// One side of the keys-and-turntable layouts.
void AddSide(int side, int keys, std::vector<Line>* lines) {
  struct Key {
    const char* lane;  // base-36 lane digit
    int code[2];       // DirectInput key codes of sides 1 and 2
    const char* name[2];
  };
  // Z 44, S 31, X 45, D 32, C 46, F 33, V 47; M 50, K 37, comma 51, L 38,
  // period 52, semicolon 39, slash 53.
  constexpr Key kKeys[] = {
      {"1", {44, 50}, {"Z", "M"}}, {"2", {31, 37}, {"S", "K"}}, {"3", {45, 51}, {"X", ","}},
      {"4", {32, 38}, {"D", "L"}}, {"5", {46, 52}, {"C", "."}}, {"8", {33, 39}, {"F", ";"}},
      {"9", {47, 53}, {"V", "/"}},
  };
  const int s = side - 1;
  const int controller = s;
  const std::string digit = std::to_string(side);
  const char* shift = side == 1 ? "Left Shift" : "Right Shift";
  const char* control = side == 1 ? "Left Ctrl" : "Right Ctrl";
  const std::string pad = side == 1 ? "first" : "second";
  lines->push_back({digit + "6",
                    "side " + digit + " scratch: " + shift + ", " + control + ", the " + pad +
                        " controller's turntable",
                    {side == 1 ? 42 : 54, side == 1 ? 29 : 157, TurntableCode(controller)}});
  for (int k = 0; k < keys; ++k) {
    const Key& key = kKeys[k];
    lines->push_back({digit + key.lane,
                      "side " + digit + " key " + std::to_string(k + 1) + ": key " + key.name[s] +
                          ", the " + pad + " controller's button " + std::to_string(k),
                      {key.code[s], ControllerButtonCode(controller, k)}});
  }
}

std::vector<Line> KeyLines(int keys, bool both_sides) {
  std::vector<Line> lines;
  AddSide(1, keys, &lines);
  if (both_sides) AddSide(2, keys, &lines);
  return lines;
}

bool MakeInputLayout(const std::string& dist_dir) {
  const std::string dir = "quorel2_data/settings/input/";
  return WriteContentFile(dist_dir, dir + "9BUTTON.xml",
                          LayoutXml("nine-button", NineButtonLines())) &&
         WriteContentFile(dist_dir, dir + "5KEY.xml", LayoutXml("5-key", KeyLines(5, false))) &&
         WriteContentFile(dist_dir, dir + "7KEY.xml", LayoutXml("7-key", KeyLines(7, false))) &&
         WriteContentFile(dist_dir, dir + "10KEY.xml",
                          LayoutXml("10-key (double)", KeyLines(5, true))) &&
         WriteContentFile(dist_dir, dir + "14KEY.xml",
                          LayoutXml("14-key (double)", KeyLines(7, true)));
}

}  // namespace

Q2CONTENT_GENERATOR(input_layout, MakeInputLayout);

}  // namespace q2content
