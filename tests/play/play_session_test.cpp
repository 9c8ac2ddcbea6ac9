// The play on its two real threads. Also built on its own under
// ThreadSanitizer (play_tsan_tests): the clock is a manual clock moved
// ten times faster than real time by the test, key changes come from a
// script through the key assignment, and while the threads run the test
// reads the play only through frames, as the play screen does.
#include "play/play_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "play/bms_play_status.h"
#include "play/key_script.h"
#include "play/play_context.h"
#include "play/play_frame.h"
#include "play/play_key_assign.h"
#include "tests/play/play_test_chart.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;
using q2test::OptionsWithLevel;

// Hands out the scripted changes whose stamp the clock has reached.
class ScriptedSource final : public KeyChangeSource {
 public:
  ScriptedSource(const Clock& clock, std::vector<InputChange> changes)
      : clock_(clock), changes_(std::move(changes)) {}
  bool NextChange(InputChange* change) override {
    if (next_ >= changes_.size()) return false;
    if (static_cast<int32_t>(changes_[next_].ms - clock_.NowMs()) > 0) return false;
    *change = changes_[next_++];
    return true;
  }

 private:
  const Clock& clock_;
  std::vector<InputChange> changes_;
  size_t next_ = 0;
};

// Moves a manual clock on 1 ms every 100 us of real time.
class FastClockDriver {
 public:
  explicit FastClockDriver(ManualClock& clock)
      : thread_([this, &clock] {
          while (!stop_.load()) {
            clock.Advance(1);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          }
        }) {}
  ~FastClockDriver() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct ThreadedPlay {
  BMSPlayData chart;
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  PlayContext play;
  // What the frames taken during the play showed.
  int frames = 0;
  int events = 0;
  double last_frame_position = -1e9;
  PlayKeyAssign keys;

  // With `sounds`, the notes, the mine and background sounds every eighth
  // of a measure play sounds on it.
  explicit ThreadedPlay(SoundDevice* sounds = nullptr) {
    ChartBuilder builder(150);
    for (int i = 0; i < 12; ++i) builder.Note(1, 1 + i % 3, 315.0 * i, 1 + i % 3);
    builder.LongNote(1, 4, 630, 2520);
    builder.Mine(1, 5, 2520, 10);
    if (sounds) {
      for (int i = 0; i < 16; ++i) builder.Bgm(315.0 * i, 4 + i % 2);
    }
    builder.Build(&chart);
    if (sounds) {
      chart.sounds.resize(8);
      for (int id = 0; id < 6; ++id) {
        DecodedSound pcm;
        pcm.samples.assign(2 * 300, static_cast<int16_t>(100 * id));
        chart.sounds[id] = CreateSoundBuffer(sounds, std::move(pcm));
      }
    }
    keys.side1_codes[1] = {30, -1, -1, -1};
    keys.side1_codes[2] = {31, -1, -1, -1};
    keys.side1_codes[3] = {32, -1, -1, -1};
    keys.side1_codes[4] = {33, -1, -1, -1};
    status.PrepareForPlay(&chart, &options);
    play.Reset(&chart, &status);
  }

  // Autoplay presses as input-code changes stamped from the play's start.
  std::vector<InputChange> Script(uint32_t start_ms) const {
    const double lead_in = play.time_map.TimeAtPosition(0);
    std::vector<InputChange> changes;
    for (const ScriptedKeyChange& s : AutoplayScript(chart, [&](double position) {
           return play.time_map.TimeAtPosition(position) - lead_in;
         })) {
      const uint32_t ms = start_ms + static_cast<uint32_t>(s.chart_ms + lead_in + 0.5);
      changes.push_back(InputChange{ms, 29 + s.lane, s.down});
    }
    return changes;
  }
};

// Runs the play on its threads, the clock driven fast, until it asks to
// finish (or a minute passes), then stops it. Meanwhile the main thread
// takes a frame every 2 ms.
void PlayUntilFinished(PlaySession* session, ThreadedPlay* t, ScriptedSource* source,
                       ManualClock& clock) {
  FastClockDriver driver(clock);
  session->Start(&t->play, source, t->keys, clock);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  PlayFrame frame;
  while (!session->finish_requested() && std::chrono::steady_clock::now() < give_up) {
    const uint32_t now = clock.NowMs();
    session->TakeFrame(t->play, now, now, &frame);
    ++t->frames;
    t->events += static_cast<int>(frame.events.size());
    EXPECT_GE(frame.position, t->last_frame_position);
    t->last_frame_position = frame.position;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  session->Stop();
  session->TakeFrame(t->play, clock.NowMs(), clock.NowMs(), &frame);
  t->events += static_cast<int>(frame.events.size());
}

// Notes judged, a long note's missed end counted too.
int NotesConsumed(const BMSPlayStatus& status) {
  int consumed = status.poor_long_note_ends;
  for (int k = 0; k <= 5; ++k) consumed += status.judge_count[k];
  return consumed;
}

TEST(PlaySessionTest, APlayOnTheRealThreadsEndsByItselfWithEveryNoteJudged) {
  ManualClock clock(50000);
  ThreadedPlay t;
  ScriptedSource source(clock, t.Script(clock.NowMs()));
  PlaySession session;
  PlayUntilFinished(&session, &t, &source, clock);
  ASSERT_TRUE(session.finish_requested());
  EXPECT_FALSE(session.running());
  t.status.SetResult(t.options);
  EXPECT_EQ(NotesConsumed(t.status), 13);
  EXPECT_NE(t.status.result, kResultUndecided);
  // The input thread judged presses (the exact kinds depend on how late the
  // threads ran).
  EXPECT_GT(t.status.judge_count[kJudgePerfect] + t.status.judge_count[kJudgeCool] +
                t.status.judge_count[kJudgeGreat] + t.status.judge_count[kJudgeGood] +
                t.status.judge_count[kJudgeSafe],
            0);
  // Frames were taken while the threads ran, and every event reached one:
  // per note at least its judgement, its judgement display and two beams.
  EXPECT_GT(t.frames, 0);
  EXPECT_GE(t.events, 13 * 3);
  EXPECT_GE(t.play.current_position, t.chart.chart_end);
}

TEST(PlaySessionTest, BothThreadsHandSoundsToADeviceMixingOnItsOwnThread) {
  // Key, mine and background sounds go to the mixer from the input and the
  // timeline thread while the device's own thread mixes and reports its
  // times (under ThreadSanitizer: the whole path from a press to the mixer).
  auto device = SoundDevice::CreateSilentClocked();
  ManualClock clock(50000);
  ThreadedPlay t(device.get());
  ScriptedSource source(clock, t.Script(clock.NowMs()));
  PlaySession session;
  PlayUntilFinished(&session, &t, &source, clock);
  ASSERT_TRUE(session.finish_requested());
  EXPECT_EQ(t.play.bgm_cursor, 16);  // every background sound handed over
  EXPECT_EQ(NotesConsumed(t.status), 13);
}

TEST(PlaySessionTest, StopJoinsBothThreadsAndANextPlayStartsFresh) {
  ManualClock clock(1000);
  ThreadedPlay t;
  ScriptedSource none(clock, {});
  PlaySession session;
  session.Start(&t.play, &none, t.keys, clock);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(session.running());
  session.Stop();  // leaving early, as with Esc
  EXPECT_FALSE(session.running());
  EXPECT_FALSE(session.finish_requested());
  t.status.aborted = true;
  t.status.SetResult(t.options);
  EXPECT_EQ(t.status.score, 0);

  // The next play: the same objects reset, new threads; the destructor joins.
  t.status.PrepareForPlay(&t.chart, &t.options);
  t.play.Reset(&t.chart, &t.status);
  session.Start(&t.play, &none, t.keys, clock);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(session.running());
}

TEST(PlaySessionTest, AThreadTheSystemRefusesFailsThePlayCleanly) {
  // 0: not even the timeline thread starts; 1: the input thread is refused
  // after the timeline thread runs, which must then be stopped and joined.
  for (int allowed : {0, 1}) {
    ManualClock clock(1000);
    ThreadedPlay t;
    ScriptedSource none(clock, {});
    PlaySession session;
    {
      q2test::ThreadLimit limit(allowed);
      EXPECT_FALSE(session.Start(&t.play, &none, t.keys, clock)) << allowed;
      EXPECT_EQ(limit.refused(), 1);
    }
    EXPECT_FALSE(session.running());
    EXPECT_FALSE(session.finish_requested());
    EXPECT_FALSE(t.play.started);

    // Once threads can be had again, the same session plays.
    t.status.PrepareForPlay(&t.chart, &t.options);
    t.play.Reset(&t.chart, &t.status);
    EXPECT_TRUE(session.Start(&t.play, &none, t.keys, clock));
    EXPECT_TRUE(session.running());
    session.Stop();
  }
}

}  // namespace
}  // namespace q2
