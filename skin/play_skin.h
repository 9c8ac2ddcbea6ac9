// `PlaySkin`: the skin of the play screen. Reads the play skin file with the
// common loader (skin_common.h) plus the play screen's own vocabulary
// (mainframe and note band, judge bar, per-lane notes, key beams and
// explosions, judgement and combo displays, gauges, numbers, texts), runs
// the play screen's animations and draws it.
//
// Main thread only. The screen knows the play only as the frames it is
// given (play/play_frame.h): ApplyFrame starts the animations of the frame's
// events and advances every animation to the frame's time, DrawPlayScreen
// draws the frame. Draw and advance allocate nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/bms_play_data.h"
#include "chart/game_layout.h"
#include "library/package_file.h"
#include "play/bga_player.h"
#include "play/play_frame.h"
#include "skin/play_lane_fit.h"
#include "skin/play_timing.h"
#include "skin/skin_common.h"

namespace q2 {

// Sides and lanes of the per-lane tables: side 1 and 2, lanes 0..35.
constexpr int kPlaySides = 2;
constexpr int kJudgeEffectKinds = 5;  // perfect .. safe

struct PlayNoteGraphic {
  int animation_index = -1;  // -1 = absent
  SkinPoint offset;          // x added to the mainframe x; y added to the note's y
  SkinAnimationState state;
};

struct PlayLongNoteGraphic {
  enum Part { kTop = 0, kCentre = 1, kBottom = 2 };
  std::array<int, 3> animation_index{-1, -1, -1};
  float centre_offset = 0;  // moves the body top
  float bottom_offset = 0;  // moves the body bottom and the bottom cap
  SkinPoint offset;         // x for all parts, y for the top cap
  std::array<SkinAnimationState, 3> state{};
};

struct PlayLaneSkin {
  PlayNoteGraphic normal;
  PlayLongNoteGraphic long_note;
  PlayNoteGraphic mine;
  SkinPairObject line_background;
  std::array<SkinImageObject, kJudgeEffectKinds> explosion{};
  std::array<SkinPairObject, kJudgeEffectKinds> long_explosion{};
  SkinImageObject mine_explosion;
};

// The animation step of the play screen runs at most this often (ms): a
// frame sooner after the last step only starts its events.
constexpr uint32_t kPlayAnimationTickMs = 16;

class PlaySkin final {
 public:
  // Loads the skin file (an empty skin when it cannot be read). The lane
  // lists start as those of the skin's layout (the nine buttons: side 1
  // lanes 1..5, side 2 lanes 2..5, unless the skin names another).
  PlaySkin(const std::string& skin_path, const WorkFolder& work_dir, GraphicsDevice* device);
  ~PlaySkin();
  PlaySkin(const PlaySkin&) = delete;
  PlaySkin& operator=(const PlaySkin&) = delete;

  // The lanes this play shows and animates, in drawing order (lanes outside
  // 0..35 are ignored). Main thread, outside play.
  void SetLaneLists(const std::vector<int>& side1, const std::vector<int>& side2);
  // The lane lists of `layout` (chart/game_layout.h), in its drawing order.
  void UseLayoutLanes(GameLayout layout);

  // The game layout the skin is drawn for, named by its root "line_type":
  // a layout name ("5k", "7k", "10k", "14k", "9b") or a key file's name
  // without its extension ("5KEY" .. "14KEY", "9BUTTON"), any case. Without
  // it, or for any other text, the nine buttons. The lane lists start as
  // this layout's.
  GameLayout layout() const { return layout_; }
  // Lays the lanes out for a chart of `layout` (skin/play_lane_fit.h): the
  // skin's own for its own layout, or when it draws every lane `chart`'s
  // notes and mines use; fitted into its playfield otherwise.
  void FitLanesTo(GameLayout layout, const BMSPlayData* chart = nullptr) {
    lane_fit_.Apply(this, layout, chart);
  }
  static GameLayout LayoutOfLineType(std::string_view line_type);

  // Resets the run-time state for a new play: `difficulty` of the chart
  // (1..5 shows a difficulty image), gauge kind 0 normal, 1 easy, 2 hard.
  void ResetForPlay(int difficulty, int game_level_index);

