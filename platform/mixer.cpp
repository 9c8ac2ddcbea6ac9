/*
 * Mixes registered voices into interleaved 16-bit stereo. Untimed commands overwrite one atomic
 * word per slot, so the mixing side sees just the latest one, while timed commands pass through a
 * queue into a heap ordered by frame. Each Mix refreshes the gains, applies changed words, takes
 * the queued timed commands and then renders in chunks, cutting a chunk where a timed command
 * falls due. Voices are added and removed under registry_mutex_, which Mix does not take;
 * mix_count_ tells when a removed voice can be freed. The heap, the active list and the MixState
 * entries have no locking, so Mix calls must not overlap.
 */
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace q2 {

// Memory ordering. A removed voice may be freed only when no Mix can still
// read it. RemoveVoice unpublishes the voice and then reads mix_count_; Mix
// increments mix_count_ and then reads the voice pointers. With both pairs
// sequentially consistent, either the Mix sees the null pointer or
// RemoveVoice sees the odd count of the running Mix and defers the free until
// the count has moved on.

Mixer::Mixer()
    : voices_(new std::atomic<Voice*>[kMaxVoices]),
      control_(new std::atomic<uint64_t>[kMaxVoices]),
      finished_seq_(new std::atomic<uint64_t>[kMaxVoices]),
      timed_starts_(new std::atomic<uint32_t>[kMaxVoices]),
      state_(new MixState[kMaxVoices]),
      active_(new int32_t[kMaxVoices]),
      timed_(new TimedCommand[kMaxTimed]) {
  for (int i = 0; i < kMaxVoices; ++i) {
    voices_[i].store(nullptr, std::memory_order_relaxed);
    control_[i].store(0, std::memory_order_relaxed);
    finished_seq_[i].store(0, std::memory_order_relaxed);
    timed_starts_[i].store(0, std::memory_order_relaxed);
  }
}

// Frees both the published voices and those still waiting in retired_. It does not look at
// mix_count_, so no Mix may be running.
Mixer::~Mixer() {
  const int limit = slot_limit_.load(std::memory_order_acquire);
  for (int i = 0; i < limit; ++i) delete voices_[i].load(std::memory_order_acquire);
  for (const Retired& retired : retired_) delete retired.voice;
}

int Mixer::AddVoice(DecodedSound&& sound, uint64_t* voice_id) {
  // Read before the call below, since the order in which arguments are evaluated is unspecified
  // and the move could come first.
  const uint32_t frames = sound.frames();
  return AddSliceVoice(std::make_shared<const DecodedSound>(std::move(sound)), 0, frames, voice_id);
}

int Mixer::AddSliceVoice(std::shared_ptr<const DecodedSound> sound, uint32_t begin, uint32_t end,
                         uint64_t* voice_id) {
  if (!sound) return -1;
  end = std::min(end, sound->frames());
  // With 1000 frames, begin 900 and end 2000 give a voice of 100 frames, while begin 1000 is
  // refused. A sound without frames is accepted and becomes a voice of length 0.
  if (begin >= end && sound->frames() > 0) return -1;
  if (begin > end) begin = end;
  std::lock_guard<std::mutex> lock(registry_mutex_);
  CollectRetiredLocked();
  int slot;
  bool fresh = false;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else {
    slot = slot_limit_.load(std::memory_order_relaxed);
    if (slot >= kMaxVoices) return -1;
    fresh = true;
  }
  // Ids are not reused as slots are, so the mixing side can tell a new occupant from the voice its
  // state belongs to.
  auto* voice = new Voice{std::move(sound), begin, end, next_voice_id_++};
  if (voice_id) *voice_id = voice->id;
  voices_[slot].store(voice, std::memory_order_seq_cst);
  // The new occupant starts stopped at frame 0 whatever the slot held before.
  Post(slot, kOpStop, true);
  // Raised last, so that a scan in ApplyCommands that reaches this slot finds the voice and its
  // stop command already stored.
  if (fresh) slot_limit_.store(slot + 1, std::memory_order_release);
  return slot;
}

void Mixer::RemoveVoice(int slot) {
  if (slot < 0 || slot >= kMaxVoices) return;
  Post(slot, kOpStop, false);
  std::lock_guard<std::mutex> lock(registry_mutex_);
  // The exchange hands the pointer to one caller only; removing an already empty slot ends at the
  // null check and does not free the slot twice.
  Voice* voice = voices_[slot].exchange(nullptr, std::memory_order_seq_cst);
  if (!voice) return;
  const uint64_t count = mix_count_.load(std::memory_order_seq_cst);
  if (count % 2 == 0) {
    delete voice;
    free_slots_.push_back(slot);
  } else {
    retired_.push_back({voice, slot, count});
  }
  CollectRetiredLocked();
}

// Expects registry_mutex_ to be held. A voice retired at count 7 is freed once the count reaches
// 8, when the Mix that might have read it has ended. Its slot returns to free_slots_ only then, so
// a slot is not reused while its old voice is waiting.
void Mixer::CollectRetiredLocked() {
  if (retired_.empty()) return;
  const uint64_t count = mix_count_.load(std::memory_order_seq_cst);
  // The predicate has side effects, which works because std::remove_if applies it exactly once to
  // each element.
  auto done = [&](const Retired& retired) {
    if (count <= retired.mix_count) return false;
    delete retired.voice;
    free_slots_.push_back(retired.slot);
    return true;
  };
  retired_.erase(std::remove_if(retired_.begin(), retired_.end(), done), retired_.end());
}

// Packs sequence number, group, reset bit and operation into one word, so the mixing side reads
// them as a unit. The new sequence number makes even a repeated command count as a change. The
// slot must be a valid index.
void Mixer::Post(int slot, Op op, bool reset, SoundGroup group) {
  std::atomic<uint64_t>& control = control_[slot];
  uint64_t old_word = control.load(std::memory_order_relaxed);
  uint64_t new_word;
  do {
    const uint64_t seq = (old_word >> kSeqShift) + 1;
    // A reset not yet consumed survives later posts: Cut followed by PlayLooping before the next
    // Mix still loops from frame 0, although the stop itself is overwritten.
    const uint64_t reset_bit = (old_word & kResetBit) | (reset ? kResetBit : 0);
    new_word = (seq << kSeqShift) | (static_cast<uint64_t>(group) << kGroupShift) | reset_bit | op;
  } while (!control.compare_exchange_weak(old_word, new_word, std::memory_order_acq_rel,
                                          std::memory_order_relaxed));
  // Counted after the word is stored, so a Mix that sees the new count also finds the command.
  changes_.fetch_add(1, std::memory_order_seq_cst);
}

void Mixer::Restart(int slot, SoundGroup group) {
  Post(slot, kOpPlayOnce, true, group);
}
void Mixer::Cut(int slot) {
  Post(slot, kOpStop, true);
}
// Keeps the position, so a following PlayLooping resumes there; after Cut it would begin at frame
// 0.
void Mixer::Stop(int slot) {
  Post(slot, kOpStop, false);
}
void Mixer::PlayLooping(int slot, SoundGroup group) {
  Post(slot, kOpLoop, false, group);
}

void Mixer::RestartAt(int slot, uint64_t voice_id, double clock_ms, SoundGroup group) {
  PostTimed(slot, voice_id, clock_ms, kTimedRestart, group);
}
void Mixer::CutAt(int slot, uint64_t voice_id, double clock_ms) {
  PostTimed(slot, voice_id, clock_ms, kTimedCut, SoundGroup::kEffect);
}

void Mixer::SetMasterVolume(int percent) {
  master_percent_.store(std::clamp(percent, 0, 100), std::memory_order_relaxed);
}

void Mixer::SetGroupVolume(SoundGroup group, int percent) {
  group_percent_[static_cast<int>(group)].store(std::clamp(percent, 0, 100),
                                                std::memory_order_relaxed);
}

// Squares each volume: master 50 and group 80 give 0.25 * 0.64 = 0.16. The effect group follows
// the master volume alone, whatever SetGroupVolume stored for it.
double Mixer::GroupGain(SoundGroup group) const {
  const double master = master_percent_.load(std::memory_order_relaxed) / 100.0;
  const double own =
      group == SoundGroup::kEffect
          ? 1.0
          : group_percent_[static_cast<int>(group)].load(std::memory_order_relaxed) / 100.0;
  return master * master * own * own;
}

void Mixer::UpdateGains() {
  for (int g = 0; g < kSoundGroupCount; ++g) {
    gains_[g] =
        static_cast<int32_t>(std::lround(GroupGain(static_cast<SoundGroup>(g)) * kUnityGain));
  }
}

bool Mixer::FrameForClockMs(double clock_ms, double* frame) const {
  return clock_.FrameAt(clock_ms + output_delay_ms(), frame);
}

// Falls back to an immediate Restart or Cut when the clock gives no finite frame or the queue is
// full, so the command is not lost.
void Mixer::PostTimed(int slot, uint64_t voice_id, double clock_ms, TimedOp op, SoundGroup group) {
  if (slot < 0 || slot >= kMaxVoices) return;
  double frame = 0;
  const bool timed = FrameForClockMs(clock_ms, &frame) && std::isfinite(frame);
  TimedCommand command;
  // The clamp keeps the value inside the range of int64_t, outside which llround has no defined
  // result.
  command.frame = timed ? static_cast<int64_t>(std::llround(std::clamp(frame, -1e18, 1e18))) : 0;
  command.voice_id = voice_id;
  command.slot = slot;
  command.op = op;
  command.group = static_cast<uint8_t>(group);
  // Raised before the push, because the mixing side may take the command and lower the count at
  // once. While it is above 0, IsPlaying reports the waiting start as playing.
  if (op == kTimedRestart) timed_starts_[slot].fetch_add(1, std::memory_order_acq_rel);
  if (timed && timed_queue_.TryPush(command)) return;
  if (op == kTimedRestart) {
    timed_starts_[slot].fetch_sub(1, std::memory_order_acq_rel);
    Restart(slot, group);
  } else {
    Cut(slot);
  }
}

// A start counts as playing from the moment it is posted. If Restart posts sequence 5, the result
// stays true until Finish stores 5; a newer start with sequence 6 keeps it true even then.
bool Mixer::IsPlaying(int slot) const {
  if (timed_starts_[slot].load(std::memory_order_acquire) != 0) return true;
  const uint64_t word = control_[slot].load(std::memory_order_acquire);
  if ((word & kOpMask) == kOpStop) return false;
  return finished_seq_[slot].load(std::memory_order_acquire) != (word >> kSeqShift);
}

void Mixer::Activate(int slot) {
  MixState& state = state_[slot];
  if (state.active_index >= 0) return;
  state.active_index = active_count_;
  active_[active_count_++] = slot;
}

// Fills the gap with the last entry, so removal takes constant time: taking slot 4 out of 4, 7, 9
// leaves 9, 7.
void Mixer::Deactivate(int slot) {
  MixState& state = state_[slot];
  if (state.active_index < 0) return;
  const int last = active_[--active_count_];
  active_[state.active_index] = last;
  state_[last].active_index = state.active_index;
  // Must come last: when the slot is itself the last entry, the line above has just written its
  // old index back.
  state.active_index = -1;
}

void Mixer::Finish(int slot) {
  // Stores the sequence that was applied, not the one now in the control word, so a start posted
  // meanwhile is not marked as finished.
  finished_seq_[slot].store(state_[slot].applied_seq, std::memory_order_release);
  Deactivate(slot);
}

void Mixer::ApplyCommands() {
  const int limit = slot_limit_.load(std::memory_order_acquire);
  for (int slot = 0; slot < limit; ++slot) {
    MixState& state = state_[slot];
    uint64_t word = control_[slot].load(std::memory_order_acquire);
    if ((word >> kSeqShift) == state.applied_seq) continue;
    if (word & kResetBit) {
      // Consumes the reset so that later posts do not inherit it. fetch_and returns the word from
      // before the clearing, which may be newer than the one loaded above and still carries the
      // bit for the test below.
      word = control_[slot].fetch_and(~kResetBit, std::memory_order_acq_rel);
    }
    state.applied_seq = word >> kSeqShift;
    const Voice* voice = voices_[slot].load(std::memory_order_seq_cst);
    if (!voice) {
      Deactivate(slot);
      continue;
    }
    // The slot has a new occupant, so the position left by the previous voice does not apply.
    if (voice->id != state.voice_id) {
      state.voice_id = voice->id;
      state.position = 0;
    }
    if (word & kResetBit) state.position = 0;
    if ((word & kOpMask) != kOpStop) state.group = (word >> kGroupShift) & kGroupMask;
    switch (word & kOpMask) {
      case kOpPlayOnce:
        state.looping = false;
        Activate(slot);
        break;
      case kOpLoop:
        state.looping = true;
        Activate(slot);
        break;
      default:
        Deactivate(slot);
        break;
    }
  }
}

// Heap order: the earliest frame on top, and of commands for one frame the
// one taken first, so that they act in the order they were given.
bool Mixer::LaterTimed(const TimedCommand& a, const TimedCommand& b) {
  return a.frame != b.frame ? a.frame > b.frame : a.order > b.order;
}

void Mixer::TakeTimedCommands() {
  TimedCommand command;
  while (timed_queue_.TryPop(&command)) {
    // A frame too far ahead is replaced by the first frame of this Mix rather than left to hold a
    // heap place for long.
    if (command.frame > frames_mixed_ + kMaxLeadFrames) command.frame = frames_mixed_;
    // Late commands are counted but still carried out, at the first frame mixed next.
    if (command.frame < frames_mixed_) late_commands_.fetch_add(1, std::memory_order_relaxed);
    if (timed_count_ == kMaxTimed) {
      ApplyTimed(command);  // no room to wait: now
      continue;
    }
    command.order = timed_order_++;
    timed_[timed_count_++] = command;
    std::push_heap(timed_.get(), timed_.get() + timed_count_, LaterTimed);
  }
}

void Mixer::ApplyTimed(const TimedCommand& command) {
  const int slot = command.slot;
  // Lowered even if the command is dropped below for a voice that is gone; otherwise IsPlaying
  // would stay true for the slot.
  if (command.op == kTimedRestart) timed_starts_[slot].fetch_sub(1, std::memory_order_acq_rel);
  // Commands posted since the last look act first: they were given before
  // this frame came.
  const uint64_t changes = changes_.load(std::memory_order_seq_cst);
  if (changes != seen_changes_) {
    seen_changes_ = changes;
    ApplyCommands();
  }
  const Voice* voice = voices_[slot].load(std::memory_order_seq_cst);
  // The slot was emptied or reused since the command was given, and the command must not act on
  // another voice.
  if (!voice || voice->id != command.voice_id) return;
  MixState& state = state_[slot];
  state.voice_id = voice->id;
  state.position = 0;
  state.looping = false;
  state.group = command.group;
  // The slot's command word takes the timed command's place, so IsPlaying
  // and later commands see it as the latest.
  const Op op = command.op == kTimedRestart ? kOpPlayOnce : kOpStop;
  std::atomic<uint64_t>& control = control_[slot];
  uint64_t old_word = control.load(std::memory_order_relaxed);
  uint64_t new_word;
  do {
    new_word = (((old_word >> kSeqShift) + 1) << kSeqShift) |
               (static_cast<uint64_t>(command.group) << kGroupShift) | op;
  } while (!control.compare_exchange_weak(old_word, new_word, std::memory_order_acq_rel,
                                          std::memory_order_relaxed));
  // Marks the word just written as applied, so ApplyCommands does not carry it out a second time.
  state.applied_seq = new_word >> kSeqShift;
  if (op == kOpPlayOnce) {
    Activate(slot);
  } else {
    Deactivate(slot);
  }
}

void Mixer::MixVoices(int offset, int frames) {
  // Downwards, so that a voice removed at k (replaced by the last one, which
  // was already mixed) does not make the loop skip anything.
  for (int k = active_count_ - 1; k >= 0; --k) {
    const int slot = active_[k];
    MixState& state = state_[slot];
    const Voice* voice = voices_[slot].load(std::memory_order_seq_cst);
    // Catches a voice removed or replaced before its stop command was applied; the stored position
    // belongs to the old voice.
    if (!voice || voice->id != state.voice_id) {
      Deactivate(slot);
      continue;
    }
    const uint32_t length = voice->end - voice->begin;
    const int16_t* pcm = voice->sound->samples.data() + static_cast<size_t>(voice->begin) * 2;
    const int32_t gain = gains_[state.group < kSoundGroupCount ? state.group : 0];
    int done = 0;
    while (done < frames) {
      if (state.position >= length) {
        if (!state.looping || length == 0) break;
        state.position = 0;
      }
      // A run ends at the end of the slice or of the request. A looping voice of 100 frames at
      // position 90, asked for 64, gives runs of 10 and 54 and stops at position 54.
      const int run = static_cast<int>(
          std::min<uint32_t>(static_cast<uint32_t>(frames - done), length - state.position));
      const int16_t* from = pcm + static_cast<size_t>(state.position) * 2;
      int32_t* to = sum_ + (offset + done) * 2;
      if (gain == kUnityGain) {
        for (int i = 0; i < run * 2; ++i) to[i] += from[i];
      } else {
        for (int i = 0; i < run * 2; ++i) {
          // The gain has 16 fraction bits: sample 1000 with gain 32768 adds 500.
          to[i] += static_cast<int32_t>((static_cast<int64_t>(from[i]) * gain) >> 16);
        }
      }
      done += run;
      state.position += run;
    }
    // A voice played once finishes in the same pass that mixes its last frame. A looping one may
    // rest at its end and wraps at the next pass, but with length 0 it finishes too, as it could
    // never advance.
    if (state.position >= length && (!state.looping || length == 0)) Finish(slot);
  }
}

// Splits the chunk at timed commands so that they act on their exact frame. With frames_mixed_ at
// 1000, 256 frames and a command for frame 1100, it mixes frames 0 to 99, applies the command,
// then mixes 100 to 255.
void Mixer::MixChunk(int16_t* out, int frames) {
  const int samples = frames * 2;
  std::memset(sum_, 0, sizeof(int32_t) * samples);
  int done = 0;
  while (done < frames) {
    const int64_t here = frames_mixed_ + done;
    while (timed_count_ > 0 && timed_[0].frame <= here) {
      std::pop_heap(timed_.get(), timed_.get() + timed_count_, LaterTimed);
      ApplyTimed(timed_[--timed_count_]);
    }
    int until = frames;
    if (timed_count_ > 0) {
      // The loop above has removed everything due, so the top frame lies ahead, until exceeds done
      // and the outer loop makes progress.
      until = static_cast<int>(std::min<int64_t>(frames, timed_[0].frame - frames_mixed_));
    }
    MixVoices(done, until - done);
    done = until;
  }
  frames_mixed_ += frames;
  // Limited only after all voices are summed, so voices of opposite sign can cancel out first and
  // an excess clips instead of wrapping around.
  for (int i = 0; i < samples; ++i) {
    out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum_[i], INT16_MIN, INT16_MAX));
  }
}

