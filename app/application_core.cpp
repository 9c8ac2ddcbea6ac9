/*
 * Sets up what the rest of a game relies on before it starts: the parsed command line, the current
 * directory and the random seed. Failing to prepare or enter the data folder does not stop
 * construction.
 */
#include "app/application_core.h"

#include <unistd.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/data_home.h"
#include "platform/random.h"
#include "platform/trace.h"

namespace q2 {

ApplicationCore::ApplicationCore(std::string_view title_text, std::string_view command_text)
    : title(title_text.substr(0, kTitleSize - 1)),
      command_line(std::make_unique<CWinCmdLine>(command_text)),
      module_dir(command_line->module_dir()) {
  std::string run_dir;
  std::string error;
  if (!PrepareDataHome(module_dir, &run_dir, &error)) {
    std::fprintf(stderr, "quorel2: %s\n", error.c_str());
  } else {
    data_dir = run_dir;
  }
  // The empty test comes first, so after a failed PrepareDataHome chdir is not called and
  // in_module_dir becomes false.
  in_module_dir = !data_dir.empty() && chdir(data_dir.c_str()) == 0;
  if (!in_module_dir) DebugTrace("ApplicationCore: staying in the current directory\n");
  // The platform clock already has millisecond resolution: there is no timer
  // period to request.
  SeedProcessRandom(TimeGetTime());
}

ApplicationCore::~ApplicationCore() {
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
}

}  // namespace q2
