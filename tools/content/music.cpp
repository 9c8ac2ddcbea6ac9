#include "tools/content/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/text_encoding.h"

namespace q2content {
namespace {

constexpr int kStepsPerMeasure = 16;
constexpr int kButtons = 9;

// Deterministic generator (xorshift32): the same seed composes the same song
// on every machine.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  uint32_t state_;
};

constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};

int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int Mod7(int d) {
  return ((d % 7) + 7) % 7;
}

// MIDI note of scale degree `degree` (0 = tonic at song.root). Over the
// dominant chord a minor key raises its seventh degree (harmonic minor).
int DegreeToMidi(const SongSpec& song, int degree, int chord_root) {
  const auto& scale = song.minor ? kMinor : kMajor;
  int midi = song.root + scale[size_t(Mod7(degree))] + 12 * FloorDiv(degree, 7);
  if (song.minor && Mod7(chord_root) == 4 && Mod7(degree) == 6) ++midi;
  return midi;
}

bool IsChordTone(int degree, int chord_root) {
  const int d = Mod7(degree - chord_root);
  return d == 0 || d == 2 || d == 4;
}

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
  const int lo = base - 3, hi = base + 8;
  int current = base + 2;
  for (int m = 0; m < section.measures; ++m) {
    const int chord = section.progression[size_t(m) % section.progression.size()];
    const bool final_bar = last_section && m == section.measures - 1;
    if (m % 8 >= 4 && m % 8 <= 5 && m >= 4 && !final_bar) {
      bars[size_t(m)] = bars[size_t(m - 4)];  // a' opens like a
      if (!bars[size_t(m)].empty()) current = bars[size_t(m)].back().degree;
      continue;
    }
    const bool cadence = m % 4 == 3;
    Rhythm rhythm;
    if (final_bar) {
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
      const int toward = target > current ? 1 : target < current ? -1 : (rng.Chance(50) ? 1 : -1);
      if ((cadence || final_bar) && i + 1 == rhythm.size()) {
        degree = NearestChordTone(current, final_bar ? 0 : chord, true, current < target);
      } else if (strong) {
        // A chord tone, mostly a step or a leap towards the arch's target.
        std::vector<int> tones;
        for (int d = current - 4; d <= current + 4; ++d)
          if (d != current && IsChordTone(d, chord)) tones.push_back(d);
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
        const int size = r < 60 ? 1 : r < 90 ? 2 : 0;
        const int direction = rng.Chance(70) ? toward : -toward;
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
      note.step = m * kStepsPerMeasure + note.step % kStepsPerMeasure;
      out.push_back(note);
    }
  }
  return out;
}

// The whole arrangement of one section starting at song step `origin`.
std::vector<MusicNote> ComposeSection(const SongSpec& song, const Section& section, int origin,
                                      bool last_section, uint32_t seed,
                                      std::vector<std::vector<int>>* chords) {
  std::vector<MusicNote> notes;
  auto chord_index = [&](int root) {
    std::vector<int> chord;
    for (int k : {0, 2, 4}) chord.push_back(DegreeToMidi(song, root + k, root) - 12);
    for (size_t i = 0; i < chords->size(); ++i)
      if ((*chords)[i] == chord) return int(i);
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
      if (fill && s >= 12) continue;
      notes.push_back({bar + s, 1, Part::kHat, 0});
    }
    for (int s : open_hats) notes.push_back({bar + s, 1, Part::kOpenHat, 0});
  }
  return notes;
}

// --- Sounds -----------------------------------------------------------------

struct SoundTable {
  std::map<std::string, int> ids;         // sound key -> id
  std::map<int, std::string> file_names;  // id -> file name
  std::map<std::string, std::string> files;
  int next = 1;
};

std::string Base36(int value) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(2, '0');
  s[0] = kDigits[(value / 36) % 36];
  s[1] = kDigits[value % 36];
  return s;
}

