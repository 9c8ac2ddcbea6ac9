// The play skins a mode, or a stage of the standard mode, names for single
// game layouts, beside the mode's one play skin:
//
//   <skin_bmsplay>skin/play.xml</skin_bmsplay>                  the mode's one
//   <skin_bmsplay layout="7k">skin/play_7k.xml</skin_bmsplay>   7-key charts
//
// A "layout" attribute names a layout as chart/game_layout.h does ("5k",
// "7k", "10k", "14k", "9b", any case); an element with any other value is
// ignored, and of two for one layout the first counts. A play takes the
// skin named for its chart's layout, else the mode's one play skin.
//
// Main thread only (the paths are taken relative to the current directory).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "chart/game_layout.h"
#include "library/package_file.h"

namespace tinyxml2 {
class XMLElement;
}

namespace q2 {

class GraphicsDevice;
class PlaySkin;

// The text of the first "skin_bmsplay" child of `parent` without a "layout"
// attribute; empty when there is none.
std::string ModePlaySkinText(const tinyxml2::XMLElement* parent);

class LayoutPlaySkins {
 public:
  LayoutPlaySkins();
  ~LayoutPlaySkins();
  LayoutPlaySkins(const LayoutPlaySkins&) = delete;
  LayoutPlaySkins& operator=(const LayoutPlaySkins&) = delete;

  // Takes the texts of the "skin_bmsplay" children of `parent` that name a
  // layout.
  void Read(const tinyxml2::XMLElement* parent);
  // Makes the named skins, their files taken relative to the current
  // directory (a file that cannot be read gives the empty skin).
  void Make(const WorkFolder& work_dir, GraphicsDevice* device);
  // Frees the skins (the texts stay).
  void Free();

  // The skin made for `layout`, or null.
  PlaySkin* For(GameLayout layout) const;
  // The text read for `layout` ("" when none).
  const std::string& text(GameLayout layout) const { return texts_[size_t(layout)]; }

 private:
  std::array<std::string, kGameLayoutCount> texts_;
  std::array<std::string, kGameLayoutCount> files_;
  std::array<std::unique_ptr<PlaySkin>, kGameLayoutCount> skins_;
};

}  // namespace q2
