/*
 * Synthesises instrument notes and drum hits as mono float samples and turns them into WAV or Ogg
 * bytes. Each Render function computes its sound sample by sample from the time, from filters and
 * from seeded noise, so equal arguments give equal samples. The parts can then be added into one
 * buffer with MixInto, scaled with Normalise and faded with FadeEdges before they are encoded.
 * Rendered and mixed samples may go beyond 1, so the level is best set after the last part is
 * mixed in.
 */
#include "tools/content/audio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/sound_fixtures.h"

namespace q2content {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The result is at least one sample, also for zero or negative lengths. The limit is applied
// before the conversion, since a negative double has no valid size_t value.
size_t Length(double seconds) {
  return size_t(std::max(1.0, seconds * kSampleRate));
}

// Deterministic white noise in -1..1.
class Noise {
 public:
  // The shifts and xors in Next turn a state of 0 into 0 again, so a zero seed would give a
  // constant and is replaced by 1.
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The state runs from 1 to 4294967295, so dividing by 2 to the 31st and taking off 1 gives
    // values strictly between -1 and 1.
    return double(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// One-pole filters, enough for drum colour.
struct LowPass {
  // The filter moves y by the share a of its distance to the input on each call. As y carries
  // over, one filter serves one signal, fed once per sample in order.
  double a, y = 0;
  explicit LowPass(double cutoff) : a(1.0 - std::exp(-kTwoPi * cutoff / kSampleRate)) {}
  double operator()(double x) { return y += a * (x - y); }
};
struct HighPass {
  LowPass low;
  explicit HighPass(double cutoff) : low(cutoff) {}
  // What the low-pass lets through is taken away from the input, which leaves the high part.
  double operator()(double x) { return x - low(x); }
};

// Attack then exponential decay with time constant `decay`, and a release
// over the last `release` seconds.
double Envelope(double t, double total, double attack, double decay, double release) {
  // Both branches give 1 at the end of the attack, so the curve has no jump there.
  double e = t < attack ? t / attack : std::exp(-(t - attack) / decay);
  const double left = total - t;
  // With a release of 0.03, a point 0.015 seconds before the end is halved. The lower limit of 0
  // keeps times past the end from turning the sign.
  if (left < release) e *= std::max(0.0, left / release);
  return e;
}

// Two-operator FM: carrier at f, modulator at ratio * f with an index that
// decays, the usual way to get an electric piano or a bell from two sines.
Samples RenderFm(int midi, double seconds, double velocity, double ratio, double index,
                 double index_decay, double decay, double brightness) {
  const double f = NoteFrequency(midi);
  Samples out(Length(seconds));
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    // Only part of the index follows the velocity: with brightness 0.5 and velocity 0.6 the factor
    // is 0.5 + 0.5 * 0.6 = 0.8. Harder notes are therefore brighter as well as louder.
    const double mod_index =
        index * (brightness + (1 - brightness) * velocity) * std::exp(-t / index_decay);
    const double modulator = std::sin(kTwoPi * ratio * f * t);
    const double carrier = std::sin(kTwoPi * f * t + mod_index * modulator);
    // A quiet octave partial gives body.
    const double body = 0.25 * std::sin(kTwoPi * 2 * f * t) * std::exp(-t / (decay * 0.4));
    out[i] = float((carrier + body) * Envelope(t, seconds, 0.004, decay, 0.03) * velocity);
  }
  return out;
}

}  // namespace

double NoteFrequency(int midi) {
  // Note 69 is 440 Hz and every 12 steps double it, so 81 gives 880 and 57 gives 220.
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Samples RenderPiano(int midi, double seconds, double velocity) {
  // A ratio of 1 puts the added partials on whole multiples of the note, which sounds like a
  // string.
  return RenderFm(midi, seconds, velocity, 1.0, 1.8, 0.35, 0.45, 0.5);
}

Samples RenderBell(int midi, double seconds, double velocity) {
  // A ratio of 3.5 puts partials between the whole multiples, such as 2.5 and 4.5 times the note,
  // which gives the metallic sound.
  return RenderFm(midi, seconds, velocity, 3.5, 2.2, 0.5, 0.6, 0.6);
}

Samples RenderPluck(int midi, double seconds, double velocity) {
  // Karplus-Strong: a noise burst in a delay line with an averaging filter.
  const double f = NoteFrequency(midi);
  // The line holds one cycle of the note, rounded to whole samples. At least 2 are needed so that
  // the next position differs from the current one.
  const size_t period = std::max<size_t>(2, size_t(std::lround(kSampleRate / f)));
  std::vector<double> line(period);
  Noise noise(uint32_t(midi * 7919 + 17));
  // The cutoff of the burst rises from 3000 at velocity 0 to 7000 at velocity 1, so hard plucks
  // start brighter.
  LowPass soften(3000 + 4000 * velocity);
  for (double& v : line) v = soften(noise.Next());
  Samples out(Length(seconds));
  size_t pos = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t next = (pos + 1) % period;
    const double v = line[pos];
    // Averaging neighbours takes away the high overtones first, and the factor below 1 lets the
    // whole loop die out. The old value is already saved in v for output.
    line[pos] = 0.996 * 0.5 * (line[pos] + line[next]);
    pos = next;
    const double t = double(i) / kSampleRate;
    // The time constant of 10 seconds hardly matters for short notes: the delay line does the
    // decaying, and the envelope mainly shapes the start and the release.
    out[i] = float(v * velocity * Envelope(t, seconds, 0.001, 10.0, 0.03));
  }
  return out;
}

Samples RenderBass(int midi, double seconds, double velocity) {
  const double f = NoteFrequency(midi);
  Samples out(Length(seconds));
  LowPass tone(900);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    const double phase = f * t - std::floor(f * t);
    const double saw = 2 * phase - 1;
    const double sine = std::sin(kTwoPi * f * t);
    const double v = 0.75 * sine + 0.35 * tone(saw);
    out[i] = float(v * velocity * Envelope(t, seconds, 0.003, 0.5, 0.04));
  }
  return out;
}

