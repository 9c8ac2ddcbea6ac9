// Reading the play skin file: the common lists, then "layout".
#include <tinyxml2.h>

#include "platform/trace.h"
#include "skin/play_skin.h"

namespace q2 {

namespace {

constexpr size_t kNameLimit = 127;

// Passing null through lets lookups be nested: a missing "playnotes" makes the "normalnotes"
// lookup null as well, without a check in between.
const tinyxml2::XMLElement* Child(const tinyxml2::XMLElement* parent, const char* name) {
  return parent ? parent->FirstChildElement(name) : nullptr;
}

// Side 1 or 2 and lane 0..35 of a "line" attribute: the first character is
// the side, the rest the lane in base 36 (none: lane 0). False for anything
// else.
bool ParseLine(const tinyxml2::XMLElement* element, int* side, int* lane) {
  const char* line = element->Attribute("line");
  // An empty attribute fails here too, since its first character is the terminator.
  if (!line || (line[0] != '1' && line[0] != '2')) return false;
  *side = line[0] - '0';
  // "2" gives lane 0, "1a" lane 10 and "10z" lane 35, because leading zeros add nothing.
  int value = 0;
  for (const char* p = line + 1; *p; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = *p - '0';
    } else if (*p >= 'a' && *p <= 'z') {
      digit = *p - 'a' + 10;
    } else if (*p >= 'A' && *p <= 'Z') {
      digit = *p - 'A' + 10;
    } else {
      return false;
    }
    value = value * 36 + digit;
    // Checking after every digit, not once at the end, keeps the value small before the next
    // multiplication, so a very long attribute can't overflow it.
    if (value >= kLaneCount) return false;
  }
  *lane = value;
  // The lane is written only on success, but the side may already have been set when a later
  // character fails; callers must not use either after false.
  return true;
}

// The fields a note element names overwrite the earlier ones of the lane.
void ReadNoteGraphic(const tinyxml2::XMLElement* element, PlayNoteGraphic* note) {
  // The mere presence of the element turns a negative index into 0, so a note that names no
  // animation uses the first one. An index already set by an earlier element of the lane stays
  // unless this one names its own.
  if (note->animation_index < 0) note->animation_index = 0;
  if (const auto* index = element->FirstChildElement("animation_index")) {
    note->animation_index = ReadInt(index);
  }
  if (const auto* offset = element->FirstChildElement("position_offset")) {
    note->offset = ReadPoint(offset);
  }
}

void ReadLongNoteGraphic(const tinyxml2::XMLElement* element, PlayLongNoteGraphic* note) {
  // The position in this table is the slot in the note's index array: 0 top, 1 centre, 2 bottom.
  static const char* const kParts[3] = {"animation_index_top", "animation_index_center",
                                        "animation_index_bottom"};
  // Each part gets the same default of 0 as a normal note, on its own: an element that names only
  // the top still gives the centre and bottom an index.
  for (size_t i = 0; i < 3; ++i) {
    if (note->animation_index[i] < 0) note->animation_index[i] = 0;
    if (const auto* index = element->FirstChildElement(kParts[i])) {
      note->animation_index[i] = ReadInt(index);
    }
  }
  if (const auto* centre = element->FirstChildElement("center_offset")) {
    note->centre_offset = float(ReadInt(centre));
  }
  if (const auto* bottom = element->FirstChildElement("bottom_offset")) {
    note->bottom_offset = float(ReadInt(bottom));
  }
  if (const auto* offset = element->FirstChildElement("position_offset")) {
    note->offset = ReadPoint(offset);
  }
}

// Visits the direct children of that name in file order. A null parent means no calls, so an
// absent list needs no test by the caller.
template <typename Fn>
void ForEachChild(const tinyxml2::XMLElement* parent, const char* name, Fn fn) {
  if (!parent) return;
  for (const auto* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name)) fn(e);
}

}  // namespace

