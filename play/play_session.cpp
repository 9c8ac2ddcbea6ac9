/*
 * Runs a play on two threads that take turns on it under one mutex. The input loop collects key
 * changes, maps them to lanes and judges them; the timeline loop advances the play at a steady
 * pace and notices its end. Both loops run while running_ is true, which is cleared by Stop or by
 * the timeline loop itself. Clearing it does not join anything, so Stop is still needed after a
 * play that ended alone.
 */
#include "play/play_session.h"

#include <time.h>

#include <system_error>
#include <vector>

#include "platform/threads.h"
#include "platform/trace.h"
#include "play/input_judge.h"
#include "play/lane_key_mapper.h"
#include "play/play_context.h"
#include "play/play_timeline.h"

namespace q2 {
namespace {

// CPU time of the calling thread, so both readings of a difference must be taken on the same
// thread. Gives 0 when the clock cannot be read.
int64_t ThreadCpuNs() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

PlaySession::~PlaySession() {
  Stop();
}

bool PlaySession::Start(PlayContext* play, KeyChangeSource* input, const PlayKeyAssign& keys,
                        const Clock& clock, Settings settings) {
  // The old threads must be gone before the play's fields are written without the lock, and
  // assigning to a std::thread that is still joinable would terminate the program.
  Stop();
  play->started = true;
  play->start_ms = clock.NowMs();
  // A pass may wake a few ms late: hand sounds over that much earlier.
  play->sound_lead_ms = settings.timeline_period_ms + 4.0;
  finish_requested_.store(false, std::memory_order_release);
  input_cpu_ns_.store(0, std::memory_order_release);
  // Set before the threads start, since a loop that finds it false leaves at once.
  running_.store(true, std::memory_order_release);
  try {
    timeline_thread_ = StartThread([this, play, &clock, settings] {
      TimelineLoop(play, &clock, settings.timeline_period_ms);
    });
    input_thread_ = StartThread([this, play, input, &keys, &clock, settings] {
      InputLoop(play, input, &keys, &clock, settings.input_wait_ms);
    });
  } catch (const std::system_error& error) {
    DebugTrace("PlaySession: cannot start the play threads: %s\n", error.what());
    // If the second thread was the one refused, the timeline thread is already running and is
    // joined here.
    Stop();
    play->started = false;
    return false;
  }
  return true;
}

// Must not be called while holding the play lock: a loop waiting for it could never finish, and
// the join would not return.
void PlaySession::Stop() {
  running_.store(false, std::memory_order_release);
  if (input_thread_.joinable()) input_thread_.join();
  if (timeline_thread_.joinable()) timeline_thread_.join();
}

void PlaySession::TakeFrame(PlayContext& play, uint32_t now_ms, uint32_t note_ms,
                            PlayFrame* frame) {
  std::lock_guard<std::mutex> hold(lock_);
  play.TakeFrame(now_ms, note_ms, frame);
}

void PlaySession::InputLoop(PlayContext* play, KeyChangeSource* input, const PlayKeyAssign* keys,
                            const Clock* clock, uint32_t wait_ms) {
  DebugTrace("InputThread: start\n");
  const int64_t cpu_start = ThreadCpuNs();
  LaneKeyMapper mapper(*keys);
  std::vector<LaneChange> batch;
  InputChange change;
  while (running()) {
    batch.clear();
    bool any = false;
    while (input->NextChange(&change)) {
      mapper.Map(change, &batch);
      any = true;
    }
    // Waits just when the queue was empty, then drains it again, so a change that came during the
    // wait is judged in this pass.
    if (!any && wait_ms > 0) {
      SleepMs(wait_ms);
      while (input->NextChange(&change)) mapper.Map(change, &batch);
    }
    const uint32_t now = clock->NowMs();
    std::lock_guard<std::mutex> hold(lock_);
    // Runs even with an empty batch. The lock is held for the pass alone, never across the wait
    // above.
    InputPass(*play, now, batch);
  }
  input_cpu_ns_.store(ThreadCpuNs() - cpu_start, std::memory_order_release);
  DebugTrace("InputThread: finish\n");
}

void PlaySession::TimelineLoop(PlayContext* play, const Clock* clock, uint32_t period_ms) {
  DebugTrace("TimelineThread: start\n");
  while (running()) {
    uint32_t now = clock->NowMs();
    if (now == 0) now = clock->NowMs();
    bool ended;
    {
      std::lock_guard<std::mutex> hold(lock_);
      ended = TimelinePass(*play, now);
    }
    if (ended) {
      // Cleared before the request is raised, so a main loop that sees finish_requested() also
      // sees running() false.
      running_.store(false, std::memory_order_release);
      finish_requested_.store(true, std::memory_order_release);
      break;
    }
    // The sleep comes on top of the pass's own time, so passes start at least period_ms apart, not
    // exactly.
    SleepMs(period_ms);
  }
  DebugTrace("TimelineThread: finish\n");
}

}  // namespace q2
