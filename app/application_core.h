// `ApplicationCore`: the first part of a game, made before anything else. It
// holds the title and the parsed command line, makes the program directory
// the current directory (the data root "quorel2_data" and the default
// package sit beside the executable; an installed game runs in the player's
// data folder, see platform/data_home.h) and seeds the process random
// generator.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/win_cmd_line.h"

namespace q2 {

// The window title, window class name and application core title.
inline constexpr char kWindowTitle[] = "Quorel 2 beta";

// Owned by the Game (Game::core, g_core).
class ApplicationCore {
 public:
  static constexpr size_t kTitleSize = 256;  // the title keeps at most 255 bytes

  // In order: copies the title, tokenises `command_text`, copies the program
  // directory, changes into it (or into the filled data folder of an
  // installed game) (a failure, such as an empty directory, is
  // harmless: the current directory stays), seeds the process random
  // generator with the millisecond time.
  ApplicationCore(std::string_view title, std::string_view command_text);
  virtual ~ApplicationCore();
  ApplicationCore(const ApplicationCore&) = delete;
  ApplicationCore& operator=(const ApplicationCore&) = delete;

  std::string title;
  std::unique_ptr<CWinCmdLine> command_line;
  std::string module_dir;
  // The folder the game runs in: module_dir, or for an installed game the
  // player's data folder (platform/data_home.h); empty when that could not
  // be made.
  std::string data_dir;
  // True when the change into data_dir succeeded.
  bool in_module_dir = false;
  // An optional log stream, closed by the destructor when open. Nothing
  // opens it today.
  std::FILE* log_file = nullptr;
};

}  // namespace q2