// The nine-button lanes are set before anything can fail, so a skin that doesn't load, or that has
// no "line_type", still has filled lane lists. The elements belong to the local document and die
// with it at the end of the constructor, so the read functions must copy what they need and keep
// no element pointers.
PlaySkin::PlaySkin(const std::string& skin_path, const WorkFolder& work_dir, GraphicsDevice* device)
    : common_(device) {
  UseLayoutLanes(GameLayout::kNineButton);
  tinyxml2::XMLDocument document;
  const tinyxml2::XMLElement* root =
      common_.Load(skin_path, work_dir, SkinLoadOptions{"PlaySkin", true, true}, &document);
  // After a failed load the object exists with its defaults; nothing is thrown here.
  if (!root) return;
  if (HasChild(root, "name")) {
    name_ = ParseSkinText(ChildText(root, "name"), kNameLimit);
    DebugTrace("name: %s\n", name_.c_str());
  }
  // Replaces the lanes set at the start. The layout and its lists are changed together here, as
  // UseLayoutLanes doesn't touch layout_ itself.
  if (HasChild(root, "line_type")) {
    const std::string line_type(ChildText(root, "line_type"));
    DebugTrace("line_type: %s\n", line_type.c_str());
    layout_ = LayoutOfLineType(line_type);
    UseLayoutLanes(layout_);
  }
  ReadLayout(root->FirstChildElement("layout"));
}

PlaySkin::~PlaySkin() = default;

// Tries the regular layout names first, then the key file names without regard to ASCII case, so
// "7key" can match "7KEY". Text that fits neither gives nine-button, the same result as having no
// "line_type".
GameLayout PlaySkin::LayoutOfLineType(std::string_view line_type) {
  GameLayout layout = GameLayout::kNineButton;
  if (ParseGameLayout(line_type, &layout)) return layout;
  for (GameLayout candidate : AllGameLayouts()) {
    // The key file's name without ".xml": "5KEY" .. "14KEY", "9BUTTON".
    std::string_view file = GameLayoutKeyFile(candidate);
    // Cuts the four characters of ".xml"; every key file name must have that ending for the
    // comparison to work.
    file.remove_suffix(4);
    if (file.size() != line_type.size()) continue;
    bool same = true;
    for (size_t i = 0; i < file.size(); ++i) {
      const char c = line_type[i];
      // Only the skin's text is raised to upper case, so a key file name containing small letters
      // would never match.
      same = same && (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) == file[i];
    }
    if (same) return candidate;
  }
  return GameLayout::kNineButton;
}

// Rebuilds both sides from the layout's table. Sides count from 1 there and from 0 in lane_list_,
// and the table's order is kept within each side.
void PlaySkin::UseLayoutLanes(GameLayout layout) {
  lane_list_[0].clear();
  lane_list_[1].clear();
  for (const LayoutLane& lane : GameLayoutLanes(layout)) {
    lane_list_[size_t(lane.side - 1)].push_back(lane.lane);
  }
}

// Replaces both lists. Lanes outside 0..kLaneCount - 1 are dropped silently, while order and
// duplicates are kept as given.
void PlaySkin::SetLaneLists(const std::vector<int>& side1, const std::vector<int>& side2) {
  lane_list_[0].clear();
  lane_list_[1].clear();
  for (int lane : side1) {
    if (lane >= 0 && lane < kLaneCount) lane_list_[0].push_back(lane);
  }
  for (int lane : side2) {
    if (lane >= 0 && lane < kLaneCount) lane_list_[1].push_back(lane);
  }
}

