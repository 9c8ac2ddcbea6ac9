// The demo songs of the default package: each is composed in a key, phrase
// by phrase (melody, bass, drums and chord pads; composer.cpp), rendered into
// key sounds and background sounds, and written as a chart whose notes carry
// their own sounds (chart_writer.cpp). The difficulty decides which parts
// the player plays; everything else plays by itself from channel 01.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/content/audio.h"

namespace q2content {

enum class Part { kLead, kBass, kKick, kSnare, kHat, kOpenHat, kCrash, kClap, kPad };
enum class Lead { kPiano, kBell, kPluck };
enum class Groove { kBasic, kFourOnFloor, kHalfTime, kShuffle };
enum class LongNotes { kNone, kChannel, kLnObj };  // 5x/6x pairs, or #LNOBJ ends
enum class Branch { kNone, kRandom, kStatic };
// The lanes a chart is written for: the nine buttons, 7 keys with the
// turntable (side 1), or 7 keys and a turntable on each side (double).
enum class ChartLayout { kNineButtons, kSevenKeys, kFourteenKeys };

// One sounding event of the arrangement on a grid of 16 steps per measure.
struct MusicNote {
  int step = 0;  // from the start of the song: measure * 16 + step in measure
  int length = 1;
  Part part = Part::kLead;
  int pitch = 0;  // MIDI note; for pads the index into the song's chords
};

struct Section {
  int measures = 8;
  std::vector<int> progression;  // chord root as scale degree, one per measure, repeated
  int density = 1;               // melody rhythm: 0 sparse, 1 medium, 2 dense
  bool melody = true;
  bool drums = true;
  int register_shift = 0;  // scale degrees added to the melody
  uint32_t seed = 1;
};

// Tempo and stop events of a chart, at song steps.
struct TempoEvent {
  int step = 0;
  double bpm = 0;
  bool extended = false;  // channel 08 (#BPMxx) instead of channel 03 (integer, hex)
};
struct StopEvent16 {
  int step = 0;
  int length_192 = 48;  // in 1/192 of a measure
};

struct SongSpec {
  std::string folder;     // under the chart folder
  std::string file_name;  // chart file (its extension picks the format)
  std::string title;      // UTF-8
  bool title_in_shift_jis = false;
  std::string subtitle, artist, genre;
  std::string comment;  // what the chart asks of the player, shown on the select screen
  double bpm = 120;
  int difficulty = 2;  // 1 beginner .. 5 append
  int playlevel = 3;
  int rank = 2;
  int root = 60;  // MIDI note of the tonic
  bool minor = false;
  Lead lead = Lead::kPiano;
  Groove groove = Groove::kBasic;
  std::vector<Section> sections;
  LongNotes long_notes = LongNotes::kNone;
  bool mines = false;
  std::vector<TempoEvent> tempo_changes;
  std::vector<StopEvent16> stops;
  Branch branch = Branch::kNone;
  int branch_section = -1;  // the section that has two versions
  bool packed = false;      // shipped as a .q2s archive holding the chart
  ChartLayout layout = ChartLayout::kNineButtons;
};

// A chart made from a song: the chart text (exact bytes) and the sound
// files it names (file name -> bytes), plus figures for checks.
struct BuiltChart {
  std::string chart_text;
  std::map<std::string, std::string> files;
  int playable_notes = 0;  // in the first version of a branched section
  int long_notes = 0;
  int mines = 0;
  int measures = 0;
};

BuiltChart BuildChart(const SongSpec& song);

// The whole song mixed down at its initial tempo. With `loop` the tail that
// rings past the last measure is folded onto the start, so the sound loops
// without a seam.
Samples MixSong(const SongSpec& song, bool loop);

// The songs of the default package's chart folder, in their order.
std::vector<SongSpec> DemoSongs();
// The song kept back until the player unlocks it.
SongSpec BonusSong();

}  // namespace q2content
