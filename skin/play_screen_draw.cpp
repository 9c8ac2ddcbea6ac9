// Drawing the play screen from one frame of the play: notes placed from the
// frame's play position, the skin's objects in their fixed order.
#include <algorithm>
#include <cmath>

#include "play/bms_play_status.h"
#include "skin/play_skin.h"
#include "skin/screen_parts.h"

namespace q2 {

namespace {

// The fixed labels of the player's and the target's rows.
constexpr const char* kLabelPlayer = "現在値";
constexpr const char* kLabelTarget = "自己ベスト";

// Pixels above the judge line of a position `ticks` ahead at multiplier m.
inline double NoteDistance(double m, double ticks) {
  // One multiplier step is a tenth of a pixel per tick, rounded to whole pixels: m 2 and 96 ticks
  // give 19.2, so 19. Passed positions give negative distances, which place them below the judge
  // line.
  return std::floor(m * ticks * 0.1 + 0.5);
}

}  // namespace

// Measured from the band top to the judge line without its lift, and held at 0. The lift itself is
// worked out from this height, so lift_px_ must not enter here.
double PlaySkin::LaneHeight() const {
  return std::max(double(mainframe_.position.y + judge_bar_.position.y - object_start_.y), 0.0);
}

// Places notes upwards from the lifted judge line. Ending the loop at the band top relies on the
// lane's objects being in order of position.
void PlaySkin::DrawNotes(const PlayLaneSkin& lane, const PlayFrame& frame, int side,
                         int lane_number) {
  const PlayLane& objects = frame.chart->lane(side, lane_number);
  const double position = frame.position;
  const double m = frame.scroll_multiplier;
  const float band_top = object_start_.y, band_bottom = object_end_.y;
  const float judge_y = mainframe_.position.y + judge_bar_.position.y - lift_px_;
  const float base_x = mainframe_.position.x;
  const PlayNoteGraphic& normal = lane.normal;
  const PlayLongNoteGraphic& ln = lane.long_note;
  const int count = objects.count();
  // Starts at the lane's current target, so older notes are passed over; a negative index is
  // raised to 0.
  for (int i = std::max(frame.lane(side, lane_number).target_index, 0); i < count; ++i) {
    const PlayObject& note = objects.objects[size_t(i)];
    if (frame.JudgedState(side, lane_number, i, note.kind) != kObjectUnjudged) continue;
    // With the judge line at y 500 and m 2, a note 960 ticks ahead is 192 pixels up, at y 308.
    const float start_y = judge_y - float(NoteDistance(m, note.position - position));
    if (!note.is_long_note()) {
      if (start_y < band_top) break;  // every later note is higher still
      // Skips without ending the loop, since later notes lie higher and may be inside the band.
      if (start_y > band_bottom) continue;
      common_.DrawAnimationFrame(normal.animation_index, normal.state.frame,
                                 base_x + normal.offset.x, start_y + normal.offset.y);
      continue;
    }
    const float x = base_x + ln.offset.x;
    const float end_distance = float(NoteDistance(m, note.end_position - position));
    // Body: from the end (raised to the band top) down to the start (held
    // at the band bottom), tiled with the centre frame.
    const float top = std::max(judge_y + ln.centre_offset - end_distance, band_top);
    // Once the start has dropped below the band it is held at the band bottom, so the rest of the
    // body shrinks towards that point as the end comes down.
    const float bottom = std::min(start_y, band_bottom) + ln.bottom_offset;
    if (bottom > top) {
      const int centre = ln.animation_index[PlayLongNoteGraphic::kCentre];
      const int frame = ln.state[PlayLongNoteGraphic::kCentre].frame;
      const Rect* tile = common_.FrameRect(centre, frame);
      float y = top;
      // The first tile is drawn whatever its height. A missing or zero-height frame rectangle then
      // leaves h at 0, which skips the loop below that could otherwise not advance.
      common_.DrawAnimationFrame(centre, frame, x, y);
      const float h = tile ? float(tile->height()) : 0.0f;
      if (h > 0) {
        // Tiles above the canvas are skipped whole, tiles below it not drawn,
        // so hostile offsets cannot make the tiling long.
        if (y + h < 0) y += std::floor(-y / h) * h - h;
        // The skip above moves y by whole tiles, so the pattern keeps its phase. From y -1000 with
        // h 64 it gives -1000 + 15 * 64 - 64 = -104, and the loop starts at -40, the first tile
        // that reaches the canvas.
        for (y += h; y < bottom && y < float(kCanvasHeight); y += h) {
          common_.DrawAnimationFrame(centre, frame, x, y);
        }
      }
    }
    // When the end lies above the band, this is the last note to draw. The break waits until the
    // bottom cap is done, because the start may still be visible.
    bool stop = false;
    const float cap_y = judge_y + ln.offset.y - end_distance;
    if (cap_y >= band_top && cap_y <= band_bottom) {
      common_.DrawAnimationFrame(ln.animation_index[PlayLongNoteGraphic::kTop],
                                 ln.state[PlayLongNoteGraphic::kTop].frame, x, cap_y);
    } else {
      stop = cap_y < band_top;
    }
    if (bottom >= band_top) {
      common_.DrawAnimationFrame(ln.animation_index[PlayLongNoteGraphic::kBottom],
                                 ln.state[PlayLongNoteGraphic::kBottom].frame, x, bottom);
    }
    if (stop) break;
  }
}

// Uses the same placement and band rules as DrawNotes, starting at the lane's mine cursor. The
// mines must be in order of position for the break to be right.
void PlaySkin::DrawMines(const PlayLaneSkin& lane, const PlayFrame& frame, int side,
                         int lane_number) {
  const MineLane& mines = frame.chart->mine_lane(side, lane_number);
  const double position = frame.position;
  const double m = frame.scroll_multiplier;
  const float band_top = object_start_.y, band_bottom = object_end_.y;
  const float judge_y = mainframe_.position.y + judge_bar_.position.y - lift_px_;
  const float x = mainframe_.position.x + lane.mine.offset.x;
  const int count = mines.count();
  for (int i = std::max(frame.lane(side, lane_number).mine_index, 0); i < count; ++i) {
    const float y = judge_y - float(NoteDistance(m, mines.mines[size_t(i)].position - position));
    if (y < band_top) break;
    if (y > band_bottom) continue;
    common_.DrawAnimationFrame(lane.mine.animation_index, lane.mine.state.frame, x,
                               y + lane.mine.offset.y);
  }
}

// Layers one lane from back to front: key beam, notes, mines, then the explosions on top. Sides
// count from 1, so the array index is side - 1.
void PlaySkin::DrawLane(int side, int lane_number, const PlayFrame& frame) {
  const PlayLaneSkin& lane = lanes_[size_t(side - 1)][size_t(lane_number)];
  const SkinPoint base = mainframe_.position;
  const SkinPoint explosion_base{base.x, base.y + judge_bar_.position.y - lift_px_};
  // The key beam rises with the judge line.
  const SkinPoint beam_base{base.x, base.y - lift_px_};
  common_.DrawPairObject(lane.line_background, &beam_base);
  DrawNotes(lane, frame, side, lane_number);
  DrawMines(lane, frame, side, lane_number);
  for (size_t k = 0; k < kJudgeEffectKinds; ++k) {
    common_.DrawImageObject(lane.explosion[k], &explosion_base);
    const SkinPairObject& pair = lane.long_explosion[k];
    // A long note's explosion is drawn in states 0 and 1 alone; other values of `active` hide it.
    if (pair.active == 0 || pair.active == 1) {
      common_.DrawPairObject(pair, &explosion_base);
    }
  }
  common_.DrawImageObject(lane.mine_explosion, &explosion_base);
}

void PlaySkin::DrawBga(const PlayFrame& frame) {
  if (!bga_present_ || !common_.device()) return;
  // The player is attached when the chart pointer changes, not on each frame. A new chart at the
  // same address would not be noticed here.
  if (bga_chart_ != frame.chart) {
    bga_player_.Attach(frame.chart, bga_threaded_);
    bga_chart_ = frame.chart;
  }
  // The signed difference copes with clock wrap. Clearing the flag matters as well: an old stamp
  // would look as if it lay ahead again once the clock had moved on by half its range.
  if (poor_shown_ && static_cast<int32_t>(frame.now_ms - poor_until_ms_) >= 0) poor_shown_ = false;
  bga_player_.Update(frame.chart_ms, poor_shown_, common_.device());
  bga_player_.Draw(common_.device(), bga_area_);
}

// Sets lift_px_ before any lane is drawn, because DrawLane, DrawNotes and DrawMines read that
// member. The calls then run from back to front, so moving one changes what covers what.
void PlaySkin::DrawPlayScreen(const PlayFrame& frame) {
  if (!frame.chart) return;
  const BMSPlayData& chart = *frame.chart;
  const BMSPlayStatus& status = frame.status;
  const BMSInfoData& info = chart.info;
  const double position = frame.position;
  const double bpm = frame.bpm;
  const SkinPoint base = mainframe_.position;
  // The lift raises the judge line, its bar and the explosions with it.
  lift_px_ = PlayTimingSkin::LiftPixels(frame.lane_cover, frame.lane_lift, LaneHeight());
  const SkinPoint judge_point{base.x + judge_bar_.position.x,
                              base.y + judge_bar_.position.y - lift_px_};
  // Shares the lifted height of the judge line but keeps the mainframe's x, without the judge
  // bar's own offset.
  const SkinPoint explosion_base{base.x, judge_point.y};

  // 1-5: background, chart pictures, mainframe, banner, category pictures.
  common_.DrawSprite(background_);
  common_.DrawPicture(backbmp_, info.backbmp_texture.get());
  common_.DrawPicture(stagefile_, info.stagefile_texture.get());
  DrawBga(frame);
  common_.DrawSprite(mainframe_);
  common_.DrawPicture(banner_, info.banner_texture.get());
  for (size_t i = 0; i < 3; ++i) {
    // Stops at the first gap: if picture 0 is missing, 1 and 2 are not drawn either.
    if (!info.category_textures[i] || !category_pictures_[i].present) break;
    common_.DrawPicture(category_pictures_[i], info.category_textures[i].get());
  }
  // 6-7: judge bar at the judge line, free objects.
  common_.DrawAnimationFrame(judge_bar_.animation_index, judge_bar_.state.frame, judge_point.x,
                             judge_point.y);
  for (const SkinImageObject& object : free_objects_) common_.DrawImageObject(object, &base);
  // 8: bars.
  if (gauge_kind_index_ >= 0 && gauge_kind_index_ < kGaugeKinds) {
    // The gauge and the play rate are held in hundredths, so 10000 fills the bar, while
    // best_play_rate below is filled at 100.
    common_.DrawBar(gauges_[size_t(gauge_kind_index_)], &base, status.gauge, 10000);
  }
  common_.DrawBar(gauge_progress_, &base, position, chart.chart_end);
  common_.DrawBar(gauge_score_playing_, &base, status.play_rate, 10000);
  if (frame.has_chart_list) {
    common_.DrawBar(gauge_score_mybest_, &base, frame.best_play_rate, 100);
    common_.DrawBar(gauge_score_target_, &base, frame.best_play_rate, 100);
  }
  // 9-10: the lanes of both sides.
  for (int side = 1; side <= kPlaySides; ++side) {
    // Only lanes in the list of the current layout are drawn, and later ones cover earlier ones
    // where they overlap.
    for (int lane_number : lane_list_[side - 1]) DrawLane(side, lane_number, frame);
  }
  timing_skin_.DrawLaneCover(common_, base, frame);
  // The lifted judge line stays on top of the lift.
  if (lift_px_ > 0 && timing_skin_.has_lane_cover()) {
    common_.DrawAnimationFrame(judge_bar_.animation_index, judge_bar_.state.frame, judge_point.x,
                               judge_point.y);
  }
  // 11-12: difficulty image, result effects.
  if (difficulty_index_ >= 0 && difficulty_index_ < 5) {
    common_.DrawImageObject(difficulty_images_[size_t(difficulty_index_)], &explosion_base);
  }
  for (Effect e : {kEffectFullCombo, kEffectAllGreat, kEffectAllCool}) {
    common_.DrawImageObject(effects_[e], &explosion_base);
  }
  // 13: judgement and combo.
  const int judge = status.last_judge_display;
  // TimelinePass sets last_judge_display to -1 when its time is over, which hides the judgement
  // and the combo together.
  if (judge >= 0 && judge < int(judges_.size())) {
    common_.DrawImageObject(judges_[size_t(judge)], &base);
    if (judge >= 1 && judge <= 4 && status.combo > 0) {
      // A judgement without its own digits borrows the combo digits of slot 1.
      const SkinNumberObject& slot =
          combos_[size_t(judge)].numberset_index >= 0 ? combos_[size_t(judge)] : combos_[1];
      common_.DrawNumber(slot, &base, status.combo);
    }
  }
  // 14: numbers.
  const double rate = status.score_multiplier / 100.0;
  // A gauge of 8050 becomes 80.5: one number object gets the 80 and a second one the fraction, cut
  // to that object's own figure count. Tempo and score rate are split in the same way.
  const double gauge = status.gauge / 100.0;
  common_.DrawNumber(numbers_[kNumScore], &base, status.score);
  common_.DrawNumber(numbers_[kNumBpm1], &base, SkinIntegerPart(bpm));
  common_.DrawNumber(numbers_[kNumBpm2], &base, SkinFractionDigits(bpm, numbers_[kNumBpm2].figure));
  common_.DrawNumber(numbers_[kNumScoreRate1], &base, SkinIntegerPart(rate));
  common_.DrawNumber(numbers_[kNumScoreRate2], &base,
                     SkinFractionDigits(rate, numbers_[kNumScoreRate2].figure));
  common_.DrawNumber(numbers_[kNumPlayGauge1], &base, SkinIntegerPart(gauge));
  common_.DrawNumber(numbers_[kNumPlayGauge2], &base,
                     SkinFractionDigits(gauge, numbers_[kNumPlayGauge2].figure));
  common_.DrawNumber(numbers_[kNumMaxCombo], &base, status.max_combo);
  for (int k = 0; k < 5; ++k) {
    // Relies on five number slots in a row from kNumJudgePerfect, in the same order as the judge
    // counts.
    common_.DrawNumber(numbers_[kNumJudgePerfect + k], &base, status.judge_count[size_t(k)]);
  }
  // MISS and POOR share one number; the first count is widened to 64 bits so that the sum cannot
  // overflow.
  common_.DrawNumber(numbers_[kNumJudgeMiss], &base,
                     int64_t(status.judge_count[kJudgeMiss]) + status.judge_count[kJudgePoor]);
  // 15: texts.
  CDXGFont8& fonts = common_.fonts();
  fonts.Begin();
  common_.DrawTextObject(&texts_[kTextNamePlayer], &base, kLabelPlayer);
  common_.DrawTextObject(&texts_[kTextNameTarget], &base, kLabelTarget);
  common_.DrawTextObject(&texts_[kTextTitle], &base, status.title);
  common_.DrawTextObject(&texts_[kTextSubtitle], &base, status.subtitle);
  common_.DrawTextObject(&texts_[kTextGenre], &base, status.genre);
  common_.DrawTextObject(&texts_[kTextArtist], &base, status.artist);
  common_.DrawTextObject(&texts_[kTextSubartist1], &base, status.subartist1);
  common_.DrawTextObject(&texts_[kTextSubartist2], &base, status.subartist2);
  common_.DrawTextObject(&texts_[kTextSubartist3], &base, status.subartist3);
  common_.DrawTextObject(&texts_[kTextPlayLevel], &base, status.playlevel_text);
  const int reached = frame.text_cursor;
  // The cursor counts texts reached: 0 shows none, and 3 shows item 2. The text id comes from the
  // chart, so it is checked against the text table before use.
  if (reached > 0 && reached <= chart.c99_text.count()) {
    const int id = chart.c99_text.items[size_t(reached - 1)].text_id;
    if (id >= 0 && id < int(chart.texts.size())) {
      common_.DrawTextObject(&texts_[kTextSongText], &base, chart.texts[size_t(id)]);
    }
  }
  // Called before End because these texts belong to the same font batch.
  timing_skin_.DrawTexts(common_, base, frame, LaneHeight());
  fonts.End();
}

}  // namespace q2
