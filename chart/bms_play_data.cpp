/*
 * Creates, empties and destroys the chart model through one shared reset, and looks up key sounds
 * with a bounds check.
 */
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

// Also null for an id in range whose slot holds no buffer; the model keeps ownership.
SoundBuffer* BMSPlayData::sound(int id) const {
  if (id < 0 || id >= static_cast<int>(sounds.size())) return nullptr;
  return sounds[id].get();
}

// `bga_enabled` is left alone, so that setting survives a reset.
void BMSPlayData::Clear(bool also_header) {
  // Slots may be null; stop the others before their buffers are destroyed below.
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
  initial_bpm = 130.0;
  initial_rank = 1.0;
  chart_start = chart_end = last_note_position = 0;
  measure_start.fill(0.0);
  measure_length.fill(1.0);
  id_capacity = 0;
  if (also_header) info.Clear();
}

}  // namespace q2
