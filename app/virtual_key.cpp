/*
 * Maps SDL keycodes to Windows virtual-key codes, with a switch for single keys and offsets for
 * runs of keys. IsVirtualKeyDown goes the other way by mapping each held key through
 * VirtualKeyFromSdl, so a key added there is found here too.
 */
#include "app/virtual_key.h"

#include <SDL.h>

namespace q2 {

int VirtualKeyFromSdl(int32_t key) {
  switch (key) {
    case SDLK_BACKSPACE:
      return kVkBack;
    case SDLK_TAB:
      return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kVkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return kVkControl;
    case SDLK_ESCAPE:
      return kVkEscape;
    case SDLK_SPACE:
      return kVkSpace;
    case SDLK_LEFT:
      return kVkLeft;
    case SDLK_UP:
      return kVkUp;
    case SDLK_RIGHT:
      return kVkRight;
    case SDLK_DOWN:
      return kVkDown;
    case SDLK_DELETE:
      return kVkDelete;
    case SDLK_MINUS:
      return kVkOemMinus;
    case SDLK_KP_MINUS:
      return kVkSubtract;
    default:
      break;
  }
  // The distance from the start of the run carries over: SDLK_c is 2 past SDLK_a and gives 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return '1' + (key - SDLK_KP_1);
  // SDL places keypad 0 after keypad 9, so it cannot share the 1 to 9 arithmetic.
  if (key == SDLK_KP_0) return '0';
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + (key - SDLK_F1);
  return 0;
}

bool IsVirtualKeyDown(int virtual_key) {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  if (!state) return false;
  auto down = [&](SDL_Scancode code) { return code < count && state[code] != 0; };
  switch (virtual_key) {
    // The Shift sides need scancodes, because VirtualKeyFromSdl merges both into kVkShift and
    // would never return kVkLShift or kVkRShift.
    case kVkLShift:
      return down(SDL_SCANCODE_LSHIFT);
    case kVkRShift:
      return down(SDL_SCANCODE_RSHIFT);
    case kVkShift:
      return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
    case kVkControl:
      return down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL);
    case kVkReturn:
      return down(SDL_SCANCODE_RETURN) || down(SDL_SCANCODE_KP_ENTER);
    default:
      break;
  }
  // Every other mapped key: through its SDL keycode.
  for (SDL_Scancode code = SDL_Scancode(0); code < count; code = SDL_Scancode(code + 1)) {
    if (state[code] && VirtualKeyFromSdl(SDL_GetKeyFromScancode(code)) == virtual_key) return true;
  }
  return false;
}

}  // namespace q2
