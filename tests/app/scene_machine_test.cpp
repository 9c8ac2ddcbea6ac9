// The scene machine without SDL: every transition's work as calls on
// recording stand-ins for the package, its modes and skins, against real
// chart lists, charts, databases and play threads on a manual clock.
#include "app/scene_machine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "app/scenes.h"
#include "app/virtual_key.h"
#include "archive/archive_writer.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/chart_list_view.h"
#include "library/database.h"
#include "library/package_file.h"
#include "library/select_view.h"
#include "library/system_condition.h"
#include "library/system_settings.h"
#include "play/layout_key_assign.h"
#include "play/play_frame.h"
#include "play/play_option.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Two notes at 120 BPM in measure 1: the chart ends about 4 s into play.
const char kChartA[] =
    "#TITLE Alpha\n#ARTIST A\n#BPM 120\n#PLAYLEVEL 3\n#DIFFICULTY 3\n#00111:0101\n";
// Difficulty 4 shows up as index 3 in the direct play test, and the .bme extension of its file
// matters for the file order inside a folder.
const char kChartB[] = "#TITLE Beta\n#ARTIST B\n#BPM 150\n#PLAYLEVEL 5\n#DIFFICULTY 4\n#00112:01\n";

using Log = std::vector<std::string>;

// Writes each call as a line of text into the shared log, where the tests look for exact strings
// such as "sound effect 4". The log is borrowed and has to outlive this object.
class RecordingSounds final : public SceneSounds {
 public:
  explicit RecordingSounds(Log* log) : log_(log) {}
  void PlayEffect(int index) override { log_->push_back("sound effect " + std::to_string(index)); }
  void PlayMusic(int index) override { log_->push_back("sound music " + std::to_string(index)); }
  void StopMusic() override { log_->push_back("sound stop"); }

 private:
  Log* log_;
};

// Setters and draw calls keep only their latest arguments for the tests to read. ResetPlay alone
// goes into the log, because there the test asks whether the call was made and with which numbers.
class RecordingSkins final : public ModeSkins {
 public:
  explicit RecordingSkins(Log* log) : log_(log) {}
  void SetSelectDifficultyIndex(int i) override { select_difficulty = i; }
  void SetLoadingDifficultyIndex(int i) override { loading_difficulty = i; }
  void SetResultDifficultyIndex(int i) override { result_difficulty = i; }
  void DrawSelect(const SelectView&, int stage) override { drawn_stage = stage; }
  void AdvanceSelect(uint32_t) override {}
  void DrawLoading(const BMSInfoData& chart, const LoadingScreenPanel& panel) override {
    loading_title = chart.title;
    last_loading = panel;
  }
  void UpdateLoading(uint32_t) override {}
  void ResetPlay(int difficulty, int game_level) override {
    log_->push_back("skin reset play " + std::to_string(difficulty) + " " +
                    std::to_string(game_level));
  }
  void DrawPlay(const PlayFrame& frame) override { last_play = frame; }
  // The green number test depends on this height: with 504 px, a note at 120 BPM needs 4000 ms at
  // speed 1.
  double PlayLaneHeight() const override { return 504; }
  void DrawResult(const BMSPlayStatus&, const BMSInfoData&) override {}
  void UpdateResult(uint32_t, const BMSPlayStatus&) override {}
  void DrawTotalResult() override {}
  void UpdateTotalResult(uint32_t) override {}

  // -9 means "not called yet". It cannot be -1, because free mode passes -1 as its stage number
  // and a real draw would then look like none.
  int select_difficulty = -9, loading_difficulty = -9, result_difficulty = -9;
  int drawn_stage = -9;
  std::string loading_title;
  LoadingScreenPanel last_loading;
  PlayFrame last_play;

 private:
  Log* log_;
};

// A free mode, or a course whose stages each search one directory.
class TestMode final : public SceneMode {
 public:
  // The name decides the kind: "standard" makes a course, anything else a free mode. At least one
  // directory is needed, since Configure picks an element even when the stages have run out.
  TestMode(Log* log, std::string name, std::string root, std::vector<std::string> stage_dirs)
      : log_(log),
        name_(std::move(name)),
        root_(std::move(root)),
        dirs_(std::move(stage_dirs)),
        skins_(log) {}

  // Going back to stage 0 before Configure lets the same mode be entered again after an earlier
  // run left it at a later stage.
  void Start(GraphicsDevice*, const WorkFolder&) override {
    log_->push_back(name_ + " start");
    stage_ = 0;
    started_ = true;
    Configure();
  }
  void MakePlaySkins(GraphicsDevice*, const WorkFolder&) override {
    log_->push_back(name_ + " play skins");
  }
  // Emptying the list here keeps the charts from being there twice when the mode is entered again.
  // The started_ flag lets a test see that a mode was not left running.
  void End() override {
    log_->push_back(name_ + " end");
    list_.Clear();
    started_ = false;
  }
  ModeSkins& skins() override { return skins_; }
  BMSInfoList& list() override { return list_; }
  BMSPlayStatus& status() override { return status_; }
  std::string list_directory() const override { return root_; }
  // Only a course forces a shuffle; -1 leaves the choice to the player.
  int forced_shuffle() const override { return course() ? forced_shuffle_ : -1; }
  int forced_game_level() const override { return -1; }
  int stage_number() const override { return course() ? stage_ : -1; }
  void GetCourseStatus(CourseStatus* out) const override {
    *out = CourseStatus();
    // From the second stage on, the status carries the result of the play before it.
    if (stage_ > 0) out->result = status_.result;
  }
  // The stage is raised before Configure, so the list searches the next directory. With two
  // directories the first call gives stage 1 and true; the second gives stage 2 and false, which
  // ends the course.
  bool Advance(const SystemCondition&) override {
    log_->push_back(name_ + " advance");
    list_.Clear();
    ++stage_;
    Configure();
    return stage_ < int(dirs_.size());
  }
  void ComputeTotals() override { log_->push_back(name_ + " totals"); }

