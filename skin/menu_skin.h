// `PackageMenuSkin`: the skin of the package menu, the first screen after
// start-up. Four entries (standard mode, free mode, settings, exit), each
// with an object for its plain and its selected look, and a help text for
// the selected entry. A skin without the settings objects
// ("menu_settings", "menu_settings_selected") shows nothing for that entry.
//
// Main thread only. Drawing allocates nothing once the help text is
// rendered.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/package_file.h"
#include "skin/skin_common.h"

namespace q2 {

class PackageMenuSkin {
 public:
  // Entry objects: the plain and the selected look of each menu item.
  enum Entry {
    kStandard,
    kStandardSelected,
    kFree,
    kFreeSelected,
    kExit,
    kExitSelected,
    kSettings,
    kSettingsSelected,
    kEntryCount
  };

  // The help text of the exit entry, whatever the package says.
  static constexpr const char* kExitHelp = "ゲームを終了します。";
  // The help text of the settings entry.
  static constexpr const char* kSettingsHelp = "キー、オフセット、音量、画面を設定します。";

  PackageMenuSkin(const std::string& skin_path, const WorkFolder& work_dir, GraphicsDevice* device);
  virtual ~PackageMenuSkin();
  PackageMenuSkin(const PackageMenuSkin&) = delete;
  PackageMenuSkin& operator=(const PackageMenuSkin&) = delete;

  // Restarts one entry object's animation (frame 0, next = now + interval),
  // when the object is present.
  void StartMenuEntry(SkinImageObject* object, uint32_t now_ms);
  // Restarts the selected object of menu item `cursor` (0 standard, 1 free,
  // 2 exit, 3 settings): what a cursor move does.
  void StartSelectedEntry(int cursor, uint32_t now_ms);

  // The update tick: every present entry object steps by the animation
  // rule (repeat, or stay on the last frame).
  void AdvanceMenuAnimations(uint32_t now_ms);

  // Draws the menu for `cursor`, inside the frame: the background, the
  // four entries (the cursor's one selected) and the help text — the
  // standard mode's or the free mode's comment, kExitHelp or kSettingsHelp.
  void DrawPackageMenu(int cursor, std::string_view standard_comment,
                       std::string_view free_comment);

  SkinCommon& common() { return common_; }
  SkinImageObject& entry(Entry e) { return entries_[e]; }
  const SkinTextObject& help() const { return help_; }

 private:
  SkinCommon common_;
  SkinSprite background_;
  std::array<SkinImageObject, kEntryCount> entries_{};
  SkinTextObject help_;
};

}  // namespace q2
