// Everything the two play threads share for one play: the chart (read only),
// the scoring state, the play-time state of the chart (position, tempo,
// windows, cursors, judged states, mine hits), the per-lane key records, the
// exact time map, the play clock's origin and the log of what happened.
//
// Threads: Reset runs on the main thread before the play threads start.
// During play the input pass and the timeline pass read and write it, each
// under the play lock (PlaySession::lock()), and the main thread takes its
// frames under the same lock (PlaySession::TakeFrame); headless play calls
// the passes and TakeFrame from one thread and needs no lock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chart/bms_play_data.h"
#include "play/play_frame.h"
#include "play/play_time_map.h"

namespace q2 {

class BMSPlayStatus;

// Where a lane's key is in one press: a press is seen once as kKeyPressed,
// then kKeyHeld while down, then once as kKeyReleased, then kKeyUp.
enum KeyState : int {
  kKeyUp = 0,
  kKeyPressed = 1,
  kKeyHeld = 2,
  kKeyReleased = 3,
};

// The key record and the cursors of one side's lane.
struct LaneInput {
  KeyState key_state = kKeyUp;
  int held_long_note = 0;  // 0 none, else the held long note's start kind + 1
  // The object at `target_index` (the note the next hit is judged against),
  // or none.
  const PlayObject* target = nullptr;
  int target_index = 0;
  int sound_index = 0;  // the note whose key sound a press plays
  int mine_index = 0;   // the mine a key can explode next
  // The earliest time (ms) a new press is accepted; meaningful once
  // `pressed_before` is set.
  uint32_t next_press_time = 0;
  bool pressed_before = false;
  bool down = false;  // the lane's key as the last change left it
};

// A key change of one side's lane, stamped with the time it happened.
struct LaneChange {
  uint32_t ms = 0;
  int side = 1;  // 1 or 2
  int lane = 0;  // 0..35
  bool down = false;
};

// One judgement given to the scoring state, for replays and tools.
struct JudgementRecord {
  uint32_t ms = 0;
  int side = 1;
  int lane = 0;
  int kind = 0;
  bool long_note_start = false;  // the start of a long note (counted at its end)
  bool long_note_end = false;    // the judgement ended a long note
  // A press that took a note: its stamp minus the note's exact time (ms;
  // negative early).
  bool has_offset = false;
  double offset_ms = 0;
};

// A sound the timeline hands to the mixer before it is due.
struct DueSound {
  double play_ms = 0;   // play time it is due (ms since the play started)
  double position = 0;  // ticks
  int sound_id = 0;
};

// The play state at one moment.
struct PlayMoment {
  uint32_t ms = 0;
  double position = 0;             // ticks
  std::array<double, 7> window{};  // judge windows in ticks
  double scroll_factor = 1;
};

class PlayContext {
 public:
  // Points the play at `chart` (loaded) and `status` (prepared for play)
  // and puts everything at the start of a play: position at chart_start,
  // the initial tempo and rank with their windows, every cursor 0, every
  // judged state the object's kind, no mine hit, an empty event log, the
  // time map built and the lane records reset (each lane's target = its
  // first object whose kind is 0). Nothing is owned.
  void Reset(const BMSPlayData* chart, BMSPlayStatus* status);

  LaneInput& lane_input(int side, int lane) {
    return side == 2 ? lane_input_p2[lane] : lane_input_p1[lane];
  }
  const LaneInput& lane_input(int side, int lane) const {
    return side == 2 ? lane_input_p2[lane] : lane_input_p1[lane];
  }
  // Judged state of object `index` of a lane (as PlayObject::kind).
  int8_t& judged(int side, int lane, int index) {
    return judged_states[size_t(first_object[size_t(side - 1)][size_t(lane)] + index)];
  }
  // Whether mine `index` of a lane has exploded or passed.
  uint8_t& mine_hit(int side, int lane, int index) {
    return mine_hits[size_t(first_mine[size_t(side - 1)][size_t(lane)] + index)];
  }

  // Sets the tempo and rank in force and recomputes judge_window and
  // scroll_factor from them.
  void SetTempoAndRank(double bpm, double rank);

  // Milliseconds the play has run at clock time `ms` (0 before the start).
  double PlayTimeOf(uint32_t ms) const;
  // Position, windows and scroll factor at clock time `ms`.
  PlayMoment MomentAt(uint32_t ms) const;

  // Autoplay: the key sound of every playable note (and the end sound of
  // every long note) is handed to the mixer by the timeline before it is
  // due, like a background sound, and presses and releases play none.
  // After Reset, before the play starts. Main thread.
  void ScheduleAutoplaySounds();

