// The input-code space shared by the key assignment file, the input devices
// and the play engine:
//
//   0..255     keyboard key with that DIK key code (PC scan code set 1, with
//              0x80 added for the extended keys) is down
//   256..259   turntable of controller c = code - 256 (its first axis, X):
//              active while the axis keeps moving in one direction; a stop
//              or a turn the other way releases it, and the turn the other
//              way presses it again (see CDirectInput)
//   260..269   never active
//   270 + 44c + s, c = 0..3: controller c; s = 0 X > 0, 1 X < 0, 2 Y > 0,
//              3 Y < 0, 4 Z > 0, 5 Z < 0, 6 X rotation > 0, 7 X rotation < 0,
//              8 Y rotation > 0, 9 Y rotation < 0, 10 Z rotation > 0,
//              11 Z rotation < 0, 12..43 button s - 12 down
//   446 and up never active
//
// Key codes stay DIK codes so that stored key assignments keep their
// meaning; a fixed table maps each to an SDL scancode. Pure functions.
#pragma once

namespace q2 {

constexpr int kKeyboardCodeCount = 256;
constexpr int kControllerCodeBase = 270;
constexpr int kCodesPerController = 44;
constexpr int kMaxControllers = 4;
constexpr int kControllerAxes = 6;  // X, Y, Z, X rotation, Y rotation, Z rotation
constexpr int kControllerButtons = 32;
constexpr int kInputCodeCount = kControllerCodeBase + kCodesPerController * kMaxControllers;  // 446

// Code of axis `axis` (0..5) of controller `controller` in the positive or
// negative direction; -1 outside the ranges.
int ControllerAxisCode(int controller, int axis, bool positive);
// Code of button `button` (0..31) of controller `controller`; -1 outside.
int ControllerButtonCode(int controller, int button);
// Code of the turntable of controller `controller`; -1 outside.
constexpr int kTurntableCodeBase = 256;
int TurntableCode(int controller);

// The SDL scancode (an SDL_Scancode value) of a DIK key code; 0
// (SDL_SCANCODE_UNKNOWN) for codes no keyboard SDL knows produces.
int DikToScancode(int dik);
// The DIK key code of an SDL scancode; -1 for keys without one.
int ScancodeToDik(int scancode);

// A few DIK key codes the rest of the system names.
constexpr int kDikEscape = 0x01;
constexpr int kDikBackspace = 0x0E;
constexpr int kDikReturn = 0x1C;
constexpr int kDikLeftShift = 0x2A;
constexpr int kDikLeftControl = 0x1D;
constexpr int kDikRightShift = 0x36;
constexpr int kDikRightControl = 0x9D;
constexpr int kDikZ = 0x2C;
constexpr int kDikSpace = 0x39;
constexpr int kDikUp = 0xC8;
constexpr int kDikLeft = 0xCB;
constexpr int kDikRight = 0xCD;
constexpr int kDikDown = 0xD0;

}  // namespace q2
