// The real game, headless, in this process: a runtime tree made by the
// content tool, the headless platform (an offscreen device, a silent sound
// device, a manual clock, scripted input), the real main loop and scene
// machine. A script plays as a player would: menu keys when a scene has
// been reached, and the notes' keys at their due times, handed to the input
// devices stamped with those times as a real key change is stamped when it
// is read. The script moves the game's clock a step each pass, and during
// play waits for the input thread to judge each key change before the clock
// goes on, so a run is faster than real time and its result does not depend
// on how fast this machine is. The test checks the scenes reached, the
// databases and a golden event log.
//
// Set Q2_UPDATE_GOLDEN=1 to rewrite the golden files from a run.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/game.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "app/win_cmd_line.h"
#include "base/sha1.h"
#include "chart/bms_play_data.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_row.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "platform/clock.h"
#include "platform/input_codes.h"
#include "platform/random.h"
#include "play/layout_key_assign.h"
#include "play/play_context.h"
#include "play/play_key_assign.h"
#include "play/play_session.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Notes on four of the nine buttons and a long note, 150 BPM.
const char kDirectChart[] =
    "#PLAYER 1\n#GENRE Test\n#TITLE Direct Run\n#ARTIST Scripted\n#BPM 150\n"
    "#PLAYLEVEL 2\n#DIFFICULTY 2\n#RANK 2\n"
    "#00111:01000100\n#00112:00010000\n#00115:00000001\n#00122:0100\n"
    "#00251:0101\n";

// One scripted key for `scene`. The keys of one scene are pressed in their
// order, one each time the scene has been current (or since the last key)
// for 60 ms of game time; a scene shown again goes on with its next key.
// With `input_code` set, the step is a press and release of that input code
// handed to the input devices instead (the headless platform has no
// keyboard map from keys to codes).
struct ScriptStep {
  SceneId scene;
  SDL_Keycode key;
  int input_code = -1;
};

class GameScript {
 public:
  // The game's clock moves this much each main-loop pass.
  static constexpr uint32_t kStepMs = 2;
  // A run that has not ended after this much game time is stuck.
  static constexpr uint32_t kMaxRunMs = 10 * 60 * 1000;

  // `key_file`, when given, is the key file whose codes the player presses
  // (read when a play starts) instead of the game's own key assignment.
  explicit GameScript(const std::vector<ScriptStep>& steps, std::string key_file = "")
      : key_file_(std::move(key_file)) {
    for (const ScriptStep& step : steps) keys_[size_t(SceneNumber(step.scene))].push_back(step);
  }

  void OnPass(Game& game, uint32_t now) {
    ManualClock& clock = *game.platform.manual_clock();
    if (!started_) {
      started_ = true;
      start_ = now;
    }
    SceneMachine* m = game.scene_machine();
    const SceneId scene = m ? m->scene() : SceneId::kStartUp;
    if (scene != scene_) {
      scene_ = scene;
      arrived_ = now;
      presses_.clear();
      next_press_ = 0;
      if (scene_ == SceneId::kPlay) {
        PlayKeyAssign from_file;
        if (!key_file_.empty()) {
          EXPECT_TRUE(from_file.Load(key_file_)) << key_file_;
        }
        PlanPresses(
            *m, key_file_.empty() ? game.layout_key_assign.For(m->chart().info.layout) : from_file);
      }
    }
    if (scene_ == SceneId::kPlay) {
      while (next_press_ < presses_.size() &&
             static_cast<int32_t>(now - presses_[next_press_].ms) >= 0) {
        // Handed to the input devices with their due time as stamp, as a
        // device's change is stamped when it is read; the clock waits until
        // the input thread has judged it.
        if (!m->session().running()) break;  // the play has ended by itself
        const Press& p = presses_[next_press_++];
        game.platform.key_changes.Inject(InputChange{p.ms, p.code, p.down});
        for (int waited_ms = 0; !game.platform.key_changes.WaitUntilJudged(10); waited_ms += 10) {
          if (!m->session().running()) break;
          if (waited_ms > 10000) {
            ADD_FAILURE() << "the change at " << p.ms << " was not judged";
            break;
          }
        }
      }
    }
    std::deque<ScriptStep>& keys = keys_[size_t(SceneNumber(scene_))];
    if (!keys.empty() && static_cast<int32_t>(now - arrived_) >= 60) {
      const ScriptStep& step = keys.front();
      if (step.input_code >= 0) {
        for (const bool down : {true, false}) {
          game.platform.input.InjectChange(InputChange{TimeGetTime(), step.input_code, down});
        }
      } else {
        game.platform.PushKey(step.key);
      }
      keys.pop_front();
      arrived_ = now;  // a second key in the same scene waits again
    }
    if (now - start_ > kMaxRunMs) {
      ADD_FAILURE() << "the run is stuck in scene " << SceneNumber(scene_);
      game.Quit();
    }
    clock.Advance(kStepMs);
  }

