// The default package as the content tool writes it, read and walked
// through by the package and its modes: the menu, the sounds, a course with
// its jump and its last stage, and the free mode with its locked chart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/smart_change_directory.h"
#include "library/bms_hi_score.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "modes/package.h"
#include "platform/ogg_decoder.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// The content tree is made once for the suite and shared; the databases, counters, device and
// loaded package are new for each test, so unlocks and course progress do not carry over.
class DefaultPackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new q2test::ScratchDir;
    // Only recorded here; SetUp asserts it, so each test reports the failed generation itself.
    generated_ = q2test::CopyContentTree(tree_->path());
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(generated_) << "q2content failed";
    fs::create_directories(work_);
    ASSERT_TRUE(dbs_.Open(data_.path()));
    device_ = GraphicsDevice::CreateOffscreen();
    ASSERT_NE(device_, nullptr);
    SmartChangeDirectory guard;
    // The package file is given relative to the tree, so the working directory is moved there
    // before Load.
    ASSERT_TRUE(ChangeDirectoryStepwise(tree_->path()));
    package_.Load("Paper Parade 3/package.xml", tree_->path(), work_, device_.get());
  }

  // Builds `list` under `base` as the scene flow does.
  void Build(BMSInfoList* list, const std::string& base, const CourseStatus* course) {
    // The counters go in by address, so a play count changed by a test is seen at the next Build.
    list->Build(base, work_, dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey, course, &counters_);
  }

  static std::vector<std::string> Titles(const BMSInfoList& list) {
    std::vector<std::string> titles;
    for (const auto& entry : list.entries) titles.push_back(entry->info.title);
    return titles;
  }

  static q2test::ScratchDir* tree_;
  static bool generated_;
  q2test::ScratchDir data_;
  // Members are initialised in the order of declaration, so this must stay after data_, whose path
  // it uses.
  std::string work_ = data_.Path("quorel2_data/work");
  DatabaseSet dbs_;
  SystemCondition counters_;
  // Declared before package_, and so destroyed after it: Load hands the package a plain pointer to
  // this device.
  std::unique_ptr<GraphicsDevice> device_;
  Package package_;
};

q2test::ScratchDir* DefaultPackageTest::tree_ = nullptr;
bool DefaultPackageTest::generated_ = false;

TEST_F(DefaultPackageTest, MenuPicturesAndSounds) {
  EXPECT_EQ(package_.name, "Paper Parade 3");
  EXPECT_EQ(package_.package_dir, tree_->Path("Paper Parade 3"));
  EXPECT_NE(package_.menu_skin, nullptr);
  EXPECT_NE(package_.banner_texture, nullptr);
  EXPECT_NE(package_.background_texture, nullptr);
  ASSERT_NE(package_.standard, nullptr);
  ASSERT_NE(package_.free_mode, nullptr);
  EXPECT_EQ(package_.menu_cursor, kMenuStandard);

  OggDecoder ogg;
  ASSERT_TRUE(ogg.Init());
  auto sound_device = SoundDevice::CreateSilent();
  {
    SmartChangeDirectory guard;
    ASSERT_TRUE(ChangeDirectoryStepwise(package_.package_dir));
    package_.sound.Load(sound_device.get(), &ogg);
  }
  for (int i = 0; i < kSystemEffectCount; ++i) {
    EXPECT_NE(package_.sound.effect_buffer[i], nullptr) << kSystemEffectFiles[i];
  }
  for (int i = 0; i < kSystemTuneCount; ++i) {
    // One music_buffer serves all tunes, so each has to be checked before the next PlayMusic.
    package_.sound.PlayMusic(i);
    ASSERT_NE(package_.sound.music_buffer, nullptr) << kSystemTuneFiles[i];
    EXPECT_TRUE(package_.sound.music_buffer->IsPlaying());
  }
  package_.sound.StopMusic();
}

