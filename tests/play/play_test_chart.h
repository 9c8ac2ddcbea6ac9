// Charts built in code for the play engine's tests, with the derived fields
// (start, end, judge-from positions, last note) filled in as the chart
// loader leaves them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "chart/bms_play_data.h"
#include "play/play_option.h"

namespace q2test {

// Ticks of `ms` chart milliseconds at a constant `bpm`.
inline double TicksAt(double bpm, double ms) {
  // At 120 BPM a second is 1260 ticks, so 500 ms gives 630. The result counts from position 0, not
  // from the chart start, and holds only while the tempo stays at `bpm`.
  return q2::TicksPerSecond(bpm) * ms / 1000.0;
}

// Collects objects and events through chained calls, then Build copies them into a chart.
// Positions are in ticks, 2520 to a measure. Notes and mines may be added in any order because
// Build sorts them per lane, but tempo, stop, rank and background events keep their call order, so
// add those by ascending position.
class ChartBuilder {
 public:
  explicit ChartBuilder(double bpm = 120, double rank = 1.0) : bpm_(bpm), rank_(rank) {}

  ChartBuilder& Note(int side, int lane, double position, int sound_id = 1) {
    Add(side, lane, position, 0, sound_id, 0);
    return *this;
  }
  ChartBuilder& LongNote(int side, int lane, double position, double end_position, int sound_id = 1,
                         int end_sound_id = 0) {
    Add(side, lane, position, end_position, sound_id, end_sound_id);
    return *this;
  }
  ChartBuilder& Invisible(int side, int lane, double position, int sound_id = 1) {
    // Kind -1 is the only difference from Note: the object still moves the last note position and
    // shifts the judge-from position of its lane neighbours.
    Add(side, lane, position, 0, sound_id, 0, -1);
    return *this;
  }
  ChartBuilder& Mine(int side, int lane, double position, int damage) {
    mines_.push_back({side, lane, q2::MineObject{position, 0, damage}});
    // Mines and events push back the chart end but leave the last note position alone.
    last_object_ = std::max(last_object_, position);
    return *this;
  }
  ChartBuilder& Tempo(double position, double bpm) {
    tempos_.push_back(q2::BpmEvent{position, bpm});
    last_object_ = std::max(last_object_, position);
    return *this;
  }
  ChartBuilder& Stop(double position, double value) {
    stops_.push_back(q2::StopEvent{position, value});
    last_object_ = std::max(last_object_, position);
    return *this;
  }
  ChartBuilder& Rank(double position, double factor) {
    ranks_.push_back(q2::ExRankEvent{position, factor});
    last_object_ = std::max(last_object_, position);
    return *this;
  }
  ChartBuilder& Bgm(double position, int sound_id) {
    bgm_.push_back(q2::BgmEvent{position, sound_id});
    last_object_ = std::max(last_object_, position);
    return *this;
  }
  ChartBuilder& Total(double total) {
    total_ = total;
    return *this;
  }

  // Fills `chart` (which should be empty) and resets it for play.
  void Build(q2::BMSPlayData* chart) const {
    chart->Clear(true);
    chart->id_capacity = 1296;
    chart->initial_bpm = bpm_;
    chart->initial_rank = rank_;
    chart->total = total_;
    // One second of lead-in at the starting tempo: -1260 at 120 BPM.
    chart->chart_start = -q2::TicksPerSecond(bpm_);
    for (int m = 0; m < q2::kMeasureCount; ++m) chart->measure_start[m] = m * 2520.0;
    // The starting tempo takes index 0, so the first Tempo() call lands at index 1, and the list
    // has a last element even when no tempo was added.
    chart->bpm_data.items.push_back(q2::BpmEvent{chart->chart_start, bpm_});
    for (const q2::BpmEvent& t : tempos_) chart->bpm_data.items.push_back(t);
    chart->c09_stop.items = stops_;
    chart->cA0_exrank.items = ranks_;
    chart->c01_bgm.items = bgm_;
    chart->last_note_position = last_note_;
    for (const Placed& p : objects_) chart->lane(p.side, p.lane).objects.push_back(p.object);
    for (const PlacedMine& m : mines_) chart->mine_lane(m.side, m.lane).mines.push_back(m.mine);
    for (int side = 1; side <= 2; ++side) {
      for (int l = 0; l < q2::kLaneCount; ++l) {
        auto& objects = chart->lane(side, l).objects;
        // Judge-from positions depend on the previous object, so the lane must be in order first;
        // objects at equal positions keep their call order.
        std::stable_sort(objects.begin(), objects.end(),
                         [](const q2::PlayObject& a, const q2::PlayObject& b) {
                           return a.position < b.position;
                         });
        for (size_t i = 0; i < objects.size(); ++i) {
          if (i == 0) {
            objects[i].judge_from = chart->chart_start;
          } else {
            const q2::PlayObject& prev = objects[i - 1];
            // A plain note has end position 0, so the maximum picks its own position; a long note
            // gives its end.
            const double prev_end = std::max(prev.position, prev.end_position);
            // Halfway between the previous end and this start: a long note ending at 1500 ms and a
            // note at 1600 ms give 1550 ms.
            objects[i].judge_from = (objects[i].position + prev_end) / 2;
          }
        }
        auto& mines = chart->mine_lane(side, l).mines;
        std::stable_sort(mines.begin(), mines.end(),
                         [](const q2::MineObject& a, const q2::MineObject& b) {
                           return a.position < b.position;
                         });
      }
    }
    const double last_bpm = chart->bpm_data.items.back().bpm;
    // Two seconds past the last object at the last added tempo: a lone note at 1260 at 120 BPM
    // ends the chart at 3780.
    chart->chart_end = last_object_ + q2::TicksPerSecond(last_bpm) * 2;
  }

 private:
  struct Placed {
    int side, lane;
    q2::PlayObject object;
  };
  struct PlacedMine {
    int side, lane;
    q2::MineObject mine;
  };
  void Add(int side, int lane, double position, double end_position, int sound_id, int end_sound_id,
           int kind = 0) {
    // The judge-from position is left to Build, which knows the neighbours.
    q2::PlayObject o;
    o.position = position;
    o.end_position = end_position;
    o.sound_id = sound_id;
    o.end_sound_id = end_sound_id;
    o.kind = kind;
    objects_.push_back({side, lane, o});
    // A long note counts up to its end, so one from 630 to 2520 contributes 2520.
    const double last = std::max(position, end_position);
    last_note_ = std::max(last_note_, last);
    last_object_ = std::max(last_object_, last);
  }

  double bpm_, rank_;
  double total_ = 3.0;
  // Both start at 0, so objects in the lead-in never pull them negative, and a chart without notes
  // reports 0 as its last note position.
  double last_note_ = 0, last_object_ = 0;
  std::vector<Placed> objects_;
  std::vector<PlacedMine> mines_;
  std::vector<q2::BpmEvent> tempos_;
  std::vector<q2::StopEvent> stops_;
  std::vector<q2::ExRankEvent> ranks_;
  std::vector<q2::BgmEvent> bgm_;
};

// Play options with game level `game_level` (0 NORMAL, 1 EASY, 2 HARD).
inline q2::PlayOption OptionsWithLevel(int game_level) {
  q2::PlayOption options;
  options.game_level = game_level;
  return options;
}

}  // namespace q2test
