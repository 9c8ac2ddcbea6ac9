// Channel pass and object building of chart loading.
#include "chart/bms_object_builder.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "chart/bms_sort.h"
#include "platform/random.h"
#include "platform/trace.h"

namespace q2 {
namespace {

// Turns the channel lines of a chart into the sorted object lists of BMSPlayData. ReadChannelLines
// cuts each line into slots and appends the valid ones to the list ListOf picks, with positions
// still relative to their measure. BuildChartObjectsFromRecords then adds the measure starts,
// sorts, pairs long notes through LaneObjects, drops overlaps and fills the final arrays. The
// header pass must have set the measure lengths, the initial tempo and the parsing tables before
// this runs. ApplyLaneShuffle comes last, because it works on the layout and lanes filled here.
constexpr int kChannelBgm = 1;
constexpr int kChannelMeasureLength = 2;
constexpr int kChannelTempo = 3;
constexpr int kChannelExTempo = 8;
constexpr int kChannelStop = 9;
constexpr int kChannelText = 333;    // "99"
constexpr int kChannelExRank = 360;  // "A0"
constexpr int kChannelBgaBase = 4;
constexpr int kChannelBgaPoor = 6;
constexpr int kChannelBgaLayer = 7;

// Channel groups 1x..6x, Dx, Ex: base 36 * first digit + lane.
constexpr int kVisible1 = 36, kVisible2 = 72, kInvisible1 = 108, kInvisible2 = 144;
// The bases are 36 apart or more, so the ranges tested in ListOf stay disjoint only while
// kLaneCount is at most 36.
constexpr int kLong1 = 180, kLong2 = 216, kMine1 = 468, kMine2 = 504;

using LaneRecords = BMSLaneRecords;
using ChannelLists = BMSChannelRecords;

// The list a channel's records go to; null for a channel not in the table.
std::vector<BMSParseRecord>* ListOf(int channel, ChannelLists* lists) {
  switch (channel) {
    case kChannelBgm:
      return &lists->bgm;
    case kChannelTempo:
      return &lists->tempo;
    case kChannelExTempo:
      return &lists->ex_tempo;
    case kChannelStop:
      return &lists->stop;
    case kChannelText:
      return &lists->text;
    case kChannelExRank:
      return &lists->ex_rank;
    case kChannelBgaBase:
      return &lists->bga_base;
    case kChannelBgaPoor:
      return &lists->bga_poor;
    case kChannelBgaLayer:
      return &lists->bga_layer;
    default:
      break;
  }
  // A lane channel is its group base plus the lane: "11" is 1 * 36 + 1 = 37, which lands in
  // lanes[0][1].visible.
  auto in = [channel](int base) { return channel >= base && channel < base + kLaneCount; };
  if (in(kVisible1)) return &lists->lanes[0][channel - kVisible1].visible;
  if (in(kVisible2)) return &lists->lanes[1][channel - kVisible2].visible;
  if (in(kInvisible1)) return &lists->lanes[0][channel - kInvisible1].invisible;
  if (in(kInvisible2)) return &lists->lanes[1][channel - kInvisible2].invisible;
  if (in(kLong1)) return &lists->lanes[0][channel - kLong1].long_notes;
  if (in(kLong2)) return &lists->lanes[1][channel - kLong2].long_notes;
  if (in(kMine1)) return &lists->lanes[0][channel - kMine1].mines;
  if (in(kMine2)) return &lists->lanes[1][channel - kMine2].mines;
  return nullptr;
}

// A slot group as ReadChartInt reads it, with the common cases (empty "00"
// slots and plain digits) taken directly.
int SlotValue(std::string_view group, int radix) {
  int value = 0;
  for (char c : group) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'Z') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'z') {
      digit = c - 'a' + 10;
    } else {
      return ReadChartInt(group, radix);  // blanks, signs, other bytes
    }
    // A letter beyond the radix, such as G in a hex tempo slot, is left to ReadChartInt so that
    // both paths agree on malformed groups.
    if (digit >= radix) return ReadChartInt(group, radix);
    // In radix 36 the group "1Z" gives 1 * 36 + 35 = 71.
    value = value * radix + digit;
  }
  return value;
}

