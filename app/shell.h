// The program entry of the game: a Game on the real platform, its entry
// steps (Game::Open), the main loop, then the shutdown order of the Game's
// members. A failure before the main loop has shown its "INIT ERROR" message
// and ends with 1 (kRefusedStartExitCode), as does a start-up that fails or
// a direct-play chart that cannot be read or loaded; "/A" ends with 0.
#pragma once

#include <string_view>

namespace q2 {

// The whole game; returns the process exit code.
int QuorelMain(std::string_view command_text);

}  // namespace q2
