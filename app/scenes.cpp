#include "app/scenes.h"

#include "app/direct_play_option.h"
#include "app/globals.h"
#include "app/scene_machine.h"
#include "app/virtual_key.h"
#include "library/bms_info_list.h"
#include "library/system_condition.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/trace.h"
#include "play/play_option.h"
#include "skin/autoplay_mark.h"

namespace q2 {

namespace {

constexpr int kEffectCursor = 0;
constexpr int kEffectDecide = 1;
constexpr int kEffectCancel = 2;
constexpr int kEffectStandardDecide = 3;
constexpr int kEffectFreeDecide = 4;

class SceneBase : public Scene {
 public:
  explicit SceneBase(SceneMachine& machine) : m_(machine) {}

 protected:
  SceneMachine& m_;
};

// Scene 0: the splash and the start-up sequence are drawn and run by the
// shell's first frames (app/start_up_scene.h).
class StartUpScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
};

// Number 1 is not used.
class UnusedScene final : public Scene {};

class PackageMenuScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool has_update() const override { return true; }
  void Update(uint32_t now) override {
    if (m_.package()) m_.package()->AdvanceMenu(now);
  }
  void Paint(uint32_t) override {
    if (m_.package()) m_.package()->DrawMenu();
  }
  void Key(int key, uint32_t now) override {
    ScenePackage* package = m_.package();
    switch (key) {
      case kVkReturn: {
        const int item = package ? package->menu_cursor() : 2;
        if (item == 0 || item == 1) {
          m_.Effect(kEffectDecide);
          m_.set_play_mode(item == 0 ? PlayMode::kStandard : PlayMode::kFree);
          m_.ChangeScene(kSceneSelect);
        } else {
          m_.Quit();
        }
        break;
      }
      case kVkEscape:
        m_.Quit();
        break;
      case kVkUp:
      case kVkDown:
        m_.Effect(kEffectCursor);
        if (!package) break;
        if (key == kVkUp) {
          package->MenuPrevious();
        } else {
          package->MenuNext();
        }
        package->StartMenuEntry(now);
        break;
      default:
        break;
    }
  }
};

class SelectScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool has_update() const override { return true; }
  void Enter(int) override { m_.set_preview_due(m_.services().clock->NowMs() + kPreviewDelay); }
  void Update(uint32_t now) override {
    if (m_.skins()) m_.skins()->AdvanceSelect(now);
  }
  void Pass(uint32_t now) override {
    if (m_.preview_pending() && static_cast<int32_t>(now - m_.preview_due()) >= 0) {
      m_.LoadPreviewImages();
    }
  }
  void Paint(uint32_t) override {
    SceneMode* mode = m_.current_mode();
    if (m_.skins() && m_.current_list()) {
      m_.skins()->DrawSelect(*m_.current_list(), mode ? mode->stage_number() : -1);
    }
  }
  void Key(int key, uint32_t now) override {
    switch (key) {
      case kVkReturn:
        m_.Effect(m_.play_mode() == PlayMode::kStandard ? kEffectStandardDecide
                                                        : kEffectFreeDecide);
        m_.ChangeScene(kSceneLoading);
        break;
      case kVkEscape:
        m_.Effect(kEffectCancel);
        m_.ChangeScene(kScenePackageMenu);
        break;
      case kVkUp:
      case kVkDown: {
        m_.Effect(kEffectCursor);
        BMSInfoList* list = m_.current_list();
        if (!list || list->Count() == 0) break;
        m_.ReleasePreviewImages();
        ChartEntry* entry = list->Move(key == kVkUp ? -1 : 1);
        if (entry && m_.skins()) m_.skins()->SetSelectDifficultyIndex(entry->info.difficulty - 1);
        m_.set_preview_due(now + kPreviewDelay);
        break;
      }
      default:
        break;
    }
  }

 private:
  static constexpr uint32_t kPreviewDelay = SceneMachine::kPreviewDelayMs;
};

class DirectPlayOptionScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  void Paint(uint32_t) override {
    screen_.Draw(m_.services().device, m_.services().font, m_.direct_chart_info(),
                 m_.branch_conditions());
  }
  void Key(int key, uint32_t) override {
    if (key == kVkReturn) {
      m_.ChangeScene(kSceneLoading);
      return;
    }
    if (key == kVkEscape) {
      m_.ReleaseDirectSkins();
      m_.Quit();
      return;
    }
    const auto& key_down = m_.services().key_down;
    const bool shift = key_down && key_down(kVkLShift);
    screen_.Key(key, shift, &m_.branch_conditions());
  }
  DirectPlayOptionScreen& screen() { return screen_; }

 private:
  DirectPlayOptionScreen screen_;
};

// The chart the loading, play and result screens show.
const BMSInfoData& ShownChart(SceneMachine& m) {
  if (m.play_mode() == PlayMode::kDirect || !m.current_list() || !m.current_list()->Current()) {
    return m.direct_chart_info();
  }
  return m.current_list()->Current()->info;
}

void DrawLoadingScreen(SceneMachine& m, bool chart_load_step) {
  if (!m.skins()) return;
  LoadingScreenState state;
  state.option_panel_open = m.option_panel_open();
  state.chart_load_step = chart_load_step;
  state.options = m.services().options;
  state.option_panel_texture = m.services().option_panel_texture;
  state.font = m.services().font;
  m.skins()->DrawLoading(ShownChart(m), state);
}

class LoadingScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool has_update() const override { return true; }
  void Update(uint32_t now) override {
    if (m_.skins()) m_.skins()->UpdateLoading(now);
  }
  void Paint(uint32_t) override { DrawLoadingScreen(m_, false); }
  void Key(int key, uint32_t) override {
    PlayOption* options = m_.services().options;
    switch (key) {
      case kVkReturn:
        if (m_.option_panel_open()) {
          m_.Effect(kEffectDecide);
          m_.set_option_panel_open(false);
        } else {
          m_.ChangeScene(kSceneChartLoad);
        }
        break;
      case kVkEscape:
        if (m_.play_mode() == PlayMode::kDirect) {
          m_.ChangeScene(kSceneDirectPlayOption);
        } else {
          m_.Effect(kEffectCancel);
          m_.ChangeScene(kSceneSelect);
        }
        break;
      case kVkSpace:
        m_.Effect(kEffectDecide);
        m_.set_option_panel_open(!m_.option_panel_open());
        break;
      case kVkLeft:
      case kVkUp:
      case kVkRight:
      case kVkDown:
        if (!m_.option_panel_open() || !options) break;
        m_.Effect(kEffectCursor);
        if (key == kVkLeft) options->ValueLeft();
        if (key == kVkUp) options->CursorUp();
        if (key == kVkRight) options->ValueRight();
        if (key == kVkDown) options->CursorDown();
        break;
      default:
        break;
    }
  }
};

// Scene 6 lasts one frame: the loading screen with "LOADING...", then the
// chart-load step after the frame.
class ChartLoadScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  void Paint(uint32_t) override { DrawLoadingScreen(m_, true); }
};

class PlayScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  void Pass(uint32_t) override {
    // The timeline asks for the result when the play ends by itself; the
    // change is made here, on the main thread.
    if (m_.session().finish_requested()) m_.ChangeScene(kSceneResult);
  }
  void Paint(uint32_t now) override {
    if (!m_.skins()) return;
    PlayScreenInput state;
    state.chart = &m_.chart();
    state.status = m_.current_status();
    state.play = &m_.play();
    state.lock = &m_.session().lock();
    state.options = m_.services().options;
    if (m_.play_mode() != PlayMode::kDirect && m_.current_list() && m_.current_list()->Current()) {
      state.best_play_rate = m_.current_list()->Current()->hiscore.play_rate;
    }
    state.now_ms = now;
    state.note_time_ms = now + static_cast<uint32_t>(m_.services().visual_offset_ms);
    m_.skins()->DrawPlay(state);
    if (m_.services().autoplay) DrawAutoplayMark(m_.services().font);
  }
  void Key(int key, uint32_t) override {
    PlayOption* options = m_.services().options;
    switch (key) {
      case kVkEscape:
        m_.AbortPlay();
        break;
      case kVkLeft:
        if (options) options->ScrollSpeedDown();
        break;
      case kVkRight:
        if (options) options->ScrollSpeedUp();
        break;
      case kVkBack: {
        const auto& key_down = m_.services().key_down;
        if (key_down && key_down(kVkLShift)) {
          DebugTrace("DefAxis()\n");
          if (m_.services().input) m_.services().input->Calibrate();
        }
        break;
      }
      default:
        break;
    }
  }
};

class ResultScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool has_update() const override { return true; }
  void Update(uint32_t now) override {
    if (m_.skins() && m_.current_status()) m_.skins()->UpdateResult(now, *m_.current_status());
  }
  void Paint(uint32_t) override {
    if (m_.skins() && m_.current_status()) {
      m_.skins()->DrawResult(*m_.current_status(), ShownChart(m_));
    }
  }
  void Key(int key, uint32_t) override {
    if (key != kVkReturn && key != kVkEscape) return;
    switch (m_.play_mode()) {
      case PlayMode::kStandard: {
        static const SystemCondition no_counters;
        SceneMode* course = m_.current_mode();
        const SystemCondition& counters =
            m_.services().counters ? *m_.services().counters : no_counters;
        const bool more = course && course->Advance(counters);
        m_.ChangeScene(more ? kSceneSelect : kSceneTotalResult);
        break;
      }
      case PlayMode::kFree:
        m_.ChangeScene(kSceneSelect);
        break;
      default:
        m_.ChangeScene(kSceneDirectPlayOption);
        break;
    }
  }
};

class TotalResultScene final : public SceneBase {
 public:
  using SceneBase::SceneBase;
  bool has_update() const override { return true; }
  void Update(uint32_t now) override {
    if (m_.skins()) m_.skins()->UpdateTotalResult(now);
  }
  void Paint(uint32_t) override {
    if (m_.skins()) m_.skins()->DrawTotalResult();
  }
  void Key(int key, uint32_t) override {
    if (key == kVkReturn || key == kVkEscape) m_.ChangeScene(kScenePackageMenu);
  }
};

}  // namespace

std::array<std::unique_ptr<Scene>, 10> MakeScenes(SceneMachine& machine) {
  std::array<std::unique_ptr<Scene>, 10> scenes;
  scenes[kSceneStartUp] = std::make_unique<StartUpScene>(machine);
  scenes[1] = std::make_unique<UnusedScene>();
  scenes[kScenePackageMenu] = std::make_unique<PackageMenuScene>(machine);
  scenes[kSceneSelect] = std::make_unique<SelectScene>(machine);
  scenes[kSceneDirectPlayOption] = std::make_unique<DirectPlayOptionScene>(machine);
  scenes[kSceneLoading] = std::make_unique<LoadingScene>(machine);
  scenes[kSceneChartLoad] = std::make_unique<ChartLoadScene>(machine);
  scenes[kScenePlay] = std::make_unique<PlayScene>(machine);
  scenes[kSceneResult] = std::make_unique<ResultScene>(machine);
  scenes[kSceneTotalResult] = std::make_unique<TotalResultScene>(machine);
  return scenes;
}

}  // namespace q2
