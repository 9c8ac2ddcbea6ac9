/*
 * Runs the game in an inner scope, so the Game is destroyed before QuorelMain returns.
 */
#include "app/shell.h"

#include "app/game.h"
#include "app/main_loop.h"

namespace q2 {

int QuorelMain(std::string_view command_text) {
  int exit_code = 0;
  {
    Game game(command_text);
    if (game.Open()) RunMainLoop(game);
    exit_code = game.exit_code();
  }
  return exit_code;
}

}  // namespace q2
