// Charts of the demo songs: the arrangement laid onto the lanes of the
// song's layout (the nine buttons, 7 keys and turntable, or both sides) by
// difficulty, long notes, mines, tempo changes, stops and branches, written
// as chart text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/text_encoding.h"
#include "tools/content/composer.h"
#include "tools/content/music.h"

namespace q2content {
namespace {

// The most lanes of any layout (14 keys and two turntables).
constexpr int kButtons = 16;

int LaneCount(ChartLayout layout) {
  switch (layout) {
    case ChartLayout::kNineButtons:
      return 9;
    case ChartLayout::kSevenKeys:
      return 8;
    case ChartLayout::kFourteenKeys:
      return 16;
  }
  return 9;
}

// Lane indexes of the keys-and-turntable layouts: 0 side 1's turntable,
// 1..7 side 1's keys, 8..14 side 2's keys, 15 side 2's turntable.
bool IsScratch(ChartLayout layout, int lane) {
  return layout != ChartLayout::kNineButtons && (lane == 0 || lane == 15);
}

// --- Arrangement onto lanes ---------------------------------------------------

// One object of the chart: a value in a channel at a song step.
struct ChartObject {
  int step;
  std::string channel;
  std::string value;
};

std::string ButtonChannel(ChartLayout layout, int button, char side_1_kind) {
  // Buttons 1..5: side-1 lanes 1..5; buttons 6..9: side-2 lanes 2..5.
  const char side_2_kind = char(side_1_kind + 1);
  std::string c(2, '0');
  if (layout != ChartLayout::kNineButtons) {
    // Keys 1..5 are lanes 1..5, keys 6 and 7 lanes 8 and 9, the turntable
    // lane 6.
    static const char kKeyLanes[7] = {'1', '2', '3', '4', '5', '8', '9'};
    const bool side_2 = button >= 8;
    c[0] = side_2 ? side_2_kind : side_1_kind;
    c[1] = IsScratch(layout, button) ? '6' : kKeyLanes[(button - 1) % 7];
    return c;
  }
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
// With a turntable the kick on the half bars is played on it from
// difficulty 2.
bool Playable(Part part, int step_in_bar, int difficulty, ChartLayout layout) {
  if (part == Part::kKick && layout != ChartLayout::kNineButtons && difficulty >= 2)
    return step_in_bar % 8 == 0;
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
      if (Playable(note.part, in_bar, difficulty, song_.layout))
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
          out.push_back({note.step, ButtonChannel(song_.layout, button, '5'), value});
          out.push_back({end, ButtonChannel(song_.layout, button, '5'), value});
        } else {
          out.push_back({note.step, ButtonChannel(song_.layout, button, '1'), value});
          out.push_back({end, ButtonChannel(song_.layout, button, '1'), "ZZ"});
        }
        lanes->busy_until[size_t(button)] = end + gap;
        if (figures) ++figures->long_notes;
      } else {
        out.push_back({note.step, ButtonChannel(song_.layout, button, '1'), value});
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
      const int lanes = LaneCount(song_.layout);
      for (int attempt = 0; attempt < lanes; ++attempt) {
        const int button = rng.Below(lanes);
        bool clear = true;
        for (int s = step - 2; s <= step + 2; ++s)
          if (occupied_[size_t(button)].count(s)) clear = false;
        if (!clear) continue;
        // Damage 10: a twentieth of the gauge.
        out.push_back({step, ButtonChannel(song_.layout, button, 'D'), "0A"});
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
    if (song_.layout != ChartLayout::kNineButtons) return PreferredKey(note, mirror);
    switch (note.part) {
      case Part::kLead: {
        // Melody lanes follow the pitch: higher notes further right.
        const int pitch_class = note.pitch - song_.root;
        const int rank = Mod7(FloorDiv(pitch_class * 7, 12));
        const int b = difficulty == 1 ? 2 + rank % 5 : 2 + rank;
        return mirror ? 10 - b : b;
      }
      case Part::kBass:
        // Eighth-note bass lines alternate between the two left buttons
        // instead of hammering one.
        return (note.step / 2) % 2 == 0 ? 0 : 1;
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

  // Keys and turntables: the melody over the keys by pitch (side 2's keys
  // in the double layout), the bass on the first keys, the kick on the
  // turntable, the snare in the middle of side 1.
  int PreferredKey(const MusicNote& note, bool mirror) const {
    const bool both = song_.layout == ChartLayout::kFourteenKeys;
    switch (note.part) {
      case Part::kLead: {
        const int pitch_class = note.pitch - song_.root;
        const int rank = Mod7(FloorDiv(pitch_class * 7, 12));
        const int key = mirror ? 6 - rank : rank;
        return (both ? 8 : 1) + key;
      }
      case Part::kBass:
        return (note.step / 2) % 2 == 0 ? 1 : 2;
      case Part::kKick:
        return 0;
      case Part::kSnare:
      case Part::kClap:
        return both ? 5 : 4;
      case Part::kHat:
        return both ? 15 : 7;
      default:
        return 4;
    }
  }

  // The free lane nearest the part's own button. A lane that had a note in
  // the last two steps is taken only when no other is free, so fast repeats
  // (drum fills, repeated melody notes) spread over neighbouring buttons
  // instead of making one finger hammer.
  int FindLane(const MusicNote& note, int difficulty, bool mirror, const LaneState& lanes) const {
    const int count = LaneCount(song_.layout);
    const bool nine = song_.layout == ChartLayout::kNineButtons;
    const int preferred = std::clamp(PreferredButton(note, difficulty, mirror), 0, count - 1);
    const int lo = nine && difficulty == 1 ? 2 : 0, hi = nine && difficulty == 1 ? 6 : count - 1;
    for (bool allow_recent : {false, true}) {
      for (int distance = 0; distance < count; ++distance) {
        for (int sign : {1, -1}) {
          const int b = preferred + sign * distance;
          if (b < lo || b > hi) continue;
          // A turntable takes only its own part; the others spread over
          // keys.
          if (b != preferred && IsScratch(song_.layout, b)) continue;
          const auto& used = occupied_[size_t(b)];
          const bool recent = used.count(note.step - 1) || used.count(note.step - 2);
          if (lanes.busy_until[size_t(b)] < note.step && (allow_recent || !recent)) return b;
          if (distance == 0) break;
        }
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
  text += song.layout == ChartLayout::kFourteenKeys ? "#PLAYER 3\n" : "#PLAYER 1\n";
  text += "#GENRE " + song.genre + "\n";
  text += "#TITLE " + song.title + "\n";
  if (!song.subtitle.empty()) text += "#SUBTITLE " + song.subtitle + "\n";
  text += "#ARTIST " + song.artist + "\n";
  if (!song.comment.empty()) text += "#COMMENT \"" + song.comment + "\"\n";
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

}  // namespace q2content
