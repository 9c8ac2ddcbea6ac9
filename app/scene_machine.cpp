#include "app/scene_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/globals.h"
#include "app/scenes.h"
#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "chart/chart_timing.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/package_file.h"
#include "library/system_condition.h"
#include "modes/play_bookkeeping.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/trace.h"
#include "play/autoplay_source.h"
#include "play/layout_key_assign.h"
#include "play/play_effects.h"
#include "play/play_option.h"

namespace q2 {

namespace {

// System sounds by index.
constexpr int kEffectResultClear = 5;
constexpr int kEffectResultFailed = 6;
constexpr int kMusicMenu = 0;
constexpr int kMusicStandardSelect = 1;
constexpr int kMusicFreeSelect = 2;

// Results up to easyclear count as cleared for the result jingle.
constexpr int kLastClearedResult = 5;

std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string FileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Every pair whose change does work; any other pair only changes the scene.
const SceneMachine::TransitionEntry SceneMachine::kTransitions[] = {
    {kSceneStartUp, kScenePackageMenu, &SceneMachine::StartUpToMenu},
    {kSceneStartUp, kSceneDirectPlayOption, &SceneMachine::StartUpToDirectPlay},
    {kScenePackageMenu, kSceneSelect, &SceneMachine::MenuToSelect},
    {kSceneSelect, kScenePackageMenu, &SceneMachine::SelectToMenu},
    {kSceneSelect, kSceneLoading, &SceneMachine::SelectToLoading},
    {kSceneDirectPlayOption, kSceneLoading, &SceneMachine::OptionToLoading},
    {kSceneLoading, kSceneSelect, &SceneMachine::BackToSelect},
    {kSceneChartLoad, kSceneSelect, &SceneMachine::BackToSelect},
    {kSceneChartLoad, kScenePlay, &SceneMachine::ChartLoadToPlay},
    {kScenePlay, kSceneResult, &SceneMachine::PlayToResult},
    {kSceneResult, kSceneSelect, &SceneMachine::ResultToSelect},
    {kSceneResult, kSceneTotalResult, &SceneMachine::ResultToTotal},
    {kSceneResult, kSceneDirectPlayOption, &SceneMachine::ResultToOption},
    {kSceneTotalResult, kScenePackageMenu, &SceneMachine::TotalToMenu},
};

SceneMachine::SceneMachine(GameServices services) : services_(std::move(services)) {
  scenes_ = MakeScenes(*this);
  // Autoplay presses each lane through a code of its own.
  for (int lane = 0; lane < kLaneCount; ++lane) {
    autoplay_keys_.side1_codes[lane] = {AutoplayCode(1, lane), -1, -1, -1};
    autoplay_keys_.side2_codes[lane] = {AutoplayCode(2, lane), -1, -1, -1};
  }
  g_scene.store(kSceneStartUp);
}

SceneMachine::~SceneMachine() {
  session_.Stop();
  chart_.Clear(true);
}

void SceneMachine::set_play_mode(PlayMode mode) {
  play_mode_ = mode;
  g_play_mode.store(mode);
}

SceneMode* SceneMachine::current_mode() {
  if (!package_) return nullptr;
  if (play_mode_ == PlayMode::kStandard) return package_->standard();
  if (play_mode_ == PlayMode::kFree) return package_->free_mode();
  return nullptr;
}

void SceneMachine::Log(const std::string& line) const {
  if (services_.event_log) services_.event_log(line);
}

void SceneMachine::Effect(int index) {
  Log("effect " + std::to_string(index));
  if (package_) package_->sounds().PlayEffect(index);
}

void SceneMachine::Music(int index) {
  Log("music " + std::to_string(index));
  if (package_) package_->sounds().PlayMusic(index);
}

void SceneMachine::StopMusic() {
  Log("music stop");
  if (package_) package_->sounds().StopMusic();
}

void SceneMachine::Quit() {
  Log("quit");
  if (services_.quit) services_.quit();
}

void SceneMachine::ReleaseDirectSkins() {
  if (skins_ == direct_skins_.get()) skins_ = nullptr;
  direct_skins_.reset();
}

bool SceneMachine::StartUp() {
  branch_conditions_.now = LocalTimeNow();
  if (services_.content) {
    const std::string archive = services_.package_dir + "/package.q2x";
    const bool packed = FileExists(archive);
    package_ =
        services_.content->LoadPackage(packed ? archive : services_.package_dir + "/package.xml",
                                       services_.start_dir, services_.work_dir, services_.device);
    if (packed) ClearWorkDirectory(services_.work_dir);
  }
  return ChangeScene(services_.direct_chart.empty() ? kScenePackageMenu : kSceneDirectPlayOption);
}

bool SceneMachine::ChangeScene(int target) {
  const int from = scene_;
  bool ok = true;
  for (const TransitionEntry& entry : kTransitions) {
    if (entry.from == from && entry.to == target) {
      ok = (this->*entry.work)();
      break;
    }
  }
  if (!ok) {
    Log("scene " + std::to_string(from) + " -> " + std::to_string(target) + " refused");
    return false;
  }
  scenes_[size_t(from)]->Leave(target);
  scene_ = target;
  g_scene.store(target);
  Log("scene " + std::to_string(from) + " -> " + std::to_string(target));
  scenes_[size_t(target)]->Enter(from);
  if (chain_target_ >= 0) {
    const int next = chain_target_;
    chain_target_ = -1;
    return ChangeScene(next);
  }
  return true;
}

void SceneMachine::Update(uint32_t now_ms) {
  scenes_[size_t(scene_)]->Update(now_ms);
}

void SceneMachine::Pass(uint32_t now_ms) {
  scenes_[size_t(scene_)]->Pass(now_ms);
}

void SceneMachine::Paint(uint32_t now_ms) {
  scenes_[size_t(scene_)]->Paint(now_ms);
}

void SceneMachine::Key(int virtual_key) {
  const uint32_t now = services_.clock->NowMs();
  char line[32];
  std::snprintf(line, sizeof line, "key 0x%02X", virtual_key);
  Log(line);
  scenes_[size_t(scene_)]->Key(virtual_key, now);
}

bool SceneMachine::SceneHasUpdate(int scene) const {
  return scene >= 0 && scene < int(scenes_.size()) && scenes_[size_t(scene)]->has_update();
}

void SceneMachine::AbortPlay() {
  // The threads stop before the status is touched from this thread.
  session_.Stop();
  if (current_status_) current_status_->aborted = true;
  ChangeScene(kSceneResult);
}

// ---- preview images of the select screen ----

void SceneMachine::ReleasePreviewImages() {
  preview_pending_ = false;
  if (!current_list_) return;
  ChartEntry* entry = current_list_->Current();
  if (!entry) return;
  BMSInfoData& info = entry->info;
  info.stagefile_texture.reset();
  info.banner_texture.reset();
  info.backbmp_texture.reset();
  for (auto& texture : info.category_textures) texture.reset();
}

void SceneMachine::LoadPreviewImages() {
  preview_pending_ = false;
  if (!current_list_) return;
  if (ChartEntry* entry = current_list_->Current()) entry->info.LoadImages(services_.device);
}

void SceneMachine::SetSelectDifficultyFromList() {
  if (!skins_ || !current_list_) return;
  if (ChartEntry* entry = current_list_->Current()) {
    skins_->SetSelectDifficultyIndex(entry->info.difficulty - 1);
  }
}

// ---- transitions ----

bool SceneMachine::StartUpToMenu() {
  Music(kMusicMenu);
  return true;
}

bool SceneMachine::StartUpToDirectPlay() {
  if (services_.content) {
    direct_skins_ = services_.content->MakeDirectPlaySkins(kDirectLoadingSkin, kDirectResultSkin,
                                                           kDirectPlaySkin, services_.work_dir,
                                                           services_.device);
  }
  skins_ = direct_skins_.get();
  current_status_ = &direct_status_;
  const std::string& chart = services_.direct_chart;
  if (direct_chart_info_.ScanHeader(FileNameOf(chart), DirectoryOf(chart), services_.device,
                                    services_.work_dir, true)) {
    if (skins_) {
      skins_->SetLoadingDifficultyIndex(direct_chart_info_.difficulty - 1);
      skins_->SetResultDifficultyIndex(direct_chart_info_.difficulty - 1);
    }
  } else {
    // Said on standard error too: the player named this file and would
    // otherwise only see an empty screen.
    std::fprintf(stderr, "quorel2: cannot read the chart %s\n", chart.c_str());
  }
  set_play_mode(PlayMode::kDirect);
  return true;
}

bool SceneMachine::BuildModeList(SceneMode& mode, bool with_course_status) {
  CourseStatus course;
  if (with_course_status) mode.GetCourseStatus(&course);
  current_list_ = &mode.list();
  current_status_ = &mode.status();
  current_list_->Build(mode.list_directory(), services_.work_dir, services_.bmsinfo_db,
                       services_.hiscore_db, kPlayerKey, with_course_status ? &course : nullptr,
                       services_.counters);
  ClearWorkDirectory(services_.work_dir);
  return current_list_->Count() > 0;
}

void SceneMachine::ForceStageOptions(SceneMode& mode) {
  if (services_.options) {
    services_.options->ForceForStage(mode.forced_shuffle(), mode.forced_game_level());
  }
}

bool SceneMachine::MenuToSelect() {
  StopMusic();
  SceneMode* mode = current_mode();
  if (!mode) {
    Music(kMusicMenu);
    return false;
  }
  Music(play_mode_ == PlayMode::kStandard ? kMusicStandardSelect : kMusicFreeSelect);
  mode->Start(services_.device, services_.work_dir);
  skins_ = &mode->skins();
  if (!BuildModeList(*mode, false)) {
    DebugTrace("ChangeScene: no chart files were found\n");
    // Back to the menu as it was: the mode is left again and the menu's
    // tune plays.
    mode->End();
    current_list_ = nullptr;
    current_status_ = nullptr;
    skins_ = nullptr;
    Music(kMusicMenu);
    return false;
  }
  SetSelectDifficultyFromList();
  if (play_mode_ == PlayMode::kStandard) ForceStageOptions(*mode);
  return true;
}

bool SceneMachine::SelectToMenu() {
  StopMusic();
  Music(kMusicMenu);
  current_list_ = nullptr;
  current_status_ = nullptr;
  if (SceneMode* mode = current_mode()) mode->End();
  skins_ = nullptr;
  if (services_.options) services_.options->Restore();
  return true;
}

bool SceneMachine::SelectToLoading() {
  StopMusic();
  preview_pending_ = false;
  chart_.Clear(true);
  if (current_list_) {
    if (ChartEntry* entry = current_list_->Current()) {
      entry->info.LoadImages(services_.device);
      if (skins_) {
        skins_->SetLoadingDifficultyIndex(entry->info.difficulty - 1);
        skins_->SetResultDifficultyIndex(entry->info.difficulty - 1);
      }
    }
  }
  option_panel_open_ = false;
  return true;
}

bool SceneMachine::OptionToLoading() {
  chart_.Clear(false);
  option_panel_open_ = false;
  return true;
}

bool SceneMachine::BackToSelect() {
  if (play_mode_ == PlayMode::kStandard) Music(kMusicStandardSelect);
  if (play_mode_ == PlayMode::kFree) Music(kMusicFreeSelect);
  return true;
}

bool SceneMachine::ChartLoadToPlay() {
  // The play threads of an earlier play are gone before this one starts.
  session_.Stop();
  scene_ = kScenePlay;
  g_scene.store(kScenePlay);
  chart_.ResetForPlay();
  BMSPlayStatus* status = current_status_ ? current_status_ : &direct_status_;
  current_status_ = status;
  status->PrepareForPlay(&chart_, services_.options);
  const int game_level = services_.options ? services_.options->game_level : 0;
  if (skins_) {
    skins_->SelectPlayLayout(chart_.info.layout);
    skins_->ResetPlay(chart_.info.difficulty, game_level);
  }
  static NullPlayEffects no_effects;
  PlayEffects* effects = skins_ && skins_->play_effects() ? skins_->play_effects() : &no_effects;
  play_.Reset(&chart_, status, effects);
  play_.judge_offset_ms = services_.autoplay ? 0 : services_.judge_offset_ms;

  // Key changes made on the menus before this play are no presses of it.
  if (services_.input) services_.input->DiscardPendingChanges();
  KeyChangeSource* source = services_.key_changes;
  const PlayKeyAssign* keys = services_.keys ? &services_.keys->For(chart_.info.layout) : nullptr;
  if (services_.autoplay) {
    const ChartTimeMap times(chart_);
    autoplay_source_ = std::make_unique<AutoplayKeySource>(
        play_, *services_.clock,
        AutoplayScript(chart_, [&](double position) { return times.TimeMsAt(position); }));
    source = autoplay_source_.get();
    keys = &autoplay_keys_;
  }
  static NoKeyChanges no_keys;
  static const PlayKeyAssign no_assignment;
  session_.Start(&play_, source ? source : &no_keys, keys ? *keys : no_assignment,
                 *services_.clock);
  Log(services_.autoplay ? "play start (autoplay)" : "play start");
  return true;
}

bool SceneMachine::PlayToResult() {
  // Whether the play ended by itself or was left, both threads have ended
  // before the result is computed.
  session_.Stop();
  autoplay_source_.reset();
  BMSPlayStatus* status = current_status_;
  if (!status || !services_.options) return true;
  status->SetResult(*services_.options);
  Effect(status->result <= kLastClearedResult ? kEffectResultClear : kEffectResultFailed);
  // An autoplay is a demonstration: neither the counters nor the high
  // score hear of it.
  if (!services_.autoplay) {
    ChartEntry* entry = current_list_ ? current_list_->Current() : nullptr;
    BMSHiScore* best = entry && play_mode_ != PlayMode::kDirect ? &entry->hiscore : nullptr;
    const BMSInfoData& info = entry ? entry->info : direct_chart_info_;
    RecordFinishedPlay(*status, info, play_mode_, services_.counters, best, services_.system_db,
                       services_.hiscore_db);
  }
  Log(status->aborted ? "result (aborted)" : "result");
  return true;
}

bool SceneMachine::ResultToSelect() {
  if (services_.options) services_.options->Restore();
  SceneMode* mode = current_mode();
  if (!mode) return true;
  if (play_mode_ == PlayMode::kFree) {
    Music(kMusicFreeSelect);
    ReleasePreviewImages();
    SetSelectDifficultyFromList();
    return true;
  }
  Music(kMusicStandardSelect);
  ReleasePreviewImages();
  if (current_list_) current_list_->Clear();
  BuildModeList(*mode, true);
  SetSelectDifficultyFromList();
  ForceStageOptions(*mode);
  // A stage of one chart has nothing to choose: straight to its loading.
  if (current_list_ && current_list_->Count() == 1) chain_target_ = kSceneLoading;
  return true;
}

bool SceneMachine::ResultToTotal() {
  if (services_.options) services_.options->Restore();
  Effect(kEffectResultClear);
  if (SceneMode* mode = current_mode()) mode->ComputeTotals();
  return true;
}

bool SceneMachine::ResultToOption() {
  return true;
}

bool SceneMachine::TotalToMenu() {
  chart_.Clear(true);
  current_list_ = nullptr;
  current_status_ = nullptr;
  if (services_.options) services_.options->Restore();
  if (play_mode_ == PlayMode::kStandard) {
    Music(kMusicMenu);
    if (SceneMode* mode = current_mode()) mode->End();
  }
  skins_ = nullptr;
  return true;
}

// ---- chart load ----

void SceneMachine::AfterPaint() {
  if (scene_ == kSceneChartLoad) RunChartLoadStep();
}

void SceneMachine::RunChartLoadStep() {
  if (play_mode_ == PlayMode::kDirect) {
    ChartLoadRequest request;
    request.chart_file = services_.direct_chart;
    if (LoadChartForPlay(services_, request, branch_conditions_, &chart_)) {
      ChangeScene(kScenePlay);
    } else {
      Log("chart load failed");
      std::fprintf(stderr, "quorel2: cannot load the chart %s\n", request.chart_file.c_str());
      Quit();
    }
    return;
  }
  ChartEntry* entry = current_list_ ? current_list_->Current() : nullptr;
  if (!entry) {
    ChangeScene(kSceneSelect);
    return;
  }
  if (services_.counters) {
    FillBranchConditions(*services_.counters, entry->hiscore, LocalTimeNow(), &branch_conditions_);
  }
  ChartLoadRequest request;
  request.directory = entry->info.bms_directory;
  request.chart_file = entry->info.bms_filename;
  if (LoadChartForPlay(services_, request, branch_conditions_, &chart_)) {
    ChangeScene(kScenePlay);
  } else {
    Log("chart load failed");
    ChangeScene(kSceneSelect);
  }
}

void FillBranchConditions(const SystemCondition& counters, const BMSHiScore& best,
                          const LocalTime& now, BranchConditions* c) {
  auto any = [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      if (best.play_count[i] > 0) return true;
    }
    return false;
  };
  c->played = any(0, 6);
  c->cleared = any(0, 4);
  c->easy_cleared = any(0, 5);
  c->hard_cleared = any(0, 3);
  c->full_combo = any(0, 2);
  c->all_great = any(0, 1);
  c->all_cool = any(0, 0);
  c->perfect_count = best.judge_count[0];
  c->cool_count = best.judge_count[1];
  c->great_count = best.judge_count[2];
  c->good_count = best.judge_count[3];
  c->ok_count = best.judge_count[4];
  c->miss_count = best.judge_count[5] + best.judge_count[6];
  c->perfect_rate = best.judge_rate[0];
  c->cool_rate = best.judge_rate[1];
  c->great_rate = best.judge_rate[2];
  c->good_rate = best.judge_rate[3];
  c->ok_rate = best.judge_rate[4];
  c->total_perfect = counters.judge_total1;
  c->total_cool = counters.judge_total2;
  c->total_great = counters.judge_total3;
  c->total_good = counters.judge_total4;
  c->total_ok = counters.judge_total5;
  c->total_miss = counters.judge_total6;
  c->total_notes = counters.notes_total;
  c->play_count = best.TotalPlays();
  c->total_play_count = counters.total_playcount;
  c->launch_count = counters.launch_count;
  c->running_time = counters.RunSeconds();
  c->total_running_time = counters.TotalMinutes();
  c->now = now;
  c->best_score = best.score;
  c->hit_rate = best.play_rate;
  c->best_max_combo = best.max_combo;
}

bool LoadChartForPlay(const GameServices& services, const ChartLoadRequest& request,
                      const BranchConditions& conditions, BMSPlayData* chart) {
  std::string chart_file = request.chart_file;
  std::string directory = request.directory;
  if (directory.empty()) directory = DirectoryOf(chart_file);
  std::string base_dir = request.directory;
  if (request.unpack_packed && GetPathExtension(chart_file) == "q2s") {
    // The archive is read from its directory (or through its own path).
    SmartChangeDirectory guard;
    if (!request.directory.empty() && !ChangeDirectoryStepwise(request.directory)) return false;
    chart_file = ExtractPackageFile(chart_file, services.work_dir);
    base_dir.clear();
  }
  const std::string resolved =
      BMSBranchParseMain(base_dir, chart_file, conditions, services.work_dir, *services.random);
  bool ok = false;
  if (!resolved.empty()) {
    ok = chart->Load(resolved, directory, services.device, services.sound, services.ogg,
                     services.options ? services.options->shuffle : 0, *services.random,
                     GetPathExtension(chart_file) == "pms");
  }
  ClearWorkDirectory(services.work_dir);
  return ok;
}

int ClearWorkDirectory(const std::string& work_dir) {
  DebugTrace("ClearWorkDirectory: start\n");
  if (work_dir.empty()) return 0;
  // The directory itself must be a real directory, opened without following
  // a link, so nothing outside it can be reached.
  const int dir_fd = open(work_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    DebugTrace("remove: %s\n", name.c_str());
    if (unlinkat(dir_fd, name.c_str(), 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

}  // namespace q2