std::string NoteName(int midi) {
  static const char* kNames[] = {"c", "cs", "d", "ds", "e", "f", "fs", "g", "gs", "a", "as", "b"};
  return std::string(kNames[midi % 12]) + std::to_string(midi / 12 - 1);
}

class SoundMaker {
 public:
  // `gain` scales every sound of the song (its mix-down headroom).
  SoundMaker(const SongSpec& song, const std::vector<std::vector<int>>& chords, double gain = 1.0)
      : song_(song), chords_(chords), gain_(gain) {}

  int Id(const MusicNote& note) {
    std::string key, file;
    switch (note.part) {
      case Part::kLead:
        key = "lead" + std::to_string(note.pitch);
        file = "lead_" + NoteName(note.pitch) + ".ogg";
        break;
      case Part::kBass:
        key = "bass" + std::to_string(note.pitch);
        file = "bass_" + NoteName(note.pitch) + ".ogg";
        break;
      case Part::kPad:
        key = "pad" + std::to_string(note.pitch);
        file = "pad_" + std::to_string(note.pitch + 1) + ".ogg";
        break;
      case Part::kKick:
        key = file = "kick.wav";
        break;
      case Part::kSnare:
        key = file = "snare.wav";
        break;
      case Part::kClap:
        key = file = "clap.wav";
        break;
      case Part::kHat:
        key = file = "hat.wav";
        break;
      case Part::kOpenHat:
        key = file = "open_hat.wav";
        break;
      case Part::kCrash:
        key = file = "crash.ogg";
        break;
    }
    auto found = table_.ids.find(key);
    if (found != table_.ids.end()) return found->second;
    const int id = table_.next++;
    table_.ids[key] = id;
    table_.file_names[id] = file;
    table_.files[file] = Render(note, file);
    return id;
  }

  SoundTable& table() { return table_; }

  Samples RenderSamples(const MusicNote& note) {
    // Peak levels of the parts: together they stay below full scale where
    // the kick, bass, lead, pad and a crash meet on a downbeat.
    Samples s;
    switch (note.part) {
      case Part::kLead:
        s = song_.lead == Lead::kBell    ? RenderBell(note.pitch, 1.0, 0.8)
            : song_.lead == Lead::kPluck ? RenderPluck(note.pitch, 0.9, 0.9)
                                         : RenderPiano(note.pitch, 1.1, 0.8);
        Normalise(&s, 0.26);
        break;
      case Part::kBass:
        s = RenderBass(note.pitch, 0.7, 0.9);
        Normalise(&s, 0.24);
        break;
      case Part::kPad:
        s = RenderPad(chords_[size_t(note.pitch)], 240.0 / song_.bpm + 0.4, 0.8);
        Normalise(&s, 0.08);
        break;
      case Part::kKick:
        s = RenderKick(0.36);
        break;
      case Part::kSnare:
        s = RenderSnare(0.26);
        break;
      case Part::kClap:
        s = RenderClap(0.24);
        break;
      case Part::kHat:
        s = RenderHat(0.14, false);
        break;
      case Part::kOpenHat:
        s = RenderHat(0.12, true);
        break;
      case Part::kCrash:
        s = RenderCrash(0.18);
        break;
    }
    FadeEdges(&s, 0.0005, 0.01);
    if (gain_ != 1.0)
      for (float& v : s) v = float(v * gain_);
    return s;
  }

 private:
  std::string Render(const MusicNote& note, const std::string& file) {
    const bool ogg = file.size() > 4 && file.substr(file.size() - 4) == ".ogg";
    const Samples s = RenderSamples(note);
    return ogg ? EncodeOgg(s, 0.0f) : EncodeWav(s);
  }

  const SongSpec& song_;
  const std::vector<std::vector<int>>& chords_;
  double gain_;
  SoundTable table_;
};

// --- Arrangement onto lanes ---------------------------------------------------

// One object of the chart: a value in a channel at a song step.
struct ChartObject {
  int step;
  std::string channel;
  std::string value;
};

