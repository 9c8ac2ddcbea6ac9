// A process killed at any moment of a library scan or a high-score save
// leaves every database file intact and keeps every row it had committed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/sha1.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/bms_info_row.h"
#include "library/database.h"
#include "library/sqlite_exec.h"
#include "library/system_condition.h"
#include "play/bms_play_status.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// kScan searches just the folder written in the current iteration; kScanWithStatCache ages the
// files and searches the whole library again; kSave stores plays instead of scanning.
enum class Work { kScan, kScanWithStatCache, kSave };

void SetAge(const std::string& path, int seconds_ago) {
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

// Uses write directly because bytes in a stdio buffer would die with the process, while bytes in
// the pipe outlive it. The loop continues after a partial write.
void Report(int fd, const std::string& line) {
  std::string text = line + "\n";
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// The child's endless loop. Reports each commit after it returned.
[[noreturn]] void ChildLoop(Work work, const std::string& root, int round, int fd) {
  // Opened in the child, after the fork: an SQLite connection must not be carried across one.
  DatabaseSet dbs;
  // _exit ends the child without running the exit handlers inherited from the test program. The
  // parent then sees a normal exit instead of a signal and fails the round.
  if (!dbs.Open(root)) _exit(3);
  SystemCondition counters;
  counters.Load(dbs.system_db);
  for (int iteration = 0;; ++iteration) {
    if (work != Work::kSave) {
      const std::string dir =
          root + "/lib/r" + std::to_string(round) + "_" + std::to_string(iteration);
      std::filesystem::create_directories(dir);
      for (int j = 0; j < 24; ++j) {
        std::string name = dir + "/c" + std::to_string(j) + ".bms";
        FILE* f = std::fopen(name.c_str(), "wb");
        // Round, iteration and file number make each chart's bytes, and so its hash, distinct.
        std::string text = "#TITLE r" + std::to_string(round) + "i" + std::to_string(iteration) +
                           "j" + std::to_string(j) + "\n#BPM 130\n#00111:01\n";
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        // Old enough for the stat cache to keep its hash.
        if (work == Work::kScanWithStatCache) SetAge(name, 100 + j);
      }
      BMSInfoList list;
      // With the stat cache: the whole tree again, mostly known files.
      list.Search(work == Work::kScanWithStatCache ? root + "/lib" : dir, root + "/work",
                  dbs.bmsinfo_db, dbs.hiscore_db, kPlayerKey);
      for (const auto& e : list.entries) Report(fd, "S " + e->info.bms_hash);
    } else {
      // Forty characters, the last cycling through '0' to '7', so the same eight rows are saved
      // again and again and their play counts grow.
      const std::string hash = std::string(39, 'a') + static_cast<char>('0' + iteration % 8);
      BMSHiScore score;
      score.Load(dbs.hiscore_db, hash, kPlayerKey);
      BMSPlayStatus play;
      // Stays within 0 to 6. The final check takes 7 to mean that the stored row was not accepted
      // as a played one.
      play.result = iteration % 7;
      play.score = iteration;
      play.notes_count = 10;
      play.judge_count = {5, 5, 0, 0, 0, 0, 0};
      play.play_rate = 7777.777777 + iteration;
      counters.AddPlay(play);
      counters.SaveAll(dbs.system_db);
      // The total is reported after Save has succeeded, so the parent may demand at least that
      // many plays.
      if (score.Save(play, dbs.hiscore_db, hash, kPlayerKey)) {
        Report(fd, "H " + hash + " " + std::to_string(score.TotalPlays()));
      }
    }
  }
}

// Every stored file identity names a file whose bytes have its hash (the
// files are never changed once written).
void ExpectStatRowsTrue(Database* db, unsigned seed) {
  std::vector<std::pair<std::string, std::string>> rows;
  sqlite_exec(
      "select file_path, bms_hash from file_stat_001", db, {},
      [](void* c, int, char** v, char**) {
        static_cast<std::vector<std::pair<std::string, std::string>>*>(c)->emplace_back(
            ColumnText(v[0]), ColumnText(v[1]));
        return 0;
      },
      &rows);
  // Without this, an empty table would pass the loop below unchecked.
  EXPECT_GT(rows.size(), 0u) << "seed " << seed;
  for (const auto& [path, hash] : rows) EXPECT_EQ(Sha1OfFile(path), hash) << path;
}

// A sound database answers with the single row "ok". Problem rows are joined into one string,
// which then differs from "ok".
std::string IntegrityOf(Database* db) {
  std::string result;
  sqlite_exec(
      "pragma integrity_check", db, {},
      [](void* c, int, char** v, char**) {
        *static_cast<std::string*>(c) += v[0] ? v[0] : "";
        return 0;
      },
      &result);
  return result;
}

// Runs twelve children one after another on the same directory, so a later child opens the files
// as the previous kill left them. The parent collects the reports and opens the databases itself
// only after the last kill.
void KillRepeatedly(Work work) {
  q2test::ScratchDir root;
  std::filesystem::create_directories(root.Path("work"));
  std::random_device device;
  // Differs from run to run to vary the kill times; the failure messages print it.
  const unsigned seed = device();
  std::mt19937 random(seed);
  std::set<std::string> scanned;
  std::map<std::string, int> saved_plays;
  int reports = 0;

  for (int round = 0; round < 12; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      ChildLoop(work, root.path(), round, fds[1]);
    }
    // While the parent held this end open, its read loop below would never see the end of the
    // pipe.
    close(fds[1]);
    // Let it open and work, then kill it at a random moment.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 150)(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << status;

    std::string text;
    char buffer[4096];
    ssize_t n;
    // The pipe keeps what the dead child wrote. Had it filled up earlier, the child would merely
    // have waited in write until the kill.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    // Only complete lines were committed and reported.
    text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::istringstream lines(text);
    std::string kind, hash;
    // An "S" line has a hash alone; an "H" line has a play count after it, read below. A later
    // count for the same hash replaces the earlier one.
    while (lines >> kind >> hash) {
      ++reports;
      if (kind == "S") {
        scanned.insert(hash);
      } else {
        int plays = 0;
        lines >> plays;
        saved_plays[hash] = plays;
      }
    }
  }
  ASSERT_GT(reports, 0) << "seed " << seed;

  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  EXPECT_EQ(IntegrityOf(dbs.system_db), "ok");
  EXPECT_EQ(IntegrityOf(dbs.bmsinfo_db), "ok");
  EXPECT_EQ(IntegrityOf(dbs.hiscore_db), "ok");
  if (work == Work::kScanWithStatCache) ExpectStatRowsTrue(dbs.bmsinfo_db, seed);
  for (const std::string& hash : scanned) {
    BMSInfoData row;
    EXPECT_TRUE(LoadRow(&row, dbs.bmsinfo_db, hash)) << hash << " seed " << seed;
  }
  for (const auto& [hash, plays] : saved_plays) {
    BMSHiScore score;
    ASSERT_TRUE(score.Load(dbs.hiscore_db, hash, kPlayerKey));
    EXPECT_NE(score.result, 7) << "seal must hold; seed " << seed;
    // At least, not equal: a kill between the commit and its report leaves the file ahead. With 5
    // plays stored and 4 last reported, the row is right.
    EXPECT_GE(score.TotalPlays(), plays) << hash << " seed " << seed;
  }
}

TEST(CrashSafetyTest, KilledDuringScansKeepsEveryCommittedRow) {
  KillRepeatedly(Work::kScan);
}

TEST(CrashSafetyTest, KilledDuringScansWithTheStatCacheKeepsEveryCommittedRow) {
  KillRepeatedly(Work::kScanWithStatCache);
}

TEST(CrashSafetyTest, KilledDuringHighScoreSavesKeepsEveryCommittedRow) {
  KillRepeatedly(Work::kSave);
}

}  // namespace
}  // namespace q2
