// The single-instance lock of a runtime tree: an exclusive flock on
// "<data root>/quorel2.lock", held while the game runs and while a tool
// command writes under the tree, so that no two processes write its
// databases at once. The holder writes a tag ("game" or "tool") and its
// process id into the file, so a process that finds the lock taken can tell
// who holds it. The kernel drops the lock when the holder exits, however it
// ends. One thread at a time per object.
#pragma once

#include <string>

namespace q2 {

class InstanceLock {
 public:
  enum class Result {
    kAcquired,    // held by this object until Release or destruction
    kSkipped,     // no lock file can be made (a read-only tree): not held
    kHeldByGame,  // the game runs on this tree
    kBusy,        // another process (a tool) kept it past the wait
  };

  // The lock file's name inside the data root.
  static constexpr char kFileName[] = "quorel2.lock";

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock on the lock file in `data_root` (created with the
  // directory when missing) for `holder` ("game" or "tool"). When another
  // process holds it: at once kHeldByGame if that process is the game, else
  // retries for up to `wait_ms` milliseconds (0: not at all) before kBusy.
  Result Acquire(const std::string& data_root, const char* holder, int wait_ms);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace q2
