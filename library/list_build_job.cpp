#include "library/list_build_job.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <thread>
#include <utility>

#include "base/worker_pool.h"

namespace q2 {

ListBuildJob::ListBuildJob() = default;

ListBuildJob::~ListBuildJob() {
  Stop();
}

void ListBuildJob::Start(BMSInfoList* list, ListBuildRequest request) {
  Stop();
  list_ = list;
  progress_ = std::make_unique<ScanProgress>();
  finished_.store(false);
  list->progress = progress_.get();
  auto build = [this, list, request = std::move(request)](size_t) {
    list->Build(request.base_dir, request.work_dir, request.bmsinfo_db, request.hiscore_db,
                request.player_key, request.has_course ? &request.course : nullptr,
                request.counters);
    finished_.store(true);
  };
  pool_ = std::make_unique<WorkerPool>();
  // With no worker the batch runs in Join, here.
  if (pool_->Start(1, 1, build) == 0) pool_->Join();
}

bool ListBuildJob::Wait(uint32_t timeout_ms) {
  if (!list_) return true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!finished_.load()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Finish();
  return true;
}

void ListBuildJob::Cancel() {
  if (progress_) progress_->Cancel();
}

void ListBuildJob::Stop() {
  if (!list_) return;
  Cancel();
  if (pool_) pool_->Join();
  Finish();
  list_ = nullptr;
}

void ListBuildJob::Finish() {
  const bool built = pool_ != nullptr;
  if (pool_) pool_->Join();
  pool_.reset();
  if (list_) list_->progress = nullptr;
  // The build's scratch (file buffers, header texts, statements) was freed
  // on its threads, into their own heaps; handing the free pages back keeps
  // the select screen at the size of its list.
  if (built) ReleaseFreeMemory();
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace q2