  bool started_ = false;
  int forced_shuffle_ = -1;

 private:
  bool course() const { return name_ == "standard"; }
  // The index is held at the last directory, so the Advance call that ends a course, with stage_
  // at 2 of 2, still reads a valid element.
  void Configure() { list_.search_dirs = {dirs_[size_t(std::min(stage_, int(dirs_.size()) - 1))]}; }
  Log* log_;
  std::string name_;
  std::string root_;
  std::vector<std::string> dirs_;
  RecordingSkins skins_;
  BMSInfoList list_;
  BMSPlayStatus status_;
  int stage_ = 0;
};

// The modes are borrowed from the fixture, so they outlive the package and a test can look at them
// after the machine has left them. The cursor is public so that a test can choose an entry without
// pressing keys: 0 is the course, 1 is free mode.
class TestPackage final : public ScenePackage {
 public:
  TestPackage(Log* log, TestMode* standard, TestMode* free)
      : sounds_(log), standard_(standard), free_(free) {}
  int menu_cursor() const override { return cursor; }
  int MenuNext() override { return cursor = (cursor + 1) % 3; }
  // Adding 2 modulo 3 is one step back without a negative remainder: 0 goes to 2, and 2 goes to 1.
  int MenuPrevious() override { return cursor = (cursor + 2) % 3; }
  void StartMenuEntry(uint32_t) override {}
  void AdvanceMenu(uint32_t) override {}
  void DrawMenu() override {}
  SceneSounds& sounds() override { return sounds_; }
  SceneMode* standard() override { return standard_; }
  SceneMode* free_mode() override { return free_; }
  int cursor = 0;

 private:
  RecordingSounds sounds_;
  TestMode* standard_;
  TestMode* free_;
};

class TestContent final : public SceneContentFactory {
 public:
  explicit TestContent(Log* log) : log_(log) {}
  std::unique_ptr<ScenePackage> LoadPackage(const std::string& path, const std::string&,
                                            const WorkFolder&, GraphicsDevice*) override {
    // Only the part after the last slash is logged, since the directory is a new scratch path on
    // each run.
    log_->push_back("load package " + path.substr(path.find_last_of('/') + 1));
    return std::make_unique<TestPackage>(log_, standard, free);
  }
  std::unique_ptr<ModeSkins> MakeDirectPlaySkins(const std::string& loading, const std::string&,
                                                 const std::string&, const WorkFolder&,
                                                 GraphicsDevice*) override {
    log_->push_back("direct skins " + loading);
    auto skins = std::make_unique<RecordingSkins>(log_);
    // The raw pointer is taken before ownership passes to the caller. It is valid only while the
    // caller keeps the skins.
    direct_skins = skins.get();
    return skins;
  }
  TestMode* standard = nullptr;
  TestMode* free = nullptr;
  RecordingSkins* direct_skins = nullptr;

 private:
  Log* log_;
};

// Holds everything a machine borrows: clock, databases, options, keys, counters, log and modes. A
// test makes its machine as a local variable, so the machine is gone before these members are
// destroyed.
class SceneMachineTest : public ::testing::Test {
 protected:
  // The course and free mode share "charts", which holds two charts; "stage2" holds one, which the
  // course tests need to reach the loading screen without a choice. The counters are loaded last
  // because they come from the opened database.
  void SetUp() override {
    root_ = dir_.path();
    dir_.Write("charts/a/alpha.bms", kChartA);
    dir_.Write("charts/b/beta.bme", kChartB);
    dir_.Write("stage2/only.bms", kChartA);
    std::filesystem::create_directories(dir_.Path("quorel2_data/work"));
    ASSERT_TRUE(dbs_.Open(root_));
    counters_.Load(dbs_.system_db);
    standard_ = std::make_unique<TestMode>(&log_, "standard", root_,
                                           std::vector<std::string>{"charts", "stage2"});
    free_ = std::make_unique<TestMode>(&log_, "free", root_, std::vector<std::string>{"charts"});
    content_.standard = standard_.get();
    content_.free = free_.get();
  }

  // By default the machine waits as long as the list build takes, so a test finds the full list
  // right after the key press. A wait of 0 returns at once and shows the scanning state. The flat
  // list has no folder rows.
  std::unique_ptr<SceneMachine> MakeMachine(std::string direct_chart = "",
                                            uint32_t list_build_wait_ms = UINT32_MAX,
                                            bool flat_list = true) {
    GameServices s;
    s.list_build_wait_ms = list_build_wait_ms;
    s.select_flat_list = flat_list;
    s.clock = &clock_;
    s.system_db = dbs_.system_db;
    s.bmsinfo_db = dbs_.bmsinfo_db;
    s.hiscore_db = dbs_.hiscore_db;
    s.counters = &counters_;
    s.options = &options_;
    s.keys = &keys_;
    s.start_dir = root_;
    s.work_dir = root_ + "/quorel2_data/work";
    s.package_dir = root_ + "/Paper Parade 3";
    s.content = &content_;
    // Quitting is only counted. The machine goes on working afterwards, so a test can press
    // further keys.
    s.quit = [this] { ++quits_; };
    s.direct_chart = std::move(direct_chart);
    // The machine's own lines, such as "scene 8 -> 3", go into the same log as the recorded calls,
    // so one list shows them in the order they happened.
    s.event_log = [this](std::string_view line) { log_.emplace_back(line); };
    return std::make_unique<SceneMachine>(std::move(s));
  }

