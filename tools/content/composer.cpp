/*
 * Composes the demo songs from seeded random choices and mixes them down to samples. A section's
 * melody is first written in scale degrees, then turned into MIDI pitches and joined by pad, bass
 * and drums on a grid of sixteen steps a measure. The chord list is shared by a song's sections:
 * pad notes hold an index into it, so it has to outlive the notes and be complete before pads are
 * rendered. The random draws are part of the result, so adding, removing or reordering one changes
 * the music that follows it.
 */
#include "tools/content/composer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace q2content {
namespace {

// Semitones above the tonic for the seven scale degrees.
constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};

// MIDI note of scale degree `degree` (0 = tonic at song.root). Over the
// dominant chord a minor key raises its seventh degree (harmonic minor).
int DegreeToMidi(const SongSpec& song, int degree, int chord_root) {
  const auto& scale = song.minor ? kMinor : kMajor;
  // Degrees run on past the octave in both directions. In a major key degree 9 is scale[2] + 12,
  // or root + 16, and degree -1 is scale[6] - 12, or root - 1.
  int midi = song.root + scale[size_t(Mod7(degree))] + 12 * FloorDiv(degree, 7);
  if (song.minor && Mod7(chord_root) == 4 && Mod7(degree) == 6) ++midi;
  return midi;
}

// A chord is the triad of every other degree above its root, in any octave: for chord 4 that is
// degrees 4, 6 and 8, the last matching degree 1 as well.
bool IsChordTone(int degree, int chord_root) {
  const int d = Mod7(degree - chord_root);
  return d == 0 || d == 2 || d == 4;
}

// Both values are in steps, and `step` counts from the start of the measure.
struct Hit {
  int step, length;
};
using Rhythm = std::vector<Hit>;

const std::vector<Rhythm>& RhythmPool(int density) {
  static const std::vector<Rhythm> kSparse = {
      {{0, 8}, {8, 8}},          {{0, 4}, {4, 4}, {8, 8}}, {{0, 12}, {12, 4}},
      {{0, 4}, {8, 4}, {12, 4}}, {{0, 6}, {6, 2}, {8, 8}},
  };
  static const std::vector<Rhythm> kMedium = {
      {{0, 4}, {4, 2}, {6, 2}, {8, 4}, {12, 4}},
      {{0, 3}, {3, 3}, {6, 2}, {8, 8}},
      {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 4}},
      {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}},
      {{0, 6}, {6, 2}, {8, 2}, {10, 2}, {12, 4}},
  };
  static const std::vector<Rhythm> kDense = {
      {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}},
      {{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {8, 3}, {11, 1}, {12, 2}, {14, 2}},
      {{0, 3}, {3, 3}, {6, 3}, {9, 3}, {12, 2}, {14, 2}},
      {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 1}, {11, 1}, {12, 2}, {14, 2}},
  };
  return density <= 0 ? kSparse : density == 1 ? kMedium : kDense;
}

// Rhythms for the last measure of a phrase; each ends on a note of eight steps or more, which
// gives the cadence its rest.
const std::vector<Rhythm>& CadencePool() {
  static const std::vector<Rhythm> kCadence = {
      {{0, 4}, {4, 4}, {8, 8}},
      {{0, 12}},
      {{0, 2}, {2, 2}, {4, 12}},
      {{0, 6}, {6, 10}},
  };
  return kCadence;
}

// The nearest degree to `from` that is a chord tone (ties go up when `up`).
int NearestChordTone(int from, int chord_root, bool root_only, bool up) {
  for (int distance = 0; distance < 7; ++distance) {
    // Both directions are tried at each distance before moving further out. From degree 9 with
    // chord 0 and only roots allowed, 7 is found at distance 2.
    for (int sign : {up ? 1 : -1, up ? -1 : 1}) {
      const int d = from + sign * distance;
      if (root_only ? Mod7(d - chord_root) == 0 : IsChordTone(d, chord_root)) return d;
    }
  }
  return from;
}