void ReadChannelLines(const std::vector<std::string>& lines, const BMSParseTables& tables,
                      const BMSPlayData& data, ChannelLists* lists) {
  const size_t digits = static_cast<size_t>(tables.id_digits);
  // Every number here is read in a radix of letters of either case, so the
  // line needs no upper-cased copy.
  for (const std::string& raw : lines) {
    // The shortest usable line holds one slot: "#00111:01" is 9 characters with 2-digit ids. The
    // size test comes first so that indexes 0 and 6 exist.
    if (raw.size() < digits + 7 || raw[0] != '#' || raw[6] != ':') continue;
    const std::string_view line = raw;
    // Parts at ':' (empty parts do not count): the first must be the six
    // characters before index 6, the data is the second.
    if (line.find(':') != 6) continue;
    // Extra colons before the data are skipped, and a further colon after it ends the data, so
    // "#00111::01:02" yields only "01".
    size_t data_begin = 7;
    while (data_begin < line.size() && line[data_begin] == ':') ++data_begin;
    if (data_begin >= line.size()) continue;
    size_t data_end = line.find(':', data_begin);
    if (data_end == std::string::npos) data_end = line.size();
    const std::string_view slots = line.substr(data_begin, data_end - data_begin);

    const int measure = ReadChartInt(line.substr(1, 3));
    // The measure indexes measure_length below and measure_start during alignment, so a number
    // outside the table must stop here.
    if (measure < 0 || measure >= kMeasureCount) continue;
    const int channel = ReadChartInt(line.substr(4, 2), 36);
    // Channel 02 carries a measure length, not slots, and the header pass has already read it.
    if (channel == kChannelMeasureLength) continue;
    std::vector<BMSParseRecord>* list = ListOf(channel, lists);
    if (!list) {
      DebugTrace("unknown channel: %d\n", channel);
      continue;
    }

    const bool hex_tempo = channel == kChannelTempo;
    // Channel 03 holds the tempo itself as two hex digits whatever the id mode is; the other
    // channels hold ids in the width and radix of the mode.
    const size_t width = hex_tempo ? 2 : digits;
    const int radix = hex_tempo ? 16 : tables.id_radix;
    size_t length = slots.size();
    // An odd last character is dropped. The division below also drops an incomplete group: 10
    // characters at width 4 make 2 slots.
    if (length % 2 == 1) --length;
    const size_t slot_count = length / width;
    // Data too short for one slot would otherwise divide by zero in the next step.
    if (slot_count == 0) continue;
    // Slots share the measure evenly. With 4 slots in a measure of length 0.5, each spans 0.125 *
    // kTicksPerMeasure, and slot 2 starts at 0.25 * kTicksPerMeasure.
    const double slot_ticks = data.measure_length[static_cast<size_t>(measure)] * kTicksPerMeasure /
                              static_cast<double>(slot_count);
    for (size_t k = 0; k < slot_count; ++k) {
      const std::string_view group = slots.substr(k * width, width);
      const int value = SlotValue(group, radix);
      // Zero marks an empty slot, which still takes up its share of the measure.
      if (value == 0) continue;
      bool kept;
      if (hex_tempo) {
        kept = value >= 1 && value <= 255;
      } else {
        // Ids index the tables later without another check, so this bound protects those reads.
        // With a capacity of 9999, the slot "9999" is dropped.
        kept = value >= 1 && value < tables.id_capacity;
        // A stop without a positive length is left out here, so it cannot extend chart_end either.
        // This needs stop_value to be filled already.
        if (kept && channel == kChannelStop)
          kept = tables.stop_value[static_cast<size_t>(value)] > 0;
      }
      // The position counts from the start of the measure; the measure start is added once, during
      // alignment.
      if (kept)
        list->push_back(BMSParseRecord{measure, static_cast<double>(k) * slot_ticks, value});
    }
  }
  DebugTrace("配置読み込み完了\n");
}