  // Lets the play run past its end on the manual clock and waits (real
  // time, bounded) for the timeline to ask for the result.
  void PlayToTheEnd(SceneMachine& m) {
    // A minute is far beyond the few seconds these charts last. The play thread notices the new
    // time by itself, so the loop gives it up to 500 * 10 ms = 5 s, and the Pass at the end then
    // moves the machine to the result.
    clock_.Advance(60000);
    for (int i = 0; i < 500 && !m.session().finish_requested(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(m.session().finish_requested());
    m.Pass(clock_.NowMs());
  }

  // The chart-load scene loads on the first pass after its frame is shown.
  void ShowFrameAndPass(SceneMachine& m) {
    // Paint has to come first: a Pass before the frame is shown leaves the scene at kChartLoad.
    m.Paint(clock_.NowMs());
    m.Pass(clock_.NowMs());
  }

  // Looks through the whole log for an identical line. A test that cares about when something
  // happened clears the log first.
  bool Logged(const std::string& line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }

  // Members are destroyed in reverse order, so the scratch directory, declared first, is still
  // there when the databases inside it are closed.
  q2test::ScratchDir dir_;
  std::string root_;
  DatabaseSet dbs_;
  SystemCondition counters_;
  PlayOption options_;
  LayoutKeyAssign keys_;
  ManualClock clock_{100000};
  Log log_;
  TestContent content_{&log_};
  std::unique_ptr<TestMode> standard_, free_;
  int quits_ = 0;
};

TEST_F(SceneMachineTest, ABuildInTheBackgroundShowsScanningUntilDoneAndEscStopsIt) {
  // 300 more charts make the build long enough to be seen in progress. With alpha and beta the
  // finished list holds 302.
  for (int i = 0; i < 300; ++i) {
    dir_.Write("charts/many/c" + std::to_string(i) + ".bms",
               "#TITLE many " + std::to_string(i) + "\n#BPM 120\n#00111:01\n");
  }
  auto m = MakeMachine("", 0);
  ASSERT_TRUE(m->StartUp());
  static_cast<TestPackage*>(m->package())->cursor = 1;
  m->Key(kVkReturn);
  ASSERT_EQ(m->scene(), SceneId::kSelect);
  ASSERT_TRUE(m->select_scene().scanning());
  auto& skins = static_cast<RecordingSkins&>(free_->skins());
  m->Paint(clock_.NowMs());  // the scanning screen, not the list
  EXPECT_EQ(skins.drawn_stage, -9);
  m->Key(kVkReturn);  // nothing to choose yet
  EXPECT_EQ(m->scene(), SceneId::kSelect);
  // The build runs in real time while the manual clock stands still; the repeated Pass calls let
  // the scene pick up the finished list. The loop count only keeps a stuck build from hanging the
  // test.
  for (int i = 0; i < 20000 && m->select_scene().scanning(); ++i) {
    m->Pass(clock_.NowMs());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(m->select_scene().scanning());
  ASSERT_EQ(m->scene(), SceneId::kSelect);
  EXPECT_EQ(m->current_list()->Count(), 302);
  EXPECT_EQ(m->select_scene().list_build().progress()->read(), 302);
  m->Paint(clock_.NowMs());
  // Free mode has no stages, so the first draw of the list changes the recorded stage from -9 to
  // -1.
  EXPECT_EQ(skins.drawn_stage, -1);

  // Entering again, Esc while scanning goes back to the menu.
  m->Key(kVkEscape);
  ASSERT_EQ(m->scene(), SceneId::kPackageMenu);
  log_.clear();
  m->Key(kVkReturn);
  ASSERT_EQ(m->scene(), SceneId::kSelect);
  // The second build may already be over when the key returns. There is then nothing left to stop,
  // and the checks are skipped.
  if (m->select_scene().scanning()) {
    m->Key(kVkEscape);
    EXPECT_EQ(m->scene(), SceneId::kPackageMenu);
    EXPECT_TRUE(Logged("sound effect 2"));
    EXPECT_TRUE(Logged("free end"));
    EXPECT_EQ(m->current_list(), nullptr);
  }
}

TEST_F(SceneMachineTest, FoldersSortAndSearchArrangeTheSelectAndTheCursorIsKept) {
  // Gamma makes b a folder of two charts whose order by file, by title and by level can be told
  // apart. The chart without a title lies outside the folders.
  dir_.Write("charts/b/gamma.bms", "#TITLE Gamma\n#ARTIST G\n#PLAYLEVEL 1\n#00111:01\n");
  dir_.Write("charts/loose.bms", "#ARTIST nobody\n#PLAYLEVEL 9\n#00111:01\n");  // no title
  auto m = MakeMachine("", UINT32_MAX, false);
  ASSERT_TRUE(m->StartUp());
  static_cast<TestPackage*>(m->package())->cursor = 1;
  m->Key(kVkReturn);
  ASSERT_EQ(m->scene(), SceneId::kSelect);
  const SelectView& view = m->select_scene().view();
  auto shown = [&] {
    std::vector<std::string> rows;
    for (int i = 0; i < view.Count(); ++i) {
      // RowAt counts from the cursor, so subtracting the cursor gives the rows from the top. With
      // the cursor on row 1 of 3 the offsets are -1, 0 and 1.
      rows.emplace_back(ShownTitle(view.RowAt(i - view.cursor())->info));
    }
    return rows;
  };
  // Top level: the folders a and b, then the chart outside them (shown by
  // its file name).
  EXPECT_THAT(shown(), ElementsAre("a", "b", "loose.bms"));
  ASSERT_TRUE(view.CurrentIsFolder());
  EXPECT_EQ(view.CurrentLamps()->charts, 1);
  m->Key(kVkDown);
  EXPECT_EQ(view.CurrentLamps()->charts, 2);
  m->Key(kVkReturn);  // into b
  EXPECT_EQ(m->scene(), SceneId::kSelect);
  EXPECT_EQ(view.folder_name(), "b");
  EXPECT_THAT(shown(), ElementsAre("Gamma", "Beta"));  // .bms before .bme
  m->Key(kVkTab);                                      // order: title
  EXPECT_EQ(view.order(), ChartOrder::kTitle);
  EXPECT_THAT(shown(), ElementsAre("Beta", "Gamma"));
  m->Key(kVkTab);  // order: level
  EXPECT_EQ(view.order(), ChartOrder::kLevel);
  EXPECT_THAT(shown(), ElementsAre("Gamma", "Beta"));
  EXPECT_EQ(m->current_list()->Current()->info.title, "Gamma");
  m->Key(kVkEscape);  // out of b, on b
  // -1 means the top level, outside any folder.
  EXPECT_EQ(view.folder(), -1);
  EXPECT_EQ(ShownTitle(view.Current()->info), "b");

  // Typing searches every chart; Backspace and Esc undo it.
  for (int key : {'A', 'L'}) m->Key(key);
  EXPECT_EQ(view.query(), "al");
  EXPECT_THAT(shown(), ElementsAre("Alpha"));
  m->Key(kVkBack);
  EXPECT_EQ(view.order(), ChartOrder::kLevel);
  // All three titles contain an "a", and their levels are 1, 3 and 5. The chart loose.bms has none
  // and drops out.
  EXPECT_THAT(shown(), ElementsAre("Gamma", "Alpha", "Beta"));  // "a", by level
  // Esc undoes one thing at a time: with a query it only clears the query, inside a folder it
  // leaves the folder, and at the top level it goes back to the menu.
  m->Key(kVkEscape);
  EXPECT_EQ(view.query(), "");
  EXPECT_EQ(m->scene(), SceneId::kSelect);

  // The chart the screen was left on is where the next run of the game starts.
  m->Key(kVkDown);
  m->Key(kVkDown);  // loose.bms
  ASSERT_EQ(ShownTitle(view.Current()->info), "loose.bms");
  m->Key(kVkEscape);
  ASSERT_EQ(m->scene(), SceneId::kPackageMenu);
  // A second machine on the same databases plays the part of the next run. Both the view and the
  // list below it have to point at the remembered chart.
  auto next = MakeMachine("", UINT32_MAX, false);
  ASSERT_TRUE(next->StartUp());
  static_cast<TestPackage*>(next->package())->cursor = 1;
  next->Key(kVkReturn);
  ASSERT_EQ(next->scene(), SceneId::kSelect);
  EXPECT_EQ(ShownTitle(next->select_scene().view().Current()->info), "loose.bms");
  EXPECT_EQ(next->current_list()->Current()->info.bms_filename, "loose.bms");
}

// Follows one whole round: menu, select, loading, chart load, play, result, select and menu again.
// Each key press depends on the scene the one before it reached, so the scenes are asserted on the
// way.
TEST_F(SceneMachineTest, FreeModeRoundTripPlaysSavesAndComesBack) {
  auto m = MakeMachine();
  ASSERT_TRUE(m->StartUp());
  EXPECT_EQ(m->scene(), SceneId::kPackageMenu);
  EXPECT_TRUE(Logged("load package package.xml"));
  EXPECT_TRUE(Logged("sound music 0"));

  static_cast<TestPackage*>(m->package())->cursor = 1;
  m->Key(kVkReturn);
  ASSERT_EQ(m->scene(), SceneId::kSelect);
  EXPECT_EQ(m->play_mode(), PlayMode::kFree);
  ASSERT_EQ(m->current_list()->Count(), 2);
  EXPECT_TRUE(Logged("sound music 2"));
  auto& skins = static_cast<RecordingSkins&>(free_->skins());
  // The chart stores its difficulty from 1, while this skin call takes an index from 0.
  EXPECT_EQ(skins.select_difficulty, m->current_list()->Current()->info.difficulty - 1);
  EXPECT_FALSE(Logged("free play skins"));  // the select screen needs only its own

  m->Key(kVkDown);  // the second chart; its images are due 500 ms later
  EXPECT_TRUE(m->select_scene().preview_pending());
  EXPECT_EQ(m->select_scene().preview_due(), clock_.NowMs() + SelectScene::kPreviewDelayMs);
  // Pass works with the time it is given, so both sides of the 500 ms limit can be tried without
  // moving the clock.
  m->Pass(clock_.NowMs() + 499);
  EXPECT_TRUE(m->select_scene().preview_pending());
  m->Pass(clock_.NowMs() + 500);
  EXPECT_FALSE(m->select_scene().preview_pending());
  // Copied now, because the loading skin has to be given the title of this chart later.
  const std::string chosen = m->current_list()->Current()->info.title;

  m->Key(kVkReturn);
  ASSERT_EQ(m->scene(), SceneId::kLoading);
  EXPECT_TRUE(Logged("sound effect 4"));
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "free play skins"), 1);
  m->Key(kVkRight);  // the option panel is closed: nothing moves
  EXPECT_EQ(options_.game_level, 0);
  // Space opens the option panel, two steps down reach the game level, and one step right raises
  // it from 0 to 1. That 1 returns as the last number of the "skin reset play" line.
  m->Key(kVkSpace);
  m->Key(kVkDown);
  m->Key(kVkDown);
  m->Key(kVkRight);  // game level EASY
  EXPECT_EQ(options_.game_level, 1);
  m->Paint(clock_.NowMs());
  EXPECT_EQ(skins.loading_title, chosen);
  EXPECT_TRUE(skins.last_loading.option_panel_open);
  m->Key(kVkReturn);  // closes the panel
  EXPECT_FALSE(m->loading_scene().option_panel_open());
  // While the panel was open, Enter only closed it. This second press is the one that goes on to
  // the chart.
  m->Key(kVkReturn);
  ASSERT_EQ(m->scene(), SceneId::kChartLoad);
  m->Pass(clock_.NowMs());  // its frame is not shown yet: no load
  ASSERT_EQ(m->scene(), SceneId::kChartLoad);
  EXPECT_FALSE(Logged("play start"));
  ShowFrameAndPass(*m);
  ASSERT_EQ(m->scene(), SceneId::kPlay);
  EXPECT_TRUE(m->session().running());
  // ResetPlay gets the difficulty as the chart stores it, without the 1 taken off for the select
  // skin.
  EXPECT_TRUE(Logged("skin reset play " + std::to_string(m->chart().info.difficulty) + " 1"));

  PlayToTheEnd(*m);
  ASSERT_EQ(m->scene(), SceneId::kResult);
  EXPECT_FALSE(m->session().running());
  EXPECT_TRUE(Logged("sound effect 6"));  // every note missed: failed
  EXPECT_EQ(counters_.total_playcount, 1);
  // The high score was written, sealed, under the chart's hash.
  BMSHiScore stored;
  ASSERT_TRUE(stored.Load(dbs_.hiscore_db, SecretSettings(),
                          m->current_list()->Current()->info.bms_hash, kPlayerKey));
  EXPECT_EQ(stored.TotalPlays(), 1);
  // 6 is the result of a failed play, the same index under which play_count counts failures.
  EXPECT_EQ(stored.result, 6);

  m->Key(kVkReturn);
  EXPECT_EQ(m->scene(), SceneId::kSelect);
  m->Key(kVkEscape);
  EXPECT_EQ(m->scene(), SceneId::kPackageMenu);
  EXPECT_TRUE(Logged("free end"));
  EXPECT_EQ(m->current_list(), nullptr);
  m->Key(kVkEscape);
  EXPECT_EQ(quits_, 1);

  // Entering again shows every chart once.
  m->Key(kVkReturn);
  ASSERT_EQ(m->scene(), SceneId::kSelect);
  // The count would be 4 if leaving the mode had kept the old list.
  EXPECT_EQ(m->current_list()->Count(), 2);
}

TEST_F(SceneMachineTest, EscapeDuringPlayAbortsWithoutAHighScore) {
  auto m = MakeMachine();
  ASSERT_TRUE(m->StartUp());
  static_cast<TestPackage*>(m->package())->cursor = 1;
  // The three presses go from the menu to select, from there to loading, and then to the chart
  // load, which needs a shown frame before it starts the play.
  m->Key(kVkReturn);
  m->Key(kVkReturn);
  m->Key(kVkReturn);
  ShowFrameAndPass(*m);
  ASSERT_EQ(m->scene(), SceneId::kPlay);
  m->Key(kVkEscape);
  ASSERT_EQ(m->scene(), SceneId::kResult);
  EXPECT_FALSE(m->session().running());
  EXPECT_TRUE(m->current_status()->aborted);
  EXPECT_EQ(m->current_status()->score, 0);
  EXPECT_EQ(m->current_status()->result, 6);
  EXPECT_EQ(counters_.total_playcount, 1);  // counted, but no score kept
  BMSHiScore stored;
  // The return value is not checked, as no record is expected; zero plays is what proves that
  // nothing was stored.
  stored.Load(dbs_.hiscore_db, SecretSettings(), m->current_list()->Current()->info.bms_hash,
              kPlayerKey);
  EXPECT_EQ(stored.TotalPlays(), 0);
}

TEST_F(SceneMachineTest, EnterFinishesOnceEveryNoteIsJudgedAndTheLaneCoverIsKept) {
  const std::string cover_file = dir_.Path("quorel2_data/lane_cover.xml");
  // Both machines made below read this flag through a reference, so it is declared before them.
  // Setting it acts as holding Ctrl down.
  bool control = false;
  auto make = [&] {
    auto m = MakeMachine();
    // The path and the key function are set after construction but before StartUp, in the second
    // run as in the first.
    m->services().lane_cover_path = cover_file;
    m->services().key_down = [&](int key) { return control && key == kVkControl; };
    return m;
  };
  auto m = make();
  ASSERT_TRUE(m->StartUp());
  static_cast<TestPackage*>(m->package())->cursor = 1;
  m->Key(kVkReturn);
  m->Key(kVkReturn);
  m->Key(kVkReturn);
  ShowFrameAndPass(*m);
  ASSERT_EQ(m->scene(), SceneId::kPlay);
  m->Key(kVkReturn);  // notes are still to come: nothing happens
  EXPECT_EQ(m->scene(), SceneId::kPlay);
  control = true;
  // One press moves the cover by 10: three times down gives 30 for the first value, once right
  // gives 10 for the second.
  for (int i = 0; i < 3; ++i) m->Key(kVkDown);
  m->Key(kVkRight);
  control = false;
  EXPECT_EQ(m->play_scene().lane_cover(), (LaneCover{30, 10}));

  // Past the last note (every note missed), well before the chart's end.
  bool started = false;
  uint32_t start = 0;
  double last_note_ms = 0;
  // The play thread changes this state, so it is read only under the session's lock. The sleep
  // comes before the lock is taken, or the thread would be kept from getting on.
  for (int i = 0; i < 500 && !started; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> hold(m->session().lock());
    started = m->play().started;
    start = m->play().start_ms;
    last_note_ms = m->play().time_map.TimeAtPosition(m->chart().last_note_position);
  }
  ASSERT_TRUE(started);
  // The clock is placed just after the last note and not at the end. All notes then get judged
  // while no finish has been requested, so the finish that follows can only come from Enter.
  clock_.Set(start + uint32_t(last_note_ms) + 400);
  bool judged = false;
  for (int i = 0; i < 500 && !judged; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> hold(m->session().lock());
    judged = m->play().all_judged;
  }
  ASSERT_TRUE(judged);
  EXPECT_FALSE(m->session().finish_requested());
  m->Key(kVkReturn);
  for (int i = 0; i < 500 && !m->session().finish_requested(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(m->session().finish_requested());
  m->Pass(clock_.NowMs());
  ASSERT_EQ(m->scene(), SceneId::kResult);
  // Finishing early with Enter counts as a complete play, unlike Esc, and so it leaves a best
  // record for the next one.
  EXPECT_FALSE(m->current_status()->aborted);
  EXPECT_FALSE(m->current_status()->previous_best.present);  // the first play
  EXPECT_FALSE(m->current_status()->gauge_history.empty());

  // The cover was written for the layout and comes back in the next run.
  LaneCoverSettings kept;
  ASSERT_TRUE(kept.Load(cover_file));
  EXPECT_EQ(kept.Get(m->play_scene().layout()), (LaneCover{30, 10}));
  // The first machine is destroyed before the second starts, so the cover can only come back
  // through the file.
  m.reset();
  auto again = make();
  ASSERT_TRUE(again->StartUp());
  static_cast<TestPackage*>(again->package())->cursor = 1;
  again->Key(kVkReturn);
  again->Key(kVkReturn);
  again->Key(kVkReturn);
  ShowFrameAndPass(*again);
  ASSERT_EQ(again->scene(), SceneId::kPlay);
  EXPECT_EQ(again->play_scene().lane_cover(), (LaneCover{30, 10}));
  again->Key(kVkEscape);
  ASSERT_EQ(again->scene(), SceneId::kResult);
  // The second play was aborted, but the record of the first is still there to compare with.
  EXPECT_TRUE(again->current_status()->previous_best.present);
}

TEST_F(SceneMachineTest, AFixedGreenNumberSetsThePlaysSpeedFromTheTempo) {
  auto m = MakeMachine();
  m->services().fixed_green_number_ms = 1000;
  ASSERT_TRUE(m->StartUp());
  static_cast<TestPackage*>(m->package())->cursor = 1;
  m->Key(kVkReturn);
  m->Key(kVkReturn);
  m->Paint(clock_.NowMs());
  auto& skins = static_cast<RecordingSkins&>(free_->skins());
  EXPECT_TRUE(skins.last_loading.green_number_fixed);
  EXPECT_EQ(skins.last_loading.green_number_ms, 1000);
  m->Key(kVkReturn);
  ShowFrameAndPass(*m);
  ASSERT_EQ(m->scene(), SceneId::kPlay);
  // 504 px at 120 BPM take 4000 ms at x1.00: x4.00 gives 1000 ms.
  EXPECT_NEAR(options_.ScrollSpeed(), 4.0, 1e-9);
  m->Paint(clock_.NowMs());
  EXPECT_NEAR(skins.last_play.scroll_multiplier, 4.0, 1e-9);
  // The fixed speed is only a starting point: a key during play moves on from it through the speed
  // table.
  m->Key(kVkRight);  // from the fixed speed to the table's next step
  EXPECT_DOUBLE_EQ(options_.ScrollSpeed(), 4.5);
  m->Key(kVkEscape);
  ASSERT_EQ(m->scene(), SceneId::kResult);
  // The speed set for this play is cleared at its end, so it does not stay in the player's
  // options.
  EXPECT_EQ(options_.fixed_multiplier, 0);
}

TEST_F(SceneMachineTest, CourseSkipsTheSelectOfAOneChartStageAndEndsInTheTotal) {
  // Set before the mode starts. The course has to put this shuffle into the options and lock it,
  // and the lock has to be gone once the total is shown.
  standard_->forced_shuffle_ = 1;
  auto m = MakeMachine();
  ASSERT_TRUE(m->StartUp());
  m->Key(kVkReturn);  // cursor 0: the course
  ASSERT_EQ(m->scene(), SceneId::kSelect);
  EXPECT_EQ(m->play_mode(), PlayMode::kStandard);
  EXPECT_TRUE(options_.shuffle_locked);
  EXPECT_EQ(options_.shuffle, 1);
  m->Key(kVkReturn);
  EXPECT_TRUE(Logged("sound effect 3"));
  m->Key(kVkReturn);
  ShowFrameAndPass(*m);
  PlayToTheEnd(*m);
  ASSERT_EQ(m->scene(), SceneId::kResult);
  // Cleared so that the scene changes checked below can only be those of the second stage.
  log_.clear();
  m->Key(kVkReturn);  // stage 2 holds one chart: straight to its loading
  // The key press only gets as far as the select scene. The jump to loading follows in the next
  // Pass, which is why the log holds both changes.
  EXPECT_EQ(m->scene(), SceneId::kSelect);
  m->Pass(clock_.NowMs());
  EXPECT_EQ(m->scene(), SceneId::kLoading);
  EXPECT_THAT(log_, Contains("scene 8 -> 3"));
  EXPECT_THAT(log_, Contains("scene 3 -> 5"));
  EXPECT_EQ(m->current_list()->Count(), 1);
  m->Key(kVkReturn);
  ShowFrameAndPass(*m);
  PlayToTheEnd(*m);
  m->Key(kVkReturn);
  // Advance returned false after the second stage, so the result leads to the total and not to
  // another select.
  ASSERT_EQ(m->scene(), SceneId::kTotalResult);
  EXPECT_TRUE(Logged("standard totals"));
  EXPECT_FALSE(options_.shuffle_locked);
  m->Key(kVkReturn);
  EXPECT_EQ(m->scene(), SceneId::kPackageMenu);
  EXPECT_TRUE(Logged("standard end"));
}

TEST_F(SceneMachineTest, ACourseBuildsEachStagesListInTheBackground) {
  standard_->forced_shuffle_ = 1;
  auto m = MakeMachine("", 0);
  ASSERT_TRUE(m->StartUp());
  // Runs passes until the build is over and the wanted scene is reached. Both are needed: for the
  // first stage the scene is kSelect from the start, so there only the scanning flag makes it
  // wait.
  auto pump = [&](SceneId until) {
    for (int i = 0; i < 20000 && (m->select_scene().scanning() || m->scene() != until); ++i) {
      m->Pass(clock_.NowMs());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  m->Key(kVkReturn);  // the course
  ASSERT_EQ(m->scene(), SceneId::kSelect);
  pump(SceneId::kSelect);
  EXPECT_EQ(m->current_list()->Count(), 2);
  EXPECT_TRUE(options_.shuffle_locked);
  m->Key(kVkReturn);
  m->Key(kVkReturn);
  ShowFrameAndPass(*m);
  PlayToTheEnd(*m);
  ASSERT_EQ(m->scene(), SceneId::kResult);
  m->Key(kVkReturn);  // stage 2: built behind the scanning screen, then its one chart
  pump(SceneId::kLoading);
  EXPECT_EQ(m->scene(), SceneId::kLoading);
  EXPECT_EQ(m->current_list()->Count(), 1);
}

TEST_F(SceneMachineTest, AModeWithoutChartsStaysOnTheMenu) {
  free_ = std::make_unique<TestMode>(&log_, "free", root_, std::vector<std::string>{"nothing"});
  // The fixture handed out a pointer to the free mode that was just replaced, so the content has
  // to be given the new one before a machine is made.
  content_.free = free_.get();
  auto m = MakeMachine();
  ASSERT_TRUE(m->StartUp());
  static_cast<TestPackage*>(m->package())->cursor = 1;
  m->set_play_mode(PlayMode::kFree);
  // Called directly and not through a key, because the return value tells that the change was
  // refused.
  EXPECT_FALSE(m->ChangeScene(SceneId::kSelect));
  EXPECT_EQ(m->scene(), SceneId::kPackageMenu);
  EXPECT_FALSE(free_->started_);
  // The log may hold music started on the way into the mode. What counts is that the last music
  // started is the menu's, index 0.
  std::string last_music;
  for (const std::string& line : log_) {
    if (line.rfind("sound music", 0) == 0) last_music = line;
  }
  EXPECT_EQ(last_music, "sound music 0");
}

TEST_F(SceneMachineTest, DirectPlayGoesThroughTheOptionScreen) {
  const std::string chart = dir_.Path("charts/b/beta.bme");
  auto m = MakeMachine(chart);
  ASSERT_TRUE(m->StartUp());
  ASSERT_EQ(m->scene(), SceneId::kDirectPlayOption);
  EXPECT_EQ(m->play_mode(), PlayMode::kDirect);
  EXPECT_EQ(m->direct_chart_info().title, "Beta");
  ASSERT_NE(content_.direct_skins, nullptr);
  // Beta's difficulty 4 arrives as index 3.
  EXPECT_EQ(content_.direct_skins->loading_difficulty, 3);
  EXPECT_TRUE(Logged(std::string("direct skins ") + SceneMachine::kDirectLoadingSkin));

  m->Key(kVkRight);  // clear lamp: PLAY
  EXPECT_TRUE(m->branch_conditions().played);
  m->Key(kVkReturn);
  ASSERT_EQ(m->scene(), SceneId::kLoading);
  // Esc on the loading screen returns to the option screen, as there is no select scene in direct
  // play.
  m->Key(kVkEscape);
  ASSERT_EQ(m->scene(), SceneId::kDirectPlayOption);
  EXPECT_TRUE(m->branch_conditions().played);  // kept for the run
  m->Key(kVkReturn);
  m->Key(kVkReturn);
  ShowFrameAndPass(*m);
  ASSERT_EQ(m->scene(), SceneId::kPlay);
  PlayToTheEnd(*m);
  ASSERT_EQ(m->scene(), SceneId::kResult);
  // A direct play counts towards the total number of plays, although no score is stored for it.
  EXPECT_EQ(counters_.total_playcount, 1);
  BMSHiScore stored;
  stored.Load(dbs_.hiscore_db, SecretSettings(), m->direct_chart_info().bms_hash, kPlayerKey);
  EXPECT_EQ(stored.TotalPlays(), 0);  // direct play keeps no score
  m->Key(kVkReturn);
  EXPECT_EQ(m->scene(), SceneId::kDirectPlayOption);
  m->Key(kVkEscape);
  EXPECT_EQ(quits_, 1);
}

TEST_F(SceneMachineTest, ADirectChartThatDoesNotLoadEndsTheGame) {
  const std::string missing = dir_.Path("charts/missing.bms");
  auto m = MakeMachine(missing);
  // A capture ends when its text is fetched, so each of the two messages needs a capture of its
  // own, begun before the step that prints it.
  testing::internal::CaptureStderr();
  // StartUp succeeds even though the chart is missing. The game ends only later, when the chart
  // load fails.
  ASSERT_TRUE(m->StartUp());
  // The player is told which file could not be read, before and after the
  // option screen.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read the chart " + missing),
            std::string::npos);
  ASSERT_EQ(m->scene(), SceneId::kDirectPlayOption);
  m->Key(kVkReturn);
  m->Key(kVkReturn);
  testing::internal::CaptureStderr();
  ShowFrameAndPass(*m);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot load the chart " + missing),
            std::string::npos);
  EXPECT_EQ(quits_, 1);
  EXPECT_NE(m->scene(), SceneId::kPlay);
}

TEST_F(SceneMachineTest, WithoutAPackageTheMenuOffersOnlyQuit) {
  GameServices s;
  // Only the clock and quit are set: with no content and no package directory the machine still
  // has to start and show its menu.
  s.clock = &clock_;
  s.quit = [this] { ++quits_; };
  SceneMachine m(std::move(s));
  ASSERT_TRUE(m.StartUp());
  EXPECT_EQ(m.scene(), SceneId::kPackageMenu);
  // With a single entry, moving down has nowhere to go, and Enter still quits.
  m.Key(kVkDown);
  m.Key(kVkReturn);
  EXPECT_EQ(quits_, 1);
  EXPECT_EQ(m.scene(), SceneId::kPackageMenu);
}

TEST_F(SceneMachineTest, AutoplayPlaysEveryNoteAndSavesNothing) {
  GameServices s;
  // Autoplay runs here on real time, so nothing has to be advanced. The clock is declared before
  // the machine that borrows it and is therefore destroyed after it.
  SteadyClock steady;
  s.clock = &steady;
  s.counters = &counters_;
  s.system_db = dbs_.system_db;
  s.hiscore_db = dbs_.hiscore_db;
  s.options = &options_;
  s.work_dir = root_ + "/quorel2_data/work";
  s.content = &content_;
  s.autoplay = true;
  // At 240 BPM a measure of four beats lasts 1 s, which keeps the real wait short.
  s.direct_chart = dir_.Write("short.bms", "#BPM 240\n#00011:01\n");
  SceneMachine m(std::move(s));
  ASSERT_TRUE(m.StartUp());
  m.Key(kVkReturn);
  m.Key(kVkReturn);
  // The fixture's helper would pass the manual clock's time, so the paint and the pass are done
  // here with the clock this machine uses.
  m.Paint(steady.NowMs());
  m.Pass(steady.NowMs());
  ASSERT_EQ(m.scene(), SceneId::kPlay);
  // One note at the start of measure 0: about 2 s of play.
  for (int i = 0; i < 1000 && !m.session().finish_requested(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  m.Pass(steady.NowMs());
  ASSERT_EQ(m.scene(), SceneId::kResult);
  EXPECT_EQ(m.current_status()->judge_count[0], 1);
  EXPECT_EQ(m.current_status()->result, 0);
  // A play by hand would have raised this to 1.
  EXPECT_EQ(counters_.total_playcount, 0);
}

TEST(LoadChartForPlayTest, APackedChartIsUnpackedInDirectPlayToo) {
  q2test::ScratchDir dir;
  const std::string chart = dir.Write("song/inner.bms", kChartA);
  // The archive is unpacked into this directory, so it is made before the load.
  std::filesystem::create_directories(dir.Path("quorel2_data/work"));
  std::string error;
  ASSERT_TRUE(ravo::PackArchive(dir.Path("song/packed.q2s"), {chart},
                                ravo::ArchiveSecretsOf(SecretSettings()), &error))
      << error;
  GameServices services;
  services.work_dir = dir.Path("quorel2_data/work");
  BranchConditions conditions;
  // Direct play names the file alone; the course and free mode give its
  // directory and name.
  for (const ChartLoadRequest& request : {ChartLoadRequest{"", dir.Path("song/packed.q2s")},
                                          ChartLoadRequest{dir.Path("song"), "packed.q2s"}}) {
    BMSPlayData data;
    ASSERT_TRUE(LoadChartForPlay(services, request, conditions, &data)) << request.chart_file;
    // Channel 11 of the chart holds two notes, so a count of 2 shows that the packed chart was
    // really read.
    EXPECT_EQ(data.lane(1, 1).count(), 2);
    EXPECT_TRUE(std::filesystem::is_empty(services.work_dir));  // emptied after the load
  }
}

TEST(ClearWorkDirectoryTest, RemovesOnlyPlainFilesDirectlyInside) {
  q2test::ScratchDir dir;
  dir.Write("work/a.bms", "x");
  dir.Write("work/b.wav", "x");
  dir.Write("work/sub/kept.txt", "x");
  dir.Write("outside/victim.txt", "x");
  // Neither link may be followed or removed: the first leads to a file outside, the second to a
  // whole directory.
  ASSERT_EQ(symlink(dir.Path("outside/victim.txt").c_str(), dir.Path("work/link").c_str()), 0);
  ASSERT_EQ(symlink(dir.Path("outside").c_str(), dir.Path("work/dirlink").c_str()), 0);
  // Two files are removed, a.bms and b.wav. The subdirectory and both links stay.
  EXPECT_EQ(ClearWorkDirectory(dir.Path("work")), 2);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("work/a.bms")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("work/sub/kept.txt")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("work/link")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("outside/victim.txt")));

  // A work directory that is a link, a file, or missing: nothing anywhere.
  ASSERT_EQ(symlink(dir.Path("outside").c_str(), dir.Path("worklink").c_str()), 0);
  EXPECT_EQ(ClearWorkDirectory(dir.Path("worklink")), 0);
  EXPECT_EQ(ClearWorkDirectory(dir.Path("outside/victim.txt")), 0);
  EXPECT_EQ(ClearWorkDirectory(dir.Path("missing")), 0);
  EXPECT_EQ(ClearWorkDirectory(""), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("outside/victim.txt")));
}

TEST(FillBranchConditionsTest, FlagsFollowTheBestRecordsPlayCounts) {
  SystemCondition counters;
  counters.judge_total1 = 11;
  counters.judge_total6 = 6;
  counters.notes_total = 40;
  counters.total_playcount = 9;
  counters.launch_count = 4;
  BMSHiScore best;
  best.play_count[3] = 1;  // one hard clear
  best.play_count[6] = 2;  // two failures
  best.judge_count[5] = 3;
  best.judge_count[6] = 4;
  best.score = 1234;
  best.play_rate = 87.5;
  best.max_combo = 55;
  const LocalTime now{2026, 12, 31, 23, 59, 0};
  BranchConditions c;
  FillBranchConditions(counters, best, now, &c);
  // A hard clear also counts as an easy clear and as a clear, so one entry at index 3 sets all of
  // these flags.
  EXPECT_TRUE(c.played);
  EXPECT_TRUE(c.cleared);
  EXPECT_TRUE(c.easy_cleared);
  EXPECT_TRUE(c.hard_cleared);
  EXPECT_FALSE(c.full_combo);
  EXPECT_FALSE(c.all_cool);
  // Misses are the sum of two judgements, 3 + 4 = 7, and plays the sum over all results, 1 + 2 =
  // 3.
  EXPECT_EQ(c.miss_count, 7);
  EXPECT_EQ(c.play_count, 3);
  EXPECT_EQ(c.total_perfect, 11);
  EXPECT_EQ(c.total_miss, 6);
  EXPECT_EQ(c.total_notes, 40);
  EXPECT_EQ(c.total_play_count, 9);
  EXPECT_EQ(c.launch_count, 4);
  EXPECT_EQ(c.best_score, 1234);
  EXPECT_DOUBLE_EQ(c.hit_rate, 87.5);
  EXPECT_EQ(c.best_max_combo, 55);
  EXPECT_EQ(c.now.minute, 59);

  BMSHiScore failed_only;
  failed_only.play_count[6] = 1;
  // The same conditions are filled again on purpose: easy_cleared is still true from the first
  // call and has to be set back.
  FillBranchConditions(counters, failed_only, now, &c);
  EXPECT_TRUE(c.played);
  EXPECT_FALSE(c.easy_cleared);
}

}  // namespace
}  // namespace q2