struct MelodyNote {
  int step, length, degree;
};

// One section's melody: phrases of four measures; the second phrase of
// every eight starts like the first (a, a') and every phrase ends on a
// cadence that lands on the chord's root.
std::vector<MelodyNote> ComposeMelody(const Section& section, bool last_section, uint32_t seed) {
  Rng rng(seed);
  std::vector<std::vector<MelodyNote>> bars(size_t(section.measures));
  const int base = 7 + section.register_shift;
  // The range spans twelve degrees, more than an octave, so the octave folding below always finds
  // a place inside it.
  const int lo = base - 3, hi = base + 8;
  int current = base + 2;
  for (int m = 0; m < section.measures; ++m) {
    const int chord = section.progression[size_t(m) % section.progression.size()];
    const bool final_bar = last_section && m == section.measures - 1;
    if (m % 8 >= 4 && m % 8 <= 5 && m >= 4 && !final_bar) {
      bars[size_t(m)] = bars[size_t(m - 4)];  // a' opens like a
      // The next newly composed measure carries on from the copied one's last note.
      if (!bars[size_t(m)].empty()) current = bars[size_t(m)].back().degree;
      continue;
    }
    const bool cadence = m % 4 == 3;
    Rhythm rhythm;
    if (final_bar) {
      // This single hit is also the measure's last, so it takes the cadence branch below and lands
      // on the tonic.
      rhythm = {{0, 16}};
    } else if (cadence) {
      rhythm = CadencePool()[size_t(rng.Below(int(CadencePool().size())))];
    } else {
      const auto& pool = RhythmPool(section.density);
      rhythm = pool[size_t(rng.Below(int(pool.size())))];
    }
    // Rise through the first half of a phrase, fall through the second.
    // Each phrase arches: up through its first two measures, down to the
    // cadence.
    static const int kArch[4] = {3, 6, 4, 1};
    const int target = base + kArch[m % 4] + rng.Below(2);
    int repeats = 0;
    for (size_t i = 0; i < rhythm.size(); ++i) {
      const Hit& hit = rhythm[i];
      int degree = current;
      const bool strong = hit.step % 8 == 0;
      // The coin is tossed only when the line already sits on its target.
      const int toward = target > current ? 1 : target < current ? -1 : (rng.Chance(50) ? 1 : -1);
      if ((cadence || final_bar) && i + 1 == rhythm.size()) {
        // The closing measure resolves to degree 0 whatever chord the progression has there.
        degree = NearestChordTone(current, final_bar ? 0 : chord, true, current < target);
      } else if (strong) {
        // A chord tone, mostly a step or a leap towards the arch's target.
        std::vector<int> tones;
        for (int d = current - 4; d <= current + 4; ++d)
          if (d != current && IsChordTone(d, chord)) tones.push_back(d);
        // Sorted by distance from a point two degrees ahead. With current 9, chord 0 and an upward
        // target, the candidates 7 and 11 become 11, 7; the first is then taken 70% of the time.
        // Equal distances keep the lower degree first, so the result is reproducible.
        std::stable_sort(tones.begin(), tones.end(), [&](int a, int b) {
          return std::abs(a - (current + 2 * toward)) < std::abs(b - (current + 2 * toward));
        });
        if (IsChordTone(current, chord) && repeats == 0 && rng.Chance(20)) {
          degree = current;
        } else if (!tones.empty()) {
          degree = tones[size_t(std::min<int>(int(tones.size()) - 1, rng.Chance(70) ? 0 : 1))];
        }
      } else {
        const int r = rng.Below(100);
        // 60% steps, 30% skips of two degrees, 10% repeats.
        const int size = r < 60 ? 1 : r < 90 ? 2 : 0;
        const int direction = rng.Chance(70) ? toward : -toward;
        // After a repeated note another repeat becomes a step, so the line does not stall.
        degree = current + direction * (repeats > 0 && size == 0 ? 1 : size);
      }
      // Out of range: an octave back in, which keeps a cadence on its root.
      while (degree < lo) degree += 7;
      while (degree > hi) degree -= 7;
      bars[size_t(m)].push_back({m * kStepsPerMeasure + hit.step, hit.length, degree});
      repeats = degree == current ? repeats + 1 : 0;
      current = degree;
    }
  }
  std::vector<MelodyNote> out;
  for (int m = 0; m < section.measures; ++m) {
    for (MelodyNote note : bars[size_t(m)]) {
      // Copied measures still carry the steps of their source, so each note is moved to its own
      // measure: step 4 copied into measure 4 becomes 68.
      note.step = m * kStepsPerMeasure + note.step % kStepsPerMeasure;
      out.push_back(note);
    }
  }
  return out;
}

}  // namespace

