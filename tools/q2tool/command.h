// Commands of q2tool. Each command lives in its own source file and registers
// itself with a static Q2TOOL_COMMAND object:
//
//   static int RunChartDump(const std::vector<std::string>& args);
//   Q2TOOL_COMMAND(chart_dump, "chart-dump", "FILE [--shuffle 0|1|2] [--seed N]",
//                  "dump a chart as JSON", RunChartDump);
//
// `args` holds the arguments after the command name. A command returns the
// process exit code: 0 on success, 1 when its input cannot be used, 2 on a
// usage error. Errors are one line on standard error.
#pragma once

#include <string>
#include <vector>

namespace q2tool {

using CommandFunction = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  CommandFunction run;
};

// Registers a command; called from static initialisers.
bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// Prints "usage: q2tool NAME USAGE" to standard error and returns 2.
int UsageError(const char* name);

}  // namespace q2tool

#define Q2TOOL_COMMAND(ident, name, usage, summary, fn) \
  static const bool q2tool_registered_##ident =         \
      ::q2tool::RegisterCommand(::q2tool::Command{name, usage, summary, fn})