TEST_F(DefaultPackageTest, CourseJumpsOnAGoodFirstStageAndEndsAfterItsLastStage) {
  Standard& course = *package_.standard;
  ASSERT_GE(course.stages.size(), 4u);
  course.Start(device_.get(), work_);
  course.MakePlaySkins(device_.get(), work_);
  EXPECT_NE(course.play_skin, nullptr);
  EXPECT_NE(course.select_skin, nullptr);
  EXPECT_NE(course.total_result_skin, nullptr);

  // Each stage: its list, then a play of it that clears with 95 %.
  std::vector<int> visited;
  std::vector<int> counts;
  bool more = true;
  // The limit of 10 ends the loop should Advance keep returning true; the check on `more` then
  // fails instead of the test hanging.
  for (int guard = 0; more && guard < 10; ++guard) {
    StandardStageData* stage = course.CurrentStage();
    ASSERT_NE(stage, nullptr);
    visited.push_back(course.current_stage);
    const CourseStatus status = course.GetCourseStatus();
    // The first stage has no earlier result to judge by, so its list is built without a course
    // status; later stages get the one taken just above.
    Build(&stage->list, course.standard_dir, course.current_stage > 0 ? &status : nullptr);
    counts.push_back(stage->list.Count());
    ASSERT_GT(stage->list.Count(), 0) << "stage " << course.current_stage + 1;
    stage->status = BMSPlayStatus();
    stage->status.result = kResultClear;
    // The judge counts add up to notes_count, 90 + 10 = 100, and play_rate is in hundredths of a
    // percent: 9500 is 95 %.
    stage->status.notes_count = 100;
    stage->status.judge_count[kJudgePerfect] = 90;
    stage->status.judge_count[kJudgeGreat] = 10;
    stage->status.max_combo = 100;
    stage->status.play_rate = 9500;
    stage->status.score = 100000;
    more = course.Advance(&counters_);
  }
  EXPECT_FALSE(more);
  ASSERT_GE(visited.size(), 2u);
  EXPECT_EQ(visited[0], 0);
  // Index 1 would be the next stage in order, so 2 or more means that at least one was skipped.
  EXPECT_GT(visited[1], 1) << "a strong first stage jumps ahead";
  EXPECT_TRUE(course.stages[static_cast<size_t>(visited.back())]->finalstage);
  EXPECT_EQ(counts.back(), 2) << "a strong stage before the last unlocks its bonus chart";

  course.ComputeTotals();
  // Only played stages count: three visits give 300 notes, however many stages the course holds.
  // The rate is not summed, so stages of 9500 each give 9500.
  EXPECT_EQ(course.course_totals.notes_count, 100 * static_cast<int>(visited.size()));
  EXPECT_DOUBLE_EQ(course.course_totals.play_rate, 9500);
  course.End();
  EXPECT_EQ(course.play_skin, nullptr);
  EXPECT_EQ(course.current_stage, 0);
}

TEST_F(DefaultPackageTest, FreeModeListsTheSearchedChartsAndKeepsTheBonusLocked) {
  FreeMode& mode = *package_.free_mode;
  // The second pass enters again after End; a list that kept its old entries would hold more than
  // 9.
  for (int entry = 0; entry < 2; ++entry) {
    mode.Start(device_.get(), work_);
    EXPECT_NE(mode.select_skin, nullptr);
    mode.MakePlaySkins(device_.get(), work_);
    Build(&mode.list, mode.freemode_dir, nullptr);
    EXPECT_EQ(mode.list.Count(), 9) << "entry " << entry;
    // A play skin of the package's for every layout.
    for (GameLayout layout : AllGameLayouts()) {
      ASSERT_NE(mode.PlaySkinFor(layout), nullptr);
      // The layout is compared too, because a mode can fall back to its general skin where a
      // layout has none of its own.
      EXPECT_EQ(mode.PlaySkinFor(layout)->layout(), layout);
    }
    int seven = 0, fourteen = 0;
    for (const auto& entry_chart : mode.list.entries) {
      seven += entry_chart->info.layout == GameLayout::k7Key;
      fourteen += entry_chart->info.layout == GameLayout::k14Key;
    }
    EXPECT_EQ(seven, 2);
    EXPECT_EQ(fourteen, 1);
    for (const std::string& title : Titles(mode.list))
      EXPECT_EQ(title.find("Encore"), std::string::npos);
    mode.End();
  }
  // Enough plays unlock it.
  counters_.total_playcount = 10;
  // The counter is looked at when the list is built, so the mode is entered and built again; the
  // bonus chart takes the count from 9 to 10.
  mode.Start(device_.get(), work_);
  Build(&mode.list, mode.freemode_dir, nullptr);
  EXPECT_EQ(mode.list.Count(), 10);
  mode.End();
}

}  // namespace
}  // namespace q2