 private:
  struct Press {
    uint32_t ms;
    int code;  // input code
    bool down;
  };

  // `keys`: the assignment of the chart's layout the play uses.
  void PlanPresses(SceneMachine& m, const PlayKeyAssign& keys) {
    PlayContext& play = m.play();
    // The play threads run already: the chart is read under the play lock.
    std::lock_guard<std::mutex> hold(m.session().lock());
    for (int side = 1; side <= 2; ++side) {
      for (int lane = 0; lane < kLaneCount; ++lane) {
        const int code = keys.Codes(side, lane)[0];
        if (code < 0) continue;
        for (const PlayObject& note : m.chart().lane(side, lane).objects) {
          if (note.kind != 0) continue;
          const uint32_t due =
              play.start_ms + uint32_t(play.time_map.TimeAtPosition(note.position) + 0.5);
          const uint32_t end =
              note.is_long_note()
                  ? play.start_ms + uint32_t(play.time_map.TimeAtPosition(note.end_position))
                  : due + 40;
          presses_.push_back({due, code, true});
          presses_.push_back({end, code, false});
        }
      }
    }
    std::stable_sort(presses_.begin(), presses_.end(),
                     [](const Press& a, const Press& b) { return int32_t(a.ms - b.ms) < 0; });
  }

  std::array<std::deque<ScriptStep>, kSceneIdCount> keys_;
  std::string key_file_;
  SceneId scene_ = SceneId::kStartUp;
  bool started_ = false;
  uint32_t start_ = 0;
  uint32_t arrived_ = 0;
  std::vector<Press> presses_;
  size_t next_press_ = 0;
};

// Runs a headless game in `root` with `args` (one argument a line) and
// `script`; `log` receives the machine's event log. The game's exit code.
int RunGame(const std::string& root, const std::string& args, const std::vector<ScriptStep>& script,
            std::string* log, const std::string& key_file = "") {
  GameScript driver(script, key_file);
  SeededRandom random(1);
  GameHooks hooks;
  hooks.pass_observer = [&driver](Game& game, uint32_t now) { driver.OnPass(game, now); };
  hooks.event_log = [log](std::string_view line) {
    log->append(line);
    log->push_back('\n');
  };
  hooks.random = &random;
  // The arguments become the command text as the game's entry makes it
  // (relative chart paths resolved against this process's directory), with
  // the tree's own program path as token 0.
  std::vector<std::string> words;
  std::istringstream in(args);
  for (std::string word; std::getline(in, word, '\n');) words.push_back(word);
  std::vector<const char*> argv = {"quorel2"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  const std::string all = CommandTextFromArgs(int(argv.size()), argv.data());
  const std::string program_only = CommandTextFromArgs(1, argv.data());
  const std::string command = "\"" + root + "/quorel2\"" + all.substr(program_only.size());
  Game game(command, PlatformKind::kHeadless, std::move(hooks));
  if (game.Open()) RunMainLoop(game);
  return game.exit_code();
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Compares `text` with the golden file `name` (or rewrites it).
void ExpectGolden(const std::string& name, const std::string& text) {
  const std::string path = std::string(Q2_SOURCE_DIR) + "/tests/app/golden/" + name;
  if (std::getenv("Q2_UPDATE_GOLDEN")) {
    std::ofstream(path) << text;
    return;
  }
  EXPECT_EQ(text, ReadText(path)) << "golden file " << path;
}

// Replaces every plain chart file of the package with a short chart of the
// same name (one measure of notes on the nine buttons at 240 BPM), so each
// play lasts a few seconds; lists, conditions, skins and sounds stay as
// the content tool made them.
void ShortenCharts(const std::string& package_dir) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(package_dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".bms" && ext != ".bme" && ext != ".bml" && ext != ".pms") continue;
    const std::string title = entry.path().stem().string();
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc)
        << "#PLAYER 1\n#TITLE " << title << "\n#BPM 240\n#PLAYLEVEL 3\n#DIFFICULTY 2\n"
        << "#00111:01000000\n#00112:00010000\n#00113:00000100\n#00114:00000001\n"
        // A mine on side 2's lane 2 keeps the chart a nine-button one (its
        // key file is the one the settings screen edits); nothing presses it.
        << "#001E2:00000001\n";
  }
}

