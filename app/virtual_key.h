// Keys as the scene handlers see them: Windows virtual-key codes, mapped
// from SDL key events on the main thread.
#pragma once

#include <cstdint>

namespace q2 {

constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkDelete = 0x2E;
constexpr int kVkSubtract = 0x6D;  // the keypad's minus
constexpr int kVkOemMinus = 0xBD;  // the main keyboard's minus
constexpr int kVkF1 = 0x70;        // .. F12 = 0x7B
constexpr int kVkLShift = 0xA0;
constexpr int kVkRShift = 0xA1;
// Letters are 'A'..'Z' and digits '0'..'9' (the keypad's digits too), as in
// Windows.

// The virtual-key code of an SDL key (SDL_Keycode); 0 for keys without one.
// Either Shift key gives kVkShift, as a Windows key-down message does.
int VirtualKeyFromSdl(int32_t sdl_keycode);

// Whether the key is held now, from SDL's keyboard state (main thread only,
// after events were pumped). kVkLShift / kVkRShift name one Shift key,
// kVkShift either.
bool IsVirtualKeyDown(int virtual_key);

}  // namespace q2
