// The two threads of one play and the play lock.
//
// The input thread takes every key change the input layer has queued
// (stamped where it was read), maps it to lanes through the key assignment
// and runs the input pass; when no change is waiting it waits up to
// `input_wait_ms` for one instead of spinning, which costs no accuracy since
// every change carries its own stamp. The timeline thread runs the timeline
// pass about every 16 ms. Both passes run under the play lock, which is the
// only lock of a play: it serialises each judgement with its scoring update.
// The main thread reads the play only through TakeFrame, which holds the
// lock while it copies one frame out.
//
// When the play ends by itself the timeline thread ends both loops and sets
// finish_requested(); it does not change the scene. The main loop polls the
// flag and makes the change to the result scene there: Stop() (which joins
// both threads), then the result computation. Leaving play early (Esc) is
// Stop() from the main thread at any time, and only then marking the status
// aborted. Both threads are always joined before Start() begins a next play,
// and by the destructor.
//
// Start, Stop and the destructor are for the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/input.h"

namespace q2 {

class PlayContext;
class PlayKeyAssign;
struct PlayFrame;

// Where the input thread takes key changes from: the oldest change not yet
// taken, or false when none is waiting. Never blocks. Called on the input
// thread only, which takes changes until none is waiting, then judges what
// it took, and only then asks again.
class KeyChangeSource {
 public:
  virtual ~KeyChangeSource() = default;
  virtual bool NextChange(InputChange* change) = 0;
};

// The changes of the input devices.
class DirectInputChangeSource final : public KeyChangeSource {
 public:
  explicit DirectInputChangeSource(CDirectInput& input) : input_(input) {}
  bool NextChange(InputChange* change) override { return input_.NextChange(change); }

 private:
  CDirectInput& input_;
};

class PlaySession {
 public:
  struct Settings {
    // Longest wait of the input thread for a change (ms); 0 spins.
    uint32_t input_wait_ms = 1;
    uint32_t timeline_period_ms = 16;
  };

  PlaySession() = default;
  ~PlaySession();
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // Joins the threads of an earlier play, starts the play clock of `play`
  // (already Reset) at the current time of `clock` and starts both threads.
  // `play`, `input`, `keys` and `clock` must outlive the threads (until
  // Stop() or the destructor). False when the system refuses a thread: no
  // thread of this play runs any more, `play->started` is false again (the
  // timeline may have made one pass: Reset the play before another Start),
  // and the play should be given up.
  bool Start(PlayContext* play, KeyChangeSource* input, const PlayKeyAssign& keys,
             const Clock& clock, Settings settings);
  bool Start(PlayContext* play, KeyChangeSource* input, const PlayKeyAssign& keys,
             const Clock& clock = ProcessClock()) {
    return Start(play, input, keys, clock, Settings{});
  }

  // Ends both loops and joins the threads; nothing when none runs.
  void Stop();

  // The play lock (see above).
  std::mutex& lock() { return lock_; }

  // PlayContext::TakeFrame of `play` under the play lock. Main thread.
  void TakeFrame(PlayContext& play, uint32_t now_ms, uint32_t note_ms, PlayFrame* frame);

  // True while the threads run their loops.
  bool running() const { return running_.load(std::memory_order_acquire); }
  // The play ended by itself (end of chart or failure); the main loop should
  // change to the result scene.
  bool finish_requested() const { return finish_requested_.load(std::memory_order_acquire); }

  // CPU time the input thread used in its last run (ns), known once it has
  // ended.
  int64_t input_thread_cpu_ns() const { return input_cpu_ns_.load(std::memory_order_acquire); }

 private:
  void InputLoop(PlayContext* play, KeyChangeSource* input, const PlayKeyAssign* keys,
                 const Clock* clock, uint32_t wait_ms);
  void TimelineLoop(PlayContext* play, const Clock* clock, uint32_t period_ms);

  std::mutex lock_;
  std::atomic<bool> running_{false};
  std::atomic<bool> finish_requested_{false};
  std::atomic<int64_t> input_cpu_ns_{0};
  std::thread input_thread_;
  std::thread timeline_thread_;
};

}  // namespace q2