// Every high-score row of the run: each must carry a valid seal.
std::vector<BMSHiScore> StoredScores(Database* db) {
  std::vector<std::string> hashes;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db->handle(), "SELECT bms_hash, score_hash FROM bmsscore_002", -1, &stmt,
                     nullptr);
  std::vector<std::pair<std::string, std::string>> rows;
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                      reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
  }
  sqlite3_finalize(stmt);
  std::vector<BMSHiScore> scores;
  for (const auto& [hash, seal] : rows) {
    BMSHiScore score;
    score.Load(db, hash, kPlayerKey);
    EXPECT_EQ(score.ComputeSeal(), seal) << hash;
    scores.push_back(score);
  }
  return scores;
}

class GameRun : public ::testing::Test {
 protected:
  // The content tool makes one runtime tree per test binary; each test
  // plays in a copy of it.
  static void SetUpTestSuite() {
    tree_ = new q2test::ScratchDir;
    const std::string command = std::string(Q2CONTENT_PATH) + " '" + tree_->path() + "' >/dev/null";
    tree_made_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  void SetUp() override {
    here_ = std::filesystem::current_path();
    ASSERT_TRUE(tree_made_);
    std::filesystem::copy(tree_->path(), dir_.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }

  // The run's event log; `exit_code` receives the game's exit code.
  // `key_file`: see GameScript.
  std::string Run(const std::string& args, const std::vector<ScriptStep>& script,
                  int* exit_code = nullptr, const std::string& key_file = "") {
    std::string log;
    const int code = RunGame(dir_.path(), args, script, &log, key_file);
    // The game changed into its own directory.
    std::filesystem::current_path(here_);
    if (exit_code) {
      *exit_code = code;
    } else {
      EXPECT_EQ(code, 0);
    }
    return log;
  }

  static inline q2test::ScratchDir* tree_ = nullptr;
  static inline bool tree_made_ = false;
  std::filesystem::path here_;
  q2test::ScratchDir dir_;
};

TEST_F(GameRun, DirectPlayOfACommandLineChartThroughTheTestPlayScreen) {
  dir_.Write("songs/direct.bms", kDirectChart);
  // Started from the tree's parent with a relative path: it must still be
  // found once the game has moved into its own directory.
  const std::string parent = dir_.path().substr(0, dir_.path().find_last_of('/'));
  const std::string relative = dir_.path().substr(parent.size() + 1) + "/songs/direct.bms";
  const std::filesystem::path here = std::filesystem::current_path();
  ASSERT_EQ(chdir(parent.c_str()), 0);
  const std::string log = Run(relative, {
                                            {SceneId::kDirectPlayOption, SDLK_DOWN},
                                            {SceneId::kDirectPlayOption, SDLK_RIGHT},
                                            {SceneId::kDirectPlayOption, SDLK_RETURN},
                                            {SceneId::kLoading, SDLK_RETURN},
                                            {SceneId::kResult, SDLK_RETURN},
                                            {SceneId::kDirectPlayOption, SDLK_ESCAPE},
                                        });
  std::filesystem::current_path(here);
  ExpectGolden("direct_play_run.txt", log);

  // Direct play counts the play but keeps no high score.
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(dir_.path()));
  SystemCondition counters;
  counters.Load(dbs.system_db);
  EXPECT_EQ(counters.total_playcount, 1);
  EXPECT_GT(counters.notes_total, 0);
  // Every note pressed on time: perfect, every one.
  EXPECT_EQ(counters.judge_total1, counters.notes_total);
  BMSHiScore best;
  best.Load(dbs.hiscore_db, Sha1OfFile(dir_.Path("songs/direct.bms")), kPlayerKey);
  EXPECT_EQ(best.TotalPlays(), 0);
}

TEST_F(GameRun, ADirectPlayChartOfAnyPathLengthPlays) {
  // 4,000 characters, deeper than any fixed path buffer of 260 or 1024.
  std::string folder = dir_.path();
  while (folder.size() < 4000 - 12) folder += "/" + std::string(200, 'd');
  folder.resize(4000 - 12);
  const std::string chart = folder + "/direct.bms";
  ASSERT_EQ(chart.size(), 3999u);
  std::filesystem::create_directories(folder);
  std::ofstream(chart) << kDirectChart;
  int exit_code = -1;
  const std::string log = Run(chart,
                              {
                                  {SceneId::kDirectPlayOption, SDLK_RETURN},
                                  {SceneId::kLoading, SDLK_RETURN},
                                  {SceneId::kResult, SDLK_RETURN},
                                  {SceneId::kDirectPlayOption, SDLK_ESCAPE},
                              },
                              &exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_NE(log.find("scene 7 -> 8"), std::string::npos) << log;
}

TEST_F(GameRun, ADirectPlayChartThatCannotBeReadOrLoadedEndsWithOne) {
  // Unreadable (a folder): the test-play screen opens, as before, and the
  // game then ends with 1; a missing chart is taken on to the load, which
  // fails and ends the game with 1.
  std::filesystem::create_directories(dir_.Path("songs/folder.bms"));
  int exit_code = -1;
  Run(dir_.Path("songs/folder.bms"), {{SceneId::kDirectPlayOption, SDLK_ESCAPE}}, &exit_code);
  EXPECT_EQ(exit_code, 1);
  exit_code = -1;
  Run(dir_.Path("songs/missing.bms"),
      {{SceneId::kDirectPlayOption, SDLK_RETURN}, {SceneId::kLoading, SDLK_RETURN}}, &exit_code);
  EXPECT_EQ(exit_code, 1);
}

TEST_F(GameRun, WithoutAPackageTheMenuOffersOnlyQuit) {
  std::filesystem::remove_all(dir_.Path("Paper Parade 3"));
  const std::vector<ScriptStep> script = {{SceneId::kPackageMenu, SDLK_DOWN},
                                          {SceneId::kPackageMenu, SDLK_RETURN}};
  const std::string log = Run("", script);
  EXPECT_EQ(log, "music 0\nscene 0 -> 2\nkey 0x28\neffect 0\nkey 0x0D\nquit\n");
  // A second game in the same process, one after the other, plays the same.
  EXPECT_EQ(Run("", script), log);
}

TEST_F(GameRun, AnUnusableDataFolderRefusesTheStartAndKeepsTheFile) {
  // The data folder is a file: no database can be made in it.
  std::filesystem::remove_all(dir_.Path("quorel2_data/data"));
  dir_.Write("quorel2_data/data", "not a folder");
  int exit_code = -1;
  const std::string log = Run("", {{SceneId::kPackageMenu, SDLK_ESCAPE}}, &exit_code);
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(log, "");  // the scene machine never started
  EXPECT_EQ(q2test::ReadFileBytes(dir_.Path("quorel2_data/data")), "not a folder");
}

TEST_F(GameRun, FreeModeFromTheMenuToAResultAndBack) {
  ShortenCharts(dir_.Path("Paper Parade 3"));
  const std::string log = Run("", {
                                      {SceneId::kPackageMenu, SDLK_DOWN},
                                      {SceneId::kPackageMenu, SDLK_RETURN},
                                      {SceneId::kSelect, SDLK_RETURN},  // into the first folder
                                      {SceneId::kSelect, SDLK_RETURN},
                                      {SceneId::kLoading, SDLK_SPACE},
                                      {SceneId::kLoading, SDLK_DOWN},
                                      {SceneId::kLoading, SDLK_DOWN},
                                      {SceneId::kLoading, SDLK_RIGHT},
                                      {SceneId::kLoading, SDLK_RETURN},
                                      {SceneId::kLoading, SDLK_RETURN},
                                      {SceneId::kResult, SDLK_RETURN},
                                      {SceneId::kSelect, SDLK_ESCAPE},  // out of the folder
                                      {SceneId::kSelect, SDLK_ESCAPE},
                                      {SceneId::kPackageMenu, SDLK_ESCAPE},
                                  });
  ExpectGolden("free_mode_run.txt", log);
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(dir_.path()));
  const std::vector<BMSHiScore> scores = StoredScores(dbs.hiscore_db);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].TotalPlays(), 1);
  EXPECT_EQ(scores[0].result, 0);  // every note pressed on time: all cool
  SystemCondition counters;
  counters.Load(dbs.system_db);
  EXPECT_EQ(counters.total_playcount, 1);
  EXPECT_EQ(counters.notes_total, 4);
}

