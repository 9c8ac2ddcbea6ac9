// The game's process entry: the command line as one text, then the shell.
#include "app/shell.h"
#include "app/win_cmd_line.h"

int main(int argc, char** argv) {
  return q2::QuorelMain(q2::CommandTextFromArgs(argc, argv));
}
