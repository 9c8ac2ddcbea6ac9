// The shipped key assignment, "quorel2_data/settings/input/9BUTTON.xml".
//
// Keyboard: the home-row layout that nine-button players use on a PC
// keyboard, both hands resting as on the cabinet's two button rows:
//
//   button  1  2  3  4    5    6  7  8  9
//   key     A  S  D  F  Space  J  K  L  ;
//
// Controller: buttons 1..9 of the first game controller are its buttons 0..8
// (the order of the usual nine-button USB controllers). The nine buttons
// are the chart lanes of the nine-button layout: side-1 lanes 1..5 and
// side-2 lanes 2..5.
#include <cstdio>
#include <string>

#include "tools/content/generator.h"

namespace q2content {
namespace {

struct Button {
  const char* channel;  // side digit and lane in base 36
  int key;              // DirectInput key code
  const char* key_name;
};

// DirectInput key codes: DIK_A 0x1E, DIK_S 0x1F, DIK_D 0x20, DIK_F 0x21,
// DIK_SPACE 0x39, DIK_J 0x24, DIK_K 0x25, DIK_L 0x26, DIK_SEMICOLON 0x27.
constexpr Button kButtons[] = {
    {"11", 0x1E, "A"}, {"12", 0x1F, "S"},     {"13", 0x20, "D"},
    {"14", 0x21, "F"}, {"15", 0x39, "Space"}, {"22", 0x24, "J"},
    {"23", 0x25, "K"}, {"24", 0x26, "L"},     {"25", 0x27, ";"},
};

// Input code of button b of controller c: 270 + 44 * c + 12 + b.
constexpr int ControllerButtonCode(int controller, int button) {
  return 270 + 44 * controller + 12 + button;
}

std::string InputLayoutXml() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml +=
      "<!-- Key assignment of the nine buttons. Each line is one chart lane (ch: side\n"
      "     digit, then the lane in base 36); each dxi_index one input code, at most\n"
      "     four per lane: 0..255 keyboard keys (DirectInput key codes), 270 + 44 * c + s\n"
      "     for controller c (s 0..11 axis directions, 12..43 buttons 0..31). -->\n";
  xml += "<input>\n  <input_list>\n";
  int button = 0;
  for (const Button& b : kButtons) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "    <!-- button %d: key %s, first controller's button %d -->\n"
                  "    <line ch=\"%s\"><dxi_index>%d</dxi_index><dxi_index>%d</dxi_index></line>\n",
                  button + 1, b.key_name, button, b.channel, b.key,
                  ControllerButtonCode(0, button));
    xml += line;
    ++button;
  }
  xml += "  </input_list>\n</input>\n";
  return xml;
}

bool MakeInputLayout(const std::string& dist_dir) {
  return WriteContentFile(dist_dir, "quorel2_data/settings/input/9BUTTON.xml", InputLayoutXml());
}

}  // namespace

Q2CONTENT_GENERATOR(input_layout, MakeInputLayout);

}  // namespace q2content
