/*
 * Forwards the main loop's update, pass, paint and key calls to the current scene, and switches
 * scenes when Pass or Key returns an id. The scenes reach back through the machine for the
 * package, the mode and the current list, status and skins, so a change to these pointers is seen
 * by the next scene at once. Lists and status records mostly belong to a mode; they become current
 * when a list build starts and must be dropped when the mode ends. Loading a chart runs from
 * unpacking through branch resolving to parsing, using one shared work directory that is emptied
 * afterwards.
 */
#include "app/scene_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "app/scenes.h"
#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "chart/game_layout.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/list_build_job.h"
#include "library/package_file.h"
#include "library/system_condition.h"
#include "platform/trace.h"
#include "play/play_option.h"

namespace q2 {

namespace {

// Cuts at the last slash of either kind: "songs/a/x.bms" gives "songs/a". A bare file name gives
// an empty string, and so does a file directly under the root.
std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// The scenes are made in the body, once services_ and the other members are ready, because they
// are handed a reference to this machine. A scene's constructor must not ask for another scene,
// since scenes_ is filled only when MakeScenes returns.
SceneMachine::SceneMachine(GameServices services) : services_(std::move(services)) {
  scenes_ = MakeScenes(*this);
}

SceneMachine::~SceneMachine() = default;

// The cast is not checked at run time: it relies on MakeScenes putting a SelectScene into this
// slot. The accessors below rest on the same pairing of number and type.
SelectScene& SceneMachine::select_scene() {
  return static_cast<SelectScene&>(*scenes_[size_t(SceneNumber(SceneId::kSelect))]);
}
LoadingScene& SceneMachine::loading_scene() {
  return static_cast<LoadingScene&>(*scenes_[size_t(SceneNumber(SceneId::kLoading))]);
}
PlayScene& SceneMachine::play_scene() {
  return static_cast<PlayScene&>(*scenes_[size_t(SceneNumber(SceneId::kPlay))]);
}
ResultScene& SceneMachine::result_scene() {
  return static_cast<ResultScene&>(*scenes_[size_t(SceneNumber(SceneId::kResult))]);
}
DirectPlayOptionScene& SceneMachine::direct_play_option_scene() {
  return static_cast<DirectPlayOptionScene&>(
      *scenes_[size_t(SceneNumber(SceneId::kDirectPlayOption))]);
}
// The chart, play state and session live in the play scene, which exists as long as the machine,
// so other scenes can reach them outside a play too.
BMSPlayData& SceneMachine::chart() {
  return play_scene().chart();
}
PlayContext& SceneMachine::play() {
  return play_scene().play();
}
PlaySession& SceneMachine::session() {
  return play_scene().session();
}

// Null in direct play and while no package is loaded, so callers test the result before using it.
SceneMode* SceneMachine::current_mode() {
  if (!package_) return nullptr;
  if (play_mode_ == PlayMode::kStandard) return package_->standard();
  if (play_mode_ == PlayMode::kFree) return package_->free_mode();
  return nullptr;
}

// The selected entry is returned by reference, so use it before the list is cleared or rebuilt.
// Without a list or a selected entry the direct-play record is returned, so a screen still has a
// record to draw.
const BMSInfoData& SceneMachine::shown_chart() {
  if (play_mode_ == PlayMode::kDirect || !current_list_ || !current_list_->Current()) {
    return direct_chart_info_;
  }
  return current_list_->Current()->info;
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

void SceneMachine::MakeDirectSkins() {
  if (services_.content) {
    direct_skins_ = services_.content->MakeDirectPlaySkins(kDirectLoadingSkin, kDirectResultSkin,
                                                           kDirectPlaySkin, services_.work_folder(),
                                                           services_.device);
  }
  skins_ = direct_skins_.get();
}

// The shared pointer is dropped first when it refers to these skins, otherwise it would dangle
// after the reset. Skins of a mode stay current.
void SceneMachine::ReleaseDirectSkins() {
  if (skins_ == direct_skins_.get()) skins_ = nullptr;
  direct_skins_.reset();
}

bool SceneMachine::StartUp() {
  // Direct play starts from this time for its branches. For a chart from a list the conditions,
  // time included, are filled again before each load when there are counters.
  branch_conditions_.now = LocalTimeNow();
  if (services_.content) {
    const std::string archive = services_.package_dir + "/package.q2x";
    const bool packed = FileExists(archive);
    package_ = services_.content->LoadPackage(
        packed ? archive : services_.package_dir + "/package.xml", services_.start_dir,
        services_.work_folder(), services_.device);
    if (packed) ClearWorkDirectory(services_.work_dir);
  }
  return ChangeScene(services_.direct_chart.empty() ? SceneId::kPackageMenu
                                                    : SceneId::kDirectPlayOption);
}

// While Leave and Enter run, scene() still names the old scene, because scene_ moves only after
// Enter has agreed.
bool SceneMachine::ChangeScene(SceneId target) {
  const SceneId from = scene_;
  current().Leave(target);
  if (!scenes_[size_t(SceneNumber(target))]->Enter(from)) {
    Log("scene " + SceneText(from) + " -> " + SceneText(target) + " refused");
    return false;
  }
  scene_ = target;
  Log("scene " + SceneText(from) + " -> " + SceneText(target));
  return true;
}

bool SceneMachine::Update(uint32_t now_ms) {
  Scene& scene = current();
  if (!scene.has_update()) return false;
  scene.Update(now_ms);
  return true;
}

void SceneMachine::Pass(uint32_t now_ms) {
  // The change is made after Pass has returned, so a scene is not left in the middle of its own
  // work.
  if (const std::optional<SceneId> next = current().Pass(now_ms)) ChangeScene(*next);
}

void SceneMachine::Paint(uint32_t now_ms) {
  current().Paint(now_ms);
}

void SceneMachine::Key(int virtual_key) {
  const uint32_t now = services_.clock->NowMs();
  char line[32];
  // At most 14 characters are written, as a 32-bit code has up to eight hex digits. Code 13 is
  // logged as "key 0x0D".
  std::snprintf(line, sizeof line, "key 0x%02X", virtual_key);
  Log(line);
  if (const std::optional<SceneId> next = current().Key(virtual_key, now)) ChangeScene(*next);
}

void SceneMachine::SetSelectDifficultyFromList() {
  if (!skins_ || !current_list_) return;
  if (ChartEntry* entry = current_list_->Current()) {
    // The skins take an index that is one lower: difficulty 1 becomes index 0, and difficulty 0 is
    // passed on as -1.
    skins_->SetSelectDifficultyIndex(entry->info.difficulty - 1);
  }
}

bool SceneMachine::BuildModeList(SceneMode& mode, bool with_course_status) {
  CourseStatus course;
  if (with_course_status) mode.GetCourseStatus(&course);
  current_list_ = &mode.list();
  current_status_ = &mode.status();
  current_list_->secrets = services_.secrets;
  current_list_->Build(mode.list_directory(), services_.work_dir, services_.bmsinfo_db,
                       services_.hiscore_db, kPlayerKey, with_course_status ? &course : nullptr,
                       services_.counters);
  ClearWorkDirectory(services_.work_dir);
  return current_list_->Count() > 0;
}

// The list becomes current while the job is still filling it. The caller must not read it before
// the job is done, and must stop the job before the mode that owns the list ends.
void SceneMachine::StartModeList(SceneMode& mode, bool with_course_status, ListBuildJob* job) {
  ListBuildRequest request;
  if (with_course_status) {
    mode.GetCourseStatus(&request.course);
    request.has_course = true;
  }
  current_list_ = &mode.list();
  current_status_ = &mode.status();
  current_list_->secrets = services_.secrets;
  request.base_dir = mode.list_directory();
  request.work_dir = services_.work_dir;
  request.bmsinfo_db = services_.bmsinfo_db;
  request.hiscore_db = services_.hiscore_db;
  request.player_key = kPlayerKey;
  request.counters = services_.counters;
  job->Start(current_list_, std::move(request));
}

// Call this after the job has ended, because the job was given the same work directory that is
// emptied here.
bool SceneMachine::FinishModeList() {
  ClearWorkDirectory(services_.work_dir);
  return current_list_ && current_list_->Count() > 0;
}

void SceneMachine::ForceStageOptions(SceneMode& mode) {
  if (services_.options) {
    services_.options->ForceForStage(mode.forced_shuffle(), mode.forced_game_level());
  }
}

void FillBranchConditions(const SystemCondition& counters, const BMSHiScore& best,
                          const LocalTime& now, BranchConditions* c) {
  // The counts are indexed by result, best first, so the ranges below nest. A chart whose plays
  // all ended with result 4 sets played, cleared and easy_cleared, but not hard_cleared, whose
  // range stops at 3.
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
  // The last two judge counts are both misses here: 3 and 4 give a miss count of 7.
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
  // Settled before chart_file is replaced by an unpacked copy, so Load still gets the chart's own
  // directory and not the work directory. With only "songs/a/x.bms" given, this becomes "songs/a"
  // while base_dir stays empty.
  std::string directory = request.directory;
  if (directory.empty()) directory = DirectoryOf(chart_file);
  std::string base_dir = request.directory;
  if (request.unpack_packed && GetPathExtension(chart_file) == "q2s") {
    // The archive is read from its directory (or through its own path).
    SmartChangeDirectory guard;
    // A relative archive name is looked up from the chart's directory. Failing here returns before
    // anything was unpacked, so nothing has to be cleared away.
    if (!request.directory.empty() && !ChangeDirectoryStepwise(request.directory)) return false;
    chart_file =
        ExtractPackageFile(chart_file, services.work_dir, ravo::ArchiveSecretsOf(services.secrets));
    base_dir.clear();
  }
  const std::string resolved =
      BMSBranchParseMain(base_dir, chart_file, conditions, services.work_dir, *services.random);
  bool ok = false;
  if (!resolved.empty()) {
    chart->bga_enabled = services.bga;
    ok = chart->Load(resolved, directory, services.device, services.sound, services.ogg,
                     services.options ? services.options->shuffle : 0, *services.random,
                     IsNineButtonFileName(chart_file));
  }
  // Reached after a successful and a failed Load alike. The resolved file is gone from here on, so
  // the chart must not depend on it later.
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
  // A successful fdopendir takes over the descriptor, and closedir below closes it. After a
  // failure it still belongs to this function and is closed by hand.
  if (!dir) {
    close(dir_fd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // A link is reported as the link itself, not as its target, so the test for a regular file
    // below skips it.
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    DebugTrace("remove: %s\n", name.c_str());
    // The name is resolved against the open directory, not through the path again, so renaming the
    // directory meanwhile does not redirect the removal. A file that cannot be removed is left out
    // of the count.
    if (unlinkat(dir_fd, name.c_str(), 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

}  // namespace q2