// A 7-key chart, the only one left in the free mode (the bonus chart
// removed too), from the
// select screen to its result: its notes on the turntable and keys 1-7 are
// pressed on the keys of the 7-key file (the script takes the key of each
// lane from the assignment the play uses), and every one is perfect.
TEST_F(GameRun, FreeModeSevenKeyChartFromSelectToResult) {
  const std::string charts = dir_.Path("Paper Parade 3/charts");
  for (const auto& entry : std::filesystem::directory_iterator(charts)) {
    if (entry.path().filename() != "rail_lights") std::filesystem::remove_all(entry.path());
  }
  std::filesystem::remove_all(dir_.Path("Paper Parade 3/bonus"));
  dir_.Write("Paper Parade 3/charts/rail_lights/rail_lights.bme",
             "#PLAYER 1\n#TITLE Rail Lights\n#BPM 240\n#PLAYLEVEL 3\n#DIFFICULTY 2\n"
             "#00116:01000000\n#00111:00010000\n#00112:00000100\n#00113:00000001\n"
             "#00214:01000000\n#00215:00010000\n#00218:00000100\n#00219:00000001\n"
             "#00256:01000100\n");
  const std::string log = Run("", {
                                      {SceneId::kPackageMenu, SDLK_DOWN},
                                      {SceneId::kPackageMenu, SDLK_RETURN},
                                      {SceneId::kSelect, SDLK_RETURN},  // into the first folder
                                      {SceneId::kSelect, SDLK_RETURN},
                                      {SceneId::kLoading, SDLK_RETURN},
                                      {SceneId::kResult, SDLK_RETURN},
                                      {SceneId::kSelect, SDLK_ESCAPE},  // out of the folder
                                      {SceneId::kSelect, SDLK_ESCAPE},
                                      {SceneId::kPackageMenu, SDLK_ESCAPE},
                                  });
  EXPECT_THAT(log, ::testing::HasSubstr("scene 7 -> 8"));
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(dir_.path()));
  const std::vector<BMSHiScore> scores = StoredScores(dbs.hiscore_db);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].result, 0);  // all cool
  SystemCondition counters;
  counters.Load(dbs.system_db);
  EXPECT_EQ(counters.notes_total, 9);
  EXPECT_EQ(counters.judge_total1, 9);
  // The library row holds the layout.
  BMSInfoData row;
  ASSERT_TRUE(LoadRow(&row, dbs.bmsinfo_db,
                      Sha1OfFile(dir_.Path("Paper Parade 3/charts/rail_lights/rail_lights.bme"))));
  EXPECT_EQ(row.layout, GameLayout::k7Key);
}

