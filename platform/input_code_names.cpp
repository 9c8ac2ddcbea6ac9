/*
 * Turns an input code into display text by testing its range, from the keyboard up to the
 * controller blocks. Codes that fit no range, and keys without a name in SDL, fall through to the
 * numbered form at the end.
 */
#include "platform/input_code_names.h"

#include <SDL.h>

#include "platform/input_codes.h"

namespace q2 {

std::string InputCodeName(int code) {
  if (code < 0) return "";
  if (code < kKeyboardCodeCount) {
    const int scancode = DikToScancode(code);
    const char* name = scancode ? SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)) : "";
    if (name && *name) return name;
  } else if (code >= kTurntableCodeBase && code < kTurntableCodeBase + kMaxControllers) {
    return "Pad " + std::to_string(code - kTurntableCodeBase + 1) + " Turntable";
  } else if (code >= kControllerCodeBase && code < kInputCodeCount) {
    // Code 317 gives 317 - 270 = 47, so controller 47 / 44 = 1 and slot 47 % 44 = 3, which reads
    // "Pad 2 Y-".
    const int controller = (code - kControllerCodeBase) / kCodesPerController;
    const int slot = (code - kControllerCodeBase) % kCodesPerController;
    std::string name = "Pad " + std::to_string(controller + 1) + " ";
    if (slot >= 2 * kControllerAxes)
      return name + "Button " + std::to_string(slot - 2 * kControllerAxes);
    static constexpr const char* kAxes[kControllerAxes] = {"X", "Y", "Z", "RX", "RY", "RZ"};
    return name + kAxes[slot / 2] + (slot % 2 == 0 ? "+" : "-");
  }
  return "Code " + std::to_string(code);
}

}  // namespace q2
