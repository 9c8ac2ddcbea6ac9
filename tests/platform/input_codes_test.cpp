/*
 * Pins down the integer codes shared by keys and controllers, and the names made from them.
 * Keyboard codes are DIK values below 256, translated to and from SDL scancodes; controller codes
 * start at 270 and are computed from controller, axis or button index. Lookups that find nothing
 * give SDL_SCANCODE_UNKNOWN or -1, depending on the direction.
 */
#include "platform/input_codes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input_code_names.h"

namespace q2 {
namespace {

TEST(InputCodesTest, DikCodesMapToTheirScancodesBothWays) {
  struct Case {
    int dik;
    SDL_Scancode scancode;
  };
  // 0x1C and 0x9C differ only in the top bit, so both Enter keys must stay distinct.
  for (const Case& c :
       std::vector<Case>{{0x01, SDL_SCANCODE_ESCAPE},   {0x0B, SDL_SCANCODE_0},
                         {0x1C, SDL_SCANCODE_RETURN},   {0x1E, SDL_SCANCODE_A},
                         {0x1F, SDL_SCANCODE_S},        {0x2A, SDL_SCANCODE_LSHIFT},
                         {0x2C, SDL_SCANCODE_Z},        {0x35, SDL_SCANCODE_SLASH},
                         {0x36, SDL_SCANCODE_RSHIFT},   {0x39, SDL_SCANCODE_SPACE},
                         {0x47, SDL_SCANCODE_KP_7},     {0x52, SDL_SCANCODE_KP_0},
                         {0x58, SDL_SCANCODE_F12},      {0x7D, SDL_SCANCODE_INTERNATIONAL3},
                         {0x9C, SDL_SCANCODE_KP_ENTER}, {0x9D, SDL_SCANCODE_RCTRL},
                         {0xB8, SDL_SCANCODE_RALT},     {0xC8, SDL_SCANCODE_UP},
                         {0xD0, SDL_SCANCODE_DOWN},     {0xCB, SDL_SCANCODE_LEFT},
                         {0xCD, SDL_SCANCODE_RIGHT},    {0xD3, SDL_SCANCODE_DELETE}}) {
    EXPECT_EQ(DikToScancode(c.dik), c.scancode) << std::hex << c.dik;
    EXPECT_EQ(ScancodeToDik(c.scancode), c.dik) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(InputCodesTest, UnmappedAndOutOfRangeCodes) {
  EXPECT_EQ(DikToScancode(0x00), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(DikToScancode(0x91), SDL_SCANCODE_UNKNOWN);  // PC-98 "@"
  EXPECT_EQ(DikToScancode(-1), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(DikToScancode(256), SDL_SCANCODE_UNKNOWN);
  // Not the reverse of the first check: DIK 0 gives UNKNOWN, but UNKNOWN gives -1, not 0.
  EXPECT_EQ(ScancodeToDik(SDL_SCANCODE_UNKNOWN), -1);
  // A real scancode without a DIK code, unlike the out-of-range values below.
  EXPECT_EQ(ScancodeToDik(SDL_SCANCODE_F24), -1);
  EXPECT_EQ(ScancodeToDik(-5), -1);
  EXPECT_EQ(ScancodeToDik(SDL_NUM_SCANCODES), -1);
}

TEST(InputCodesTest, ControllerCodesFollowTheTable) {
  // Each controller takes 44 codes: two for each of six axes, plus before minus, then 32 buttons.
  // Axis 5 minus is 270 + 5 * 2 + 1 = 281.
  EXPECT_EQ(ControllerAxisCode(0, 0, true), 270);
  EXPECT_EQ(ControllerAxisCode(0, 0, false), 271);
  EXPECT_EQ(ControllerAxisCode(0, 5, false), 281);
  EXPECT_EQ(ControllerButtonCode(0, 0), 282);
  EXPECT_EQ(ControllerAxisCode(1, 1, true), 270 + 44 + 2);
  // The last code: 270 + 3 * 44 + 12 + 31 = 445, one below the count.
  EXPECT_EQ(ControllerButtonCode(3, 31), 445);
  EXPECT_EQ(kInputCodeCount, 446);
  EXPECT_EQ(ControllerButtonCode(4, 0), -1);
  EXPECT_EQ(ControllerButtonCode(0, 32), -1);
  EXPECT_EQ(ControllerAxisCode(0, 6, true), -1);
}

TEST(InputCodesTest, NamesShownToThePlayer) {
  // Pads are numbered from 1 but buttons keep their index from 0, and a code without a name shows
  // its number.
  const std::vector<std::pair<int, std::string>> cases = {
      {0x2C, "Z"},
      {0x2A, "Left Shift"},
      {TurntableCode(0), "Pad 1 Turntable"},
      {TurntableCode(1), "Pad 2 Turntable"},
      {ControllerAxisCode(0, 0, false), "Pad 1 X-"},
      {ControllerButtonCode(1, 6), "Pad 2 Button 6"},
      {265, "Code 265"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(InputCodeName(code), name) << code;
  EXPECT_EQ(InputCodeName(-1), "");
}

}  // namespace
}  // namespace q2
