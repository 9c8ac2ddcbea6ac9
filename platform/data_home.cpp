/*
 * Decides which folder the game runs in and, for an installed copy, fills the player's folder
 * first. PrepareDataHome asks for the shipped tree; an empty answer means the executable's own
 * folder is used, otherwise the folders of that tree are merged into the player's data folder.
 * Failures while copying come back as error codes and become a message in `*error`; `*run_dir` is
 * set only on success.
 */
#include "platform/data_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace q2 {

namespace fs = std::filesystem;

namespace {

constexpr const char kDataRoot[] = "quorel2_data";

// An error, such as a missing path, counts as no directory instead of throwing.
bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Copies every file of `from` that `to` lacks, making folders as needed;
// files the player already has are left alone, and symbolic links are not
// followed out of the shipped tree.
bool CopyMissing(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) {
    *error = to.string() + ": " + ec.message();
    return false;
  }
  // A failed step leaves its reason in `ec` and ends the loop, so the check after it tells a
  // failed walk from a finished one.
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path relative = fs::relative(it->path(), from, ec);
    if (ec) break;
    const fs::path target = to / relative;
    // Tested first because is_directory and is_regular_file follow links and would take a link for
    // its target.
    if (it->is_symlink(ec)) continue;
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else if (it->is_regular_file(ec) && !fs::exists(target, ec)) {
      fs::copy_file(it->path(), target, fs::copy_options::skip_existing, ec);
    }
    if (ec) {
      *error = target.string() + ": " + ec.message();
      return false;
    }
  }
  if (ec) {
    *error = from.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::string InstalledShareDir(const std::string& module_dir) {
  if (module_dir.empty() || IsDirectory(fs::path(module_dir) / kDataRoot)) return "";
  const fs::path module(module_dir);
  // Both names must match for the executable to count as installed: /usr/lib/quorel2 then leads to
  // /usr/share/quorel2.
  if (module.filename() != "quorel2" || module.parent_path().filename() != "lib") return "";
  const fs::path share = module.parent_path().parent_path() / "share" / "quorel2";
  return IsDirectory(share / kDataRoot) ? share.lexically_normal().string() : "";
}

std::string PlayerDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / "quorel2").string();
  std::string home;
  if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
    home = env;
  } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  if (home.empty()) return "";
  return (fs::path(home) / ".local" / "share" / "quorel2").string();
}

bool PrepareDataHome(const std::string& module_dir, std::string* run_dir, std::string* error) {
  const std::string share = InstalledShareDir(module_dir);
  if (share.empty()) {
    *run_dir = module_dir;
    return true;
  }
  const std::string home = PlayerDataHome();
  if (home.empty()) {
    *error = "no home folder for the player's data (set HOME or XDG_DATA_HOME)";
    return false;
  }
  std::error_code ec;
  for (auto it = fs::directory_iterator(share, ec); !ec && it != fs::end(it); it.increment(ec)) {
    // Files lying directly in the shipped tree are skipped; only its folders are copied.
    if (!it->is_directory(ec)) continue;
    if (!CopyMissing(it->path(), fs::path(home) / it->path().filename(), error)) return false;
  }
  if (ec) {
    *error = share + ": " + ec.message();
    return false;
  }
  *run_dir = home;
  return true;
}

}  // namespace q2
