// Sound output: one SDL audio device (44100 Hz, 16-bit stereo) and our own
// voice mixer in the audio callback. Every loaded sound is converted to the
// device format at load time and becomes one SoundBuffer (one voice).
//
// Thread contract: SoundBuffer::Restart/Cut/Stop/PlayLooping/IsPlaying may be
// called from any thread (the play threads call them); they never block on
// the mixer. The mixer takes no lock the play threads can hold, allocates
// nothing and touches no file. When no audio device opens, the same mixer
// runs silent.
//
// Loading: DecodeSoundFile is safe on many threads at once (it never touches
// a device), so a loader may decode on all cores and then create the buffers
// in its own order with CreateSoundBuffer. Creating and destroying buffers,
// DSInit and DSRelease belong to the main thread (any single thread that is
// not the audio callback).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace q2 {

class Mixer;
class OggDecoder;

// What a play of a sound belongs to, for its volume: system sounds (the
// master volume only), key sounds and background sounds (the master volume
// times their own).
enum class SoundGroup : uint8_t { kEffect = 0, kKey = 1, kBackground = 2 };
constexpr int kSoundGroupCount = 3;
class SoundDevice;

constexpr int kSoundRate = 44100;  // frames per second of every sound
constexpr int kSoundChannels = 2;  // interleaved left, right
constexpr int kDefaultSoundBufferFrames = 256;
constexpr int kMaxSoundBufferFrames = 512;

// The fixed delay between the clock time a timed sound is given for and the
// moment the device plays it (RestartAt / CutAt): two callback periods (a
// callback mixes a whole buffer ahead, and may come a period late) and 4 ms
// for a play thread that hands a sound over late. 16 ms at 256 frames.
double SoundOutputDelayMs(int buffer_frames);

// PCM in the device format: interleaved 16-bit stereo at the device rate.
struct DecodedSound {
  std::vector<int16_t> samples;  // 2 per frame
  uint32_t frames() const { return static_cast<uint32_t>(samples.size() / 2); }
};

// One loaded sound, one voice of the mixer. Owned by whoever loaded it; it
// keeps the mixer alive, so it may outlive its SoundDevice (it is silent
// then). Destroying it stops the voice.
class SoundBuffer {
 public:
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // A play started here is mixed at the volume of `group` (platform/mixer.h).
  void Restart(SoundGroup group = SoundGroup::kEffect);  // stop, back to the start, play once
  void Cut();                                            // stop and back to the start
  void Stop();                                           // stop where it is
  // Play from the current position, looping.
  void PlayLooping(SoundGroup group = SoundGroup::kEffect);
  // Restart / Cut at the output frame of clock time `clock_ms` (ms of the
  // steady clock, SteadyClockMs; a stamp of the steady process clock may be
  // given as it is) plus the device's fixed output delay, exact to the
  // frame. At once while the device has no clock line yet.
  void RestartAt(double clock_ms, SoundGroup group = SoundGroup::kEffect);
  void CutAt(double clock_ms);
  // True when RestartAt / CutAt act at their frames (the device has a clock
  // line); false when they act at once.
  bool schedulable() const;
  // True from Restart / PlayLooping / RestartAt until Stop / Cut / the frame
  // of a CutAt or the end of a single play has been mixed.
  bool IsPlaying() const;
  uint32_t frames() const { return frames_; }

 private:
  friend std::unique_ptr<SoundBuffer> CreateSoundBuffer(SoundDevice*, DecodedSound&&);
  friend std::unique_ptr<SoundBuffer> CreateSoundSlice(SoundDevice*,
                                                       std::shared_ptr<const DecodedSound>,
                                                       uint32_t, uint32_t);
  SoundBuffer(std::shared_ptr<Mixer> mixer, int slot, uint64_t voice_id, uint32_t frames);

  std::shared_ptr<Mixer> mixer_;
  int slot_;
  uint64_t voice_id_;
  uint32_t frames_;
};