Samples RenderPad(const std::vector<int>& chord, double seconds, double velocity) {
  Samples out(Length(seconds));
  LowPass warm(1800);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    double v = 0;
    for (int note : chord) {
      const double f = NoteFrequency(note);
      // The two voices lie 0.4 percent either side of the note. For 440 Hz that is 438.24 and
      // 441.76, which beat about 3.5 times a second.
      for (double detune : {-0.004, 0.004}) {
        // Triangle waves, slightly detuned against each other.
        const double phase = f * (1 + detune) * t - std::floor(f * (1 + detune) * t);
        v += (phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase) * 0.5;
      }
    }
    // Keeps the level independent of the number of notes. An empty chord divides by 1 and gives
    // silence.
    v /= std::max<size_t>(1, chord.size());
    const double attack = std::min(1.0, t / 0.25);
    const double release = std::min(1.0, (seconds - t) / 0.35);
    out[i] = float(warm(v) * velocity * attack * std::max(0.0, release));
  }
  return out;
}

Samples RenderKick(double velocity) {
  Samples out(Length(0.32));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    const double f = 48 + 110 * std::exp(-t / 0.035);
    // The frequency falls from 158 Hz towards 48 Hz, so the phase is summed step by step.
    // Multiplying the current frequency by the time would bend the pitch wrongly.
    phase += kTwoPi * f / kSampleRate;
    const double click = t < 0.004 ? (1 - t / 0.004) * 0.4 : 0;
    out[i] = float((std::sin(phase) * std::exp(-t / 0.11) + click) * velocity);
  }
  return out;
}

