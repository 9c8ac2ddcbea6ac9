// The passes of BMSPlayData::Load over a chart's lines: number reading, the
// header pass with its parsing tables, the channel-line pass that builds the
// object lists, and the lane shuffle. Load (bms_load.cpp) runs them in order
// on the main thread; they are separate so that each can be tested on an
// inline chart text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bms_number_text.h"
#include "chart/bms_play_data.h"
#include "chart/bms_sort.h"

namespace q2 {

struct ChartSoundRequest;

// The tokens of a header line: separated by blank, tab, CR and LF; a double
// quote starts or ends a stretch in which separators are ordinary
// characters, and is itself dropped. Runs of separators yield no empty token.
void SplitHeaderTokens(std::string_view line, std::vector<std::string>* tokens);

// The id mode and the parsing tables of one load. The tables live only for
// the duration of Load; most of them are read by no later step.
struct BMSParseTables {
  int id_digits = 2;
  int id_radix = 36;
  int id_capacity = 1296;
  int lnobj = 0;                           // #LNOBJ id, 0 for none
  std::vector<double> ex_bpm;              // #BPMxx / #EXBPMxx, 130.0 each
  std::vector<double> stop_value;          // #STOPxx, 1/192 measure, 0.0 each
  std::vector<double> ex_rank;             // #EXRANKxx factor, 1.0 each
  std::vector<std::string> change_option;  // #CHANGEOPTIONxx
  std::vector<uint32_t> argb;              // #ARGBxx, all bits set each
  std::vector<int> seek;                   // #SEEKxx
  std::vector<std::array<int, 3>> cursor;  // #SETCURSORxx
  int player = 0;                          // #PLAYER, 0 when absent
  bool pms_file = false;                   // the chart is a ".pms" file (not reset)

  // The id mode of `lines`: the first "#" line that upper-cased is exactly
  // "#DICIMALMODE" (4 decimal digits, 9999 ids) or "#HEXMODE" (2 base-36
  // digits, 1296 ids) decides; neither: 2 base-36 digits.
  void DetectIdMode(const std::vector<std::string>& lines);
  // Every table sized by id_capacity with its default value; lnobj 0.
  void Reset();
};

// Header pass: every "#" line of `lines` read as a header line into `data`
// (info texts, tempo, total, rank, judge ranges, texts, measure lengths,
// poorbga, header image names) and `tables`. `data` must already hold its
// per-id arrays sized by tables->id_capacity (Load does that). The #WAV
// lines are collected in `sounds` in file order; nothing is loaded here.
void ParseHeaderLines(const std::vector<std::string>& lines, BMSParseTables* tables,
                      BMSPlayData* data, std::vector<ChartSoundRequest>* sounds);

// The records of one lane as the channel lines give them, before pairing
// and sorting. `paired_long_notes` holds long notes that come already
// paired (bmson charts).
struct BMSLaneRecords {
  std::vector<BMSParseRecord> visible, invisible, long_notes, mines;
  std::vector<PlayObject> paired_long_notes;
};

// Every channel's records of one chart (positions inside their measure).
struct BMSChannelRecords {
  std::vector<BMSParseRecord> bgm, tempo, ex_tempo, stop, text, ex_rank;
  std::vector<BMSParseRecord> bga_base, bga_layer, bga_poor;  // channels 04, 07, 06
  BMSLaneRecords lanes[2][kLaneCount];

  // Every list but the BGA tracks (which do not make the chart longer).
  template <typename F>
  void ForEachList(F&& f) {
    for (auto* list : {&bgm, &tempo, &ex_tempo, &stop, &text, &ex_rank}) f(*list, false);
    for (auto& side : lanes) {
      for (BMSLaneRecords& lane : side) {
        f(lane.visible, true);
        f(lane.invisible, false);
        f(lane.long_notes, true);
        f(lane.mines, false);
      }
    }
  }
};

// Channel pass and object building: reads every channel line, aligns the
// objects on the tick axis, sorts and de-duplicates every list, pairs long
// notes, removes overlapping objects and fills the final arrays, the start
// and end positions and the counts of `data`. Needs the measure lengths and
// initial tempo of the header pass. Also finds the chart's game layout
// (info.layout) from the lanes its note and mine channels use.
void BuildChartObjects(const std::vector<std::string>& lines, const BMSParseTables& tables,
                       BMSPlayData* data);

// The object building of BuildChartObjects from records already read:
// `records` positions are aligned with data->measure_length, tempo ids
// index tables.ex_bpm, stop ids tables.stop_value and rank ids
// tables.ex_rank. `records` is consumed.
void BuildChartObjectsFromRecords(BMSChannelRecords* records, const BMSParseTables& tables,
                                  BMSPlayData* data);

// Overlap removal in one lane's object list (sorted by position): the object
// right after a long note is removed when it starts inside it (and so on
// along a chain of long notes starting inside each other), and of several
// objects at one
// position only one stays (a long note beats an ordinary object, otherwise
// the earliest in the list). Removed objects get sound_id 0; the caller
// drops them.
void RemoveOverlappingObjects(std::vector<PlayObject>* objects);

// The nine-button lanes in button order: side-1 lanes 1..5, side-2 lanes 2..5.
struct ButtonLane {
  int side;
  int lane;
};
extern const std::array<ButtonLane, 9> kNineButtonLanes;

// Applies the play option's shuffle to the lanes of `data`'s layout
// (info.layout), group by group (GameLayoutShuffleGroups: the keys of each
// side, never a scratch; the nine buttons as one group): 1 mirror (each
// group reversed), 2 line random (one draw of `random` per lane of the
// group in key order, group after group; each destination in key order
// takes the source with the largest remaining draw, the lowest key on a
// tie), anything else none. A lane moves whole: its objects and its mines.
// For the nine buttons this is buttons 1<->9, 2<->8, 3<->7, 4<->6 and nine
// draws.
void ApplyLaneShuffle(int shuffle, BMSPlayData* data, RandomSource& random = ProcessRandomSource());

}  // namespace q2
