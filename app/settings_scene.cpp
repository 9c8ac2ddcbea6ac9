/*
 * Ties a SettingsScreen, which holds the edited values, to the game's input, sound and shared
 * services. Enter builds the screen, its skin and the calibration click, and Leave drops them, so
 * the methods in between test for null. Pass drains the raw device changes and schedules beats,
 * while Key takes virtual keys. Both go on to ApplySaved while the scene stays open, and it acts
 * only when the screen's save count has moved.
 */
#include "app/settings_scene.h"

#include <cmath>
#include <filesystem>

#include "app/virtual_key.h"
#include "platform/input.h"
#include "platform/trace.h"

namespace q2 {

namespace {

constexpr int kEffectCursor = 0;
constexpr int kEffectCancel = 2;
// Beats are handed to the mixer this long before they are due.
constexpr uint32_t kBeatLeadMs = 100;

// A short click: 30 ms of a 1.5 kHz tone dying away.
DecodedSound MakeClick() {
  DecodedSound click;
  const int frames = kSoundRate * 30 / 1000;
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / kSoundRate;
    // By 30 ms the decay reaches exp(-4.5), about 1% of the 16000 peak, so the tone ends without
    // an audible step.
    const double v = std::sin(2 * M_PI * 1500 * t) * std::exp(-t * 150) * 16000;
    click.samples.push_back(static_cast<int16_t>(v));
    click.samples.push_back(static_cast<int16_t>(v));
  }
  return click;
}

}  // namespace

SettingsScene::SettingsScene(SceneMachine& machine) : m_(machine) {}
SettingsScene::~SettingsScene() = default;

std::string SettingsScene::SkinPath() const {
  std::error_code ec;
  if (ScenePackage* package = m_.package()) {
    const std::string menu = package->menu_skin_file();
    if (!menu.empty()) {
      const std::filesystem::path beside =
          std::filesystem::path(menu).parent_path() / "settings.xml";
      // A package menu skin with no settings.xml beside it falls through to the data root's skin;
      // the error code keeps a failed lookup from throwing.
      if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    }
  }
  return m_.services().start_dir + "/quorel2_data/skin/settings.xml";
}

bool SettingsScene::Enter(SceneId from) {
  return_to_ =
      from == SceneId::kDirectPlayOption ? SceneId::kDirectPlayOption : SceneId::kPackageMenu;
  const GameServices& services = m_.services();
  screen_ = std::make_unique<SettingsScreen>(services.start_dir + "/quorel2_data/settings");
  skin_ = std::make_unique<SettingsSkin>(SkinPath(), services.work_folder(), services.device);
  if (!skin_->common().loaded()) DebugTrace("SettingsScene: the settings skin did not load\n");
  beat_ = CreateSoundBuffer(services.sound, MakeClick());
  // Starts the beat window at the present, so a mark left by an earlier visit cannot ask for old
  // beats.
  beats_sounded_until_ = services.clock->NowMs();
  applied_count_ = 0;
  // Presses made before the screen opened are not new keys.
  if (services.input) services.input->DiscardPendingChanges();
  return true;
}

void SettingsScene::Leave(SceneId) {
  screen_.reset();
  skin_.reset();
  beat_.reset();
}

void SettingsScene::Update(uint32_t now_ms) {
  if (skin_) skin_->Advance(now_ms);
}

std::optional<SceneId> SettingsScene::Pass(uint32_t now_ms) {
  if (!screen_) return std::nullopt;
  if (CDirectInput* input = m_.services().input) {
    InputChange change;
    while (input->NextChange(&change)) screen_->Input(change);
  }
  if (screen_->calibrating()) {
    const uint32_t until = now_ms + kBeatLeadMs;
    // Successive windows meet end to end: at 5000 ms the window ends at 5100, and a pass at 5016
    // asks for 5100 to 5116.
    for (uint32_t beat : screen_->BeatsBetween(beats_sounded_until_, until)) {
      if (beat_) beat_->RestartAt(beat);
    }
    beats_sounded_until_ = until;
  } else {
    // The mark follows the clock while idle, so calibration starts with no backlog of beats.
    beats_sounded_until_ = now_ms;
  }
  ApplySaved();
  return std::nullopt;
}

void SettingsScene::Paint(uint32_t now_ms) {
  if (skin_ && screen_) skin_->Draw(*screen_, now_ms);
}

std::optional<SceneId> SettingsScene::Key(int virtual_key, uint32_t now_ms) {
  if (!screen_) return return_to_;
  const auto& key_down = m_.services().key_down;
  const bool shift = key_down && key_down(kVkLShift);
  // Sampled before the screen sees the key, because handling it can change the mode. The arrows
  // sound the cursor effect only if no capture, typing or calibration was under way.
  const bool was_idle = !screen_->capturing() && !screen_->typing() && !screen_->calibrating();
  if (!screen_->Key(virtual_key, shift, now_ms)) {
    m_.Effect(kEffectCancel);
    return return_to_;
  }
  if (was_idle && (virtual_key == kVkUp || virtual_key == kVkDown)) m_.Effect(kEffectCursor);
  ApplySaved();
  return std::nullopt;
}

void SettingsScene::ApplySaved() {
  // Called on each pass, so an unchanged count must return before the apply hook runs.
  if (!screen_ || screen_->saved_count() == applied_count_) return;
  applied_count_ = screen_->saved_count();
  GameServices& services = m_.services();
  services.judge_offset_ms = screen_->settings().judge_offset_ms;
  services.visual_offset_ms = screen_->settings().visual_offset_ms;
  services.bga = screen_->settings().bga;
  if (services.apply_settings) services.apply_settings(screen_->settings());
}

}  // namespace q2
