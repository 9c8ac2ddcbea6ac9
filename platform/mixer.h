// The voice mixer behind every SoundDevice: a fixed table of voice slots,
// each holding one whole sound in the device format, summed into the output
// in the audio callback.
//
// Sounds can also be given a start (or a cut) at an exact frame of the
// output: RestartAt / CutAt take a clock time, which the device clock (the
// line of platform/device_clock.h, re-anchored at every callback) turns
// into a frame after adding the fixed output delay. The delay is what lets
// a sound handed over a little before it is due start exactly on its frame
// although callbacks mix whole buffers ahead; it is the same for every
// timed sound, so key sounds and background sounds keep their spacing. A
// timed command that reaches the mixer after its frame has passed starts
// at the start of the next buffer mixed (counted in late_commands()).
//
// Threads:
// - Restart / Cut / Stop / PlayLooping / RestartAt / CutAt / IsPlaying: any
//   thread, at any time, lock-free and wait-free apart from a
//   compare-and-swap retry when two threads command the same voice at once.
//   A command reaches the mixer at the start of the next Mix call; commands
//   given between two Mix calls are folded into their end state (a Cut
//   followed by PlayLooping still plays from the start).
// - Timed commands (RestartAt / CutAt) go through a lock-free queue of
//   kMaxTimed entries and are never folded: a sound started at two frames
//   starts at both. When the queue is full, or while there is no device
//   clock line yet (no callback has reported its time), a timed command
//   acts at once, like Restart / Cut.
// - AddVoice / RemoveVoice: any thread except the one running Mix; they
//   serialise on a mutex that Mix never takes.
// - Mix and SetFixedTimeLine: one thread at a time (the audio callback).
//   Mix takes no lock, allocates nothing, frees nothing and touches no file;
//   a removed voice is freed by RemoveVoice / AddVoice / the destructor once
//   no Mix can still be reading it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/device_clock.h"
#include "platform/mpsc_queue.h"
#include "platform/sound.h"

namespace q2 {

class Mixer {
 public:
  // Voices that can be loaded at once (every chart id and the system sounds
  // with room to spare). All of them may play at the same time.
  static constexpr int kMaxVoices = 32768;
  // Mix works through its output in chunks of at most this many frames.
  static constexpr int kChunkFrames = 512;
  // Timed commands that can wait for their frame at once.
  static constexpr int kMaxTimed = 4096;
  // A timed command farther ahead than this (a clock time of some other
  // clock) acts at once.
  static constexpr int64_t kMaxLeadFrames = int64_t{60} * kSoundRate;

  Mixer();
  // No Mix may be running or start any more.
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Takes the sound into a free slot, stopped at its start. -1 when every
  // slot is taken.
  // `voice_id`, when given, receives the voice's identity for the timed
  // commands.
  int AddVoice(DecodedSound&& sound, uint64_t* voice_id = nullptr);
  // A voice playing frames [begin, end) of a sound that other voices may
  // share (a slice of it: the start of the voice is frame `begin` of the
  // sound). `end` is clamped to the sound; -1 when the slice is empty or
  // every slot is taken.
  int AddSliceVoice(std::shared_ptr<const DecodedSound> sound, uint32_t begin, uint32_t end,
                    uint64_t* voice_id = nullptr);
  // Stops the voice; its slot and memory come back once no Mix can read it.
  void RemoveVoice(int slot);

  // The play started by Restart / PlayLooping / RestartAt is mixed at the
  // volume of `group`.
  void Restart(int slot, SoundGroup group = SoundGroup::kEffect);  // from the start, once
  void Cut(int slot);                                              // stop and back to the start
  void Stop(int slot);                                             // stop where it is
  // From where it is, wrapping at the end.
  void PlayLooping(int slot, SoundGroup group = SoundGroup::kEffect);
  // From the start, once, at the frame the device plays at clock time
  // `clock_ms` (SteadyClockMs) + output_delay_ms(). `voice_id` is the one
  // AddVoice gave: a command for a voice removed in the meantime is dropped.
  void RestartAt(int slot, uint64_t voice_id, double clock_ms,
                 SoundGroup group = SoundGroup::kEffect);
  // Stop and back to the start at that frame.
  void CutAt(int slot, uint64_t voice_id, double clock_ms);
  // True from a Restart / PlayLooping / RestartAt until a Stop / Cut /
  // the frame of a CutAt or, for a single play, until the mixer has mixed
  // its last frame.
  bool IsPlaying(int slot) const;

  // Volumes in percent (0..100; others are clamped), any thread; the next
  // Mix uses them. A group's sounds play at master x group: the amplitude
  // follows the square of each percentage, so 50 % sounds about half as
  // loud. All start at 100 (the sounds as they are).
  void SetMasterVolume(int percent);
  void SetGroupVolume(SoundGroup group, int percent);
  // The amplitude factor of `group` now, 1.0 = unchanged.
  double GroupGain(SoundGroup group) const;

  // Mixes `frames` frames of interleaved 16-bit stereo into `out`, summing
  // every playing voice and saturating at the 16-bit limits; timed commands
  // act at their frames inside the buffer.
  void Mix(int16_t* out, int frames);
  // The same for an audio callback called at clock time `callback_ms`
  // (SteadyClockMs): the report that keeps the device clock on the device.
  void Mix(int16_t* out, int frames, double callback_ms);

  // Instead of measuring the device, frame 0 of the output (the first frame
  // Mix ever mixes) is played at clock time `ms_at_frame0`, at exactly
  // kSoundRate frames a second: offline rendering against a manual clock.
  // Mixer thread, or with no Mix running.
  void SetFixedTimeLine(double ms_at_frame0);

