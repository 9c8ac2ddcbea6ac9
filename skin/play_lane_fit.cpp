/*
 * Spreads the lanes of a chart layout over the playfield of a skin made for another one. Apply
 * first puts back lanes saved by an earlier fit, then stops if the skin can serve the layout
 * itself. Otherwise it saves the lanes, measures the span of the skin's notes and writes shifted
 * copies across it. The copies come from the saved set, because the skin's own lanes are
 * overwritten along the way. The saved lanes go back into whichever skin is passed next, so one
 * object must stay with one skin.
 */
#include "skin/play_lane_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "skin/play_skin.h"

namespace q2 {
namespace {

// Moves every x position of a lane's graphics by `dx`.
void ShiftLane(PlayLaneSkin* lane, float dx) {
  lane->normal.offset.x += dx;
  lane->long_note.offset.x += dx;
  lane->mine.offset.x += dx;
  lane->line_background.position.x += dx;
  for (SkinImageObject& e : lane->explosion) e.position.x += dx;
  for (SkinPairObject& e : lane->long_explosion) e.position.x += dx;
  lane->mine_explosion.position.x += dx;
}

}  // namespace

PlayLaneFit::PlayLaneFit() = default;
PlayLaneFit::~PlayLaneFit() = default;

void PlayLaneFit::Apply(PlaySkin* skin, GameLayout layout, const BMSPlayData* chart) {
  // Done first, so that the checks and measurements below see the skin's own lanes and fits do not
  // add up.
  if (original_) {
    for (int side = 1; side <= 2; ++side) {
      for (int lane = 0; lane < kLaneCount; ++lane) {
        skin->mutable_lane(side, lane) = (*original_)[size_t(side - 1)][size_t(lane)];
      }
    }
    original_.reset();
  }
  skin->UseLayoutLanes(layout);
  if (layout == skin->layout()) return;
  if (chart) {
    bool drawable = true;
    for (int side = 1; side <= 2; ++side) {
      for (int lane = 0; lane < kLaneCount; ++lane) {
        const bool used =
            !chart->lane(side, lane).objects.empty() || !chart->mine_lane(side, lane).mines.empty();
        // Objects in a lane outside the layout do not force a fit. Without a chart this shortcut
        // is skipped.
        if (used && LayoutHasLane(layout, side, lane) &&
            skin->lane(side, lane).normal.animation_index < 0) {
          drawable = false;
        }
      }
    }
    if (drawable) return;
  }

  // The skin's own lanes that draw notes, left to right, and their span.
  struct Source {
    int side, lane;
    float left, width;
  };
  std::vector<Source> sources;
  const auto& animations = skin->common().animations();
  for (const LayoutLane& l : GameLayoutLanes(skin->layout())) {
    const PlayNoteGraphic& note = skin->lane(l.side, l.lane).normal;
    if (note.animation_index < 0 || size_t(note.animation_index) >= animations.size()) continue;
    const SkinAnimation& animation = animations[size_t(note.animation_index)];
    // The first frame stands for the note's width; a note without frames counts as 0 wide but
    // still serves as a source.
    const float width = animation.frames.empty()
                            ? 0.0f
                            : float(animation.frames[0].right - animation.frames[0].left);
    sources.push_back({l.side, l.lane, note.offset.x, width});
  }
  // Leaves before anything is saved or changed.
  if (sources.empty()) return;
  std::sort(sources.begin(), sources.end(),
            [](const Source& a, const Source& b) { return a.left < b.left; });
  float left = sources.front().left, right = left;
  // The rightmost edge may belong to a wide note that does not start last, so each source is
  // checked.
  for (const Source& s : sources) right = std::max(right, s.left + s.width);

  original_ = std::make_unique<std::array<std::array<PlayLaneSkin, 36>, 2>>();
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
      (*original_)[size_t(side - 1)][size_t(lane)] = skin->lane(side, lane);
    }
  }
  const std::span<const LayoutLane> targets = GameLayoutLanes(layout);
  float units = 0;
  for (const LayoutLane& t : targets) units += t.scratch ? 1.5f : 1.0f;
  // Seven keys and a turntable make 8.5 units: a span of 340 gives keys of 40 and a turntable of
  // 60.
  const float unit = (right - left) / units;
  float x = left;
  for (size_t i = 0; i < targets.size(); ++i) {
    const LayoutLane& t = targets[i];
    const float width = unit * (t.scratch ? 1.5f : 1.0f);
    // Maps first to first and last to last, with the rest in proportion: with 6 targets and 8
    // sources, target 2 gives 2 * 7 / 5 = 2.8 and takes source 3. A single target would divide by
    // zero, so it takes source 0.
    const size_t from = targets.size() == 1
                            ? 0
                            : size_t(std::lround(double(i) * double(sources.size() - 1) /
                                                 double(targets.size() - 1)));
    const Source& s = sources[from];
    PlayLaneSkin fitted = (*original_)[size_t(s.side - 1)][size_t(s.lane)];
    // Centred in its new place; a note wider than its lane starts at the
    // lane's left edge (and covers part of the next lane).
    ShiftLane(&fitted, x + std::max(0.0f, (width - s.width) / 2) - s.left);
    skin->mutable_lane(t.side, t.lane) = fitted;
    x += width;
  }
}

}  // namespace q2