Samples RenderSnare(double velocity) {
  Samples out(Length(0.24));
  Noise noise(4242);
  HighPass bright(900);
  LowPass body(7000);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    const double tone = std::sin(kTwoPi * 185 * t) * std::exp(-t / 0.04);
    // The two filters in a row leave a band from about 900 to 7000 Hz.
    const double rattle = body(bright(noise.Next())) * std::exp(-t / 0.07);
    out[i] = float((0.55 * tone + 0.8 * rattle) * velocity);
  }
  return out;
}

Samples RenderHat(double velocity, bool open) {
  Samples out(Length(open ? 0.28 : 0.07));
  Noise noise(open ? 777 : 555);
  HighPass hiss(6000);
  const double decay = open ? 0.09 : 0.018;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    out[i] = float(hiss(noise.Next()) * std::exp(-t / decay) * velocity * 0.7);
  }
  return out;
}

Samples RenderCrash(double velocity) {
  Samples out(Length(1.4));
  Noise noise(9001);
  HighPass hiss(3000);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    out[i] = float(hiss(noise.Next()) * std::exp(-t / 0.45) * velocity * 0.5);
  }
  return out;
}

Samples RenderClap(double velocity) {
  Samples out(Length(0.2));
  Noise noise(31337);
  HighPass bright(1200);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    // Three quick bursts, then the tail.
    const double bursts = t < 0.03 ? std::exp(-std::fmod(t, 0.01) / 0.002) : 0;
    // The bursts restart at 1 every 10 ms. At 9 ms the burst is down to about 0.01 and the tail is
    // still near 0.84, so the larger of the two fills the gaps.
    const double tail = std::exp(-t / 0.05);
    out[i] = float(bright(noise.Next()) * std::max(bursts, tail) * velocity * 0.8);
  }
  return out;
}

void MixInto(Samples* mix, const Samples& part, size_t offset, double gain) {
  // The mix only ever grows: 100 samples with a part of 50 at offset 80 become 130, the new ones
  // starting as silence.
  if (mix->size() < offset + part.size()) mix->resize(offset + part.size(), 0.0f);
  for (size_t i = 0; i < part.size(); ++i) (*mix)[offset + i] += float(part[i] * gain);
}

void Normalise(Samples* samples, double peak) {
  float largest = 0;
  for (float v : *samples) largest = std::max(largest, std::fabs(v));
  // An empty or silent buffer has no peak to divide by and is left as it is.
  if (largest <= 0) return;
  const float scale = float(peak / largest);
  for (float& v : *samples) v *= scale;
}

void FadeEdges(Samples* samples, double fade_in_seconds, double fade_out_seconds) {
  const size_t n = samples->size();
  // Limiting both fades to the buffer length keeps the indexes below in range. In a short buffer
  // the fades overlap and both factors apply.
  const size_t in = std::min(n, size_t(fade_in_seconds * kSampleRate));
  const size_t out = std::min(n, size_t(fade_out_seconds * kSampleRate));
  for (size_t i = 0; i < in; ++i) (*samples)[i] *= float(i) / in;
  // Counts back from the end, so the last sample becomes exactly 0. A fade of zero length skips
  // the loop and with it the division.
  for (size_t i = 0; i < out; ++i) (*samples)[n - 1 - i] *= float(i) / out;
}

std::string EncodeWav(const Samples& samples) {
  std::string data;
  data.reserve(samples.size() * 2);
  for (float v : samples) {
    // Values beyond 1 are cut off, so 1.5 and 1.0 both become 32767, and -1.0 becomes -32767.
    const long s = std::lround(std::clamp(double(v), -1.0, 1.0) * 32767.0);
    q2test::PutLe(&data, uint32_t(int32_t(s)) & 0xFFFF, 2);
  }
  return q2test::MakeWav(q2test::kWavPcm, 16, 1, kSampleRate, data);
}

std::string EncodeOgg(const Samples& samples, float quality) {
  // Fixed serial: same input, same bytes.
  return q2test::EncodeOgg(1, kSampleRate, samples, quality, 0x51322);
}

}  // namespace q2content
