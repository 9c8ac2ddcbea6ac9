// The free mode: pick any chart of one chart list, play it, see the result,
// pick again. Read from one XML file (root `freemode`) named by the package.
//
// Owned by the package; the scene flow drives it (Start and a list build
// when the player picks the mode, End on the way back to the package menu).
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "library/bms_info_list.h"
#include "library/package_file.h"
#include "modes/layout_play_skins.h"
#include "play/bms_play_status.h"
#include "skin/loading_skin.h"
#include "skin/play_skin.h"
#include "skin/result_skin.h"
#include "skin/select_skin.h"

namespace q2 {

class GraphicsDevice;

class FreeMode {
 public:
  // Reads the free mode XML `path` (a packed "q2x" one is unpacked into
  // `work_dir` first), relative to the current directory; the list is
  // configured with the start-up directory `app_dir` and `package_dir`. A
  // file that does not parse leaves a mode without skins or chart sources.
  FreeMode(const std::string& path, const std::string& app_dir, const WorkFolder& work_dir,
           const std::string& package_dir);
  virtual ~FreeMode() = default;
  FreeMode(const FreeMode&) = delete;
  FreeMode& operator=(const FreeMode&) = delete;

  // Empties the list and makes the mode's select skin (when its path is not
  // empty), under freemode_dir. The caller then builds `list` with
  // freemode_dir as base.
  void Start(GraphicsDevice* device, const WorkFolder& work_dir);

  // Makes the play skins, the loading and the result skin (those whose path
  // is not empty), under freemode_dir: called when the first chart of a
  // visit is chosen; later calls until End or the next Start do nothing.
  void MakePlaySkins(GraphicsDevice* device, const WorkFolder& work_dir);
  bool play_skins_made() const { return play_skins_made_; }

  // Frees the skins and clears the list.
  void End();

  // The play skin for a chart of `layout`: the one the mode names for it,
  // else the mode's one play skin (null when neither is made).
  PlaySkin* PlaySkinFor(GameLayout layout) const;

  std::string skin_bmsplay, skin_bmsloading, skin_bmsresult, skin_bmsselect;
  std::string title;
  std::string freemode_dir;
  BMSInfoList list;
  BMSPlayStatus status;

  // The skin files of the running mode (absolute; empty when the mode names
  // none or does not run) and the skins made from them.
  std::string play_skin_file, loading_skin_file, result_skin_file, select_skin_file;
  std::unique_ptr<PlaySkin> play_skin;
  LayoutPlaySkins layout_play_skins;
  std::unique_ptr<StandardLoadingSkin> loading_skin;
  std::unique_ptr<StandardResultSkin> result_skin;
  std::unique_ptr<StandardBMSSelectSkin> select_skin;

 private:
  void FreeSkins();

  bool play_skins_made_ = false;
};

}  // namespace q2
