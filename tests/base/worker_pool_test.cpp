// The worker pool: every index of a batch runs once, on the workers or, when
// the system refuses threads, on the calling thread.
#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/test_util.h"

namespace q2 {
namespace {

// The tests count how often each index ran and read the counts only after Join or ParallelFor has
// returned. ThreadLimit caps the threads that may start, so one batch is tried with enough
// threads, with too few and with none.
TEST(WorkerPoolTest, EveryIndexRunsOnceWhateverThreadsStart) {
  for (int allowed : {8, 2, 0}) {
    SCOPED_TRACE(allowed);
    q2test::ThreadLimit limit(allowed);
    constexpr size_t kCount = 1000;
    std::vector<std::atomic<int>> runs(kCount);
    WorkerPool pool;
    const size_t started =
        pool.Start(kCount, 4, [&](size_t i) { runs[i].fetch_add(1, std::memory_order_relaxed); });
    // Four workers are asked for, so the limits 8, 2 and 0 give 4, 2 and 0 started.
    EXPECT_EQ(started, static_cast<size_t>(std::min(allowed, 4)));
    pool.Join();
    for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
  }
}

TEST(WorkerPoolTest, ABatchStartsAfterTheOneBeforeHasFinished) {
  WorkerPool pool;
  std::atomic<int> first{0};
  pool.Start(100, 3, [&](size_t) { first.fetch_add(1); });
  int seen_by_second = -1;
  // No Join stands between the two Start calls: a smaller number means the second batch overlapped
  // the first, and -1 that it never ran.
  pool.Start(1, 1, [&](size_t) { seen_by_second = first.load(); });
  pool.Join();
  EXPECT_EQ(seen_by_second, 100);
}

TEST(WorkerPoolTest, ParallelForCoversTheRangeOnTheCallingThreadWhenAlone) {
  const std::thread::id caller = std::this_thread::get_id();
  // Plain int and bool are enough while one thread does the work; the four-thread call below needs
  // atomic counters.
  std::vector<int> hits(50, 0);
  bool all_here = true;
  ParallelFor(hits.size(), 1, [&](size_t i) {
    ++hits[i];
    all_here = all_here && std::this_thread::get_id() == caller;
  });
  EXPECT_TRUE(all_here);
  EXPECT_EQ(hits, std::vector<int>(50, 1));
  std::vector<std::atomic<int>> counts(500);
  ParallelFor(counts.size(), 4, [&](size_t i) { counts[i].fetch_add(1); });
  for (const auto& c : counts) ASSERT_EQ(c.load(), 1);
}

}  // namespace
}  // namespace q2
