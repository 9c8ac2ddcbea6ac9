// The chart in memory as the play engine consumes it.
//
// Positions are ticks from the start of measure 0: a measure of length 1.0
// (four beats) is 2520 ticks; at tempo B there are B / 240 * 2520 ticks per
// second. Every list is in ascending position after Load.
//
// Threads: Load and Clear run on the main thread with no play thread
// running. After Load the chart does not change until the next Clear: during
// a play every thread reads it as a constant, and everything that moves
// while the song plays (position, tempo, windows, cursors, judged states,
// mine hits) lives in the play's own state (play/play_context.h).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "chart/bga_media.h"
#include "chart/bms_bga.h"
#include "chart/bms_info_data.h"
#include "chart/bms_judge_range.h"
#include "platform/random.h"

namespace q2 {

class GraphicsDevice;
class SoundDevice;
class SoundBuffer;
class OggDecoder;
class TextFileBuffer;
struct BmsonDocument;

constexpr int kTicksPerMeasure = 2520;
constexpr int kMeasureCount = 1000;
constexpr int kLaneCount = 36;

// Ticks per second at `bpm`.
inline double TicksPerSecond(double bpm) {
  return bpm / 240.0 * kTicksPerMeasure;
}

// A time-ordered list.
template <typename T>
struct EventList {
  std::vector<T> items;
  int count() const { return static_cast<int>(items.size()); }
};

struct BgmEvent {
  double position = 0;
  int sound_id = 0;
};
struct BpmEvent {
  double position = 0;
  double bpm = 0;
};
struct StopEvent {
  double position = 0;
  double value = 0;  // in 1/192 of a four-beat measure
};
struct ExRankEvent {
  double position = 0;
  double rank = 1.0;  // rank factor
};
struct TextEvent {
  double position = 0;
  int text_id = 0;
};

// A playable object (note). `kind`: kObjectUnjudged (playable) or
// kObjectInvisible (sound only). The judged state of a play starts as `kind`
// and is then kObjectUnjudged, ObjectJudgedAs(JudgeKind 0..4) = 1..5 or
// kObjectMissed (kept by the play, not in the chart).
constexpr int kObjectInvisible = -1;
constexpr int kObjectUnjudged = 0;
constexpr int kObjectMissed = 6;
constexpr int ObjectJudgedAs(int judge_kind) {
  return judge_kind + 1;
}

struct PlayObject {
  double position = 0;
  int sound_id = 0;
  double judge_from = 0;
  int kind = kObjectUnjudged;
  double end_position = 0;  // > position exactly for a long note
  int end_sound_id = 0;     // the #LNOBJ id that closed a long note, else 0
  bool is_long_note() const { return end_position > position; }
};

// A mine; whether it has exploded or passed is kept by the play.
struct MineObject {
  double position = 0;
  int reserved = 0;
  int id = 0;  // the damage, 1..1295
};

struct PlayLane {
  std::vector<PlayObject> objects;
  int count() const { return static_cast<int>(objects.size()); }
};

struct MineLane {
  std::vector<MineObject> mines;
  int count() const { return static_cast<int>(mines.size()); }
};

class BMSPlayData {
 public:
  BMSPlayData();
  virtual ~BMSPlayData();
  BMSPlayData(const BMSPlayData&) = delete;
  BMSPlayData& operator=(const BMSPlayData&) = delete;

  // Parses `chart_path` (already branch-resolved) into this empty model,
  // loading key sounds through `sound_device` (none when null; decoded on
  // all cores, see chart/bms_load_sounds.h) and header images through
  // `graphics` (none when null or the null device), applying the lane
  // shuffle `shuffle` (PlayOption::shuffle: 0 none, 1 mirror, 2 line
  // random, drawn from `random`). `data_dir` is the chart's directory: the
  // current directory while loading, so the chart's file names resolve
  // against it. A chart path inside the work directory
  // ("quorel2_data/work") is the branch-resolved copy and is deleted after
  // a successful load; any other file is left alone. False when the file cannot be read or
  // `data_dir` cannot be entered; the model is then as it was. The game
  // layout (info.layout) is found from the chart's lanes before the
  // shuffle; `pms_file` (the chart came from a ".pms" file) makes it the
  // nine buttons. Main thread.
  bool Load(const std::string& chart_path, const std::string& data_dir, GraphicsDevice* graphics,
            SoundDevice* sound_device, OggDecoder* ogg, int shuffle,
            RandomSource& random = ProcessRandomSource(), bool pms_file = false);

  // Releases sounds and object lists and resets the numbers; with
  // `also_header` also the header's image names and textures.
  void Clear(bool also_header);

  // The key sound of `id`, or null.
  SoundBuffer* sound(int id) const;

  PlayLane& lane(int side, int lane_number) {
    return side == 1 ? playobj_data_p1[lane_number] : playobj_data_p2[lane_number];
  }
  const PlayLane& lane(int side, int lane_number) const {
    return side == 1 ? playobj_data_p1[lane_number] : playobj_data_p2[lane_number];
  }
  MineLane& mine_lane(int side, int lane_number) {
    return side == 1 ? cDX_eventobject[lane_number] : cEX_eventobject[lane_number];
  }
  const MineLane& mine_lane(int side, int lane_number) const {
    return side == 1 ? cDX_eventobject[lane_number] : cEX_eventobject[lane_number];
  }

  int id_capacity = 0;
  BMSInfoData info;
  int poorbga = 0;
  std::vector<std::unique_ptr<SoundBuffer>> sounds;
  std::vector<std::string> texts;
  double initial_bpm = 130.0;
  double total = 3.0;
  double initial_rank = 1.0;
  BMSJudgeRange current_judge_range;
  BMSJudgeRange default_judge_range;
  std::vector<BMSJudgeRange> judge_ranges;
  double chart_start = 0;
  double chart_end = 0;
  double last_note_position = 0;
  std::array<double, kMeasureCount> measure_start{};
  EventList<BgmEvent> c01_bgm;
  EventList<BpmEvent> bpm_data;
  EventList<StopEvent> c09_stop;
  EventList<ExRankEvent> cA0_exrank;
  std::array<PlayLane, kLaneCount> playobj_data_p1;
  std::array<PlayLane, kLaneCount> playobj_data_p2;
  std::array<MineLane, kLaneCount> cDX_eventobject;
  std::array<MineLane, kLaneCount> cEX_eventobject;
  EventList<TextEvent> c99_text;
  // The background animation: its events and, when Load had a drawing
  // device and bga_enabled was set, its pictures and videos.
  BMSBgaData bga;
  BgaMedia bga_media;
  // Read by Load: false loads no BGA picture or video (the "bga" setting).
  bool bga_enabled = true;

  // Measure lengths of the last load (1.0 each by default).
  std::array<double, kMeasureCount> measure_length{};

  // Number of playable notes counted by Load.
  int notes_count = 0;

 private:
  // The passes of Load inside the data directory, for each format.
  void LoadBmson(const BmsonDocument& document, GraphicsDevice* graphics, SoundDevice* sound_device,
                 OggDecoder* ogg, int shuffle, RandomSource& random);
  void LoadChartText(const TextFileBuffer& file, GraphicsDevice* graphics,
                     SoundDevice* sound_device, OggDecoder* ogg, int shuffle, RandomSource& random,
                     bool pms_file);
  // Starts reading the BGA files (see bga_enabled) on the worker pool.
  void StartBgaMedia(GraphicsDevice* graphics);
};

}  // namespace q2