std::string ButtonChannel(int button, char side_1_kind) {
  // Buttons 1..5: side-1 lanes 1..5; buttons 6..9: side-2 lanes 2..5.
  const char side_2_kind = char(side_1_kind + 1);
  std::string c(2, '0');
  if (button < 5) {
    c[0] = side_1_kind;
    c[1] = char('1' + button);
  } else {
    c[0] = side_2_kind;
    c[1] = char('2' + button - 5);
  }
  return c;
}

// Which parts the player plays at each difficulty; the rest plays itself.
bool Playable(Part part, int step_in_bar, int difficulty) {
  switch (part) {
    case Part::kLead:
      return difficulty >= 2 || step_in_bar % 2 == 0;
    case Part::kBass:
      return difficulty >= 5 || (difficulty == 4 && step_in_bar % 4 == 0) ||
             (difficulty >= 2 && step_in_bar % 8 == 0) || step_in_bar == 0;
    case Part::kSnare:
    case Part::kClap:
      return difficulty >= 4 || (difficulty >= 2 && step_in_bar % 4 == 0);
    case Part::kKick:
      return (difficulty >= 4 && step_in_bar % 8 == 0) || (difficulty == 3 && step_in_bar == 0);
    default:
      return false;
  }
}

struct LaneState {
  std::array<int, kButtons> busy_until;
  LaneState() { busy_until.fill(-1000); }
};

class Arranger {
 public:
  Arranger(const SongSpec& song, SoundMaker* sounds) : song_(song), sounds_(sounds) {}

  // Places `notes` (sorted by step) and returns the chart objects. `mirror`
  // lays the melody out from right to left.
  std::vector<ChartObject> Place(std::vector<MusicNote> notes, int difficulty, bool mirror,
                                 LaneState* lanes, BuiltChart* figures) {
    std::stable_sort(notes.begin(), notes.end(), [](const MusicNote& a, const MusicNote& b) {
      return a.step != b.step ? a.step < b.step : PartOrder(a.part) < PartOrder(b.part);
    });
    std::vector<ChartObject> out;
    const int gap = difficulty <= 2 ? 2 : 1;
    for (const MusicNote& note : notes) {
      const int id = sounds_->Id(note);
      const std::string value = Base36(id);
      const int in_bar = note.step % kStepsPerMeasure;
      int button = -1;
      if (Playable(note.part, in_bar, difficulty))
        button = FindLane(note, difficulty, mirror, *lanes);
      if (button < 0) {
        out.push_back({note.step, "01", value});
        continue;
      }
      const bool long_note = song_.long_notes != LongNotes::kNone && note.part == Part::kLead &&
                             note.length >= 6 && difficulty >= 2;
      if (long_note) {
        const int end = note.step + note.length - 2;
        if (song_.long_notes == LongNotes::kChannel) {
          out.push_back({note.step, ButtonChannel(button, '5'), value});
          out.push_back({end, ButtonChannel(button, '5'), value});
        } else {
          out.push_back({note.step, ButtonChannel(button, '1'), value});
          out.push_back({end, ButtonChannel(button, '1'), "ZZ"});
        }
        lanes->busy_until[size_t(button)] = end + gap;
        if (figures) ++figures->long_notes;
      } else {
        out.push_back({note.step, ButtonChannel(button, '1'), value});
        lanes->busy_until[size_t(button)] = note.step + gap - 1;
      }
      if (figures) ++figures->playable_notes;
      occupied_[size_t(button)].insert(note.step);
      if (long_note) {
        for (int s = note.step; s <= note.step + note.length - 2; ++s)
          occupied_[size_t(button)].insert(s);
      }
    }
    return out;
  }

