// Scene 10: the settings screen (skin/settings_screen.h), reached from the
// package menu and from the direct-play option screen and left with Esc to
// the scene it came from. While it is shown, every stamped key and button
// change of the input devices goes to the screen (new keys, calibration
// presses); the calibration's beats are sounded at their clock times; every
// saved change is put in force at once through the services' apply hook
// (volumes, window, frame settings, key assignment) and the offsets of the
// next play. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/scene_machine.h"
#include "platform/sound.h"
#include "skin/settings_screen.h"
#include "skin/settings_skin.h"

namespace q2 {

class SettingsScene final : public Scene {
 public:
  explicit SettingsScene(SceneMachine& machine);
  ~SettingsScene() override;

  bool Enter(SceneId from) override;
  void Leave(SceneId to) override;
  bool has_update() const override { return true; }
  void Update(uint32_t now_ms) override;
  std::optional<SceneId> Pass(uint32_t now_ms) override;
  void Paint(uint32_t now_ms) override;
  std::optional<SceneId> Key(int virtual_key, uint32_t now_ms) override;

  // While shown (null otherwise).
  SettingsScreen* screen() { return screen_.get(); }

 private:
  // The settings skin beside the package menu's skin, else the data root's.
  std::string SkinPath() const;
  void ApplySaved();

  SceneMachine& m_;
  SceneId return_to_ = SceneId::kPackageMenu;
  std::unique_ptr<SettingsScreen> screen_;
  std::unique_ptr<SettingsSkin> skin_;
  std::unique_ptr<SoundBuffer> beat_;
  uint32_t beats_sounded_until_ = 0;
  int applied_count_ = 0;
};

}  // namespace q2