TEST_F(GameRun, AKeyReboundOnTheSettingsScreenIsSavedAndPlaysItsLane) {
  ShortenCharts(dir_.Path("Paper Parade 3"));
  constexpr int kDikQ = 0x10;
  const std::string log = Run("",
                              {
                                  {SceneId::kPackageMenu, SDLK_DOWN},
                                  {SceneId::kPackageMenu, SDLK_DOWN},
                                  {SceneId::kPackageMenu, SDLK_RETURN},
                                  {SceneId::kSettings, SDLK_DOWN},
                                  {SceneId::kSettings, SDLK_DOWN},
                                  {SceneId::kSettings, SDLK_RETURN},  // lane 1: new key
                                  {SceneId::kSettings, SDLK_UNKNOWN, kDikQ},
                                  {SceneId::kSettings, SDLK_ESCAPE},
                                  {SceneId::kPackageMenu, SDLK_UP},
                                  {SceneId::kPackageMenu, SDLK_RETURN},
                                  {SceneId::kSelect, SDLK_RETURN},  // into the first folder
                                  {SceneId::kSelect, SDLK_RETURN},
                                  {SceneId::kLoading, SDLK_RETURN},
                                  {SceneId::kResult, SDLK_RETURN},
                                  {SceneId::kSelect, SDLK_ESCAPE},  // out of the folder
                                  {SceneId::kSelect, SDLK_ESCAPE},
                                  {SceneId::kPackageMenu, SDLK_ESCAPE},
                              },
                              nullptr, dir_.Path("quorel2_data/settings/input/9BUTTON.xml"));
  EXPECT_NE(log.find("scene 2 -> 10"), std::string::npos) << log;
  EXPECT_NE(log.find("scene 10 -> 2"), std::string::npos) << log;
  ASSERT_NE(log.find("scene 7 -> 8"), std::string::npos) << log;
  // The key file holds Q for lane 1 (channel 11), the shipped comments kept.
  PlayKeyAssign saved;
  ASSERT_TRUE(saved.Load(dir_.Path("quorel2_data/settings/input/9BUTTON.xml")));
  EXPECT_EQ(saved.Codes(1, 1)[0], kDikQ);
  EXPECT_NE(ReadText(dir_.Path("quorel2_data/settings/input/9BUTTON.xml")).find("<!--"),
            std::string::npos);
  // The player pressed the key file's codes (Q for lane 1): every note was
  // hit, so the game plays with the new key without a restart.
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(dir_.path()));
  const std::vector<BMSHiScore> scores = StoredScores(dbs.hiscore_db);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].result, 0);
}

