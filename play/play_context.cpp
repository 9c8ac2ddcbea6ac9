#include "play/play_context.h"

#include "platform/sound.h"
#include "play/bms_play_status.h"

namespace q2 {

void PlayContext::Reset(BMSPlayData* chart_data, BMSPlayStatus* play_status,
                        PlayEffects* play_effects) {
  chart = chart_data;
  status = play_status;
  effects = play_effects;
  time_map.Build(*chart);
  started = false;
  start_ms = 0;
  beat_sync_started = false;
  finished = false;
  for (int side = 1; side <= 2; ++side) {
    for (int l = 0; l < kLaneCount; ++l) {
      LaneInput& in = lane_input(side, l);
      in = LaneInput{};
      PlayLane& lane = chart->lane(side, l);
      for (int i = 0; i < lane.count(); ++i) {
        if (lane.objects[i].kind == 0) {
          lane.target_index = i;
          in.target = &lane.objects[i];
          break;
        }
      }
    }
  }
}

double PlayContext::PlayTimeOf(uint32_t ms) const {
  if (!started) return 0;
  const int32_t elapsed = static_cast<int32_t>(ms - start_ms);
  return elapsed > 0 ? static_cast<double>(elapsed) : 0.0;
}

PlayMoment PlayContext::MomentAt(uint32_t ms) const {
  PlayMoment moment;
  moment.ms = ms;
  const double t = PlayTimeOf(ms);
  const PlaySegment& segment = time_map.SegmentAt(t);
  moment.position = PlayTimeMap::PositionIn(segment, t);
  moment.window = JudgeWindowsAt(segment.bpm, segment.rank);
  moment.scroll_factor = segment.bpm / 120.0;
  return moment;
}

void PlayContext::Judge(int side, int lane, int kind, uint32_t ms, bool long_note_start,
                        bool long_note_end) {
  status->AddJudge(kind, ms, long_note_start);
  if (judgement_log) {
    judgement_log->push_back(JudgementRecord{ms, side, lane, kind, long_note_start, long_note_end});
  }
}

void PlayContext::RestartSound(int sound_id) const {
  if (SoundBuffer* buffer = chart->sound(sound_id)) buffer->Restart();
}

void PlayContext::CutSound(int sound_id) const {
  if (SoundBuffer* buffer = chart->sound(sound_id)) buffer->Cut();
}

}  // namespace q2
