// The one worker pool of the engine: threads that take the indices
// 0 .. count - 1 of a batch in turn, each index exactly once. The library
// scan and the loading of a chart's key sounds run on it.
//
// Workers start through StartThread. When the system refuses a thread the
// pool carries on with the ones it has; with none, Join does the whole
// batch on the calling thread. Start, Join and the destructor belong to one
// thread; fn runs on the workers (and, in Join, on that thread).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace q2 {

class WorkerPool {
 public:
  WorkerPool() = default;
  ~WorkerPool() { Join(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts up to `threads` workers (no more than `count`) running fn(i) for
  // the indices of a new batch, after finishing the one before. Returns how
  // many workers started (0: the batch waits for Join).
  size_t Start(size_t count, size_t threads, std::function<void(size_t)> fn);

  // Waits for the workers (or, when none started, runs the whole batch on
  // the calling thread): every fn(i) of the batch has returned afterwards.
  // The calling thread does not join in beside workers, so `threads` is the
  // number of threads at work.
  void Join();

  size_t started() const { return workers_.size(); }

 private:
  struct Batch {
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::function<void(size_t)> fn;
    void Run() {
      for (size_t i; (i = next.fetch_add(1)) < count;) fn(i);
    }
  };
  std::shared_ptr<Batch> batch_;
  std::vector<std::thread> workers_;
};

// fn(0) .. fn(count - 1) on up to `threads` threads (the calling thread
// alone when `threads` or `count` is 1 or less); returns when all are done.
void ParallelFor(size_t count, size_t threads, const std::function<void(size_t)>& fn);

}  // namespace q2