void TraceRemoved(int count, const char* format, int lane = 0) {
  // Only the tracing is skipped here. Callers do their sorting inside the count argument, which is
  // evaluated either way.
  if (!DebugTraceEnabled()) return;
  for (int i = 0; i < count; ++i) DebugTrace(format, lane);
}

// Play objects of one lane from its visible, invisible and long-note records
// (each sorted and duplicate-marked here), in that order.
std::vector<PlayObject> LaneObjects(LaneRecords* lane, int lnobj) {
  std::vector<PlayObject> objects;
  // Duplicates are marked rather than erased, so the loops below skip records whose id is 0 or
  // less.
  ExchangeSortMarking(&lane->visible);
  const std::vector<BMSParseRecord>& visible = lane->visible;
  for (size_t r = 0; r < visible.size(); ++r) {
    if (visible[r].id <= 0) continue;
    PlayObject object;
    object.position = visible[r].position;
    object.sound_id = visible[r].id;
    // A record directly followed by one with the lnobj id becomes a long note ending there. With
    // lnobj 1295, id 5 at tick 0 and id 1295 at tick 96 make one object from 0 to 96. An lnobj
    // record that closes nothing is kept as an ordinary object.
    if (lnobj > 0 && r + 1 < visible.size() && visible[r + 1].id == lnobj) {
      object.end_position = visible[r + 1].position;
      object.end_sound_id = lnobj;
      // Steps over the end record so that it does not also become an object of its own.
      ++r;
    }
    objects.push_back(object);
  }

  // Invisible objects join the same list, so they take part in overlap removal and in the
  // judge_from spacing, but they are left out of notes_count.
  ExchangeSortMarking(&lane->invisible);
  for (const BMSParseRecord& record : lane->invisible) {
    if (record.id <= 0) continue;
    PlayObject object;
    object.position = record.position;
    object.sound_id = record.id;
    object.kind = kObjectInvisible;
    objects.push_back(object);
  }

  ExchangeSortMarking(&lane->long_notes);
  const std::vector<BMSParseRecord>& long_notes = lane->long_notes;
  // Sorted records pair up as start and end: 0 with 1, 2 with 3. Of five records the last has no
  // partner and is ignored.
  for (size_t r = 0; r + 1 < long_notes.size(); r += 2) {
    if (long_notes[r].id <= 0) continue;
    PlayObject object;
    object.position = long_notes[r].position;
    object.sound_id = long_notes[r].id;
    object.end_position = long_notes[r + 1].position;
    objects.push_back(object);
  }
  // These arrive complete and are appended unsorted; the caller sorts the whole lane before it
  // removes overlaps.
  objects.insert(objects.end(), lane->paired_long_notes.begin(), lane->paired_long_notes.end());
  return objects;
}

}  // namespace

// Works on indexes and only zeroes sound_id, so the list keeps its size. It compares neighbours,
// which is why the input must already be sorted by position.
void RemoveOverlappingObjects(std::vector<PlayObject>* objects) {
  std::vector<PlayObject>& o = *objects;
  const size_t n = o.size();
  size_t i = 0;
  // Written as i + 1 < n because n - 1 would wrap around for an empty list.
  while (i + 1 < n) {
    if (o[i].sound_id <= 0) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (o[i].is_long_note()) {
      // The object right after the long note goes when it starts inside
      // it; the reference then moves to the removed object, so a chain of
      // long notes starting inside each other goes to its end while a
      // second ordinary object inside the same long note stays.
      while (j < n && o[j].position <= o[j - 1].end_position) {
        o[j].sound_id = 0;
        ++j;
      }
    } else {
      // Objects at the same position: a long note among them wins (and is
      // then treated as a long note), otherwise the first stays.
      while (j < n && o[j].position <= o[i].position) {
        // For two ordinary objects and then a long note at one tick, the second is zeroed, then
        // the first, and the scan resumes with the long note as the reference.
        if (o[j].is_long_note()) {
          o[i].sound_id = 0;
          break;
        }
        o[j].sound_id = 0;
        ++j;
      }
    }
    // j is at least i + 1 in both branches, so the scan moves forward on each round.
    i = j;
  }
}

const std::array<ButtonLane, 9> kNineButtonLanes = {
    {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}};