  // Mines on free lanes at off-beats of the given steps range, about one a
  // measure, never within two steps of a note in the same lane.
  std::vector<ChartObject> Mines(int from_step, int to_step, uint32_t seed, BuiltChart* figures) {
    Rng rng(seed);
    std::vector<ChartObject> out;
    for (int bar = from_step; bar < to_step; bar += kStepsPerMeasure) {
      const int step = bar + 2 + 4 * rng.Below(4);
      for (int attempt = 0; attempt < kButtons; ++attempt) {
        const int button = rng.Below(kButtons);
        bool clear = true;
        for (int s = step - 2; s <= step + 2; ++s)
          if (occupied_[size_t(button)].count(s)) clear = false;
        if (!clear) continue;
        // Damage 10: a twentieth of the gauge.
        out.push_back({step, ButtonChannel(button, 'D'), "0A"});
        ++figures->mines;
        break;
      }
    }
    return out;
  }

 private:
  static int PartOrder(Part p) {
    switch (p) {
      case Part::kLead:
        return 0;
      case Part::kSnare:
      case Part::kClap:
        return 1;
      case Part::kBass:
        return 2;
      case Part::kKick:
        return 3;
      case Part::kHat:
        return 4;
      default:
        return 5;
    }
  }

  int PreferredButton(const MusicNote& note, int difficulty, bool mirror) const {
    switch (note.part) {
      case Part::kLead: {
        // Melody lanes follow the pitch: higher notes further right.
        const int pitch_class = note.pitch - song_.root;
        const int rank = Mod7(FloorDiv(pitch_class * 7, 12));
        const int b = difficulty == 1 ? 2 + rank % 5 : 2 + rank;
        return mirror ? 10 - b : b;
      }
      case Part::kBass:
        return note.pitch % 2 == 0 ? 0 : 1;
      case Part::kKick:
        return 1;
      case Part::kSnare:
      case Part::kClap:
        return 4;  // the red centre button
      case Part::kHat:
        return 8;
      default:
        return 4;
    }
  }

  int FindLane(const MusicNote& note, int difficulty, bool mirror, const LaneState& lanes) const {
    const int preferred = std::clamp(PreferredButton(note, difficulty, mirror), 0, kButtons - 1);
    const int lo = difficulty == 1 ? 2 : 0, hi = difficulty == 1 ? 6 : kButtons - 1;
    for (int distance = 0; distance < kButtons; ++distance) {
      for (int sign : {1, -1}) {
        const int b = preferred + sign * distance;
        if (b < lo || b > hi) continue;
        if (lanes.busy_until[size_t(b)] < note.step) return b;
        if (distance == 0) break;
      }
    }
    return -1;
  }

  const SongSpec& song_;
  SoundMaker* sounds_;
  std::array<std::set<int>, kButtons> occupied_;
};

// Channel lines of `objects`: one line per measure and channel, more where
// two objects of a channel share a step (background sounds).
std::string ChannelLines(std::vector<ChartObject> objects) {
  std::stable_sort(objects.begin(), objects.end(), [](const ChartObject& a, const ChartObject& b) {
    const int ma = a.step / kStepsPerMeasure, mb = b.step / kStepsPerMeasure;
    if (ma != mb) return ma < mb;
    return a.channel < b.channel;
  });
  std::string out;
  size_t i = 0;
  while (i < objects.size()) {
    const int measure = objects[i].step / kStepsPerMeasure;
    const std::string channel = objects[i].channel;
    std::vector<std::string> lines;
    for (; i < objects.size() && objects[i].step / kStepsPerMeasure == measure &&
           objects[i].channel == channel;
         ++i) {
      const int slot = objects[i].step % kStepsPerMeasure;
      size_t line = 0;
      while (line < lines.size() && lines[line].substr(size_t(slot) * 2, 2) != "00") ++line;
      if (line == lines.size()) lines.emplace_back(kStepsPerMeasure * 2, '0');
      lines[line].replace(size_t(slot) * 2, 2, objects[i].value);
    }
    for (const std::string& data : lines) {
      char head[16];
      std::snprintf(head, sizeof head, "#%03d%s:", measure, channel.c_str());
      out += head + data + "\n";
    }
  }
  return out;
}