// The progression must not be empty, since its size is used as a divisor. Notes are appended part
// by part, so the result is not sorted by step.
std::vector<MusicNote> ComposeSection(const SongSpec& song, const Section& section, int origin,
                                      bool last_section, uint32_t seed,
                                      std::vector<std::vector<int>>* chords) {
  std::vector<MusicNote> notes;
  auto chord_index = [&](int root) {
    std::vector<int> chord;
    // The triad sits an octave below the song's root register and gets the raised seventh where
    // its chord calls for it.
    for (int k : {0, 2, 4}) chord.push_back(DegreeToMidi(song, root + k, root) - 12);
    for (size_t i = 0; i < chords->size(); ++i)
      if ((*chords)[i] == chord) return int(i);
    // Chords are only ever appended, so indices given to earlier sections stay valid.
    chords->push_back(chord);
    return int(chords->size() - 1);
  };

  if (section.melody) {
    for (const MelodyNote& m : ComposeMelody(section, last_section, seed)) {
      const int bar = (m.step / kStepsPerMeasure);
      const int chord = section.progression[size_t(bar) % section.progression.size()];
      notes.push_back(
          {origin + m.step, m.length, Part::kLead, DegreeToMidi(song, m.degree, chord)});
    }
  }
  // Drum fills draw from their own stream, so changes to the melody's draws leave them alone.
  Rng rng(seed ^ 0x9E3779B9u);
  for (int m = 0; m < section.measures; ++m) {
    const int bar = origin + m * kStepsPerMeasure;
    const int chord = section.progression[size_t(m) % section.progression.size()];
    const bool final_bar = last_section && m == section.measures - 1;
    notes.push_back({bar, 16, Part::kPad, chord_index(chord)});

    // Bass: the chord's root two octaves down, with the fifth and octave.
    const int root = DegreeToMidi(song, chord, chord) - 24;
    const int fifth = DegreeToMidi(song, chord + 4, chord) - 24;
    std::vector<Hit> bass;
    if (final_bar) {
      bass = {{0, 16}};
    } else if (song.groove == Groove::kFourOnFloor) {
      bass = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}};
    } else if (song.groove == Groove::kHalfTime) {
      bass = {{0, 8}, {10, 6}};
    } else {
      bass = {{0, 6}, {6, 2}, {8, 4}, {12, 4}};
    }
    // The four-on-the-floor bass alternates root and octave. Other grooves play the fifth on step
    // 8; the half-time pattern has no hit there and stays on the root.
    for (size_t i = 0; i < bass.size(); ++i) {
      int pitch = root;
      if (song.groove == Groove::kFourOnFloor)
        pitch = (i % 2) ? root + 12 : root;
      else if (bass[i].step == 8)
        pitch = fifth;
      notes.push_back({bar + bass[i].step, bass[i].length, Part::kBass, pitch});
    }

    if (!section.drums) {
      if (!final_bar) {
        // Without drums, a hat on each beat keeps the pulse, except in the closing measure.
        for (int s = 0; s < 16; s += 4) notes.push_back({bar + s, 1, Part::kHat, 0});
      }
      continue;
    }
    if (m == 0) notes.push_back({bar, 1, Part::kCrash, 0});
    if (final_bar) {
      notes.push_back({bar, 1, Part::kKick, 0});
      notes.push_back({bar, 1, Part::kCrash, 0});
      continue;
    }
    // The closing measure has already been dealt with, so a fill only leads out of a section that
    // something follows or that loops.
    const bool fill = m == section.measures - 1;
    std::vector<int> kicks, snares, hats, open_hats;
    switch (song.groove) {
      case Groove::kFourOnFloor:
        kicks = {0, 4, 8, 12};
        snares = {4, 12};
        open_hats = {2, 6, 10, 14};
        break;
      case Groove::kHalfTime:
        kicks = {0, 10};
        snares = {8};
        hats = {0, 2, 4, 6, 8, 10, 12, 14};
        break;
      case Groove::kShuffle:
        kicks = {0, 8};
        snares = {4, 12};
        hats = {0, 3, 4, 7, 8, 11, 12, 15};
        break;
      case Groove::kBasic:
        kicks = (m % 2) ? std::vector<int>{0, 8, 10} : std::vector<int>{0, 8};
        snares = {4, 12};
        hats = {0, 2, 4, 6, 8, 10, 12, 14};
        break;
    }
    if (fill) {
      snares = {4, 10, 12, 13, 14, 15};
      if (rng.Chance(50)) snares = {4, 12, 13, 14, 15};
    }
    for (int s : kicks) notes.push_back({bar + s, 1, Part::kKick, 0});
    for (int s : snares)
      notes.push_back({bar + s, 1,
                       song.groove == Groove::kFourOnFloor && !fill ? Part::kClap : Part::kSnare,
                       0});
    for (int s : hats) {
      // The hats make room for the snare run on the last beat.
      if (fill && s >= 12) continue;
      notes.push_back({bar + s, 1, Part::kHat, 0});
    }
    for (int s : open_hats) notes.push_back({bar + s, 1, Part::kOpenHat, 0});
  }
  return notes;
}

