/*
 * Hands a batch of indices to threads that draw them from one shared atomic counter. Start fills
 * in the batch and launches the workers, Join waits and drops the batch, and ParallelFor wraps
 * both in one call.
 */
#include "base/worker_pool.h"

#include <algorithm>
#include <system_error>

#include "platform/threads.h"
#include "platform/trace.h"

namespace q2 {

size_t WorkerPool::Start(size_t count, size_t threads, std::function<void(size_t)> fn) {
  Join();
  batch_ = std::make_shared<Batch>();
  batch_->count = count;
  // Count and fn must be set before the first thread starts, since the workers read them without a
  // lock.
  batch_->fn = std::move(fn);
  const size_t wanted = std::min(threads, count);
  workers_.reserve(wanted);
  for (size_t t = 0; t < wanted; ++t) {
    try {
      workers_.push_back(StartThread([batch = batch_] { batch->Run(); }));
    } catch (const std::system_error&) {
      DebugTrace("WorkerPool: %zu of %zu worker threads started\n", workers_.size(), wanted);
      break;  // the ones running (or Join) do the rest
    }
  }
  return workers_.size();
}

void WorkerPool::Join() {
  if (!batch_) return;
  if (workers_.empty()) batch_->Run();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  batch_.reset();
}

void ParallelFor(size_t count, size_t threads, const std::function<void(size_t)>& fn) {
  if (threads <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  WorkerPool pool;
  pool.Start(count, threads, fn);
  pool.Join();
}

}  // namespace q2
