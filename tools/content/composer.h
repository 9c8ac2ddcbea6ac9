// Composition and sound making of the demo songs, shared by the chart
// writer (chart_writer.cpp) and the mix-down (composer.cpp). Internal to the
// content tool.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/content/audio.h"
#include "tools/content/music.h"

namespace q2content {

inline constexpr int kStepsPerMeasure = 16;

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

inline int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int Mod7(int d) {
  return ((d % 7) + 7) % 7;
}

// The arrangement of one section starting at song step `origin`: melody,
// bass, drums and one chord pad a measure (an index into `chords`, which
// gathers the song's distinct chords).
std::vector<MusicNote> ComposeSection(const SongSpec& song, const Section& section, int origin,
                                      bool last_section, uint32_t seed,
                                      std::vector<std::vector<int>>* chords);

// The song's sounds: one id and one file per distinct sound, rendered on
// first use.
struct SoundTable {
  std::map<std::string, int> ids;         // sound key -> id
  std::map<int, std::string> file_names;  // id -> file name
  std::map<std::string, std::string> files;
  int next = 1;
};

inline std::string Base36(int value) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(2, '0');
  s[0] = kDigits[(value / 36) % 36];
  s[1] = kDigits[value % 36];
  return s;
}

inline std::string NoteName(int midi) {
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
        // A driving eighth-note bass gets short notes, so they do not smear.
        s = RenderBass(note.pitch, song_.groove == Groove::kFourOnFloor ? 0.4 : 0.7, 0.9);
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

}  // namespace q2content