void Mixer::SetFixedTimeLine(double ms_at_frame0) {
  clock_.SetFixed(ms_at_frame0, kSoundRate / 1000.0);
}

void Mixer::Mix(int16_t* out, int frames, double callback_ms) {
  // Must precede the mixing, which advances frames_mixed_: the callback time belongs to the first
  // frame of this buffer.
  clock_.Observe(callback_ms, frames_mixed_);
  Mix(out, frames);
}

void Mixer::Mix(int16_t* out, int frames) {
  // Makes the count odd for as long as voice pointers may be read; the matching increment at the
  // end makes it even again. Any new read of voices_ on the mixing side has to stay between the
  // two.
  mix_count_.fetch_add(1, std::memory_order_seq_cst);
  UpdateGains();
  const uint64_t changes = changes_.load(std::memory_order_seq_cst);
  if (changes != seen_changes_) {
    // Uses the value read before the scan, so a command posted during the scan leaves the counter
    // ahead and is found at the next look.
    seen_changes_ = changes;
    ApplyCommands();
  }
  TakeTimedCommands();
  while (frames > 0) {
    const int chunk = std::min(frames, kChunkFrames);
    MixChunk(out, chunk);
    out += chunk * 2;
    frames -= chunk;
  }
  mix_count_.fetch_add(1, std::memory_order_seq_cst);
}

}  // namespace q2
