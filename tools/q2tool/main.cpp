// q2tool: the engine without a window, for inspecting charts, playing them
// headless, scanning libraries and packing archives.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/q2tool/command.h"

namespace q2tool {

static std::vector<Command>& Registry() {
  // Built on first use, because commands register from static initialisers in other source files,
  // whose order is not fixed. A plain global might not exist yet when the first one registers.
  static std::vector<Command> commands;
  return commands;
}

bool RegisterCommand(const Command& command) {
  Registry().push_back(command);
  // The result carries no information; it gives Q2TOOL_COMMAND a value to initialise its static
  // bool with, which is what makes the call run before main.
  return true;
}

const std::vector<Command>& Commands() {
  return Registry();
}

int UsageError(const char* name) {
  for (const Command& c : Commands()) {
    if (std::strcmp(c.name, name) == 0) {
      std::fprintf(stderr, "usage: q2tool %s %s\n", c.name, c.usage);
      return 2;
    }
  }
  std::fprintf(stderr, "usage: q2tool COMMAND [ARGS...]\n");
  return 2;
}

static void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: q2tool COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
  }
}

}  // namespace q2tool

int main(int argc, char** argv) {
  using namespace q2tool;
  if (argc < 2) {
    PrintHelp(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp(stdout);
    return 0;
  }
  // The first match wins, so if two commands shared a name, the one registered earlier would run.
  for (const Command& c : Commands()) {
    if (name == c.name) {
      // Skips the program and command names; with argc 2 the list is empty.
      std::vector<std::string> args(argv + 2, argv + argc);
      return c.run(args);
    }
  }
  std::fprintf(stderr, "q2tool: unknown command '%s' (see q2tool --help)\n", name.c_str());
  return 2;
}
