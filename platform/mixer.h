// The voice mixer behind every SoundDevice: a fixed table of voice slots,
// each holding one whole sound in the device format, summed into the output
// in the audio callback.
//
// Threads:
// - Restart / Cut / Stop / PlayLooping / IsPlaying: any thread, at any time,
//   lock-free and wait-free apart from a compare-and-swap retry when two
//   threads command the same voice at once. A command reaches the mixer at
//   the start of the next Mix call; commands given between two Mix calls are
//   folded into their end state (a Cut followed by PlayLooping still plays
//   from the start).
// - AddVoice / RemoveVoice: any thread except the one running Mix; they
//   serialise on a mutex that Mix never takes.
// - Mix: one thread at a time (the audio callback). It takes no lock,
//   allocates nothing, frees nothing and touches no file; a removed voice is
//   freed by RemoveVoice / AddVoice / the destructor once no Mix can still
//   be reading it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound.h"

namespace q2 {

class Mixer {
 public:
  // Voices that can be loaded at once (every chart id and the system sounds
  // with room to spare). All of them may play at the same time.
  static constexpr int kMaxVoices = 32768;
  // Mix works through its output in chunks of at most this many frames.
  static constexpr int kChunkFrames = 512;

  Mixer();
  // No Mix may be running or start any more.
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Takes the sound into a free slot, stopped at its start. -1 when every
  // slot is taken.
  int AddVoice(DecodedSound&& sound);
  // Stops the voice; its slot and memory come back once no Mix can read it.
  void RemoveVoice(int slot);

  void Restart(int slot);      // from the start, once
  void Cut(int slot);          // stop and back to the start
  void Stop(int slot);         // stop where it is
  void PlayLooping(int slot);  // from where it is, wrapping at the end
  // True from a Restart / PlayLooping until a Stop / Cut or, for a single
  // play, until the mixer has mixed its last frame.
  bool IsPlaying(int slot) const;

  // Mixes `frames` frames of interleaved 16-bit stereo into `out`, summing
  // every playing voice and saturating at the 16-bit limits.
  void Mix(int16_t* out, int frames);

  // Voices the mixer is currently summing (mixer thread, or with no Mix
  // running).
  int active_voices() const { return active_count_; }

 private:
  enum Op : uint64_t { kOpStop = 0, kOpPlayOnce = 1, kOpLoop = 2 };

  // Command word of a slot: bits 0-1 the op, bit 2 "position back to 0
  // since the mixer last looked", bits 3.. a sequence number that every
  // command increments.
  static constexpr uint64_t kOpMask = 3;
  static constexpr uint64_t kResetBit = 4;
  static constexpr int kSeqShift = 3;

  struct Voice {
    DecodedSound sound;
    uint64_t id = 0;  // unique per voice, never reused
  };

  // The mixer's own view of a slot (mixer thread only).
  struct MixState {
    uint64_t voice_id = 0;
    uint64_t applied_seq = 0;
    uint32_t position = 0;  // next frame to mix
    int32_t active_index = -1;
    bool looping = false;
  };

  struct Retired {
    Voice* voice;
    int slot;
    uint64_t mix_count;  // odd: the Mix that was running when it was removed
  };

  void Post(int slot, Op op, bool reset);
  void ApplyCommands();
  void MixChunk(int16_t* out, int frames);
  void Activate(int slot);
  void Deactivate(int slot);
  void Finish(int slot);
  void CollectRetiredLocked();

  // Shared between the command threads and the mixer.
  std::unique_ptr<std::atomic<Voice*>[]> voices_;
  std::unique_ptr<std::atomic<uint64_t>[]> control_;
  std::unique_ptr<std::atomic<uint64_t>[]> finished_seq_;  // seq of the last play that ran out
  std::atomic<int> slot_limit_{0};                         // slots ever used
  std::atomic<uint64_t> changes_{0};                       // bumped after every command
  std::atomic<uint64_t> mix_count_{0};                     // odd while a Mix runs

  // Mixer thread only.
  std::unique_ptr<MixState[]> state_;
  std::unique_ptr<int32_t[]> active_;
  int active_count_ = 0;
  uint64_t seen_changes_ = 0;
  int32_t sum_[kChunkFrames * 2];

  // Slot bookkeeping (AddVoice / RemoveVoice), never touched by Mix.
  std::mutex registry_mutex_;
  std::vector<int> free_slots_;
  std::vector<Retired> retired_;
  uint64_t next_voice_id_ = 1;
};

}  // namespace q2