// Fills the members from "layout". The helpers are mostly called with whatever Child returns, null
// included; the explicit tests guard the blocks that read several fields or dereference the
// element.
void PlaySkin::ReadLayout(const tinyxml2::XMLElement* layout) {
  if (!layout) return;
  // Passed on to ReadBarObject, so the common lists must be loaded before this runs, as the
  // constructor does.
  const std::vector<SkinAnimation>& animations = common_.animations();
  if (const auto* e = Child(layout, "background")) ReadSprite(e, &background_);
  if (const auto* e = Child(layout, "mainframe")) {
    ReadSprite(e, &mainframe_);
    object_start_ = ReadPoint(e->FirstChildElement("object_start"));
    object_end_ = ReadPoint(e->FirstChildElement("object_end"));
  }
  ReadPicture(Child(layout, "backbmp"), &backbmp_);
  ReadPicture(Child(layout, "stagefile"), &stagefile_);
  ReadPicture(Child(layout, "banner"), &banner_);
  if (const auto* e = Child(layout, "bga")) {
    // Set by the element alone; a "bga" without a "range" still counts as present.
    bga_present_ = true;
    ReadRect(e->FirstChildElement("range"), &bga_area_);
  }
  size_t category = 0;
  ForEachChild(Child(layout, "categoryimage_list"), "categoryimage", [&](const auto* e) {
    // Entries beyond the array are ignored, and the counter moves only when one is stored.
    if (category < category_pictures_.size()) ReadPicture(e, &category_pictures_[category++]);
  });
  if (const auto* e = Child(layout, "judgebar")) {
    judge_bar_.animation_index = ReadInt(e->FirstChildElement("animation_index"));
    judge_bar_.position = ReadPoint(e->FirstChildElement("position"));
  }
  ForEachChild(Child(layout, "free_objects"), "object", [&](const auto* e) {
    // The object is added first and then filled in place, which keeps the list in file order.
    free_objects_.emplace_back();
    ReadImageObject(e, &free_objects_.back());
  });
  static const char* const kDifficulty[5] = {"difficulty_image_beginner", "difficulty_image_normal",
                                             "difficulty_image_hyper", "difficulty_image_extra",
                                             "difficulty_image_append"};
  for (size_t i = 0; i < 5; ++i)
    ReadImageObject(Child(layout, kDifficulty[i]), &difficulty_images_[i]);
  ReadImageObject(Child(layout, "effect_fullcombo"), &effects_[kEffectFullCombo]);
  ReadImageObject(Child(layout, "effect_allgreat"), &effects_[kEffectAllGreat]);
  ReadImageObject(Child(layout, "effect_allcool"), &effects_[kEffectAllCool]);
  // The order is the index into gauges_: play 0, easy 1, hard 2, expert 3.
  static const char* const kGauges[kGaugeKinds] = {"gauge_play", "gauge_easy", "gauge_hard",
                                                   "gauge_expert"};
  for (size_t i = 0; i < kGaugeKinds; ++i) {
    ReadBarObject(Child(layout, kGauges[i]), animations, &gauges_[i]);
  }
  ReadBarObject(Child(layout, "gauge_progress"), animations, &gauge_progress_);
  ReadBarObject(Child(layout, "gauge_score_playing"), animations, &gauge_score_playing_);
  ReadBarObject(Child(layout, "gauge_score_mybest"), animations, &gauge_score_mybest_);
  ReadBarObject(Child(layout, "gauge_score_target"), animations, &gauge_score_target_);
  size_t judge = 0;
  ForEachChild(Child(layout, "judgelist"), "judge", [&](const auto* e) {
    if (judge < judges_.size()) ReadImageObject(e, &judges_[judge++]);
  });
  // Slot 0 is left out: the first "num_combo" goes to slot 1, unlike the judges above, which start
  // at 0.
  size_t combo = 1;
  ForEachChild(Child(layout, "num_combo_list"), "num_combo", [&](const auto* e) {
    if (combo < combos_.size()) ReadNumberObject(e, &combos_[combo++]);
  });
  // Entry i fills numbers_[i], so the order must follow the constants used to index that array. A
  // name left out would leave a null pointer at the end, and FirstChildElement(nullptr) matches
  // any element.
  static const char* const kNumbers[kNumberCount] = {"num_score",
                                                     "num_score_rate1",
                                                     "num_score_rate2",
                                                     "num_bpm1",
                                                     "num_bpm2",
                                                     "num_play_gauge1",
                                                     "num_play_gauge2",
                                                     "num_maxcombo",
                                                     "num_judge_count_perfect",
                                                     "num_judge_count_cool",
                                                     "num_judge_count_great",
                                                     "num_judge_count_good",
                                                     "num_judge_count_safe",
                                                     "num_judge_count_miss"};
  for (size_t i = 0; i < kNumberCount; ++i)
    ReadNumberObject(Child(layout, kNumbers[i]), &numbers_[i]);
  ReadTextObject(Child(layout, "text_name_player"), &texts_[kTextNamePlayer]);
  ReadTextObject(Child(layout, "text_name_target"), &texts_[kTextNameTarget]);
  ReadTextObject(Child(layout, "text_bmstitle"), &texts_[kTextTitle]);
  ReadTextObject(Child(layout, "text_bmssubtitle"), &texts_[kTextSubtitle]);
  ReadTextObject(Child(layout, "text_bmsgenre"), &texts_[kTextGenre]);
  ReadTextObject(Child(layout, "text_bmsartist"), &texts_[kTextArtist]);
  size_t subartist = 0;
  ForEachChild(Child(layout, "text_bmssubartist"), "subartist", [&](const auto* e) {
    // At most three are taken, into consecutive slots, so the text constants after kTextSubartist1
    // must stay adjacent.
    if (subartist < 3) ReadTextObject(e, &texts_[kTextSubartist1 + subartist++]);
  });
  ReadTextObject(Child(layout, "text_bmsplaylevel"), &texts_[kTextPlayLevel]);
  ReadTextObject(Child(layout, "text_songtext"), &texts_[kTextSongText]);
  ReadLaneElements(layout);
  timing_skin_.Read(layout);
}

