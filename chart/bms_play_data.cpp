#include "chart/bms_play_data.h"

#include "platform/graphics.h"
#include "platform/sound.h"

namespace q2 {

BMSPlayData::BMSPlayData() {
  Clear(true);
}

BMSPlayData::~BMSPlayData() {
  Clear(true);
}

SoundBuffer* BMSPlayData::sound(int id) const {
  if (id < 0 || id >= static_cast<int>(sounds.size())) return nullptr;
  return sounds[id].get();
}

void BMSPlayData::Clear(bool also_header) {
  for (auto& buffer : sounds) {
    if (buffer) buffer->Stop();
  }
  sounds.clear();
  judge_ranges.clear();
  texts.clear();
  c01_bgm.items.clear();
  bpm_data.items.clear();
  c09_stop.items.clear();
  cA0_exrank.items.clear();
  c99_text.items.clear();
  bga.Clear();
  bga_media.Clear();
  for (int l = 0; l < kLaneCount; ++l) {
    playobj_data_p1[l].objects.clear();
    playobj_data_p2[l].objects.clear();
    cDX_eventobject[l].mines.clear();
    cEX_eventobject[l].mines.clear();
  }
  notes_count = 0;
  poorbga = 0;
  current_bpm = initial_bpm = 130.0;
  current_rank = initial_rank = 1.0;
  chart_start = chart_end = last_note_position = 0;
  measure_start.fill(0.0);
  measure_length.fill(1.0);
  id_capacity = 0;
  if (also_header) info.Clear();
  ResetForPlay();
}

void BMSPlayData::ResetForPlay() {
  current_position = chart_start;
  current_bpm = initial_bpm;
  current_rank = initial_rank;
  measure_index = 0;
  c01_bgm.cursor = bpm_data.cursor = c09_stop.cursor = cA0_exrank.cursor = c99_text.cursor = 0;
  stop_until = 0;
  for (int l = 0; l < kLaneCount; ++l) {
    for (PlayLane* lane : {&playobj_data_p1[l], &playobj_data_p2[l]}) {
      lane->target_index = 0;
      lane->sound_index = 0;
      for (PlayObject& o : lane->objects) {
        if (o.kind != kObjectInvisible) o.kind = kObjectUnjudged;
      }
    }
    for (MineLane* lane : {&cDX_eventobject[l], &cEX_eventobject[l]}) {
      lane->mine_index = 0;
      for (MineObject& m : lane->mines) m.hit = 0;
    }
  }
  UpdateJudgeWindows();
}

void BMSPlayData::UpdateJudgeWindows() {
  judge_window = JudgeWindowsAt(current_bpm, current_rank);
  scroll_factor = current_bpm / 120.0;
}

}  // namespace q2
