/*
 * Reads the skin paths and the chart list's setup from the mode's XML once, then makes and frees
 * the skins for each visit. The directory of that XML, kept in freemode_dir, is the base for
 * relative skin paths, so Start and MakePlaySkins change to it first. Start makes just the select
 * skin; the others wait for MakePlaySkins. End frees them all, while the paths stay for another
 * visit.
 */
#include "modes/free_mode.h"

#include <tinyxml2.h>

#include "base/smart_change_directory.h"
#include "modes/layout_play_skins.h"
#include "modes/mode_files.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/xml_file.h"

namespace q2 {

FreeMode::FreeMode(const std::string& path, const std::string& app_dir, const WorkFolder& work_dir,
                   const std::string& package_dir)
    : title("フリーモード") {
  const std::string file = UnpackedPathOf(path, work_dir);
  tinyxml2::XMLDocument document;
  // Read before the directory changes, since a relative path counts from the directory the caller
  // is in.
  if (LoadXmlFile(&document, ResolvePath(file)) != tinyxml2::XML_SUCCESS) {
    DebugTrace("FreeMode: cannot read %s\n", file.c_str());
    return;
  }
  SmartChangeDirectory guard;
  if (!ChangeToDirectoryOf(file)) return;
  // Set before the root is checked, so a file with another root still leaves a directory here, but
  // no skin paths.
  freemode_dir = CurrentDirectoryPath();
  const tinyxml2::XMLElement* root = document.FirstChildElement("freemode");
  if (!root || freemode_dir.empty()) return;

  if (std::string comment = ElementTextOf(root, "comment"); !comment.empty()) {
    title = comment;
    DebugTrace("comment: %s\n", title.c_str());
  }
  skin_bmsplay = ModePlaySkinText(root);
  layout_play_skins.Read(root);
  DebugTrace("skin_bmsplay: %s\n", skin_bmsplay.c_str());
  skin_bmsloading = ElementTextOf(root, "skin_bmsloading");
  DebugTrace("skin_bmsloading: %s\n", skin_bmsloading.c_str());
  skin_bmsresult = ElementTextOf(root, "skin_bmsresult");
  DebugTrace("skin_bmsresult: %s\n", skin_bmsresult.c_str());
  skin_bmsselect = ElementTextOf(root, "skin_bmsselect");
  DebugTrace("skin_bmsselect: %s\n", skin_bmsselect.c_str());
  list.Configure(root->FirstChildElement("list"), app_dir, package_dir);
}

void FreeMode::Start(GraphicsDevice* device, const WorkFolder& work_dir) {
  // This also resets play_skins_made_, so a Start without an End before it lets MakePlaySkins work
  // again.
  FreeSkins();
  // The list is built afresh on every entry into the mode.
  list.Clear();
  SmartChangeDirectory guard;
  if (freemode_dir.empty() || !ChangeDirectoryStepwise(freemode_dir)) return;
  MakeSkin(skin_bmsselect, work_dir, device, &select_skin_file, &select_skin);
}

void FreeMode::MakePlaySkins(GraphicsDevice* device, const WorkFolder& work_dir) {
  if (play_skins_made_) return;
  // Set before the directory change, so a failed attempt is not repeated for each chart; the flag
  // tells that making was tried, not that skins exist.
  play_skins_made_ = true;
  SmartChangeDirectory guard;
  if (freemode_dir.empty() || !ChangeDirectoryStepwise(freemode_dir)) return;
  MakeSkin(skin_bmsplay, work_dir, device, &play_skin_file, &play_skin);
  layout_play_skins.Make(work_dir, device);
  MakeSkin(skin_bmsloading, work_dir, device, &loading_skin_file, &loading_skin);
  MakeSkin(skin_bmsresult, work_dir, device, &result_skin_file, &result_skin);
}

void FreeMode::End() {
  FreeSkins();
  list.Clear();
}

PlaySkin* FreeMode::PlaySkinFor(GameLayout layout) const {
  // The skin stays owned by this object, so the pointer must not be used after the next Start or
  // End.
  PlaySkin* own = layout_play_skins.For(layout);
  return own ? own : play_skin.get();
}

void FreeMode::FreeSkins() {
  play_skins_made_ = false;
  play_skin.reset();
  layout_play_skins.Free();
  loading_skin.reset();
  result_skin.reset();
  select_skin.reset();
  play_skin_file.clear();
  loading_skin_file.clear();
  result_skin_file.clear();
  select_skin_file.clear();
}

}  // namespace q2
