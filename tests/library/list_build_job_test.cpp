// A list build on the worker pool while another thread watches it, stops it
// and takes the list: the same list as a build on the calling thread, and a
// stopped build keeps every row it had stored.
#include "library/list_build_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "library/bms_info_row.h"
#include "library/database.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

class ListBuildJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dbs_.Open(root_.path()));
    for (int i = 0; i < 400; ++i) {
      root_.Write("lib/f" + std::to_string(i / 40) + "/c" + std::to_string(i) + ".bms",
                  "#TITLE job " + std::to_string(i) + "\n#BPM 140\n#PLAYLEVEL 4\n#00111:01\n");
    }
    root_.Write("mode/list.xml", "<bmslist><bms><file>../lib/f0/c0.bms</file></bms></bmslist>");
  }

  ListBuildRequest Request() {
    ListBuildRequest request;
    request.base_dir = root_.Path("mode");
    request.work_dir = root_.Path("work");
    request.bmsinfo_db = dbs_.bmsinfo_db;
    request.hiscore_db = dbs_.hiscore_db;
    request.player_key = kPlayerKey;
    return request;
  }

  void Configure(BMSInfoList* list) {
    list->list_files = {"list.xml"};
    list->search_dirs = {root_.Path("lib")};
  }

  static std::vector<std::string> Listed(const BMSInfoList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.entries) out.push_back(e->info.bms_hash + e->info.title);
    return out;
  }

  q2test::ScratchDir root_;
  DatabaseSet dbs_;
};

TEST_F(ListBuildJobTest, WatchedBuildGivesTheListOfABuildHere) {
  BMSInfoList watched;
  Configure(&watched);
  ListBuildJob job;
  job.Start(&watched, Request());
  int64_t last_read = 0;
  while (!job.Wait(1)) {
    // What a drawing main loop reads every frame.
    const int64_t read = job.progress()->read();
    EXPECT_GE(read, last_read);
    EXPECT_LE(read, job.progress()->found());
    last_read = read;
    (void)job.progress()->folder();
  }
  EXPECT_TRUE(job.done());
  EXPECT_FALSE(job.cancelled());
  EXPECT_EQ(job.progress()->read(), 401);
  EXPECT_EQ(watched.progress, nullptr);

  BMSInfoList here;
  Configure(&here);
  here.Build(root_.Path("mode"), root_.Path("work"), dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey,
             nullptr, nullptr);
  EXPECT_EQ(Listed(watched), Listed(here));
  ASSERT_EQ(watched.folders.size(), 11u);  // the list file, then f0 .. f9
  EXPECT_EQ(watched.folders[0].name, "list");
  EXPECT_EQ(watched.folders[1].name, "f0");
  EXPECT_EQ(watched.entries[1]->folder, 1);
}

TEST_F(ListBuildJobTest, StoppedBuildKeepsWhatItStoredAndAFreshBuildCompletesIt) {
  BMSInfoList list;
  Configure(&list);
  ListBuildJob job;
  job.Start(&list, Request());
  // Stop it once it has begun reading.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (job.progress()->read() < 5 && !job.Wait(0) && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  job.Stop();
  EXPECT_FALSE(job.running());
  EXPECT_LE(list.Count(), 401);
  // Every chart it listed has its row.
  for (const auto& e : list.entries) {
    BMSInfoData row;
    EXPECT_TRUE(LoadRow(&row, dbs_.bmsinfo_db, e->info.bms_hash)) << e->info.title;
  }
  list.Clear();
  job.Start(&list, Request());
  ASSERT_TRUE(job.Wait(60000));
  EXPECT_EQ(list.Count(), 401);
}

TEST_F(ListBuildJobTest, DestroyingARunningJobStopsIt) {
  BMSInfoList list;
  Configure(&list);
  {
    ListBuildJob job;
    job.Start(&list, Request());
  }
  EXPECT_EQ(list.progress, nullptr);
  EXPECT_LE(list.Count(), 401);
}

}  // namespace
}  // namespace q2