  // Starts the animations of `frame`'s events, in order, each at its own
  // time and beat divisor; then, when kPlayAnimationTickMs have passed since
  // the last step (or none was made this play), advances every animation to
  // the frame's time (AdvancePlayAnimations). What each event starts:
  // - a judgement of a whole note with kind 0..4: that explosion;
  // - a long note's start: its long-note explosion; its end: the release;
  // - a mine: the mine explosion; a key going down or up: the key beam;
  // - a judgement display: judgement image slot 1..6; a combo: combo slot
  //   kind + 1;
  // - the beat start: InitBeatSync; the full-combo result: its effect.
  void ApplyFrame(const PlayFrame& frame);

  // Draws the whole play screen of `frame`, inside the device's frame.
  void DrawPlayScreen(const PlayFrame& frame);

  // The animation operations, each at clock time `now_ms` with the chart's
  // tempo / 120 as `beat_divisor`.
  void StartLineBackground(int side, int lane, bool held, uint32_t now_ms, double beat_divisor);
  void StartExplosion(int side, int lane, int kind, uint32_t now_ms, double beat_divisor);
  void StartLongNoteExplosion(int side, int lane, int kind, uint32_t now_ms, double beat_divisor);
  void ReleaseLongNoteExplosions(int side, int lane, uint32_t now_ms, double beat_divisor);
  void StartComboNumber(int kind, uint32_t now_ms, double beat_divisor);
  void StartJudgeDisplay(int slot, uint32_t now_ms, double beat_divisor);
  void StartMineExplosion(int side, int lane, uint32_t now_ms, double beat_divisor);
  void InitBeatSync(uint32_t now_ms, double beat_divisor);
  void StartResultEffect(int result, uint32_t now_ms, double beat_divisor);
  void AdvancePlayAnimations(uint32_t now_ms, double beat_divisor);

  // Numbers of the play screen, in the order the file lists them.
  enum Number {
    kNumScore,
    kNumScoreRate1,
    kNumScoreRate2,
    kNumBpm1,
    kNumBpm2,
    kNumPlayGauge1,
    kNumPlayGauge2,
    kNumMaxCombo,
    kNumJudgePerfect,
    kNumJudgeCool,
    kNumJudgeGreat,
    kNumJudgeGood,
    kNumJudgeSafe,
    kNumJudgeMiss,
    kNumberCount
  };
  enum Text {
    kTextNamePlayer,
    kTextNameTarget,
    kTextTitle,
    kTextSubtitle,
    kTextGenre,
    kTextArtist,
    kTextSubartist1,
    kTextSubartist2,
    kTextSubartist3,
    kTextPlayLevel,
    kTextSongText,
    kTextCount
  };
  enum Gauge { kGaugePlay, kGaugeEasy, kGaugeHard, kGaugeExpert, kGaugeKinds };
  enum Effect { kEffectFullCombo, kEffectAllGreat, kEffectAllCool, kEffectCount };

  // The lane's height in pixels from the note band's top to the judge line.
  double LaneHeight() const;

  // The document, for tests and tools.
  SkinCommon& common() { return common_; }
  const std::string& name() const { return name_; }
  const SkinSprite& background() const { return background_; }
  const SkinSprite& mainframe() const { return mainframe_; }
  SkinPoint band_start() const { return object_start_; }
  SkinPoint band_end() const { return object_end_; }
  const SkinImageObject& judge_bar() const { return judge_bar_; }
  const std::vector<SkinImageObject>& free_objects() const { return free_objects_; }
  const PlayLaneSkin& lane(int side, int lane) const {
    return lanes_[size_t(side - 1)][size_t(lane)];
  }
  PlayLaneSkin& mutable_lane(int side, int lane) { return lanes_[size_t(side - 1)][size_t(lane)]; }
  const SkinImageObject& judge_image(int slot) const { return judges_[size_t(slot)]; }
  const SkinNumberObject& combo_number(int slot) const { return combos_[size_t(slot)]; }
  const SkinNumberObject& number(Number n) const { return numbers_[n]; }
  const SkinTextObject& text(Text t) const { return texts_[t]; }
  const SkinBarObject& gauge(Gauge g) const { return gauges_[g]; }
  const SkinImageObject& effect(Effect e) const { return effects_[e]; }
  const PlayTimingSkin& timing_skin() const { return timing_skin_; }
  const SkinImageObject& difficulty_image(int i) const { return difficulty_images_[size_t(i)]; }
  const SkinPicture& category_picture(int i) const { return category_pictures_[size_t(i)]; }
  bool has_bga_area() const { return bga_present_; }
  // Whether the BGA's videos decode on their own threads (the default) or,
  // for single frames drawn headless, on the drawing thread up to the frame.
  void set_bga_threaded(bool threaded) { bga_threaded_ = threaded; }
  const Rect& bga_area() const { return bga_area_; }
  const BgaPlayer& bga_player() const { return bga_player_; }
  int difficulty_index() const { return difficulty_index_; }
  int gauge_kind_index() const { return gauge_kind_index_; }
  bool started() const { return started_; }