TEST_F(GameRun, ASettingChangedOnTheScreenIsSavedAndReadBackByTheNextStart) {
  const std::string log = Run("", {
                                      {SceneId::kPackageMenu, SDLK_DOWN},
                                      {SceneId::kPackageMenu, SDLK_DOWN},
                                      {SceneId::kPackageMenu, SDLK_RETURN},
                                      {SceneId::kSettings, SDLK_RIGHT},  // offsets
                                      {SceneId::kSettings, SDLK_DOWN},
                                      {SceneId::kSettings, SDLK_RETURN},  // type the judge offset
                                      {SceneId::kSettings, SDLK_2},
                                      {SceneId::kSettings, SDLK_4},
                                      {SceneId::kSettings, SDLK_RETURN},
                                      {SceneId::kSettings, SDLK_ESCAPE},
                                      {SceneId::kPackageMenu, SDLK_ESCAPE},
                                  });
  EXPECT_NE(log.find("scene 10 -> 2"), std::string::npos) << log;
  const Settings settings = ReadSettings(dir_.Path("quorel2_data/settings/system.xml"));
  EXPECT_EQ(settings.timing.judge_offset_ms, 24);
  EXPECT_EQ(settings.game.judge_offset_ms, 24);
  EXPECT_TRUE(settings.warnings.empty());
}