// All sections are composed before any sound is rendered, because the sound maker refers to the
// finished chord list. A looping mix has no closing measure, so its end can run straight into its
// start.
Samples MixSong(const SongSpec& song, bool loop) {
  std::vector<std::vector<int>> chords;
  std::vector<MusicNote> notes;
  int origin = 0;
  for (size_t i = 0; i < song.sections.size(); ++i) {
    const Section& section = song.sections[i];
    auto part = ComposeSection(song, section, origin, !loop && i + 1 == song.sections.size(),
                               section.seed, &chords);
    notes.insert(notes.end(), part.begin(), part.end());
    origin += section.measures * kStepsPerMeasure;
  }
  SoundMaker sounds(song, chords);
  std::map<std::string, Samples> cache;
  // A step is a quarter of a beat: at 120 bpm it lasts 0.125 seconds and a measure 2 seconds.
  const double step_seconds = 60.0 / song.bpm / 4;
  Samples mix;
  for (const MusicNote& note : notes) {
    // Part and pitch decide the sound, so each distinct pair is rendered once; a note's length
    // plays no role.
    const std::string key = std::to_string(int(note.part)) + ":" + std::to_string(note.pitch);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, sounds.RenderSamples(note)).first;
    MixInto(&mix, it->second, size_t(std::lround(note.step * step_seconds * kSampleRate)));
  }
  const size_t length = size_t(std::lround(origin * step_seconds * kSampleRate));
  if (loop && mix.size() > length) {
    // Sounds still ringing past the loop point are added to the beginning, where they would be
    // heard on the next pass; cutting them off would make the seam audible.
    for (size_t i = length; i < mix.size(); ++i) mix[i - length] += mix[i];
    mix.resize(length);
  }
  return mix;
}

}  // namespace q2content