 private:
  void ReadLayout(const tinyxml2::XMLElement* layout);
  void ReadLaneElements(const tinyxml2::XMLElement* layout);
  void AdvancePair(SkinPairObject* pair, bool long_note, uint32_t now_ms, double divisor);
  void ResetLongNoteExplosions(PlayLaneSkin* lane);
  void StartPair(SkinPairObject* pair, uint32_t now_ms, double divisor);
  void AdvanceIfAnimated(SkinImageObject* object, uint32_t now_ms, double divisor);
  void AdvanceIfAnimated(int animation_index, SkinAnimationState* state, uint32_t now_ms,
                         double divisor);
  void AdvanceBar(SkinBarObject* bar, uint32_t now_ms, double divisor);
  PlayLaneSkin* LaneAt(int side, int lane);
  void StartEvent(const PlayEvent& event);
  void DrawLane(int side, int lane_number, const PlayFrame& frame);
  // The BGA area: the player follows the frame's chart and chart time.
  void DrawBga(const PlayFrame& frame);
  void DrawNotes(const PlayLaneSkin& lane, const PlayFrame& frame, int side, int lane_number);
  void DrawMines(const PlayLaneSkin& lane, const PlayFrame& frame, int side, int lane_number);

  SkinCommon common_;
  std::string name_;

  SkinSprite background_;
  SkinSprite mainframe_;
  SkinPoint object_start_;
  SkinPoint object_end_;
  SkinPicture backbmp_, stagefile_, banner_;
  // The BGA area ("bga" element with its canvas "range"), its player, the
  // chart it plays and until when the poor picture shows.
  bool bga_present_ = false;
  Rect bga_area_;
  BgaPlayer bga_player_;
  const BMSPlayData* bga_chart_ = nullptr;
  bool bga_threaded_ = true;
  uint32_t poor_until_ms_ = 0;
  bool poor_shown_ = false;
  std::array<SkinPicture, 3> category_pictures_{};
  SkinImageObject judge_bar_;
  std::vector<SkinImageObject> free_objects_;
  std::array<SkinImageObject, 5> difficulty_images_{};
  std::array<SkinImageObject, kEffectCount> effects_{};
  std::array<SkinBarObject, kGaugeKinds> gauges_{};
  SkinBarObject gauge_progress_, gauge_score_playing_, gauge_score_mybest_, gauge_score_target_;
  std::array<SkinImageObject, 7> judges_{};
  std::array<SkinNumberObject, 5> combos_{};  // slots 1..4 from the file
  std::array<SkinNumberObject, kNumberCount> numbers_{};
  std::array<SkinTextObject, kTextCount> texts_{};
  std::array<std::array<PlayLaneSkin, kLaneCount>, kPlaySides> lanes_{};
  std::vector<int> lane_list_[kPlaySides];

  GameLayout layout_ = GameLayout::kNineButton;
  PlayLaneFit lane_fit_;
  PlayTimingSkin timing_skin_;
  // The judge line is drawn this much higher (the lift), set per frame.
  float lift_px_ = 0;

  int difficulty_index_ = -1;
  int gauge_kind_index_ = 0;
  bool started_ = false;
  // The last animation step of this play, once one was made.
  bool stepped_ = false;
  uint32_t last_step_ms_ = 0;
};

}  // namespace q2