void ApplyLaneShuffle(int shuffle, BMSPlayData* data, RandomSource& random) {
  // Other values return before a number is drawn, so they leave the random sequence untouched.
  if (shuffle != 1 && shuffle != 2) return;
  for (std::span<const LayoutLane> group : GameLayoutShuffleGroups(data->info.layout)) {
    const int n = static_cast<int>(group.size());
    auto lane = [&](int key) -> PlayLane& {
      return data->lane(group[static_cast<size_t>(key)].side, group[static_cast<size_t>(key)].lane);
    };
    auto mines = [&](int key) -> MineLane& {
      return data->mine_lane(group[static_cast<size_t>(key)].side,
                             group[static_cast<size_t>(key)].lane);
    };
    if (shuffle == 1) {
      // Stopping at n / 2 swaps each pair once. With 7 keys, 0 trades with 6, 1 with 5 and 2 with
      // 4, while key 3 stays.
      for (int key = 0; key < n / 2; ++key) {
        std::swap(lane(key), lane(n - 1 - key));
        std::swap(mines(key), mines(n - 1 - key));
      }
      continue;
    }
    // The lanes are moved out first, because a destination is written while its own former content
    // may still wait for a place.
    std::vector<PlayLane> lane_copy(static_cast<size_t>(n));
    std::vector<MineLane> mine_copy(static_cast<size_t>(n));
    std::vector<int> draw(static_cast<size_t>(n));
    for (int key = 0; key < n; ++key) {
      lane_copy[static_cast<size_t>(key)] = std::move(lane(key));
      mine_copy[static_cast<size_t>(key)] = std::move(mines(key));
      // Exactly one draw per lane, in key order; changing this order changes the arrangement a
      // given random sequence produces.
      draw[static_cast<size_t>(key)] = random.Next();
    }
    std::vector<bool> used(static_cast<size_t>(n), false);
    for (int destination = 0; destination < n; ++destination) {
      int best = -1;
      for (int source = 0; source < n; ++source) {
        if (used[static_cast<size_t>(source)]) continue;
        // The strict comparison keeps the lower key on a tie. Draws 5, 9, 9 send sources 1, 2, 0
        // to destinations 0, 1, 2.
        if (best < 0 || draw[static_cast<size_t>(source)] > draw[static_cast<size_t>(best)])
          best = source;
      }
      // best is set by now: at destination d only d of the n sources are used, so at least one was
      // free.
      used[static_cast<size_t>(best)] = true;
      lane(destination) = std::move(lane_copy[static_cast<size_t>(best)]);
      mines(destination) = std::move(mine_copy[static_cast<size_t>(best)]);
    }
  }
}

void BuildChartObjects(const std::vector<std::string>& lines, const BMSParseTables& tables,
                       BMSPlayData* data) {
  // The records are scratch data, consumed by the build step and gone when this returns.
  ChannelLists lists;
  ReadChannelLines(lines, tables, *data, &lists);
  BuildChartObjectsFromRecords(&lists, tables, data);
}