  // Records `kind` in the scoring state, the event log (with `beat_divisor`)
  // and the judgement log, when there is one. `offset_ms` (a press that took
  // a note, see PressOffsetMs) also goes to the status's press timing.
  void Judge(int side, int lane, int kind, uint32_t ms, double beat_divisor, JudgedNote note,
             const double* offset_ms = nullptr);
  // The timing of a press at clock stamp `ms` on a note at `note_position`
  // (ticks): the press's play time minus the note's, exact from the time
  // map (ms, negative early). A press while the position is held at the
  // note by a stop is on time (0).
  double PressOffsetMs(double note_position, uint32_t ms) const;
  // Appends an event of no judgement to the log.
  void AddEvent(PlayEventType type, uint32_t ms, double beat_divisor, int side = 0, int lane = 0,
                int value = 0);

  // Fills `frame` with the play at clock time `now_ms`, its position and
  // tempo at `note_ms`, and moves the events logged since the last frame
  // into it. Allocates nothing once the frame's lists have the play's size.
  // The caller holds the play lock while play threads run.
  void TakeFrame(uint32_t now_ms, uint32_t note_ms, PlayFrame* frame);
  // Starts or cuts a sound at clock stamp `ms` plus the device's fixed
  // output delay (a press's key sound at the press's own stamp).
  // A started sound moves key_sounds_until_ms.
  void RestartSoundAt(int sound_id, uint32_t ms);
  void CutSoundAt(int sound_id, uint32_t ms) const;
  // Hands the timeline's sounds due before play time `play_ms` + sound_lead_ms
  // to the mixer at their exact due times (`position`: the play position at
  // `play_ms`). On a device without a clock line, a sound starts instead at
  // the pass whose position reaches it.
  void ScheduleDueSounds(double play_ms, double position);

  const BMSPlayData* chart = nullptr;
  BMSPlayStatus* status = nullptr;
  PlayTimeMap time_map;
  // Play time at which the position reaches 0 (the lead-in): play time
  // minus this is chart time.
  double lead_in_ms = 0;

  // The chart's play-time state: written by the timeline pass (position,
  // tempo, rank, windows, list cursors) and by both passes (lane cursors,
  // judged states, mine hits).
  double current_position = 0;  // ticks
  double current_bpm = 130.0;
  double current_rank = 1.0;
  // judge_window[k] = current_bpm * c[k] * current_rank (ticks);
  // scroll_factor = current_bpm / 120.
  std::array<double, 7> judge_window{};
  double scroll_factor = 130.0 / 120.0;
  int measure_index = 0;
  // Clock time the current stop ends (0 when none).
  unsigned stop_until = 0;
  int bgm_cursor = 0;  // background sounds handed to the mixer
  int bpm_cursor = 0;
  int stop_cursor = 0;
  int exrank_cursor = 0;
  int text_cursor = 0;  // text events reached
  // The judged state of every play object and the hit flag of every mine,
  // side by side and lane by lane from first_object / first_mine (judged(),
  // mine_hit()).
  std::vector<int8_t> judged_states;
  std::vector<uint8_t> mine_hits;
  std::array<std::array<int, kLaneCount>, 2> first_object{};
  std::array<std::array<int, kLaneCount>, 2> first_mine{};

  std::array<LaneInput, kLaneCount> lane_input_p1{};
  std::array<LaneInput, kLaneCount> lane_input_p2{};

  // The play clock: set by the first timeline pass.
  bool started = false;
  uint32_t start_ms = 0;
  bool beat_sync_started = false;
  bool finished = false;  // the timeline has ended the play

  // Set by the timeline once every note is judged (the result is decided),
  // with the clock time of that pass.
  bool all_judged = false;
  uint32_t all_judged_ms = 0;
  // The clock time the key sounds started so far have all rung out (the
  // longest start + length); 0 before any.
  uint32_t key_sounds_until_ms = 0;
  // When set, the play ends kSilenceEndMs after every note is judged and
  // every key sound has rung out, even if the chart (its background sounds)
  // goes on. Set before the play starts.
  static constexpr uint32_t kSilenceEndMs = 3000;
  bool end_after_key_silence = false;
  // The player asked to end the play after every note was judged (the
  // timeline's next pass ends it as at the chart's end). Set under the play
  // lock; RequestFinish refuses (false) before all_judged.
  bool finish_requested = false;
  bool RequestFinish() {
    if (!all_judged) return false;
    finish_requested = true;
    return true;
  }

  // Subtracted from the stamp of every key change before it is judged
  // (ms): the player's own latency of sound and hands. Positive when the
  // player's presses come late.
  int32_t judge_offset_ms = 0;

  // When set, every judgement is appended here in order.
  std::vector<JudgementRecord>* judgement_log = nullptr;
  // What happened since the last frame was taken, in order.
  std::vector<PlayEvent> events;

  // How far ahead of its due time the timeline hands a sound to the mixer
  // (ms): at least the time to the next pass, so that every sound is handed
  // over before it is due. The play session sets it from its pass period.
  double sound_lead_ms = 20;
  // Background sounds (the chart's c01_bgm; bgm_cursor counts the ones
  // handed over) with their due times.
  std::vector<DueSound> bgm_sounds;
  // Autoplay's key sounds in time order, and how many are handed over.
  bool autoplay_sounds = false;
  std::vector<DueSound> key_sounds;
  size_t key_sound_cursor = 0;
};

}  // namespace q2