std::string FormatBpm(double bpm) {
  char text[32];
  if (bpm == std::floor(bpm))
    std::snprintf(text, sizeof text, "%d", int(bpm));
  else
    std::snprintf(text, sizeof text, "%.2f", bpm);
  std::string s = text;
  while (s.find('.') != std::string::npos && (s.back() == '0')) s.pop_back();
  return s;
}

}  // namespace

BuiltChart BuildChart(const SongSpec& song) {
  BuiltChart built;
  std::vector<std::vector<int>> chords;
  std::vector<MusicNote> common;
  std::vector<MusicNote> variant[2];
  int origin = 0;
  int branch_origin = 0;
  for (size_t i = 0; i < song.sections.size(); ++i) {
    const Section& section = song.sections[i];
    const bool last = i + 1 == song.sections.size();
    if (int(i) == song.branch_section && song.branch != Branch::kNone) {
      branch_origin = origin;
      variant[0] = ComposeSection(song, section, origin, last, section.seed, &chords);
      // Random: a second tune for the same bars; static: the same tune.
      variant[1] = ComposeSection(
          song, section, origin, last,
          song.branch == Branch::kRandom ? section.seed + 101 : section.seed, &chords);
    } else {
      auto part = ComposeSection(song, section, origin, last, section.seed, &chords);
      common.insert(common.end(), part.begin(), part.end());
    }
    origin += section.measures * kStepsPerMeasure;
  }
  built.measures = origin / kStepsPerMeasure;

  // Where the whole song mixed down would pass 0.9 of full scale, every
  // sound of it is made quieter by the same factor.
  float peak = 0;
  for (float v : MixSong(song, false)) peak = std::max(peak, std::fabs(v));
  SoundMaker sounds(song, chords, peak > 0.9f ? 0.9 / peak : 1.0);
  Arranger arranger(song, &sounds);
  LaneState lanes;
  std::vector<MusicNote> before, after;
  for (const MusicNote& n : common)
    (n.step < branch_origin || song.branch == Branch::kNone ? before : after).push_back(n);
  std::vector<ChartObject> main_objects =
      arranger.Place(before, song.difficulty, false, &lanes, &built);
  std::vector<ChartObject> branch_objects[2];
  if (song.branch != Branch::kNone) {
    LaneState first = lanes, second = lanes;
    // Static branch: the harder version for players who have cleared the
    // chart, the chart's own level otherwise. Random: two tunes, the second
    // laid out mirrored.
    const int hard = std::min(5, song.difficulty + 1);
    branch_objects[0] = arranger.Place(
        variant[0], song.branch == Branch::kStatic ? hard : song.difficulty, false, &first, &built);
    branch_objects[1] = arranger.Place(variant[1], song.difficulty, song.branch == Branch::kRandom,
                                       &second, nullptr);
    for (int b = 0; b < kButtons; ++b)
      lanes.busy_until[size_t(b)] =
          std::max(first.busy_until[size_t(b)], second.busy_until[size_t(b)]);
    auto rest = arranger.Place(after, song.difficulty, false, &lanes, &built);
    main_objects.insert(main_objects.end(), rest.begin(), rest.end());
  }
  if (song.mines) {
    // Mines in the second half of the song.
    auto mines = arranger.Mines(origin / 2 / kStepsPerMeasure * kStepsPerMeasure,
                                origin - kStepsPerMeasure, 77, &built);
    main_objects.insert(main_objects.end(), mines.begin(), mines.end());
  }

  // Tempo changes and stops.
  std::vector<double> extended_bpms;
  for (const TempoEvent& t : song.tempo_changes) {
    if (t.extended) {
      extended_bpms.push_back(t.bpm);
      main_objects.push_back({t.step, "08", Base36(int(extended_bpms.size()))});
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", int(t.bpm) & 0xFF);
      main_objects.push_back({t.step, "03", hex});
    }
  }
  std::vector<int> stop_lengths;
  for (const StopEvent16& s : song.stops) {
    stop_lengths.push_back(s.length_192);
    main_objects.push_back({s.step, "09", Base36(int(stop_lengths.size()))});
  }

  const int notes = built.playable_notes;
  const double total = std::max(160.0, 7.605 * notes / (0.01 * notes + 6.5));

  std::string text;
  text += "*---------------------- HEADER FIELD\n\n";
  text += "#PLAYER 1\n";
  text += "#GENRE " + song.genre + "\n";
  text += "#TITLE " + song.title + "\n";
  if (!song.subtitle.empty()) text += "#SUBTITLE " + song.subtitle + "\n";
  text += "#ARTIST " + song.artist + "\n";
  text += "#BPM " + FormatBpm(song.bpm) + "\n";
  text += "#PLAYLEVEL " + std::to_string(song.playlevel) + "\n";
  text += "#RANK " + std::to_string(song.rank) + "\n";
  text += "#TOTAL " + std::to_string(int(std::lround(total))) + "\n";
  text += "#DIFFICULTY " + std::to_string(song.difficulty) + "\n";
  text += "#BANNER banner.png\n";
  text += "#STAGEFILE stagefile.png\n";
  if (song.long_notes == LongNotes::kLnObj) text += "#LNOBJ ZZ\n";
  text += "\n";
  if (song.mines) {
    text += "#WAV00 mine.wav\n";
    Samples buzz = RenderSnare(0.5);
    MixInto(&buzz, RenderBass(40, 0.25, 0.6), 0);
    Normalise(&buzz, 0.5);
    sounds.table().files["mine.wav"] = EncodeWav(buzz);
  }
  // Render every sound the objects name before listing them.
  for (const auto& [id, file] : sounds.table().file_names)
    text += "#WAV" + Base36(id) + " " + file + "\n";
  for (size_t i = 0; i < extended_bpms.size(); ++i)
    text += "#BPM" + Base36(int(i + 1)) + " " + FormatBpm(extended_bpms[i]) + "\n";
  for (size_t i = 0; i < stop_lengths.size(); ++i)
    text += "#STOP" + Base36(int(i + 1)) + " " + std::to_string(stop_lengths[i]) + "\n";
  text += "\n*---------------------- MAIN DATA FIELD\n\n";
  text += ChannelLines(main_objects);
  if (song.branch == Branch::kRandom) {
    text += "\n#RANDOM 2\n\n#IF 1\n" + ChannelLines(branch_objects[0]) + "#ENDIF\n\n#IF 2\n" +
            ChannelLines(branch_objects[1]) + "#ENDIF\n\n#ENDRANDOM\n";
  } else if (song.branch == Branch::kStatic) {
    text += "\n#STATICBRANCH CLEAR = TRUE\n" + ChannelLines(branch_objects[0]) +
            "#STATICBRANCH_ELSE\n" + ChannelLines(branch_objects[1]) + "#ENDSTATICBRANCH\n";
  }
  built.chart_text = song.title_in_shift_jis ? q2::Utf8ToCp932(text) : text;
  built.files = std::move(sounds.table().files);
  return built;
}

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
  const double step_seconds = 60.0 / song.bpm / 4;
  Samples mix;
  for (const MusicNote& note : notes) {
    const std::string key = std::to_string(int(note.part)) + ":" + std::to_string(note.pitch);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, sounds.RenderSamples(note)).first;
    MixInto(&mix, it->second, size_t(std::lround(note.step * step_seconds * kSampleRate)));
  }
  const size_t length = size_t(std::lround(origin * step_seconds * kSampleRate));
  if (loop && mix.size() > length) {
    for (size_t i = length; i < mix.size(); ++i) mix[i - length] += mix[i];
    mix.resize(length);
  }
  return mix;
}

}  // namespace q2content