void BuildChartObjectsFromRecords(BMSChannelRecords* records, const BMSParseTables& tables,
                                  BMSPlayData* data) {
  ChannelLists& lists = *records;
  ChartLaneUse use;
  use.player = tables.player;
  for (int side = 0; side < 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      const LaneRecords& lane = lists.lanes[side][l];
      // Invisible notes do not count as lane use. The test reads the raw records, so a lane still
      // counts when its objects are removed later on.
      if (!lane.visible.empty() || !lane.long_notes.empty() || !lane.mines.empty() ||
          !lane.paired_long_notes.empty())
        use.Mark(side + 1, l);
    }
  }
  data->info.layout = DetectGameLayout(use, tables.pms_file);

  // Alignment.
  data->measure_start[0] = 0;
  // Running sum of the lengths: measures of length 1 and 0.75 put the starts at 0, 1 and 1.75
  // times kTicksPerMeasure. The loop ends one early because it writes entry m + 1.
  for (int m = 0; m + 1 < kMeasureCount; ++m) {
    data->measure_start[static_cast<size_t>(m) + 1] =
        data->measure_start[static_cast<size_t>(m)] +
        data->measure_length[static_cast<size_t>(m)] * kTicksPerMeasure;
  }
  double chart_end = 0;
  double last_note = 0;
  // Makes the positions absolute, which must happen exactly once and before sorting. Long-note end
  // records are in these lists too, so last_note covers their ends.
  lists.ForEachList([&](std::vector<BMSParseRecord>& list, bool counts_as_note) {
    for (BMSParseRecord& record : list) {
      record.position += data->measure_start[static_cast<size_t>(record.measure)];
      chart_end = std::max(chart_end, record.position);
      if (counts_as_note) last_note = std::max(last_note, record.position);
    }
  });
  // The picture tracks are aligned separately because they must not move chart_end.
  for (auto* list : {&lists.bga_base, &lists.bga_layer, &lists.bga_poor}) {
    for (BMSParseRecord& record : *list)
      record.position += data->measure_start[static_cast<size_t>(record.measure)];
  }
  for (auto& side : lists.lanes) {
    for (LaneRecords& lane : side) {
      // Paired long notes are not shifted here, so their positions must already be absolute ticks.
      for (const PlayObject& o : lane.paired_long_notes) {
        chart_end = std::max(chart_end, o.end_position);
        last_note = std::max(last_note, o.end_position);
      }
    }
  }
  DebugTrace("オブジェクト位置合わせ完了\n");

  DebugTrace("BGM ソート\n");
  // The sort runs inside the argument of TraceRemoved; taking out this call would leave the list
  // unsorted.
  TraceRemoved(ExchangeSortAndRemove(&lists.bgm), "item remove: c01_bgm\n");

  DebugTrace("BPM 統合処理＆ソート\n");
  std::vector<BpmEvent> tempo;
  tempo.reserve(lists.tempo.size() + lists.ex_tempo.size() + 1);
  for (const BMSParseRecord& r : lists.tempo)
    tempo.push_back(BpmEvent{r.position, static_cast<double>(r.id)});
  // An ex_tempo id looks up its BPM in the table, while a channel 03 record above already carries
  // the BPM as its id. Both kinds merge into one list, so they have to be sorted together.
  for (const BMSParseRecord& r : lists.ex_tempo) {
    tempo.push_back(BpmEvent{r.position, tables.ex_bpm[static_cast<size_t>(r.id)]});
  }
  TraceRemoved(ExchangeSortTempoPairs(&tempo), "item remove: bpm_data\n");

  DebugTrace("STOP ソート\n");
  TraceRemoved(ExchangeSortAndRemove(&lists.stop), "item remove: c09_stop\n");
  TraceRemoved(ExchangeSortAndRemove(&lists.text), "item remove: c99_text\n");
  TraceRemoved(ExchangeSortAndRemove(&lists.ex_rank), "item remove: cA0_exrank\n");

  DebugTrace("演奏オブジェクトソート\n");
  std::vector<PlayObject> lane_objects[2][kLaneCount];
  for (int side = 0; side < 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      lane_objects[side][l] = LaneObjects(&lists.lanes[side][l], tables.lnobj);
    }
  }
  DebugTrace("演奏オブジェクトソート 2\n");
  for (int side = 0; side < 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      std::vector<PlayObject>& objects = lane_objects[side][l];
      // Overlap removal looks only at neighbours, so the visible, invisible and long notes have to
      // be merged in order first.
      ExchangeSortObjects(&objects);
      RemoveOverlappingObjects(&objects);
      const size_t before = objects.size();
      // The zeroed objects must go before the final loop, which would otherwise count them and
      // measure judge_from against them.
      std::erase_if(objects, [](const PlayObject& o) { return o.sound_id < 1; });
      TraceRemoved(
          static_cast<int>(before - objects.size()),
          side == 0 ? "item remove: playobj_data_p1[%d]\n" : "item remove: playobj_data_p2[%d]\n",
          l);
    }
  }
  DebugTrace("イベントオブジェクトソート\n");
  for (int side = 0; side < 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      // Mines are sorted apart from the play objects, so a mine and a note at the same tick both
      // stay.
      TraceRemoved(ExchangeSortAndRemove(&lists.lanes[side][l].mines),
                   side == 0 ? "item remove: cDX_eventobject\n" : "item remove: cEX_eventobject\n");
    }
  }
  DebugTrace("オブジェクトソート完了\n");

  DebugTrace("配置データ確定\n");
  // The target lists are cleared before filling, so loading again into the same data does not
  // append to old events.
  data->c01_bgm.items.clear();
  for (const BMSParseRecord& r : lists.bgm)
    data->c01_bgm.items.push_back(BgmEvent{r.position, r.id});
  data->c09_stop.items.clear();
  for (const BMSParseRecord& r : lists.stop) {
    data->c09_stop.items.push_back(
        StopEvent{r.position, tables.stop_value[static_cast<size_t>(r.id)]});
  }
  data->c99_text.items.clear();
  for (const BMSParseRecord& r : lists.text)
    data->c99_text.items.push_back(TextEvent{r.position, r.id});
  auto bga_track = [](std::vector<BMSParseRecord>* records, std::vector<BgaEvent>* events) {
    // This sort leaves the marked duplicates in place, hence the id test in the loop.
    ExchangeSortMarking(records);
    events->clear();
    for (const BMSParseRecord& r : *records) {
      if (r.id > 0) events->push_back(BgaEvent{r.position, r.id});
    }
  };
  bga_track(&lists.bga_base, &data->bga.base);
  bga_track(&lists.bga_layer, &data->bga.layer);
  bga_track(&lists.bga_poor, &data->bga.poor);
  data->cA0_exrank.items.clear();
  for (const BMSParseRecord& r : lists.ex_rank) {
    data->cA0_exrank.items.push_back(
        ExRankEvent{r.position, tables.ex_rank[static_cast<size_t>(r.id)]});
  }

  // The chart starts one second before tick 0, measured at the initial tempo.
  data->chart_start = -TicksPerSecond(data->initial_bpm);
  data->notes_count = 0;
  for (int side = 0; side < 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      std::vector<PlayObject>& objects = lane_objects[side][l];
      for (size_t i = 0; i < objects.size(); ++i) {
        if (i == 0) {
          objects[i].judge_from = data->chart_start;
        } else {
          const PlayObject& previous = objects[i - 1];
          // The gap to the previous object counts from its end if it is a long note, otherwise
          // from its position.
          const double p =
              previous.end_position > previous.position ? previous.end_position : previous.position;
          // Judging starts halfway through the gap: after an object at 100, one at 200 gets 150;
          // after a long note ending at 160 it gets 180.
          objects[i].judge_from = objects[i].position - (objects[i].position - p) / 2;
        }
        // A long note adds one to the count, not one for each end.
        if (objects[i].kind != kObjectInvisible) ++data->notes_count;
      }
      // The accessors number the sides from 1, the local arrays from 0.
      data->lane(side + 1, l).objects = std::move(objects);
      std::vector<MineObject>& mines = data->mine_lane(side + 1, l).mines;
      mines.clear();
      for (const BMSParseRecord& r : lists.lanes[side][l].mines)
        mines.push_back(MineObject{r.position, 0, r.id});
    }
  }

  data->bpm_data.items.clear();
  data->bpm_data.items.reserve(tempo.size() + 1);
  // The initial tempo becomes the first event, so a tempo applies from chart_start up to the first
  // change.
  data->bpm_data.items.push_back(BpmEvent{data->chart_start, data->initial_bpm});
  data->bpm_data.items.insert(data->bpm_data.items.end(), tempo.begin(), tempo.end());

  // Two seconds past the last object at the last tempo that takes effect
  // (a tempo change to 0 or below is skipped during play).
  double last_bpm = data->initial_bpm;
  for (const BpmEvent& e : data->bpm_data.items) {
    // With an initial 130 and changes to 180 and then 0, the tail is measured at 180.
    if (e.bpm > 0) last_bpm = e.bpm;
  }
  data->chart_end = chart_end + TicksPerSecond(last_bpm) * 2;
  data->last_note_position = last_note;
}

}  // namespace q2