  // The fixed delay between a timed command's clock time and its sound
  // (ms, at least one callback period: see sound.h). Set by the device at
  // its creation, before any timed command.
  void set_output_delay_ms(double ms) { output_delay_ms_.store(ms, std::memory_order_release); }
  double output_delay_ms() const { return output_delay_ms_.load(std::memory_order_acquire); }
  // The output frame for clock time `clock_ms` + the output delay; false
  // while there is no device clock line. Any thread.
  bool FrameForClockMs(double clock_ms, double* frame) const;
  const DeviceClock& device_clock() const { return clock_; }
  // True once timed commands act at their frames (there is a clock line).
  bool has_time_line() const { return clock_.frames_per_ms() > 0; }

  // Timed commands that reached the mixer after their frame (any thread).
  uint64_t late_commands() const { return late_commands_.load(std::memory_order_relaxed); }
  // Frames mixed so far, and timed commands waiting for their frame (mixer
  // thread, or with no Mix running).
  int64_t frames_mixed() const { return frames_mixed_; }
  int timed_waiting() const { return timed_count_; }

  // Voices the mixer is currently summing (mixer thread, or with no Mix
  // running).
  int active_voices() const { return active_count_; }

 private:
  enum Op : uint64_t { kOpStop = 0, kOpPlayOnce = 1, kOpLoop = 2 };

  // Command word of a slot: bits 0-1 the op, bit 2 "position back to 0
  // since the mixer last looked", bits 3-4 the sound group of a play, bits
  // 5.. a sequence number that every command increments.
  static constexpr uint64_t kOpMask = 3;
  static constexpr uint64_t kResetBit = 4;
  static constexpr int kGroupShift = 3;
  static constexpr uint64_t kGroupMask = 3;
  static constexpr int kSeqShift = 5;
  // Gains in 1/65536.
  static constexpr int32_t kUnityGain = 65536;

  struct Voice {
    std::shared_ptr<const DecodedSound> sound;
    uint32_t begin = 0;  // first frame of the sound this voice plays
    uint32_t end = 0;    // one past its last frame
    uint64_t id = 0;     // unique per voice, never reused
  };

  // The mixer's own view of a slot (mixer thread only).
  struct MixState {
    uint64_t voice_id = 0;
    uint64_t applied_seq = 0;
    uint32_t position = 0;  // next frame to mix
    int32_t active_index = -1;
    bool looping = false;
    uint8_t group = 0;
  };

  struct Retired {
    Voice* voice;
    int slot;
    uint64_t mix_count;  // odd: the Mix that was running when it was removed
  };

  enum TimedOp : uint32_t { kTimedRestart = 0, kTimedCut = 1 };
  struct TimedCommand {
    int64_t frame = 0;
    uint64_t voice_id = 0;
    uint64_t order = 0;  // mixer thread: when it was taken from the queue
    int32_t slot = 0;
    uint32_t op = kTimedRestart;
    uint8_t group = 0;
  };

  static bool LaterTimed(const TimedCommand& a, const TimedCommand& b);
  void Post(int slot, Op op, bool reset, SoundGroup group = SoundGroup::kEffect);
  void PostTimed(int slot, uint64_t voice_id, double clock_ms, TimedOp op, SoundGroup group);
  void UpdateGains();
  void ApplyCommands();
  // Takes what the queue holds into the waiting list, in frame order.
  void TakeTimedCommands();
  void ApplyTimed(const TimedCommand& command);
  void MixChunk(int16_t* out, int frames);
  // Sums the active voices into sum_[offset..offset + frames).
  void MixVoices(int offset, int frames);
  void Activate(int slot);
  void Deactivate(int slot);
  void Finish(int slot);
  void CollectRetiredLocked();

  // Shared between the command threads and the mixer.
  std::unique_ptr<std::atomic<Voice*>[]> voices_;
  std::unique_ptr<std::atomic<uint64_t>[]> control_;
  std::unique_ptr<std::atomic<uint64_t>[]> finished_seq_;  // seq of the last play that ran out
  std::unique_ptr<std::atomic<uint32_t>[]> timed_starts_;  // RestartAt not yet applied
  std::atomic<int> slot_limit_{0};                         // slots ever used
  std::atomic<uint64_t> changes_{0};                       // bumped after every command
  std::atomic<uint64_t> mix_count_{0};                     // odd while a Mix runs
  MpscQueue<TimedCommand, kMaxTimed> timed_queue_;
  DeviceClock clock_;
  std::atomic<double> output_delay_ms_{0};
  std::atomic<uint64_t> late_commands_{0};
  std::atomic<int> master_percent_{100};
  std::atomic<int> group_percent_[kSoundGroupCount] = {100, 100, 100};

  // Mixer thread only.
  int32_t gains_[kSoundGroupCount] = {kUnityGain, kUnityGain, kUnityGain};
  std::unique_ptr<MixState[]> state_;
  std::unique_ptr<int32_t[]> active_;
  int active_count_ = 0;
  uint64_t seen_changes_ = 0;
  int32_t sum_[kChunkFrames * 2];
  int64_t frames_mixed_ = 0;
  // Timed commands taken from the queue and waiting for their frame: a heap
  // of timed_count_ entries, the earliest on top.
  std::unique_ptr<TimedCommand[]> timed_;
  int timed_count_ = 0;
  uint64_t timed_order_ = 0;

  // Slot bookkeeping (AddVoice / RemoveVoice), never touched by Mix.
  std::mutex registry_mutex_;
  std::vector<int> free_slots_;
  std::vector<Retired> retired_;
  uint64_t next_voice_id_ = 1;
};

}  // namespace q2
