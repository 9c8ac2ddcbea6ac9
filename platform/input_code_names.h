// Names of input codes as players read them: the key's name on the keyboard
// ("A", "Space", "Left Shift"), or the controller and its button or axis
// direction ("Pad 1 Button 3", "Pad 2 Y-"). Thread-safe.
#pragma once

#include <string>

namespace q2 {

// "" for a negative code; "Code N" for a code that names nothing.
std::string InputCodeName(int code);

}  // namespace q2
