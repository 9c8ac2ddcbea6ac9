// A chart list build (BMSInfoList::Build) on a thread of the worker pool,
// so that the main loop goes on drawing while it runs: the main thread
// starts it, watches its progress (charts found, charts read, the folder
// being read), may cancel it, and takes the list once it is done.
//
// While a job runs it owns the list, the two database connections it was
// given and the process's current directory (the build changes into the
// directories it reads): the main thread touches none of them until done()
// or Wait() reported the end. Cancel() stops the build early; what it had
// stored stays stored and the list is incomplete.
//
// Start, Wait, Cancel and the destructor belong to one thread (the main
// thread); progress() may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "library/bms_info_list.h"
#include "library/library_scan.h"

namespace q2 {

class Database;
class WorkerPool;

struct ListBuildRequest {
  std::string base_dir;
  std::string work_dir;
  Database* bmsinfo_db = nullptr;
  Database* hiscore_db = nullptr;
  std::string player_key;
  bool has_course = false;
  CourseStatus course;                        // used when has_course
  const SystemCondition* counters = nullptr;  // read while the job runs
};

// Hands the free pages of every heap of the process back to the system
// (after a large list was built or cleared). Any thread; takes a few ms.
void ReleaseFreeMemory();

class ListBuildJob {
 public:
  ListBuildJob();
  ~ListBuildJob();  // cancels a running build and waits for it
  ListBuildJob(const ListBuildJob&) = delete;
  ListBuildJob& operator=(const ListBuildJob&) = delete;

  // Starts building `list` (cleared of a previous progress link first).
  // When no thread can be had the build runs here, before Start returns.
  void Start(BMSInfoList* list, ListBuildRequest request);

  // True from Start until the build has returned (and Wait has seen it).
  bool running() const { return list_ != nullptr && !finished_.load(); }
  // The build has returned; the list is the caller's again.
  bool done() const { return list_ != nullptr && finished_.load(); }
  bool cancelled() const { return progress_ && progress_->cancelled(); }

  // Waits up to `timeout_ms` for the end; true when the build has returned.
  bool Wait(uint32_t timeout_ms);
  void Cancel();
  // Cancels, waits for the end and forgets the job (the list keeps what it
  // got). Afterwards neither running() nor done().
  void Stop();

  // Progress of the current (or last) build; null before the first Start.
  const ScanProgress* progress() const { return progress_.get(); }

 private:
  void Finish();

  BMSInfoList* list_ = nullptr;
  std::unique_ptr<ScanProgress> progress_;
  std::unique_ptr<WorkerPool> pool_;
  std::atomic<bool> finished_{false};
};

}  // namespace q2