TEST_F(GameRun, APlayOnAFullDiskShowsItsResultSaysTheLostWritesAndKeepsWhatWasStored) {
  ShortenCharts(dir_.Path("Paper Parade 3"));
  const std::vector<ScriptStep> free_play = {
      {SceneId::kPackageMenu, SDLK_DOWN},   {SceneId::kPackageMenu, SDLK_RETURN},
      {SceneId::kSelect, SDLK_RETURN},      {SceneId::kSelect, SDLK_RETURN},
      {SceneId::kLoading, SDLK_RETURN},     {SceneId::kResult, SDLK_RETURN},
      {SceneId::kSelect, SDLK_ESCAPE},      {SceneId::kSelect, SDLK_ESCAPE},
      {SceneId::kPackageMenu, SDLK_ESCAPE},
  };
  const std::string first = Run("", free_play);  // on a disk with room
  ASSERT_NE(first.find("scene 7 -> 8"), std::string::npos) << first;

  // The same play again with the data folder on a full disk.
  q2test::SetDiskFull(dir_.Path("quorel2_data/data"));
  testing::internal::CaptureStderr();
  int exit_code = -1;
  const std::string second = Run("", free_play, &exit_code);
  const std::string err = testing::internal::GetCapturedStderr();
  q2test::SetDiskFull("");
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(second, first) << "the game goes on as it did with room";
  const std::string data = dir_.Path("quorel2_data/data/");
  for (const std::string& line :
       {data + "system: the system counters are not written: database or disk is full\n",
        data + "hiscoredata: the high score is not written: database or disk is full\n"}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << "in:\n" << err;
  }

  // Everything the first run stored is there, sealed as it was.
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(dir_.path()));
  const std::vector<BMSHiScore> scores = StoredScores(dbs.hiscore_db);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].TotalPlays(), 1);
  SystemCondition counters;
  counters.Load(dbs.system_db);
  EXPECT_EQ(counters.total_playcount, 1);
}

TEST_F(GameRun, StandardCourseToTheTotalResult) {
  ShortenCharts(dir_.Path("Paper Parade 3"));
  std::vector<ScriptStep> script = {{SceneId::kPackageMenu, SDLK_RETURN}};
  for (int i = 0; i < 5; ++i) {
    script.push_back({SceneId::kSelect, SDLK_RETURN});
    script.push_back({SceneId::kLoading, SDLK_RETURN});
    script.push_back({SceneId::kResult, SDLK_RETURN});
  }
  script.push_back({SceneId::kTotalResult, SDLK_RETURN});
  script.push_back({SceneId::kPackageMenu, SDLK_ESCAPE});
  const std::string log = Run("", script);
  // Every play reached its result, and the course its total.
  EXPECT_THAT(log, ::testing::HasSubstr("scene 8 -> 9"));
  EXPECT_THAT(log, ::testing::HasSubstr("scene 9 -> 2"));
  // The one-chart stage went straight from the result before it to its
  // loading, without a key.
  EXPECT_THAT(log, ::testing::HasSubstr("scene 8 -> 3\nmusic stop\nscene 3 -> 5"));
  // Stage 1 cleared with a high rate jumps over stage 2: four plays for
  // five stages, each counted and kept with a valid seal.
  size_t plays = 0;
  for (size_t at = log.find("\nresult\n"); at != std::string::npos;
       at = log.find("\nresult\n", at + 1)) {
    ++plays;
  }
  EXPECT_EQ(plays, 4u);
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(dir_.path()));
  SystemCondition counters;
  counters.Load(dbs.system_db);
  EXPECT_EQ(counters.total_playcount, 4);
  int kept = 0;
  for (const BMSHiScore& score : StoredScores(dbs.hiscore_db)) kept += score.TotalPlays();
  EXPECT_EQ(kept, 4);
}

}  // namespace
}  // namespace q2
