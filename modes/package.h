// A package: the unit of content the package menu opens. One XML file
// ("package.xml", root `package`, or the same packed as "package.q2x")
// names the package, its menu skin, its standard course and its free mode;
// "banner.png" and "background.png" beside it are its pictures, and its
// "sound" folder holds the system sounds.
//
// One package lives for the whole run (loaded at start-up, released at
// shutdown). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "library/package_file.h"
#include "modes/free_mode.h"
#include "modes/standard.h"
#include "modes/system_sound.h"
#include "platform/graphics.h"
#include "skin/menu_skin.h"

namespace q2 {

// Items of the package menu. The cursor walks them in the order standard,
// free, settings, quit.
enum PackageMenuItem : int {
  kMenuStandard = 0,
  kMenuFreeMode = 1,
  kMenuQuit = 2,
  kMenuSettings = 3,
};

class Package {
 public:
  Package() = default;
  virtual ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Releases what was loaded, then reads the package XML `path` (a packed
  // "q2x" one is unpacked into `work_dir`, and the caller clears that
  // afterwards), relative to the current directory, which is restored.
  // `app_dir` is the program's start-up directory. A file that is missing
  // or does not parse leaves an empty package (the menu offers only quit).
  // The system sounds are loaded separately (sound.Load, from the package
  // directory). The menu cursor ends on the first item that exists.
  void Load(const std::string& path, const std::string& app_dir, const WorkFolder& work_dir,
            GraphicsDevice* device);

  // Frees the sounds, the pictures, the menu skin and both modes; the
  // cursor goes back to quit.
  void Release();

  // Moves the menu cursor down / up with wrap-around, skipping the items of
  // a mode the package lacks (quit is always there, settings in every
  // package with a mode); returns it.
  int MenuNext();
  int MenuPrevious();

  std::string name;
  std::unique_ptr<Texture> banner_texture;
  std::unique_ptr<Texture> background_texture;
  std::string package_dir;
  int menu_cursor = kMenuQuit;
  // The menu skin and its file (absolute); empty when the package has none.
  std::string menu_skin_file;
  std::unique_ptr<PackageMenuSkin> menu_skin;
  Sound sound;
  std::unique_ptr<Standard> standard;
  std::unique_ptr<FreeMode> free_mode;

 private:
  bool ItemExists(int item) const;
  int MenuStep(int step);
};

}  // namespace q2