// The output device with its mixer. Either an SDL audio device whose
// callback runs the mixer, or a silent device: one mixed by a thread of its
// own in real time (the fall-back when no audio device opens) or one mixed
// only when the caller asks (tests, benchmarks, offline rendering).
//
// The SDL device and the clocked silent device report the steady clock's
// time at every callback, so timed sounds follow the device's own rate
// (platform/device_clock.h); a device mixed by the caller has a clock line
// only once SetFixedTimeLine gives it one.
class SoundDevice {
 public:
  // An SDL audio device with a buffer of `buffer_frames` (clamped to
  // 32..kMaxSoundBufferFrames); null when none opens. Initialises SDL's
  // audio subsystem for its lifetime.
  static std::unique_ptr<SoundDevice> Open(int buffer_frames = kDefaultSoundBufferFrames);
  // Silent, mixed only through MixForTest.
  static std::unique_ptr<SoundDevice> CreateSilent();
  // Silent, mixed by its own thread every `buffer_frames` of real time, so
  // sounds start and end as they would on a device.
  static std::unique_ptr<SoundDevice> CreateSilentClocked(
      int buffer_frames = kDefaultSoundBufferFrames);

  virtual ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Runs the mixer for `frames` frames into `out` (2 samples a frame). Only
  // for a device from CreateSilent (one caller thread at a time); any other
  // device fills `out` with silence and returns false.
  bool MixOffline(int16_t* out, int frames);
  bool MixForTest(int16_t* out, int frames) { return MixOffline(out, frames); }
  // A device from CreateSilent: frame 0 of its output (the first frame
  // MixOffline mixes) plays at clock time `ms_at_frame0`, at exactly
  // kSoundRate frames a second. False for any other device.
  bool SetFixedTimeLine(double ms_at_frame0);

  // See SoundOutputDelayMs.
  double output_delay_ms() const;

  bool silent() const { return audio_device_ == 0; }
  int buffer_frames() const { return buffer_frames_; }
  const std::shared_ptr<Mixer>& mixer() const { return mixer_; }

 private:
  enum class Drive { kSdl, kCaller, kOwnThread };
  SoundDevice(Drive drive, int buffer_frames);
  struct PumpThread;

  Drive drive_;
  int buffer_frames_;
  uint32_t audio_device_ = 0;  // SDL_AudioDeviceID, 0 when silent
  std::shared_ptr<Mixer> mixer_;
  std::unique_ptr<PumpThread> pump_;
};

// The process-wide sound device. DSInit opens the default SDL audio device
// and, when none opens, a silent clocked device instead (traced), so the
// game also runs where there is no sound card; it returns false only when
// even that cannot be made. A second DSInit keeps the open device.
// DSRelease closes it. Main thread.
bool DSInit(int buffer_frames = kDefaultSoundBufferFrames);
void DSRelease();
SoundDevice* DSDevice();  // null before DSInit and after DSRelease

// Decodes one sound file into the device format. The path is written as a
// chart writes it and goes through ResolvePath. When the file cannot be
// opened, a name whose extension starts with 'w'/'W' is tried with "ogg"
// and one starting with 'o'/'O' with "wav". A RIFF WAVE file is read as WAV
// (PCM 8/16/24/32-bit, float, A-law, mu-law, ADPCM; any rate; any channel
// count SDL can fold to stereo); anything else is decoded as Ogg Vorbis when
// `ogg` is given and ready. False, with `out` untouched, for a missing file,
// bad data, an empty sound or one longer than 30 minutes. Thread-safe.
bool DecodeSoundFile(const std::string& path, const OggDecoder* ogg, DecodedSound* out);

// A new voice on `device` holding `sound`. Null when the device is null, the
// sound is empty or the device has no free voice left.
std::unique_ptr<SoundBuffer> CreateSoundBuffer(SoundDevice* device, DecodedSound&& sound);

// A new voice on `device` playing frames [begin_frame, end_frame) of
// `sound`, which several voices may share (the slices of one sound). Null
// when the device or the sound is null, the slice is empty (`end_frame` is
// clamped to the sound) or the device has no free voice left.
std::unique_ptr<SoundBuffer> CreateSoundSlice(SoundDevice* device,
                                              std::shared_ptr<const DecodedSound> sound,
                                              uint32_t begin_frame, uint32_t end_frame);

// DecodeSoundFile followed by CreateSoundBuffer; null on any failure (and
// without decoding when `device` is null).
std::unique_ptr<SoundBuffer> DSLoadSoundFromFile(SoundDevice* device, const OggDecoder* ogg,
                                                 const std::string& path);

}  // namespace q2
