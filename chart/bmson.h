// bmson, the JSON chart format of the family: reading a bmson document into
// the same chart model (BMSPlayData) and header record (BMSInfoData) as a
// chart text.
//
// Positions: a bmson position `y` counts pulses, `resolution` (240 when
// absent or not positive) to a quarter note, so a pulse is 630 / resolution
// ticks (2520 to a four-beat measure). Bar lines (`lines`) give the measure
// lengths; tempo changes (`bpm_events`) and stops (`stop_events`, a
// duration in pulses held at the tempo in force) become the chart's tempo
// and stop lists, so one clock (chart/chart_timing.h) times both formats.
//
// The header maps as follows: `judge_rank` / 100 is the rank factor (100 is
// the usual judge, as #RANK 2; clamped to 0.01..2.0, not positive: 1.0);
// `total` / 100 scales the usual gauge total 3.0 (100 is the usual value;
// not positive: 100); `chart_name` picks the difficulty (BEGINNER 1, NORMAL
// 2, HYPER 3, ANOTHER 4, INSANE 5, otherwise 2); `mode_hint` is stored as
// the lane type and chooses the lanes (BmsonLane).
//
// Sounds: every sound channel is one file, decoded once. A note plays its
// channel's sound from the start, or, when its `c` is true, from where the
// previous note of the channel left it; a note's sound runs until the next
// note of the channel when that one continues it (`c`), else to the end.
// Each distinct stretch becomes a slot of its own (ChartSoundSlice).
//
// Pure functions of the bytes; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q2 {

class BMSInfoData;
class BMSPlayData;
struct ChartSoundRequest;

// True when `bytes` (after a UTF-8 byte-order mark and white space) begins
// with '{': a bmson document rather than a chart text.
bool LooksLikeBmson(std::string_view bytes);

struct BmsonNote {
  int64_t x = 0;  // lane, 0 for a background sound
  double y = 0;   // pulses
  double l = 0;   // length in pulses, > 0 for a long note
  bool c = false;
};

struct BmsonChannel {
  std::string name;
  std::vector<BmsonNote> notes;
};

struct BmsonValueEvent {
  double y = 0;
  double value = 0;  // bpm, or a stop's duration in pulses
};

struct BmsonBgaEvent {
  double y = 0;
  int64_t id = 0;
};

struct BmsonBgaHeader {
  int64_t id = 0;
  std::string name;
};

// The fields of a bmson document that the player reads. Texts are UTF-8 as
// the document holds them.
struct BmsonDocument {
  std::string title, subtitle, artist, genre, chart_name, mode_hint;
  std::vector<std::string> subartists;
  std::string back_image, eyecatch_image, banner_image, preview_music;
  int64_t level = 0;
  double init_bpm = 0;
  double judge_rank = 100;
  double total = 100;
  double resolution = 240;
  std::vector<double> lines;
  std::vector<BmsonValueEvent> bpm_events, stop_events;
  std::vector<BmsonChannel> sound_channels;
  std::vector<BmsonBgaHeader> bga_header;
  std::vector<BmsonBgaEvent> bga_events, layer_events, poor_events;
};

// Parses a bmson document. False, with a one-line reason, when the bytes
// are not JSON, nest deeper than 32 levels or the top level is not an
// object; fields of the wrong type and out-of-range numbers (negative or
// non-finite positions, more than 2^53 pulses) are skipped one by one.
bool ParseBmson(std::string_view bytes, BmsonDocument* document, std::string* error);

// Where lane `x` of a chart with `mode_hint` plays: side 1 or 2 and the
// lane number of the chart model (the lanes of the BMS channels 1x / 2x).
// beat-5k, beat-7k (also the fall-back for an empty or unknown hint),
// beat-10k, beat-14k: x 1..5 keys 1..5, 6..7 keys 6..7 (lanes 8, 9), 8 the
// scratch (lane 6), 9..16 the same on side 2; popn-9k: x 1..9 the nine
// buttons; popn-5k: x 1..5 the middle five buttons. False for a lane the
// layout does not have (its notes become background sounds).
bool BmsonLane(std::string_view mode_hint, int64_t x, int* side, int* lane);

// The game layout `mode_hint` names, as the layouts are written ("5k",
// "7k", "10k", "14k", "9b": beat-5k .. beat-14k, popn-5k and popn-9k on the
// nine buttons); "" for an empty or unknown hint (the layout is then found
// from the lanes the notes use).
const char* BmsonLayoutName(std::string_view mode_hint);

// The header record of a bmson chart (title, artists, level, tempo range,
// rank, images, lane type, long notes), without the file names and hash.
void BmsonToInfo(const BmsonDocument& document, BMSInfoData* info);

// Fills an empty chart model from a bmson document: header, measure
// lengths, tempo, stops, notes on their lanes, background sounds, BGA
// pictures and events, then the sound requests for the loader (one per
// channel, with its slices). Ends as BMSPlayData::Load's object building
// ends.
void BuildBmsonChart(const BmsonDocument& document, BMSPlayData* data,
                     std::vector<ChartSoundRequest>* sounds);

}  // namespace q2