// Reads everything that is kept per lane. Each list goes through lane_of, so one bad "line" costs
// only its own element and the rest are still read.
void PlaySkin::ReadLaneElements(const tinyxml2::XMLElement* layout) {
  SkinWarnings& warnings = common_.warnings();
  // Every lane element: its side and lane, or a warning and nothing.
  auto lane_of = [&](const tinyxml2::XMLElement* e) -> PlayLaneSkin* {
    int side = 0, lane = 0;
    if (!ParseLine(e, &side, &lane)) {
      // The warning carries the element's line number in the skin file.
      warnings.push_back({e->GetLineNum(), "lane element without a usable \"line\""});
      return nullptr;
    }
    // Sides are stored from 0: "2a" ends up in lanes_[1][10].
    return &lanes_[size_t(side - 1)][size_t(lane)];
  };
  ForEachChild(Child(layout, "line_background_list"), "line_background", [&](const auto* e) {
    if (PlayLaneSkin* lane = lane_of(e)) ReadPairObject(e, &lane->line_background);
  });
  const tinyxml2::XMLElement* explosions = Child(layout, "explosion_list");
  // The position in this table and the next is the slot k in the lane's explosion arrays, so both
  // must list the judgements in the same order.
  static const char* const kKinds[kJudgeEffectKinds] = {"perfect", "cool", "great", "good", "safe"};
  static const char* const kLongKinds[kJudgeEffectKinds] = {
      "perfect_longnote", "cool_longnote", "great_longnote", "good_longnote", "safe_longnote"};
  for (size_t k = 0; k < kJudgeEffectKinds; ++k) {
    ForEachChild(Child(explosions, kKinds[k]), "explosion", [&](const auto* e) {
      if (PlayLaneSkin* lane = lane_of(e)) ReadImageObject(e, &lane->explosion[k]);
    });
  }
  // Long note explosions are pairs, unlike the single images above, and sit under their own names
  // in the same "explosion_list".
  for (size_t k = 0; k < kJudgeEffectKinds; ++k) {
    ForEachChild(Child(explosions, kLongKinds[k]), "explosion", [&](const auto* e) {
      if (PlayLaneSkin* lane = lane_of(e)) ReadPairObject(e, &lane->long_explosion[k]);
    });
  }
  ForEachChild(Child(explosions, "mine"), "explosion", [&](const auto* e) {
    if (PlayLaneSkin* lane = lane_of(e)) ReadImageObject(e, &lane->mine_explosion);
  });
  const tinyxml2::XMLElement* notes = Child(layout, "playnotes");
  // Runs before the lane is checked, so rejected lines are traced too. The empty string stands in
  // for a missing attribute because "%s" must not receive null.
  auto trace_line = [](const tinyxml2::XMLElement* e) {
    const char* line = e->Attribute("line");
    DebugTrace("line: %s\n", line ? line : "");
  };
  ForEachChild(Child(notes, "normalnotes"), "playobject", [&](const auto* e) {
    trace_line(e);
    if (PlayLaneSkin* lane = lane_of(e)) ReadNoteGraphic(e, &lane->normal);
  });
  ForEachChild(Child(notes, "longnotes"), "longnote", [&](const auto* e) {
    trace_line(e);
    if (PlayLaneSkin* lane = lane_of(e)) ReadLongNoteGraphic(e, &lane->long_note);
  });
  // Mines use the same "playobject" name as normal notes; only the enclosing list tells them
  // apart.
  ForEachChild(Child(notes, "minenotes"), "playobject", [&](const auto* e) {
    trace_line(e);
    if (PlayLaneSkin* lane = lane_of(e)) ReadNoteGraphic(e, &lane->mine);
  });
}

}  // namespace q2
