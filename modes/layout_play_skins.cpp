/*
 * Keeps texts, files and skins in three arrays with the layout's value as the common index. Read
 * fills the texts, Make turns them into skins, and Free drops skins and files, so Make can run
 * again without another Read.
 */
#include "modes/layout_play_skins.h"

#include <tinyxml2.h>

#include "modes/mode_files.h"
#include "platform/trace.h"
#include "skin/play_skin.h"

namespace q2 {

std::string ModePlaySkinText(const tinyxml2::XMLElement* parent) {
  if (!parent) return std::string();
  for (const tinyxml2::XMLElement* e = parent->FirstChildElement("skin_bmsplay"); e;
       e = e->NextSiblingElement("skin_bmsplay")) {
    if (e->Attribute("layout")) continue;
    const char* text = e->GetText();
    // The first element without the attribute decides, even when it has no text; a later one is
    // not tried.
    return text ? std::string(text) : std::string();
  }
  return std::string();
}

// Defined here because destroying the unique_ptr members needs the complete PlaySkin, which the
// header only declares.
LayoutPlaySkins::LayoutPlaySkins() = default;
LayoutPlaySkins::~LayoutPlaySkins() = default;

void LayoutPlaySkins::Read(const tinyxml2::XMLElement* parent) {
  if (!parent) return;
  for (const tinyxml2::XMLElement* e = parent->FirstChildElement("skin_bmsplay"); e;
       e = e->NextSiblingElement("skin_bmsplay")) {
    const char* name = e->Attribute("layout");
    const char* text = e->GetText();
    GameLayout layout;
    if (!name || !text || !ParseGameLayout(name, &layout)) continue;
    std::string& slot = texts_[size_t(layout)];
    // An element without text was skipped above and takes no slot, so a filled one after it still
    // counts.
    if (!slot.empty()) continue;
    slot = text;
    DebugTrace("skin_bmsplay[%s]: %s\n", name, text);
  }
}

void LayoutPlaySkins::Make(const WorkFolder& work_dir, GraphicsDevice* device) {
  for (size_t i = 0; i < texts_.size(); ++i) {
    MakeSkin(texts_[i], work_dir, device, &files_[i], &skins_[i]);
  }
}

void LayoutPlaySkins::Free() {
  for (auto& skin : skins_) skin.reset();
  for (auto& file : files_) file.clear();
}

PlaySkin* LayoutPlaySkins::For(GameLayout layout) const {
  return skins_[size_t(layout)].get();
}

}  // namespace q2
