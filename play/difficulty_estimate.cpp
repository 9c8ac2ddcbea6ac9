/*
 * Rates a chart by adding up separately capped terms. CountChartNotes walks the lanes and mines
 * first; EstimateDifficulty then works out play time and tempo figures from the BPM events and
 * sums everything into score_base_rate. BMSPlayStatus::PrepareForPlay takes both its note count
 * and the points of a perfect from here, so changing any term or cap changes every score.
 */
#include "play/difficulty_estimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/trace.h"

namespace q2 {

ChartNoteCounts CountChartNotes(const BMSPlayData& chart) {
  ChartNoteCounts counts;
  for (const auto* side : {&chart.playobj_data_p1, &chart.playobj_data_p2}) {
    for (const PlayLane& lane : *side) {
      bool used = false;
      for (const PlayObject& o : lane.objects) {
        // Invisible objects count neither as notes nor towards the lane being used, so a lane
        // holding nothing else adds no line.
        if (o.kind == kObjectInvisible) continue;
        used = true;
        ++counts.notes;
        if (o.is_long_note()) ++counts.long_notes;
      }
      if (used) ++counts.lines;
    }
  }
  for (const auto* side : {&chart.cDX_eventobject, &chart.cEX_eventobject}) {
    for (const MineLane& lane : *side) {
      for (const MineObject& m : lane.mines) {
        if (m.reserved != 0) continue;
        ++counts.mines;
        // Damage is flattened in steps so that one huge mine cannot swamp the sum: ids 50, 300 and
        // 1295 add 50, 200 and 500. The top step starts at the damage HitMine treats as fatal.
        if (m.id >= 1295) {
          counts.mine_damage += 500;
        } else if (m.id >= 200) {
          counts.mine_damage += 200;
        } else {
          counts.mine_damage += m.id;
        }
      }
    }
  }
  return counts;
}

namespace {

// A value capped from above; an infinite or undefined value (a division by
// a zero play time or rank) takes the cap.
double Capped(double value, double cap) {
  // std::min would hand a NaN first argument straight back, so it needs its own test.
  if (std::isnan(value)) return cap;
  return std::min(value, cap);
}

}  // namespace

DifficultyEstimate EstimateDifficulty(const BMSPlayData& chart) {
  DifficultyEstimate e;
  e.counts = CountChartNotes(chart);
  const double n = e.counts.notes;
  const double l = e.counts.long_notes;

  std::vector<BpmEvent> tempos;
  for (const BpmEvent& b : chart.bpm_data.items) {
    // A tempo of zero would make the segment time below a division by zero, and a negative one
    // would subtract time.
    if (b.bpm > 0) tempos.push_back(b);
  }

  bool have_lowest = false;
  for (size_t i = 0; i < tempos.size(); ++i) {
    const BpmEvent& entry = tempos[i];
    if (!have_lowest || entry.bpm < e.lowest_bpm) e.lowest_bpm = entry.bpm;
    have_lowest = true;
    e.highest_bpm = std::max(e.highest_bpm, entry.bpm);
    double segment_end = chart.last_note_position;
    bool last = true;
    // A segment runs to the next tempo, or to the last note if that comes first. In the second
    // case the loop stops, so tempos after the last note affect neither the play time nor the
    // lowest and highest BPM.
    if (i + 1 < tempos.size() && tempos[i + 1].position < chart.last_note_position) {
      segment_end = tempos[i + 1].position;
      last = false;
    }
    double length = std::max(0.0, segment_end - entry.position);
    // A measure of four beats lasts 240 / BPM seconds, which is 2 seconds at 120 BPM.
    e.playtime_sec += (240.0 / entry.bpm) * (length / kTicksPerMeasure);
    if (last) break;
  }

  // Changes count only when the tempo at least doubles somewhere, and then only jumps of a quarter
  // of the range or more: between 100 and 200 BPM a jump has to be 25 or larger.
  if (have_lowest && e.highest_bpm >= 2 * e.lowest_bpm && tempos.size() >= 2) {
    double step = (e.highest_bpm - e.lowest_bpm) * 0.25;
    for (size_t i = 1; i < tempos.size(); ++i) {
      if (std::fabs(tempos[i].bpm - tempos[i - 1].bpm) >= step) ++e.tempo_changes;
    }
  }

  DebugTrace("--score_base_rate--\n");
  double sum = e.base;
  e.lines = Capped(e.counts.lines * 0.5, 10);
  DebugTrace("line count: %lf\n", e.lines);
  sum += e.lines;
  e.notes = Capped(n * 0.002, 20);
  DebugTrace("notes: %lf\n", e.notes);
  sum += e.notes;
  e.long_notes = Capped(l * 0.005, 20);
  DebugTrace("longnote: %lf\n", e.long_notes);
  sum += e.long_notes;
  e.mines = Capped(e.counts.mines * 0.002, 20);
  DebugTrace("mine: %lf\n", e.mines);
  sum += e.mines;
  e.mine_damage = Capped(e.counts.mine_damage * 0.001, 20);
  DebugTrace("mine damage: %lf\n", e.mine_damage);
  sum += e.mine_damage;
  if (n > 0) {
    double total = chart.total > 0 ? chart.total : 3.0;
    e.notes_per_total = Capped(n / total * 0.004, 20);
    DebugTrace("notes/total: %lf\n", e.notes_per_total);
    sum += e.notes_per_total;
  }
  double rank = chart.initial_rank;
  // The term grows with the inverse square of the rank: 0.5 gives 4, while 0.1 would give 100 and
  // is cut to 50. A rank of zero or less takes the cap directly.
  e.judge = rank > 0 ? Capped((1 / rank) * (1 / rank), 50) : 50;
  DebugTrace("judge: %lf\n", e.judge);
  sum += e.judge;
  if (have_lowest && e.lowest_bpm < e.highest_bpm) {
    e.bpm_range = Capped(e.highest_bpm / e.lowest_bpm * 0.5, 10);
    DebugTrace("bpm range: %lf\n", e.bpm_range);
    sum += e.bpm_range;
  }
  if (e.tempo_changes > 0) {
    e.bpm_changes = Capped(e.tempo_changes * 0.5, 10);
    DebugTrace("change bpm: %lf\n", e.bpm_changes);
    sum += e.bpm_changes;
  }
  if (chart.c09_stop.count() > 0) {
    e.stops = Capped(chart.c09_stop.count() * 0.1, 10);
    DebugTrace("stop: %lf\n", e.stops);
    sum += e.stops;
  }
  DebugTrace("(playtime_sec: %lf)\n", e.playtime_sec);
  if (n > 0) {
    // 1000 notes in 100 seconds add 2. Long notes below weigh ten times as much per second, and a
    // chart without play time takes the full 10 for either term.
    e.note_density = e.playtime_sec > 0 ? Capped(n / e.playtime_sec * 0.2, 10) : 10;
    DebugTrace("notes density: %lf\n", e.note_density);
    sum += e.note_density;
  }
  if (l > 0) {
    e.long_note_density = e.playtime_sec > 0 ? Capped(l / e.playtime_sec * 2, 10) : 10;
    DebugTrace("longnote density: %lf\n", e.long_note_density);
    sum += e.long_note_density;
  }
  e.score_base_rate = sum;
  DebugTrace("--score_base_rate: %lf\n", sum);
  return e;
}

}  // namespace q2
