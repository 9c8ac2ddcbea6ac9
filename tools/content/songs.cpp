// The songs of the default package: key, tempo, groove, sections and the
// chart features each one shows.
#include <string>
#include <vector>

#include "tools/content/music.h"

namespace q2content {

// Describes the demo songs and the bonus song as plain data; nothing is composed or written to
// disk here. DemoSongs fills a new SongSpec for each song and appends it, so the returned order is
// the order of the blocks, while BonusSong hands back its one song separately. Each song is a
// two-measure intro, a run of eight-measure parts and a two-measure outro, put together by small
// local lambdas. Tempo changes, stops and the branch section refer to that list by number, so they
// must be moved by hand when a section is added, removed or resized.
std::vector<SongSpec> DemoSongs() {
  std::vector<SongSpec> songs;
  const std::string artist = "Paper Parade Sound Club";
  auto intro = [](std::vector<int> progression, uint32_t seed) {
    Section s;
    s.measures = 2;
    // The parameter is taken by value, so it can be moved into the section without copying the
    // vector a second time.
    s.progression = std::move(progression);
    s.melody = false;
    s.drums = false;
    s.seed = seed;
    return s;
  };
  // The integer arguments convert silently into one another, so a swapped pair still compiles:
  // part(8, {0, 5, 3, 4}, 1, 0, 32) means eight measures, density 1, shift 0, seed 32. Melody and
  // drums are not touched and keep the defaults of Section.
  auto part = [](int measures, std::vector<int> progression, int density, int shift,
                 uint32_t seed) {
    Section s;
    s.measures = measures;
    s.progression = std::move(progression);
    s.density = density;
    s.register_shift = shift;
    s.seed = seed;
    return s;
  };
  auto outro = [](std::vector<int> progression, uint32_t seed) {
    Section s;
    s.measures = 2;
    s.progression = std::move(progression);
    // Set outright so that the ending stays at the lowest density used here, even if the default
    // of Section changes.
    s.density = 0;
    s.seed = seed;
    return s;
  };

  {
    // Each song has its own block and its own SongSpec, so a flag or list set for one, such as
    // minor or stops, cannot carry over into the next.
    SongSpec s;
    s.folder = "morning_tram";
    s.comment = "A first ride: the melody on five buttons, the bass on the first beat.";
    s.file_name = "morning_tram.bms";
    s.title = "Morning Tram";
    s.artist = artist;
    s.genre = "CITY POP";
    s.bpm = 96;
    s.difficulty = 1;
    s.playlevel = 1;
    // No other song here sets rank, the bonus song included; they keep the default of SongSpec.
    s.rank = 3;
    s.root = 60;  // C major
    s.lead = Lead::kPiano;
    s.groove = Groove::kBasic;
    s.sections = {intro({0, 4}, 11), part(8, {0, 4, 5, 3}, 0, 0, 12),
                  part(8, {3, 4, 2, 5}, 0, 1, 13), outro({3, 0}, 14)};
    songs.push_back(s);
  }
  {
    SongSpec s;
    s.folder = "paper_lantern";
    s.comment = "Hold the long notes for as long as the tune sings them.";
    s.file_name = "paper_lantern.pms";
    s.title = "紙灯籠";
    s.title_in_shift_jis = true;
    s.subtitle = "-Paper Lantern-";
    s.artist = artist;
    s.genre = "和風バラード";
    s.bpm = 112;
    s.difficulty = 2;
    s.playlevel = 3;
    s.root = 57;  // A minor
    // The root gives only the key note, so the mode has to be set beside it. Without this line the
    // song would be built on the same A but in the default mode, which the major songs rely on.
    s.minor = true;
    s.lead = Lead::kPluck;
    s.groove = Groove::kHalfTime;
    s.long_notes = LongNotes::kChannel;
    s.sections = {intro({0, 5}, 21), part(8, {0, 5, 2, 6}, 0, 0, 22),
                  part(8, {3, 4, 0, 4}, 1, 1, 23), outro({5, 0}, 24)};
    songs.push_back(s);
  }
  {
    SongSpec s;
    s.folder = "signal_fire";
    s.comment = "The tempo climbs for the bridge, pauses twice and slows into the end.";
    s.file_name = "signal_fire.bme";
    s.title = "Signal Fire";
    s.artist = artist;
    s.genre = "ROCK";
    s.bpm = 140;
    s.difficulty = 3;
    s.playlevel = 6;
    s.root = 62;  // D major
    s.lead = Lead::kPiano;
    s.groove = Groove::kBasic;
    // The sections start at measures 0, 2, 10, 18 and 26. Positions below count sixteenths from
    // the start, 16 to a measure: 10 * 16 = 160 opens the bridge, and 27 * 16 + 8 = 440 is the
    // middle of the last measure. Stop lengths count 192 to a measure, so 48 is one beat and 96
    // half a measure. The flag picks the channel: channel 03 holds whole tempos as two hex digits,
    // so 142.5, 128.25 and 110.5 need channel 08.
    s.sections = {intro({0, 4}, 31), part(8, {0, 5, 3, 4}, 1, 0, 32),
                  part(8, {5, 3, 0, 4}, 1, 1, 33), part(8, {0, 5, 3, 4}, 1, 0, 34),
                  outro({4, 0}, 35)};
    // Faster from the bridge (channel 03), settles back for the last verse
    // and slows into the ending (channel 08, fractional tempos).
    s.tempo_changes = {{10 * 16, 150, false},
                       {18 * 16, 142.5, true},
                       {26 * 16, 128.25, true},
                       {27 * 16 + 8, 110.5, true}};
    // A beat's breath before the bridge and half a measure before the last verse.
    s.stops = {{9 * 16 + 12, 48}, {17 * 16 + 8, 96}};
    songs.push_back(s);
  }
  {
    SongSpec s;
    s.folder = "night_circuit";
    s.comment = "Long notes end on a release; red striped mines cost gauge when pressed.";
    s.file_name = "night_circuit.bme";
    s.title = "Night Circuit";
    s.artist = artist;
    s.genre = "EURO BEAT";
    s.bpm = 150;
    s.difficulty = 4;
    s.playlevel = 9;
    s.root = 64;  // E minor
    s.minor = true;
    s.lead = Lead::kBell;
    s.groove = Groove::kFourOnFloor;
    // Long notes here end on an LNOBJ marker, while paper_lantern and turntable_sky use the
    // long-note channels, so the package covers both notations.
    s.long_notes = LongNotes::kLnObj;
    s.mines = true;
    s.sections = {intro({0, 6}, 41), part(8, {0, 5, 6, 4}, 1, 0, 42),
                  part(8, {3, 6, 2, 5}, 2, 1, 43), part(8, {0, 5, 6, 4}, 1, 0, 44),
                  outro({5, 0}, 45)};
    songs.push_back(s);
  }
  {
    SongSpec s;
    s.folder = "two_roads";
    s.comment = "The bridge takes one of two roads, a different tune each time.";
    s.file_name = "two_roads.bms";
    s.title = "Two Roads";
    s.subtitle = "(a different bridge every time)";
    s.artist = artist;
    s.genre = "FOLK POP";
    s.bpm = 128;
    s.difficulty = 3;
    s.playlevel = 5;
    s.root = 67;  // G major
    s.lead = Lead::kPluck;
    s.groove = Groove::kShuffle;
    s.branch = Branch::kRandom;
    // Counted from 0: the intro is 0, the first part 1 and the bridge 2. A section inserted before
    // the bridge would shift the branch onto the wrong part unless this number moves too.
    s.branch_section = 2;
    // The shifts are lower than in most songs, but the bridge still sits one above the verse, -1
    // against -2, as 1 against 0 does elsewhere.
    s.sections = {intro({0, 3}, 51), part(8, {0, 3, 4, 0}, 1, -2, 52),
                  part(8, {5, 3, 1, 4}, 1, -1, 53), part(8, {0, 3, 4, 0}, 1, -2, 54),
                  outro({4, 0}, 55)};
    songs.push_back(s);
  }
  {
    SongSpec s;
    s.folder = "sealed_letter";
    s.comment = "Clear it once and its bridge opens up into a harder part.";
    s.file_name = "sealed_letter.q2s";
    s.title = "Sealed Letter";
    s.subtitle = "(opens up once cleared)";
    s.artist = artist;
    s.genre = "SOFT ROCK";
    s.bpm = 104;
    s.difficulty = 2;
    s.playlevel = 4;
    s.root = 65;  // F major
    s.lead = Lead::kPiano;
    s.groove = Groove::kBasic;
    s.branch = Branch::kStatic;
    s.branch_section = 2;
    // Goes with the .q2s file name, the ending of a package archive; the other songs name a bare
    // chart file. Change the two together.
    s.packed = true;
    s.sections = {intro({0, 4}, 61), part(8, {0, 2, 3, 4}, 1, -3, 62),
                  part(8, {5, 3, 0, 4}, 1, -2, 63), outro({3, 0}, 64)};
    songs.push_back(s);
  }
  {
    SongSpec s;
    s.folder = "rail_lights";
    s.comment = "Seven keys and the turntable: scratch on the kick, the tune over the keys.";
    s.file_name = "rail_lights.bme";
    s.title = "Rail Lights";
    s.subtitle = "(7 keys)";
    s.artist = artist;
    s.genre = "CITY FUNK";
    s.bpm = 132;
    s.difficulty = 2;
    s.playlevel = 4;
    s.root = 62;  // D major
    s.lead = Lead::kPiano;
    s.groove = Groove::kBasic;
    // The .bme ending does not stand in for this setting: signal_fire and night_circuit carry it
    // too and leave the layout at its default.
    s.layout = ChartLayout::kSevenKeys;
    // Seeds are unique across the package, with a block of ten for each song. These jump from the
    // 60s to the 80s because BonusSong uses 71 to 76.
    s.sections = {intro({0, 4}, 81), part(8, {0, 3, 4, 0}, 1, 0, 82),
                  part(8, {5, 3, 1, 4}, 1, 1, 83), outro({4, 0}, 84)};
    songs.push_back(s);
  }
  {
    SongSpec s;
    s.folder = "turntable_sky";
    s.comment = "Seven keys, long notes and a turntable that keeps the four-on-the-floor.";
    s.file_name = "turntable_sky.bme";
    s.title = "Turntable Sky";
    s.subtitle = "(7 keys)";
    s.artist = artist;
    s.genre = "TRANCE";
    s.bpm = 150;
    s.difficulty = 3;
    s.playlevel = 7;
    // The same key as paper_lantern, an octave up: 57 + 12 = 69.
    s.root = 69;  // A minor
    s.minor = true;
    s.lead = Lead::kBell;
    s.groove = Groove::kFourOnFloor;
    s.long_notes = LongNotes::kChannel;
    s.layout = ChartLayout::kSevenKeys;
    s.sections = {intro({0, 5}, 91), part(8, {0, 5, 2, 6}, 1, 0, 92),
                  part(8, {3, 6, 0, 4}, 2, 1, 93), part(8, {0, 5, 2, 6}, 1, 0, 94),
                  outro({5, 0}, 95)};
    songs.push_back(s);
  }
  {
    SongSpec s;
    s.folder = "twin_harbour";
    s.comment = "Both sides: the bass and the turntable on the left, the tune on the right.";
    s.file_name = "twin_harbour.bme";
    s.title = "Twin Harbour";
    s.subtitle = "(14 keys, double play)";
    s.artist = artist;
    s.genre = "SHUFFLE POP";
    s.bpm = 124;
    s.difficulty = 3;
    s.playlevel = 6;
    s.root = 65;  // F major
    s.lead = Lead::kPluck;
    s.groove = Groove::kShuffle;
    s.layout = ChartLayout::kFourteenKeys;
    s.sections = {intro({0, 4}, 101), part(8, {0, 5, 3, 4}, 1, 0, 102),
                  part(8, {3, 4, 5, 0}, 2, 1, 103), outro({4, 0}, 104)};
    songs.push_back(s);
  }
  return songs;
}

SongSpec BonusSong() {
  SongSpec s;
  s.folder = "encore_lights";
  s.comment = "Everything at once: melody, bass, kick and snare at full speed.";
  s.file_name = "encore_lights.bme";
  s.title = "Encore Lights";
  s.subtitle = "(unlocked)";
  // The artist constant in DemoSongs is local to it, so the name is repeated here and both must be
  // edited to stay the same.
  s.artist = "Paper Parade Sound Club";
  s.genre = "HAPPY HARDCORE";
  s.bpm = 165;
  s.difficulty = 5;
  s.playlevel = 11;
  s.root = 64;  // E minor
  s.minor = true;
  s.lead = Lead::kPluck;
  s.groove = Groove::kFourOnFloor;
  Section intro;
  intro.measures = 2;
  intro.progression = {0, 5};
  intro.melody = false;
  intro.drums = false;
  intro.seed = 71;
  // Unlike the lambda in DemoSongs, this one fixes the length at eight measures, so the first
  // integer passed is the density.
  auto part = [](std::vector<int> progression, int density, int shift, uint32_t seed) {
    Section p;
    p.measures = 8;
    p.progression = std::move(progression);
    p.density = density;
    p.register_shift = shift;
    p.seed = seed;
    return p;
  };
  // Built as an ordinary part and then cut from eight measures to two; without the next line the
  // ending would run as long as a verse.
  Section outro = part({5, 0}, 0, 0, 76);
  outro.measures = 2;
  s.sections = {intro,
                part({0, 5, 2, 6}, 1, 0, 72),
                part({5, 6, 0, 4}, 2, 1, 73),
                part({0, 5, 2, 6}, 2, 0, 74),
                part({3, 4, 2, 5}, 2, 1, 75),
                outro};
  return s;
}

}  // namespace q2content
