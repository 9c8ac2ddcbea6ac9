/*
 * Implements the screens from package menu to total result, each doing its share of a transition
 * in Enter and Leave and returning the next scene from Key or Pass. A normal round goes from the
 * menu to select, loading, chart load, play and result, then back to select or, after a finished
 * course, on to the total result. Direct play replaces menu and select with its option screen.
 * Background work, the list job and the play threads, is stopped before the data it uses is read,
 * cleared or freed. The scenes share the machine's current list, status and skins, which must be
 * dropped when their mode ends.
 */
#include "app/scenes.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "app/scanning_screen.h"
#include "app/settings_scene.h"
#include "app/virtual_key.h"
#include "chart/chart_timing.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/select_cursor.h"
#include "library/system_condition.h"
#include "modes/play_bookkeeping.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/trace.h"
#include "play/green_number.h"
#include "play/layout_key_assign.h"
#include "play/play_frame.h"
#include "play/play_option.h"
#include "skin/autoplay_mark.h"

namespace q2 {

namespace {

// System sounds by index.
constexpr int kEffectCursor = 0;
constexpr int kEffectDecide = 1;
constexpr int kEffectCancel = 2;
constexpr int kEffectStandardDecide = 3;
constexpr int kEffectFreeDecide = 4;
// The package menu's settings item (kMenuSettings of modes/package.h).
constexpr int kMenuItemSettings = 3;
// Picked by the result of a play in ResultScene::Enter; the total result plays the clear sound
// whatever the single results were.
constexpr int kEffectResultClear = 5;
constexpr int kEffectResultFailed = 6;
constexpr int kMusicMenu = 0;
constexpr int kMusicStandardSelect = 1;
constexpr int kMusicFreeSelect = 2;

// Results up to easyclear count as cleared for the result jingle.
constexpr int kLastClearedResult = 5;

// Together with FileNameOf this splits a chart path for the header scan: "songs/x.bms" becomes
// "songs" and "x.bms". A bare name gives an empty directory and the whole name.
std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// A path that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Scene 0: the splash and the start-up sequence are drawn and run by the
// game's first frames (app/start_up_scene.h).
class StartUpScene final : public Scene {};

// Number 1 is not used.
class UnusedScene final : public Scene {};

// Shared by the loading scene and the one-frame chart load, so the picture stays the same between
// them except for the chart_load_step flag. Draws nothing without skins.
void DrawLoadingScreen(SceneMachine& m, bool option_panel_open, bool chart_load_step) {
  if (!m.skins()) return;
  LoadingScreenPanel panel;
  panel.option_panel_open = option_panel_open;
  panel.chart_load_step = chart_load_step;
  panel.options = m.services().options;
  panel.option_panel_texture = m.services().option_panel_texture;
  panel.font = m.services().font;
  // The green number at the chart's tempo (the play's main tempo is known
  // only once the chart is loaded).
  const BMSInfoData& chart = m.shown_chart();
  const int32_t fixed_green = m.services().fixed_green_number_ms;
  // The same test decides in PlayScene::Start whether the multiplier is fixed, so the number
  // announced here matches what the play will do. Change both together.
  if (fixed_green > 0 && panel.options && !panel.options->scroll_speed_locked) {
    panel.green_number_ms = fixed_green;
    panel.green_number_fixed = true;
  } else if (panel.options) {
    // The lane cover shortens the visible lane and so changes the number. The kept cover is asked
    // for because no play has started yet.
    const LaneCover cover = m.play_scene().KeptLaneCover();
    panel.green_number_ms =
        GreenNumberMs(VisibleLanePixels(m.skins()->PlayLaneHeight(), cover.cover, cover.lift),
                      panel.options->ScrollSpeed(), chart.bpm_default);
  }
  m.skins()->DrawLoading(chart, panel);
}

}  // namespace

// ---- 2: package menu ----

bool PackageMenuScene::Enter(SceneId from) {
  // Select and total result start the menu music themselves when they are left for the menu, and
  // the way back from the settings starts none.
  if (from == SceneId::kStartUp) m_.Music(kMusicMenu);
  return true;
}

void PackageMenuScene::Update(uint32_t now) {
  if (m_.package()) m_.package()->AdvanceMenu(now);
}

void PackageMenuScene::Paint(uint32_t) {
  if (m_.package()) m_.package()->DrawMenu();
}

std::optional<SceneId> PackageMenuScene::Key(int key, uint32_t now) {
  ScenePackage* package = m_.package();
  switch (key) {
    case kVkReturn: {
      // Items 0 and 1 start the standard and free modes and item 3 opens the settings; any other
      // item quits. Without a package the cursor counts as 2, so Return ends the game.
      const int item = package ? package->menu_cursor() : 2;
      if (item == 0 || item == 1) {
        m_.Effect(kEffectDecide);
        // Set before the scene change, because SelectScene::Enter picks its mode from the play
        // mode.
        m_.set_play_mode(item == 0 ? PlayMode::kStandard : PlayMode::kFree);
        return SceneId::kSelect;
      }
      if (item == kMenuItemSettings) {
        m_.Effect(kEffectDecide);
        return SceneId::kSettings;
      }
      m_.Quit();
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
  return std::nullopt;
}

// ---- 3: chart select ----

bool SelectScene::Enter(SceneId from) {
  switch (from) {
    case SceneId::kPackageMenu:
      // This is the one case that can refuse the change. The package menu's Leave does nothing, so
      // the menu simply stays as it was.
      if (!EnterFromMenu()) return false;
      break;
    case SceneId::kLoading:
    case SceneId::kChartLoad:
      // The list, the view and the cursor were kept while loading, so only the music has to start
      // again. Leave detaches the view just for the package menu.
      if (m_.play_mode() == PlayMode::kStandard) m_.Music(kMusicStandardSelect);
      if (m_.play_mode() == PlayMode::kFree) m_.Music(kMusicFreeSelect);
      break;
    case SceneId::kResult:
      EnterFromResult();
      break;
    default:
      break;
  }
  SetPreviewDue(m_.services().clock->NowMs() + kPreviewDelayMs);
  return true;
}

// Starts the mode, makes its skins current and begins the list build. It returns true while the
// build is still running: the scene is then entered with scanning_ set, and Pass finishes the list
// later.
bool SelectScene::EnterFromMenu() {
  m_.StopMusic();
  SceneMode* mode = m_.current_mode();
  if (!mode) {
    // The music was stopped above, so a refused change has to start the menu's tune again.
    m_.Music(kMusicMenu);
    return false;
  }
  m_.Music(m_.play_mode() == PlayMode::kStandard ? kMusicStandardSelect : kMusicFreeSelect);
  mode->Start(m_.services().device, m_.services().work_folder());
  // List and status are null for a moment here; StartModeList sets both straight after.
  m_.SetCurrent(nullptr, nullptr, &mode->skins());
  m_.StartModeList(*mode, false, &job_);
  // Tells Pass which finishing step belongs to this build: FinishMenuList here, FinishStageList
  // for a later course stage.
  scanning_stage_ = false;
  if (!WaitForList()) return true;
  return FinishMenuList();
}

// Gives the job up to list_build_wait_ms to finish, so a quick build appears without a scanning
// screen. When the time runs out, scanning_ stays true and Pass polls the job.
bool SelectScene::WaitForList() {
  scanning_ = !job_.Wait(m_.services().list_build_wait_ms);
  return !scanning_;
}

// A false result has two uses: Enter refuses the change with it, and Pass, when the scan outlasted
// Enter, changes back to the package menu.
bool SelectScene::FinishMenuList() {
  SceneMode* mode = m_.current_mode();
  if (!m_.FinishModeList()) {
    DebugTrace("ChangeScene: no chart files were found\n");
    // Back to the menu as it was: the mode is left again and the menu's
    // tune plays.
    if (mode) mode->End();
    // The list and skins belonged to the ended mode, so no shared pointer to them may remain.
    m_.SetCurrent(nullptr, nullptr, nullptr);
    m_.Music(kMusicMenu);
    return false;
  }
  AttachView();
  // Done after AttachView, since attaching and restoring the saved cursor can select another
  // chart.
  m_.SetSelectDifficultyFromList();
  if (mode && m_.play_mode() == PlayMode::kStandard) m_.ForceStageOptions(*mode);
  return true;
}

void SelectScene::AttachView() {
  // A course stage lists its few charts as they are; the free mode starts
  // on the chart it was left on when the game last ran.
  const bool free = m_.play_mode() == PlayMode::kFree;
  // The second argument is true for a course and, in free mode, only when select_flat_list is set.
  view_.Attach(m_.current_list(), !free || m_.services().select_flat_list);
  if (free && m_.services().system_db) {
    view_.SelectChart(LoadSelectCursor(m_.services().system_db));
  }
}

// Each move sets a new due time, so during quick scrolling the preview waits until the cursor has
// rested for kPreviewDelayMs. A folder row leaves the difficulty shown by the skin as it is.
void SelectScene::CursorMoved(uint32_t now) {
  if (!view_.CurrentIsFolder()) m_.SetSelectDifficultyFromList();
  SetPreviewDue(now + kPreviewDelayMs);
}

// The options are restored first, so that what one stage forced does not carry over to the next.
// Free mode keeps its list and only refreshes the view; a course clears the list and builds the
// next stage's with the course status.
void SelectScene::EnterFromResult() {
  PlayOption* options = m_.services().options;
  if (options) options->Restore();
  SceneMode* mode = m_.current_mode();
  if (!mode) return;
  if (m_.play_mode() == PlayMode::kFree) {
    m_.Music(kMusicFreeSelect);
    ReleasePreviewImages();
    view_.Refresh();  // the cursor stays on the chart just played
    m_.SetSelectDifficultyFromList();
    return;
  }
  m_.Music(kMusicStandardSelect);
  // Must come before Clear, because it finds the textures and the running preview through the
  // list's current entry.
  ReleasePreviewImages();
  if (m_.current_list()) m_.current_list()->Clear();
  m_.StartModeList(*mode, true, &job_);
  scanning_stage_ = true;
  if (WaitForList()) FinishStageList();
}

// Unlike the menu case, an empty list is not a refusal here: the result of FinishModeList is not
// used and the scene stays.
void SelectScene::FinishStageList() {
  m_.FinishModeList();
  AttachView();
  m_.SetSelectDifficultyFromList();
  if (SceneMode* mode = m_.current_mode()) m_.ForceStageOptions(*mode);
  // With a single chart there is nothing to choose. Enter cannot name a further scene, so the wish
  // is kept in a flag that the next Pass turns into a change to loading.
  straight_to_loading_ = m_.current_list() && m_.current_list()->Count() == 1;
}

void SelectScene::Leave(SceneId to) {
  // Loading, play and result change the list's entries (scores).
  view_.SettleIndex();
  // Cleared on the way out, so coming back from the loading screen with Esc shows the list and
  // does not jump forward again.
  straight_to_loading_ = false;
  preview_.Stop();
  // The job writes into the mode's list, so it has to be stopped before the mode is ended below.
  job_.Stop();
  scanning_ = false;
  // On a folder row, the chart that brings the cursor back to that folder.
  const ChartEntry* current = view_.CursorChart();
  // Saved whenever free mode leaves this screen, not only at exit, so the cursor is kept even if
  // the game ends during a play.
  if (m_.play_mode() == PlayMode::kFree && current && m_.services().system_db) {
    SaveSelectCursor(m_.services().system_db, current->info.bms_hash);
  }
  // The view lets go of the list while the list still exists; mode->End comes after this.
  if (to == SceneId::kPackageMenu) view_.Attach(nullptr, false);
  if (to == SceneId::kPackageMenu) {
    m_.StopMusic();
    m_.Music(kMusicMenu);
    SceneMode* mode = m_.current_mode();
    // Taken down in steps: list and status go first, the skins stay current while the mode ends,
    // and the second SetCurrent then drops them too.
    m_.SetCurrent(nullptr, nullptr, m_.skins());
    if (mode) mode->End();
    m_.SetCurrent(nullptr, nullptr, nullptr);
    if (m_.services().options) m_.services().options->Restore();
    ReleaseFreeMemory();  // the mode's list and skins are gone
  } else if (to == SceneId::kLoading) {
    m_.StopMusic();
    preview_pending_ = false;
  }
}

void SelectScene::Update(uint32_t now) {
  if (m_.skins()) m_.skins()->AdvanceSelect(now);
}

std::optional<SceneId> SelectScene::Pass(uint32_t now) {
  if (scanning_) {
    // Only polls, so the main loop keeps drawing the progress while the job runs.
    if (!job_.done()) return std::nullopt;
    job_.Wait(0);
    scanning_ = false;
    if (scanning_stage_) {
      FinishStageList();
    } else if (!FinishMenuList()) {
      // The change runs Leave as usual, which does the rest of the clean-up for the menu.
      return SceneId::kPackageMenu;
    }
    // The delay counts from the end of the scan. The due time set in Enter may have passed long
    // ago.
    SetPreviewDue(now + kPreviewDelayMs);
  }
  // Tested before the preview, so a stage that goes straight on does not load preview images
  // first.
  if (straight_to_loading_) return SceneId::kLoading;
  // The signed difference keeps working when the millisecond counter wraps. With now 0xFFFFFFFB
  // and due at 5 it is -10, so the preview waits; at 8 it is 3 and the preview loads. A plain
  // comparison would fire too early.
  if (preview_pending_ && static_cast<int32_t>(now - preview_due_) >= 0) LoadPreviewImages();
  return std::nullopt;
}

// During a scan only the job's progress is drawn, because the list is still being filled on the
// other thread.
void SelectScene::Paint(uint32_t now) {
  if (scanning_) {
    if (const ScanProgress* progress = job_.progress()) {
      DrawScanningScreen(m_.services().device, m_.services().font, *progress, now);
    }
    return;
  }
  SceneMode* mode = m_.current_mode();
  if (m_.skins() && m_.current_list()) {
    m_.skins()->DrawSelect(view_, mode ? mode->stage_number() : -1);
  }
}

// Keys other than Esc are ignored during a scan, as they would move through a list that is not
// complete.
std::optional<SceneId> SelectScene::Key(int key, uint32_t now) {
  if (scanning_) {
    if (key != kVkEscape) return std::nullopt;
    // What was stored stays; the incomplete list is cleared with the mode.
    job_.Stop();
    scanning_ = false;
    m_.Effect(kEffectCancel);
    return SceneId::kPackageMenu;
  }
  return ViewKey(key, now);
}

// Keys that move the cursor or change the rows follow one order: release the preview, change the
// view, then CursorMoved. The release works on the list's current entry, so after the change it
// would miss the chart whose images are loaded.
std::optional<SceneId> SelectScene::ViewKey(int key, uint32_t now) {
  switch (key) {
    case kVkReturn:
      if (view_.CurrentIsFolder()) {
        m_.Effect(kEffectCursor);
        ReleasePreviewImages();
        view_.EnterFolder();
        CursorMoved(now);
        return std::nullopt;
      }
      // An empty list or a search without a match has no current chart, and Return then does
      // nothing.
      if (!view_.Current()) return std::nullopt;
      m_.Effect(m_.play_mode() == PlayMode::kStandard ? kEffectStandardDecide : kEffectFreeDecide);
      return SceneId::kLoading;
    case kVkEscape:
      // Esc clears the search first, then leaves the folder, then the screen.
      if (!view_.query().empty() || view_.folder() >= 0) {
        m_.Effect(kEffectCancel);
        ReleasePreviewImages();
        if (!view_.query().empty()) {
          view_.SetQuery("");
        } else {
          view_.LeaveFolder();
        }
        CursorMoved(now);
        return std::nullopt;
      }
      m_.Effect(kEffectCancel);
      return SceneId::kPackageMenu;
    case kVkUp:
    case kVkDown:
      m_.Effect(kEffectCursor);
      if (view_.Count() == 0) break;
      ReleasePreviewImages();
      view_.Move(key == kVkUp ? -1 : 1);
      CursorMoved(now);
      break;
    case kVkTab:
      ReleasePreviewImages();
      view_.NextOrder();
      CursorMoved(now);
      break;
    case kVkBack:
      if (view_.query().empty()) break;
      ReleasePreviewImages();
      view_.BackspaceQuery();
      CursorMoved(now);
      break;
    default: {
      // Letters and digits type into the search (a space once it has begun).
      char c = 0;
      // Letter keys arrive as capital codes and are stored in lower case: 'G' is 71, and 71 - 65 +
      // 97 gives 103, which is 'g'.
      if (key >= 'A' && key <= 'Z') c = static_cast<char>(key - 'A' + 'a');
      if (key >= '0' && key <= '9') c = static_cast<char>(key);
      if (key == kVkSpace && !view_.query().empty()) c = ' ';
      // Other keys leave c at 0 and are dropped, as is a character that would make the query
      // longer than kMaxQuery.
      if (c == 0 || view_.query().size() >= kMaxQuery) break;
      ReleasePreviewImages();
      view_.AddToQuery(c);
      CursorMoved(now);
      break;
    }
  }
  return std::nullopt;
}

// Cancels a waiting preview, stops a playing one and frees the images of the current entry, so
// that only charts near the cursor hold textures. Without a list or a current entry the first two
// still happen.
void SelectScene::ReleasePreviewImages() {
  preview_pending_ = false;
  preview_.Stop();
  if (!m_.current_list()) return;
  ChartEntry* entry = m_.current_list()->Current();
  if (!entry) return;
  BMSInfoData& info = entry->info;
  info.stagefile_texture.reset();
  info.banner_texture.reset();
  info.backbmp_texture.reset();
  for (auto& texture : info.category_textures) texture.reset();
}

// Called from Pass once the due time is reached. The flag is cleared first, so a folder row or an
// empty list is not tried again in each pass.
void SelectScene::LoadPreviewImages() {
  preview_pending_ = false;
  if (!m_.current_list() || view_.CurrentIsFolder()) return;
  if (ChartEntry* entry = m_.current_list()->Current()) {
    entry->info.LoadImages(m_.services().device);
    preview_.Play(m_.services().sound, m_.services().ogg, entry->info);
  }
}

// ---- 4: direct-play option screen ----

bool DirectPlayOptionScene::Enter(SceneId from) {
  // Coming back from loading, result or settings keeps the skins, the chart header and the chosen
  // branch conditions; they are set up once, at start-up.
  if (from != SceneId::kStartUp) return true;
  m_.MakeDirectSkins();
  m_.set_current_status(&m_.direct_status());
  const std::string& chart = m_.services().direct_chart;
  BMSInfoData& info = m_.direct_chart_info();
  // Reads the header for display only. The notes are loaded later by ChartLoadScene, after the
  // branch conditions have been chosen on this screen.
  if (info.ScanHeader(FileNameOf(chart), DirectoryOf(chart), m_.services().device,
                      m_.services().work_dir, true)) {
    if (m_.skins()) {
      m_.skins()->SetLoadingDifficultyIndex(info.difficulty - 1);
      m_.skins()->SetResultDifficultyIndex(info.difficulty - 1);
    }
  } else {
    // Said on standard error too: the player named this file and would
    // otherwise only see an empty screen.
    std::fprintf(stderr, "quorel2: cannot read the chart %s\n", chart.c_str());
    // Makes the game end with the refused-start exit code, unless a later load of the chart
    // succeeds and clears the flag.
    m_.set_direct_chart_failed(true);
  }
  m_.set_play_mode(PlayMode::kDirect);
  return true;
}

void DirectPlayOptionScene::Paint(uint32_t) {
  screen_.Draw(m_.services().device, m_.services().font, m_.direct_chart_info(),
               m_.branch_conditions());
}

std::optional<SceneId> DirectPlayOptionScene::Key(int key, uint32_t) {
  if (key == kVkReturn) {
    return screen_.condition_row == DirectPlayOptionScreen::kSettingsRow ? SceneId::kSettings
                                                                         : SceneId::kLoading;
  }
  if (key == kVkEscape) {
    m_.ReleaseDirectSkins();
    m_.Quit();
    return std::nullopt;
  }
  const auto& key_down = m_.services().key_down;
  const bool shift = key_down && key_down(kVkLShift);
  // The screen edits the machine's branch conditions in place. Direct play loads its chart with
  // exactly these; they are not filled from a high-score record.
  screen_.Key(key, shift, &m_.branch_conditions());
  return std::nullopt;
}

// ---- 5: loading screen ----

bool LoadingScene::Enter(SceneId from) {
  if (from == SceneId::kSelect) {
    if (SceneMode* mode = m_.current_mode()) {
      mode->MakePlaySkins(m_.services().device, m_.services().work_folder());
    }
    m_.chart().Clear(true);
    if (m_.current_list()) {
      if (ChartEntry* entry = m_.current_list()->Current()) {
        // Leaving select cancels a preview that was not yet due, so the images may not be there;
        // the loading screen asks for them itself.
        entry->info.LoadImages(m_.services().device);
        if (m_.skins()) {
          m_.skins()->SetLoadingDifficultyIndex(entry->info.difficulty - 1);
          m_.skins()->SetResultDifficultyIndex(entry->info.difficulty - 1);
        }
      }
    }
    option_panel_open_ = false;
  } else if (from == SceneId::kDirectPlayOption) {
    m_.chart().Clear(false);
    option_panel_open_ = false;
  }
  return true;
}

void LoadingScene::Update(uint32_t now) {
  if (m_.skins()) m_.skins()->UpdateLoading(now);
}

void LoadingScene::Paint(uint32_t) {
  DrawLoadingScreen(m_, option_panel_open_, false);
}

// With the option panel open, Return only closes it and a second Return starts the chart. The
// arrows act on the options only while the panel is open.
std::optional<SceneId> LoadingScene::Key(int key, uint32_t) {
  PlayOption* options = m_.services().options;
  switch (key) {
    case kVkReturn:
      if (!option_panel_open_) return SceneId::kChartLoad;
      m_.Effect(kEffectDecide);
      option_panel_open_ = false;
      break;
    case kVkEscape:
      if (m_.play_mode() == PlayMode::kDirect) return SceneId::kDirectPlayOption;
      m_.Effect(kEffectCancel);
      return SceneId::kSelect;
    case kVkSpace:
      m_.Effect(kEffectDecide);
      option_panel_open_ = !option_panel_open_;
      break;
    case kVkLeft:
    case kVkUp:
    case kVkRight:
    case kVkDown:
      if (!option_panel_open_ || !options) break;
      m_.Effect(kEffectCursor);
      if (key == kVkLeft) options->ValueLeft();
      if (key == kVkUp) options->CursorUp();
      if (key == kVkRight) options->ValueRight();
      if (key == kVkDown) options->CursorDown();
      break;
    default:
      break;
  }
  return std::nullopt;
}

// ---- 6: chart load ----

bool ChartLoadScene::Enter(SceneId) {
  // Pass waits for this flag, so the loading picture is painted once before the load blocks the
  // main thread.
  shown_ = false;
  return true;
}

void ChartLoadScene::Paint(uint32_t) {
  DrawLoadingScreen(m_, m_.loading_scene().option_panel_open(), true);
  shown_ = true;
}

std::optional<SceneId> ChartLoadScene::Pass(uint32_t) {
  if (!shown_) return std::nullopt;
  // Cleared before the load, so one painted frame allows one load.
  shown_ = false;
  return LoadChart();
}

std::optional<SceneId> ChartLoadScene::LoadChart() {
  const GameServices& services = m_.services();
  if (m_.play_mode() == PlayMode::kDirect) {
    ChartLoadRequest request;
    // No directory is given, so LoadChartForPlay takes it from the chart's own path.
    request.chart_file = services.direct_chart;
    if (LoadChartForPlay(services, request, m_.branch_conditions(), &m_.chart())) {
      m_.set_direct_chart_failed(false);
      return SceneId::kPlay;
    }
    m_.set_direct_chart_failed(true);
    m_.Log("chart load failed");
    std::fprintf(stderr, "quorel2: cannot load the chart %s\n", request.chart_file.c_str());
    // Direct play has no list to go back to, so a failed load ends the game, with the exit code
    // set above.
    m_.Quit();
    return std::nullopt;
  }
  ChartEntry* entry = m_.current_list() ? m_.current_list()->Current() : nullptr;
  // Without a selected chart the scene returns to select before anything is loaded.
  if (!entry) return SceneId::kSelect;
  if (services.counters) {
    // Filled anew for each load, so branches see the high score and totals as they stand after the
    // previous play. Without counters the earlier conditions stay.
    FillBranchConditions(*services.counters, entry->hiscore, LocalTimeNow(),
                         &m_.branch_conditions());
  }
  ChartLoadRequest request;
  request.directory = entry->info.bms_directory;
  request.chart_file = entry->info.bms_filename;
  if (LoadChartForPlay(services, request, m_.branch_conditions(), &m_.chart())) {
    return SceneId::kPlay;
  }
  m_.Log("chart load failed");
  return SceneId::kSelect;
}

// ---- 7: play ----

PlayScene::PlayScene(SceneMachine& machine) : SceneBase(machine) {
  // Autoplay presses each lane through a code of its own.
  for (int lane = 0; lane < kLaneCount; ++lane) {
    // One code per lane is enough, so the other three places hold -1. The codes must match those
    // the autoplay source sends, as Start pairs that source with this assignment.
    autoplay_keys_.side1_codes[lane] = {AutoplayCode(1, lane), -1, -1, -1};
    autoplay_keys_.side2_codes[lane] = {AutoplayCode(2, lane), -1, -1, -1};
  }
}

// The play threads work on play_ and chart_, so they are stopped before the chart is cleared.
PlayScene::~PlayScene() {
  session_.Stop();
  chart_.Clear(true);
}

bool PlayScene::Enter(SceneId from) {
  if (from != SceneId::kChartLoad) return true;
  const GameServices& s = m_.services();
  // A play needs a status record to write to; the direct-play one serves when no mode has set its
  // own.
  if (!m_.current_status()) m_.set_current_status(&m_.direct_status());
  PlaySetup setup;
  setup.status = m_.current_status();
  setup.options = s.options;
  setup.skins = m_.skins();
  setup.input = s.input;
  setup.key_changes = s.key_changes;
  // Key assignments depend on the layout, which is known only now that the chart is loaded.
  setup.keys = s.keys ? &s.keys->For(chart_.info.layout) : nullptr;
  setup.clock = s.clock;
  setup.autoplay = s.autoplay;
  setup.judge_offset_ms = s.judge_offset_ms;
  setup.fixed_green_number_ms = s.fixed_green_number_ms;
  Start(setup);
  return true;
}

// Sets up everything the play threads will read and starts them last. The order counts: the status
// is prepared before play_ takes it, and the lane cover and play_'s time map are ready before the
// fixed multiplier is computed from them. setup.status and setup.clock must not be null.
void PlayScene::Start(const PlaySetup& setup) {
  // The play threads of an earlier play are gone before this one starts.
  session_.Stop();
  setup.status->PrepareForPlay(&chart_, setup.options);
  const int game_level = setup.options ? setup.options->game_level : 0;
  if (setup.skins) {
    setup.skins->SelectPlayLayout(chart_);
    setup.skins->ResetPlay(chart_.info.difficulty, game_level);
  }
  play_.Reset(&chart_, setup.status);
  // The offset corrects a player's timing, so it is left out when the autoplay script does the
  // pressing.
  play_.judge_offset_ms = setup.autoplay ? 0 : setup.judge_offset_ms;
  // After the last judgement the player is not kept waiting for the
  // background sounds.
  play_.end_after_key_silence = true;

  lane_cover_ = KeptLaneCover();
  lane_cover_changed_ = false;
  if (PlayOption* options = m_.services().options) {
    // 0 means that no multiplier is fixed. It is reset first, so a play whose scroll speed is
    // locked does not inherit the last one's value.
    options->fixed_multiplier = 0;
    if (setup.fixed_green_number_ms > 0 && setup.skins && !options->scroll_speed_locked) {
      const double visible =
          VisibleLanePixels(setup.skins->PlayLaneHeight(), lane_cover_.cover, lane_cover_.lift);
      const double bpm = MainBpm(play_.time_map, chart_.last_note_position);
      // Finds the multiplier that gives the wanted green number at the chart's main tempo, limited
      // to the range between the slowest and fastest scroll speed steps.
      options->fixed_multiplier = MultiplierForGreenNumber(
          visible, setup.fixed_green_number_ms, bpm, PlayOption::ScrollSpeedAt(0),
          PlayOption::ScrollSpeedAt(PlayOption::kScrollSpeedCount - 1), 0);
    }
  }
  // Shows the green number for the first three seconds of the play.
  green_number_until_ = setup.clock ? setup.clock->NowMs() + 3000 : 0;

  // Key changes made on the menus before this play are no presses of it.
  if (setup.input) setup.input->DiscardPendingChanges();
  KeyChangeSource* source = setup.key_changes;
  const PlayKeyAssign* keys = setup.keys;
  if (setup.autoplay) {
    const ChartTimeMap times(chart_);
    // Replaces the source of the last autoplay. That is possible only because session_.Stop at the
    // top has ended the threads that were reading it.
    autoplay_source_ = std::make_unique<AutoplayKeySource>(
        play_, *setup.clock,
        AutoplayScript(chart_, [&](double position) { return times.TimeMsAt(position); }));
    // Source and assignment are swapped together; the player's keys would not recognise the
    // autoplay codes.
    source = autoplay_source_.get();
    keys = &autoplay_keys_;
  }
  // A missing source or assignment is replaced by an empty member, so the session has something to
  // refer to and the play simply gets no presses.
  session_.Start(&play_, source ? source : &no_keys_, keys ? *keys : no_assignment_, *setup.clock);
  m_.Log(setup.autoplay ? "play start (autoplay)" : "play start");
}

void PlayScene::Leave(SceneId) {
  // Whether the play ended by itself or was left, both threads have ended
  // before the result is computed.
  session_.Stop();
  // Destroyed only after the threads that read from it have stopped.
  autoplay_source_.reset();
  if (PlayOption* options = m_.services().options) options->fixed_multiplier = 0;
  // The file is written only if the cover was moved during this play. The new value is kept in
  // memory even when saving fails, so the next play still uses it.
  if (lane_cover_changed_) {
    lane_covers_.Set(layout_, lane_cover_);
    const std::string& path = m_.services().lane_cover_path;
    if (!path.empty() && !lane_covers_.Save(path)) m_.Log("lane cover not saved");
    lane_cover_changed_ = false;
  }
}

// Reads the file on first use and then answers from memory. The loaded flag is set even without a
// path, so no later call tries again.
LaneCover PlayScene::KeptLaneCover() {
  const std::string& path = m_.services().lane_cover_path;
  if (!lane_covers_loaded_ && !path.empty()) lane_covers_.Load(path);
  lane_covers_loaded_ = true;
  return lane_covers_.Get(layout_);
}

// A cover step stops where the lift begins: with a lift of 200 the cover reaches at most
// kLaneCoverScale - 200. Steps that end on the same value leave the changed flag alone, so
// pressing against the limit causes no save.
void PlayScene::ChangeLaneCover(int cover_step, int lift_step) {
  LaneCover next = lane_cover_;
  next.cover += cover_step;
  next.lift += lift_step;
  // The one moved gives way to the other.
  if (cover_step != 0) next.cover = std::min(next.cover, kLaneCoverScale - next.lift);
  next = ClampedLaneCover(next);
  if (next == lane_cover_) return;
  lane_cover_ = next;
  lane_cover_changed_ = true;
}

// The timeline thread uses play_ as well, so the request is made under the session's lock.
bool PlayScene::RequestFinish() {
  std::lock_guard<std::mutex> hold(session_.lock());
  return play_.RequestFinish();
}

std::optional<SceneId> PlayScene::Pass(uint32_t) {
  // The timeline asks for the result when the play ends by itself; the
  // change is made here, on the main thread.
  if (session_.finish_requested()) return SceneId::kResult;
  return std::nullopt;
}

void PlayScene::Paint(uint32_t now) {
  if (!m_.skins()) return;
  // The offset may be negative. The cast wraps, and the unsigned sum still comes out right: now
  // 1000 with an offset of -20 gives 980.
  session_.TakeFrame(play_, now, now + static_cast<uint32_t>(m_.services().visual_offset_ms),
                     &frame_);
  const PlayOption* options = m_.services().options;
  frame_.scroll_multiplier = options ? options->ScrollSpeed() : 1.0;
  frame_.has_chart_list =
      m_.play_mode() != PlayMode::kDirect && m_.current_list() && m_.current_list()->Current();
  frame_.best_play_rate = 0;
  // -1 stands for no earlier play, which keeps it apart from a recorded score of 0.
  frame_.best_ex_score = -1;
  if (frame_.has_chart_list) {
    const BMSHiScore& best = m_.current_list()->Current()->hiscore;
    frame_.best_play_rate = best.play_rate;
    if (best.TotalPlays() > 0) frame_.best_ex_score = best.ex_score;
  }
  frame_.lane_cover = lane_cover_.cover;
  frame_.lane_lift = lane_cover_.lift;
  frame_.show_timing_ms = m_.services().show_timing_ms;
  frame_.green_number_until_ms = green_number_until_;
  m_.skins()->DrawPlay(frame_);
  if (m_.services().autoplay) DrawAutoplayMark(m_.services().font);
}

std::optional<SceneId> PlayScene::Key(int key, uint32_t now) {
  PlayOption* options = m_.services().options;
  const auto& key_down = m_.services().key_down;
  // Control held: the arrows move the lane cover (up / down) and the lift
  // (right raises it, left lowers it) by 10 thousandths.
  const bool cover_keys = key_down && key_down(kVkControl);
  constexpr int kCoverStep = 10;
  constexpr uint32_t kGreenNumberShownMs = 2000;
  switch (key) {
    case kVkEscape:
      // The threads stop before the status is touched from this thread.
      session_.Stop();
      if (m_.current_status()) m_.current_status()->aborted = true;
      return SceneId::kResult;
    case kVkReturn:
      // Only asks for the end. The scene changes once Pass sees the session's finish request.
      RequestFinish();
      break;
    case kVkUp:
    case kVkDown:
      if (cover_keys) {
        // Down adds 10 to the cover and Up takes 10 away. Without Control these two keys do
        // nothing during a play.
        ChangeLaneCover(key == kVkDown ? kCoverStep : -kCoverStep, 0);
        green_number_until_ = now + kGreenNumberShownMs;
      }
      break;
    case kVkLeft:
      if (cover_keys) {
        ChangeLaneCover(0, -kCoverStep);
      } else if (options) {
        options->ScrollSpeedDown();
      }
      // Shown for two more seconds, because both the scroll speed and the lift change the number.
      green_number_until_ = now + kGreenNumberShownMs;
      break;
    case kVkRight:
      if (cover_keys) {
        ChangeLaneCover(0, kCoverStep);
      } else if (options) {
        options->ScrollSpeedUp();
      }
      green_number_until_ = now + kGreenNumberShownMs;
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
  return std::nullopt;
}

// ---- 8: result ----

bool ResultScene::Enter(SceneId from) {
  if (from != SceneId::kPlay) return true;
  const GameServices& s = m_.services();
  BMSPlayStatus* status = m_.current_status();
  // Without a status or options there is nothing to compute or record, but the screen is still
  // entered so the player can go on.
  if (!status || !s.options) return true;
  status->SetResult(*s.options);
  // The best before this play, for the result screen's comparison.
  status->previous_best = {};
  // Copied before RecordFinishedPlay, which gets a pointer to this same high-score record and can
  // replace the old best.
  if (const ChartEntry* entry = m_.current_list() ? m_.current_list()->Current() : nullptr;
      entry && m_.play_mode() != PlayMode::kDirect && entry->hiscore.TotalPlays() > 0) {
    status->previous_best.present = true;
    status->previous_best.score = entry->hiscore.score;
    status->previous_best.ex_score = entry->hiscore.ex_score;
    status->previous_best.play_rate = entry->hiscore.play_rate;
    status->previous_best.result = entry->hiscore.result;
  }
  // Results 0 to 5 get the clear sound, 6 and above the failed one.
  m_.Effect(status->result <= kLastClearedResult ? kEffectResultClear : kEffectResultFailed);
  // An autoplay is a demonstration: neither the counters nor the high
  // score hear of it.
  if (!s.autoplay) {
    ChartEntry* entry = m_.current_list() ? m_.current_list()->Current() : nullptr;
    // Direct play passes no high-score record, so only charts from a list have a best to update.
    BMSHiScore* best = entry && m_.play_mode() != PlayMode::kDirect ? &entry->hiscore : nullptr;
    const BMSInfoData& info = entry ? entry->info : m_.direct_chart_info();
    RecordFinishedPlay(*status, info, m_.play_mode(), s.counters, best, s.system_db, s.hiscore_db,
                       s.secrets);
  }
  m_.Log(status->aborted ? "result (aborted)" : "result");
  return true;
}

void ResultScene::Update(uint32_t now) {
  if (m_.skins() && m_.current_status()) m_.skins()->UpdateResult(now, *m_.current_status());
}

void ResultScene::Paint(uint32_t) {
  if (m_.skins() && m_.current_status()) {
    m_.skins()->DrawResult(*m_.current_status(), m_.shown_chart());
  }
}

std::optional<SceneId> ResultScene::Key(int key, uint32_t) {
  if (key != kVkReturn && key != kVkEscape) return std::nullopt;
  switch (m_.play_mode()) {
    case PlayMode::kStandard: {
      const SystemCondition no_counters{};
      SceneMode* course = m_.current_mode();
      const SystemCondition* counters = m_.services().counters;
      // Advance both decides whether another stage follows and moves the course on, so it must be
      // called once per finished result. Without a course this counts as finished.
      const bool more = course && course->Advance(counters ? *counters : no_counters);
      return more ? SceneId::kSelect : SceneId::kTotalResult;
    }
    case PlayMode::kFree:
      return SceneId::kSelect;
    default:
      return SceneId::kDirectPlayOption;
  }
}

// ---- 9: total result ----

bool TotalResultScene::Enter(SceneId from) {
  if (from != SceneId::kResult) return true;
  // Ends what the last stage forced on the player's options.
  if (m_.services().options) m_.services().options->Restore();
  m_.Effect(kEffectResultClear);
  // The totals are computed here, before the first paint, so DrawTotalResult finds them ready.
  if (SceneMode* mode = m_.current_mode()) mode->ComputeTotals();
  return true;
}

void TotalResultScene::Leave(SceneId to) {
  if (to != SceneId::kPackageMenu) return;
  m_.chart().Clear(true);
  ModeSkins* skins = m_.skins();
  // The skins stay current until the mode has ended; list and status are dropped before that.
  m_.SetCurrent(nullptr, nullptr, skins);
  if (m_.services().options) m_.services().options->Restore();
  if (m_.play_mode() == PlayMode::kStandard) {
    m_.Music(kMusicMenu);
    if (SceneMode* mode = m_.current_mode()) mode->End();
  }
  m_.SetCurrent(nullptr, nullptr, nullptr);
}

void TotalResultScene::Update(uint32_t now) {
  if (m_.skins()) m_.skins()->UpdateTotalResult(now);
}

void TotalResultScene::Paint(uint32_t) {
  if (m_.skins()) m_.skins()->DrawTotalResult();
}

std::optional<SceneId> TotalResultScene::Key(int key, uint32_t) {
  if (key == kVkReturn || key == kVkEscape) return SceneId::kPackageMenu;
  return std::nullopt;
}

// Fills every slot, including the unused number 1, because the machine dereferences the current
// slot without a test. The types must match the casts in the machine's accessors, such as
// play_scene.
std::array<std::unique_ptr<Scene>, kSceneIdCount> MakeScenes(SceneMachine& machine) {
  std::array<std::unique_ptr<Scene>, kSceneIdCount> scenes;
  auto slot = [&](SceneId id) -> std::unique_ptr<Scene>& {
    return scenes[size_t(SceneNumber(id))];
  };
  slot(SceneId::kStartUp) = std::make_unique<StartUpScene>();
  scenes[1] = std::make_unique<UnusedScene>();
  slot(SceneId::kPackageMenu) = std::make_unique<PackageMenuScene>(machine);
  slot(SceneId::kSelect) = std::make_unique<SelectScene>(machine);
  slot(SceneId::kDirectPlayOption) = std::make_unique<DirectPlayOptionScene>(machine);
  slot(SceneId::kLoading) = std::make_unique<LoadingScene>(machine);
  slot(SceneId::kChartLoad) = std::make_unique<ChartLoadScene>(machine);
  slot(SceneId::kPlay) = std::make_unique<PlayScene>(machine);
  slot(SceneId::kResult) = std::make_unique<ResultScene>(machine);
  slot(SceneId::kTotalResult) = std::make_unique<TotalResultScene>(machine);
  slot(SceneId::kSettings) = std::make_unique<SettingsScene>(machine);
  return scenes;
}

}  // namespace q2
