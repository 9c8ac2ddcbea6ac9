// The package menu's skin.
#include "skin/menu_skin.h"

#include <tinyxml2.h>

namespace q2 {

namespace {

// The constructor uses one index for this table and for entries_, so the names must stay in the
// order of the Entry enum.
constexpr const char* kEntryNames[PackageMenuSkin::kEntryCount] = {
    "menu_standard", "menu_standard_selected", "menu_free",     "menu_free_selected",
    "menu_exit",     "menu_exit_selected",     "menu_settings", "menu_settings_selected"};

}  // namespace

PackageMenuSkin::PackageMenuSkin(const std::string& skin_path, const WorkFolder& work_dir,
                                 GraphicsDevice* device)
    : common_(device) {
  tinyxml2::XMLDocument document;
  const tinyxml2::XMLElement* root = common_.Load(
      skin_path, work_dir, SkinLoadOptions{"PackageMenuSkin", false, false}, &document);
  // If the root or the layout is missing, the objects keep their constructed state.
  if (!root) return;
  const tinyxml2::XMLElement* layout = root->FirstChildElement("layout");
  if (!layout) return;
  ReadSprite(layout->FirstChildElement("background"), &background_);
  for (size_t i = 0; i < entries_.size(); ++i) {
    ReadImageObject(layout->FirstChildElement(kEntryNames[i]), &entries_[i]);
  }
  ReadTextObject(layout->FirstChildElement("text_help"), &help_);
}

PackageMenuSkin::~PackageMenuSkin() = default;

void PackageMenuSkin::StartMenuEntry(SkinImageObject* object, uint32_t now_ms) {
  if (!object || object->animation_index < 0) return;
  common_.Start(object->animation_index, &object->state, now_ms, 1);
}

// The table turns a menu position into its selected object: cursor 3 gives kSettingsSelected,
// index 7 in entries_. A cursor outside 0 to 3 starts nothing.
void PackageMenuSkin::StartSelectedEntry(int cursor, uint32_t now_ms) {
  static constexpr Entry kSelected[4] = {kStandardSelected, kFreeSelected, kExitSelected,
                                         kSettingsSelected};
  if (cursor < 0 || cursor > 3) return;
  StartMenuEntry(&entries_[kSelected[cursor]], now_ms);
}

void PackageMenuSkin::AdvanceMenuAnimations(uint32_t now_ms) {
  // Steps the plain and the selected looks alike, including those that the current cursor hides.
  for (SkinImageObject& object : entries_) {
    if (object.animation_index >= 0) {
      common_.Advance(object.animation_index, &object.state, now_ms, 1);
    }
  }
}

// Picks one of two looks for each entry by comparing the cursor with its menu position. A cursor
// outside 0 to 3 therefore draws four plain entries and no help text.
void PackageMenuSkin::DrawPackageMenu(int cursor, std::string_view standard_comment,
                                      std::string_view free_comment) {
  common_.DrawSprite(background_);
  common_.DrawImageObject(entries_[cursor == 0 ? kStandardSelected : kStandard], nullptr);
  common_.DrawImageObject(entries_[cursor == 1 ? kFreeSelected : kFree], nullptr);
  common_.DrawImageObject(entries_[cursor == 2 ? kExitSelected : kExit], nullptr);
  common_.DrawImageObject(entries_[cursor == 3 ? kSettingsSelected : kSettings], nullptr);
  // Both this return and the one in the default case come before Begin, so the font's begin and
  // end stay paired.
  if (help_.font_index < 0) return;
  std::string_view help;
  switch (cursor) {
    case 0:
      help = standard_comment;
      break;
    case 1:
      help = free_comment;
      break;
    case 2:
      help = kExitHelp;
      break;
    case 3:
      help = kSettingsHelp;
      break;
    default:
      return;
  }
  common_.fonts().Begin();
  common_.DrawTextObject(&help_, nullptr, help);
  common_.fonts().End();
}

}  // namespace q2
