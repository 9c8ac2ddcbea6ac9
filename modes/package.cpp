/*
 * Fills a package from its XML and the pictures beside it, empties it again, and moves the menu
 * cursor. Load starts from an empty object through Release, so a load that stops early keeps
 * nothing of the package before it. Names in the XML are relative to its own directory, so they
 * are read while that directory is current. The cursor rests on what was loaded: MenuStep asks
 * ItemExists, which looks at the two mode pointers.
 */
#include "modes/package.h"

#include <tinyxml2.h>

#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "modes/mode_files.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/xml_file.h"

namespace q2 {

Package::~Package() {
  Release();
}

void Package::Load(const std::string& path, const std::string& app_dir, const WorkFolder& work_dir,
                   GraphicsDevice* device) {
  // Worked out before the directory changes below, because a relative `path` counts from the
  // caller's current directory.
  const std::string file = UnpackedPathOf(path, work_dir);
  Release();
  tinyxml2::XMLDocument document;
  if (LoadXmlFile(&document, ResolvePath(file)) != tinyxml2::XML_SUCCESS) {
    DebugTrace("Package: cannot read %s\n", file.c_str());
    return;
  }
  {
    SmartChangeDirectory guard;
    if (!ChangeToDirectoryOf(file)) return;
    // Must be set before the modes are constructed, as both receive it.
    package_dir = CurrentDirectoryPath();
    if (package_dir.empty()) return;
    if (const tinyxml2::XMLElement* root = document.FirstChildElement("package")) {
      name = ElementTextOf(root, "name");
      if (!name.empty()) DebugTrace("name: %s\n", name.c_str());
      if (std::string skin = ElementTextOf(root, "skin"); !skin.empty()) {
        DebugTrace("skin: %s\n", skin.c_str());
        MakeSkin(skin, work_dir, device, &menu_skin_file, &menu_skin);
      }
      if (std::string text = ElementTextOf(root, "standard"); !text.empty()) {
        DebugTrace("standard: %s\n", text.c_str());
        standard = std::make_unique<Standard>(text, app_dir, work_dir, package_dir);
      }
      if (std::string text = ElementTextOf(root, "freemode"); !text.empty()) {
        DebugTrace("freemode: %s\n", text.c_str());
        free_mode = std::make_unique<FreeMode>(text, app_dir, work_dir, package_dir);
      }
    }
    // Looked up whatever the root element was; without the file the texture stays null from
    // Release.
    if (FileExists(ResolvePath("banner.png"))) {
      LoadTexture(device, "banner.png", &banner_texture);
    }
    if (FileExists(ResolvePath("background.png"))) {
      LoadTexture(device, "background.png", &background_texture);
    }
  }
  // Release left the cursor on quit, the last place, so one step wraps to the front: with only a
  // free mode it passes standard and stops on free.
  MenuNext();
}

void Package::Release() {
  sound.Release();
  banner_texture.reset();
  background_texture.reset();
  menu_skin.reset();
  menu_skin_file.clear();
  standard.reset();
  free_mode.reset();
  name.clear();
  package_dir.clear();
  menu_cursor = kMenuQuit;
}

bool Package::ItemExists(int item) const {
  switch (item) {
    case kMenuStandard:
      return standard != nullptr;
    case kMenuFreeMode:
      return free_mode != nullptr;
    case kMenuSettings:
      return standard != nullptr || free_mode != nullptr;  // not in an empty package
    default:
      // Quit always exists, which is what ends the loop in MenuStep.
      return true;
  }
}

int Package::MenuStep(int step) {
  static constexpr int kOrder[] = {kMenuStandard, kMenuFreeMode, kMenuSettings, kMenuQuit};
  constexpr int kCount = 4;
  int at = kCount - 1;  // an unknown cursor counts as quit
  for (int i = 0; i < kCount; ++i) {
    if (kOrder[i] == menu_cursor) at = i;
  }
  do {
    // Adding kCount keeps the sum from going negative: up from place 0 gives (0 - 1 + 4) % 4 = 3,
    // quit.
    at = (at + step + kCount) % kCount;
    menu_cursor = kOrder[at];
  } while (!ItemExists(menu_cursor));
  return menu_cursor;
}

int Package::MenuNext() {
  return MenuStep(1);
}
int Package::MenuPrevious() {
  return MenuStep(-1);
}

}  // namespace q2
