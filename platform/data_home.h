// Where the game keeps its data. Run from a build or staged tree, the data
// root "quorel2_data" and the default package sit beside the executable and
// the game runs in the executable's folder, as always. Installed (the
// executable in <prefix>/lib/quorel2, the shipped tree in
// <prefix>/share/quorel2 and no data root beside the executable), the
// player's data lives in $XDG_DATA_HOME/quorel2 (~/.local/share/quorel2
// when XDG_DATA_HOME is unset or not absolute): every start copies what is
// missing there from the shipped tree (never overwriting a file the player
// has), and the game runs in that folder.
//
// Main thread, at start-up, before anything opens a data file.
#pragma once

#include <string>

namespace q2 {

// The shipped tree of an installed executable in `module_dir`; empty when
// `module_dir` holds a data root of its own or nothing is installed beside
// it.
std::string InstalledShareDir(const std::string& module_dir);

// The player's data folder of an installed game: $XDG_DATA_HOME/quorel2 or
// $HOME/.local/share/quorel2 (the passwd entry's home when HOME is unset);
// empty when no home is known.
std::string PlayerDataHome();

// The folder the game runs in for an executable in `module_dir`: the
// player's data folder, filled from the shipped tree, when installed;
// otherwise `module_dir` itself. False, with the reason in `*error`, when
// the data folder cannot be made or filled.
bool PrepareDataHome(const std::string& module_dir, std::string* run_dir, std::string* error);

}  // namespace q2
