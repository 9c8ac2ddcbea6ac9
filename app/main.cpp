// The game's process entry: the start-up sequence of scene 0 and the input
// devices' event feed, the command line as one text, then the shell.
#include "app/shell.h"
#include "app/start_up.h"
#include "app/win_cmd_line.h"

int main(int argc, char** argv) {
  q2::InstallStartUp();
  return q2::QuorelMain(q2::CommandTextFromArgs(argc, argv));
}
