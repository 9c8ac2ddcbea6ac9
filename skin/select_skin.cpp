// The select screen's skin: reading the panel and the row families, the
// row model and the drawing order.
#include "skin/select_skin.h"

#include <tinyxml2.h>

#include <string>

#include "library/bms_info_list.h"
#include "library/chart_list_view.h"
#include "library/select_view.h"

namespace q2 {

namespace {

// The position of a word is its difficulty minus one, the index DifficultyVariant returns, so
// reordering the words would put elements into the wrong slots. ReadLayout appends each word to a
// prefix, as in "difficulty_list1_hyper" for index 2.
constexpr const char* kDifficultyWords[StandardBMSSelectSkin::kDifficulties] = {
    "beginner", "normal", "hyper", "extra", "append"};
// "hard2" and "hard" both name result 3; the later element wins.
constexpr const char* kResultWords[] = {"allcool", "allgreat", "fullcombo", "hard2",
                                        "hard",    "clear",    "easy",      "failed"};
// Result index for each entry of kResultWords, position by position: "clear" is word 5 and result
// 4, "failed" is word 7 and result 6. Both arrays must keep the same length, because the loops
// over the words index this one too.
constexpr int kResultOfWord[] = {0, 1, 2, 3, 3, 4, 5, 6};
// A word's position is the play rank itself, 0 for "ssss" up to 8 for "e", so the ranks need no
// mapping table as the results do.
constexpr const char* kRankWords[StandardBMSSelectSkin::kRanks] = {"ssss", "sss", "ss", "s", "a",
                                                                   "b",    "c",   "d",  "e"};

// Appends one object per `item` child of `list` (read with `read`).
template <typename T, typename Read>
void ReadRows(const tinyxml2::XMLElement* list, const char* item, std::vector<T>* rows, Read read) {
  // The new object goes into the vector first and is read in place. The pointer is good only for
  // that call, since the next emplace_back may move the elements. A missing list has no children
  // and leaves the rows empty.
  ForEachSkinChild(list, item, [&](const tinyxml2::XMLElement* e) {
    rows->emplace_back();
    read(e, &rows->back());
  });
}

// Fills the three parts of a family from three sibling elements of the layout. Items are appended
// in file order and drawing takes index 0 as the row next to the cursor, so a skin has to list its
// rows nearest first. SkinChild gives null for a missing element, so a reader passed here must
// accept null.
template <typename T, typename Read>
void ReadFamily(const tinyxml2::XMLElement* layout, const std::string& selected,
                const std::string& list1, const std::string& list2, const char* item,
                SkinRowFamily<T>* family, Read read) {
  read(SkinChild(layout, selected.c_str()), &family->selected);
  ReadRows(SkinChild(layout, list1.c_str()), item, &family->above, read);
  ReadRows(SkinChild(layout, list2.c_str()), item, &family->below, read);
}

// The chart `offset` rows away from the cursor, wrapping both ways.
const ChartEntry* EntryAt(const SelectRows& list, int64_t offset) {
  return list.At(offset);
}
// Row i of list 1 (above) or list 2 (below).
const ChartEntry* RowEntry(const SelectRows& list, bool above, size_t row) {
  // The row is made signed before it is negated, since size_t cannot go below zero. Row 0 above is
  // offset -1 and row 2 above is -3; row 0 below is +1.
  return EntryAt(list, above ? -1 - int64_t(row) : 1 + int64_t(row));
}

// Results 0 to 6 are the ones that have images. Any other value counts as not played, and then
// neither a result nor a rank is drawn for the chart.
bool Played(const ChartEntry& entry) {
  return entry.hiscore.result >= 0 && entry.hiscore.result <= 6;
}
// Difficulties 1 to 5 become indices 0 to 4. Values outside that range, such as 0 or 6, give -1,
// which the callers take as "draw nothing".
int DifficultyVariant(const ChartEntry& entry) {
  const int d = entry.info.difficulty - 1;
  return d >= 0 && d < StandardBMSSelectSkin::kDifficulties ? d : -1;
}
// The result serves as an array index unchanged, because the range Played accepts is the range of
// kResults.
int ResultVariant(const ChartEntry& entry) {
  return Played(entry) ? entry.hiscore.result : -1;
}
// A rank counts only together with a result. Without that test an unplayed chart whose playrank
// happens to be 0 would show the "ssss" image.
int RankVariant(const ChartEntry& entry) {
  const int rank = entry.hiscore.playrank;
  return Played(entry) && rank >= 0 && rank < StandardBMSSelectSkin::kRanks ? rank : -1;
}

// The rows of a family with variants: the first variant's lists give the
// number of rows, the row chart's variant the object drawn.
template <size_t N, typename VariantOf>
void DrawVariantRows(const SkinCommon& common,
                     const std::array<SkinRowFamily<SkinImageObject>, N>& families,
                     const SelectRows& list, VariantOf variant_of) {
  for (bool above : {true, false}) {
    // Only the first variant decides how many rows there are: if it lists 5 rows and another
    // variant 7, rows 5 and 6 of the other are not drawn.
    const size_t rows = (above ? families[0].above : families[0].below).size();
    for (size_t i = 0; i < rows; ++i) {
      const ChartEntry* entry = RowEntry(list, above, i);
      // A plain list answers null only when it has no charts, whatever the offset, so the
      // remaining rows would be null as well and the whole function can end.
      if (!entry) return;
      const int v = variant_of(*entry);
      // A row without a variant stays blank, but the rows after it still have to be drawn, hence
      // continue and not return.
      if (v < 0 || v >= int(N)) continue;
      const std::vector<SkinImageObject>& objects =
          above ? families[size_t(v)].above : families[size_t(v)].below;
      // A variant may list fewer objects than the first one; the rows it lacks are left out.
      if (i < objects.size()) common.DrawImageObject(objects[i], nullptr);
    }
  }
}

// "24 charts  FC 2  HARD 1  CLEAR 5  EASY 0  FAILED 3  NO PLAY 13"
std::string LampsText(const FolderLamps& lamps) {
  // Results 0 to 2 are summed into the FC figure, and slot 7 holds the charts without a result.
  // Counts of {0, 1, 1, 1, 5, 0, 3, 13} over 24 charts give the line shown above.
  const auto& r = lamps.by_result;
  return std::to_string(lamps.charts) + (lamps.charts == 1 ? " chart  FC " : " charts  FC ") +
         std::to_string(r[0] + r[1] + r[2]) + "  HARD " + std::to_string(r[3]) + "  CLEAR " +
         std::to_string(r[4]) + "  EASY " + std::to_string(r[5]) + "  FAILED " +
         std::to_string(r[6]) + "  NO PLAY " + std::to_string(r[7]);
}

}  // namespace

// A view, when set, takes precedence and does its own lookup. For a plain list null means "no
// rows" and does not depend on the offset, so once Draw has found an entry at offset 0, the other
// offsets have one too.
const ChartEntry* SelectRows::At(int64_t offset) const {
  if (view) return view->RowAt(offset);
  if (!list) return nullptr;
  const int64_t count = list->Count();
  if (count <= 0) return nullptr;
  // The remainder of a negative number is negative in C++, so it is lifted by one count. With 5
  // charts and the cursor at 0, offset -1 gives -1 and then index 4; with the cursor at 3, offset
  // 4 gives 7 % 5 = 2. A list shorter than the rows on screen shows its charts more than once.
  int64_t index = (int64_t(list->cursor) + offset) % count;
  if (index < 0) index += count;
  const ChartEntry* entry = list->entries[size_t(index)].get();
  // An empty slot in the list yields this blank chart, because null is reserved for a list without
  // rows and the text and number rows use their entry without a test. Being static, it stays valid
  // after the call returns.
  static const ChartEntry kNoChart;
  return entry ? entry : &kNoChart;
}

StandardBMSSelectSkin::StandardBMSSelectSkin(const std::string& skin_path,
                                             const WorkFolder& work_dir, GraphicsDevice* device)
    : common_(device) {
  // The layout element belongs to this local document and dies with it, so all reading has to
  // finish inside the constructor.
  tinyxml2::XMLDocument document;
  ReadLayout(LoadScreenLayout(&common_, skin_path, work_dir, "StandardBMSSelectSkin", &document));
}

StandardBMSSelectSkin::~StandardBMSSelectSkin() = default;

void StandardBMSSelectSkin::ReadLayout(const tinyxml2::XMLElement* layout) {
  // Without a layout the members stay as they were constructed.
  if (!layout) return;
  ReadSprite(SkinChild(layout, "background"), &background_);
  ReadSprite(SkinChild(layout, "mainframe"), &mainframe_);
  ReadNumberObject(SkinChild(layout, "num_stage"), &num_stage_);
  // The struct only carries the addresses of the members to fill, which lets the shared reader
  // write straight into this class's objects.
  ReadChartPictures(layout, SkinChartPictures{&backbmp_, &stagefile_, &banner_, &category_pictures_,
                                              &difficulty_images_});
  ReadTextObject(SkinChild(layout, "text_select_order"), &order_text_);
  ReadTextObject(SkinChild(layout, "text_select_search"), &search_text_);
  ReadTextObject(SkinChild(layout, "text_select_folder"), &folder_text_);
  ReadTextObject(SkinChild(layout, "text_folder_lamps"), &lamps_text_);
  ReadImageObject(SkinChild(layout, "icon_use_random"), &icon_random_);
  ReadImageObject(SkinChild(layout, "icon_use_longnote"), &icon_longnote_);
  ReadImageObject(SkinChild(layout, "icon_use_mine"), &icon_mine_);
  tempo_.Read(layout);
  texts_.Read(layout, true);
  ReadTextObject(SkinChild(layout, "playlevel_text"), &playlevel_text_);
  ReadTextObject(SkinChild(layout, "text_layout"), &layout_text_);
  ReadNumberObject(SkinChild(layout, "playlevel_num"), &playlevel_num_);

  ReadNumberObject(SkinChild(layout, "num_hiscore_score"), &hiscore_score_);
  ReadNumberObject(SkinChild(layout, "num_hiscore_playrate1"), &hiscore_playrate1_);
  ReadNumberObject(SkinChild(layout, "num_hiscore_playrate2"), &hiscore_playrate2_);
  ReadNumberObject(SkinChild(layout, "num_hiscore_exscore"), &hiscore_exscore_);
  ReadNumberObject(SkinChild(layout, "num_hiscore_maxcombo"), &hiscore_maxcombo_);
  ReadNumberObject(SkinChild(layout, "num_hiscore_notes"), &hiscore_notes_);
  ReadNumberObject(SkinChild(layout, "num_hiscore_maxcombo_rate1"), &hiscore_combo_rate1_);
  ReadNumberObject(SkinChild(layout, "num_hiscore_maxcombo_rate2"), &hiscore_combo_rate2_);
  // The order has to match judge_count and judge_rate in the hiscore, because DrawPanel pairs
  // object i with value i.
  static const char* const kJudges[6] = {"perfect", "cool", "great", "good", "safe", "miss"};
  for (size_t i = 0; i < hiscore_judge_.size(); ++i) {
    const std::string name = std::string("num_hiscore_judge_") + kJudges[i];
    ReadNumberObject(SkinChild(layout, name.c_str()), &hiscore_judge_[i]);
    // There are six judge counts but only five rates: at i = 5 the "miss" count has been read and
    // no rate elements are looked up for it.
    if (i >= hiscore_judge_rate1_.size()) continue;
    ReadNumberObject(SkinChild(layout, (name + "_rate1").c_str()), &hiscore_judge_rate1_[i]);
    ReadNumberObject(SkinChild(layout, (name + "_rate2").c_str()), &hiscore_judge_rate2_[i]);
  }

  // The result and rank image lists fill their slots first; the named
  // elements then replace theirs.
  ReadImageSlots(layout, "hiscore_result_image_list", "result_image", result_images_.data(),
                 result_images_.size());
  // The word index goes through kResultOfWord to find the slot: "hiscore_result_easy" is word 6
  // and fills slot 5.
  for (size_t w = 0; w < std::size(kResultWords); ++w) {
    const std::string name = std::string("hiscore_result_") + kResultWords[w];
    ReadImageObject(SkinChild(layout, name.c_str()), &result_images_[size_t(kResultOfWord[w])]);
  }
  ReadImageSlots(layout, "hiscore_playrank_image_list", "playrank_image", rank_images_.data(),
                 rank_images_.size());
  for (size_t k = 0; k < std::size(kRankWords); ++k) {
    const std::string name = std::string("hiscore_playrank_") + kRankWords[k];
    ReadImageObject(SkinChild(layout, name.c_str()), &rank_images_[k]);
  }

  // Row families.
  ReadFamily(layout, "text_bmstitle_list_selected", "text_bmstitle_list1", "text_bmstitle_list2",
             "text_bmstitle", &title_rows_, ReadTextObject);
  ReadFamily(layout, "text_bmsgenre_list_selected", "text_bmsgenre_list1", "text_bmsgenre_list2",
             "text_bmsgenre", &genre_rows_, ReadTextObject);
  // One family per difficulty, kept at the index DifficultyVariant returns, so that drawing can go
  // from a chart straight to its family.
  for (size_t d = 0; d < std::size(kDifficultyWords); ++d) {
    const std::string word = kDifficultyWords[d];
    ReadFamily(layout, "difficulty_list_selected_" + word, "difficulty_list1_" + word,
               "difficulty_list2_" + word, "difficulty_image", &difficulty_rows_[d],
               ReadImageObject);
  }
  for (size_t w = 0; w < std::size(kResultWords); ++w) {
    const std::string word = kResultWords[w];
    ReadFamily(layout, "hiscore_result_list_selected_" + word, "hiscore_result_list1_" + word,
               "hiscore_result_list2_" + word, "result_image",
               &result_rows_[size_t(kResultOfWord[w])], ReadImageObject);
  }
  for (size_t k = 0; k < std::size(kRankWords); ++k) {
    const std::string word = kRankWords[k];
    ReadFamily(layout, "hiscore_playrank_list_selected_" + word, "hiscore_playrank_list1_" + word,
               "hiscore_playrank_list2_" + word, "playrank_image", &rank_rows_[k], ReadImageObject);
  }
  // Play rates do not fit ReadFamily, because each row is a pair of numbers. In the list names the
  // first digit is the side (1 above, 2 below) and the last digit the half of the pair (1 integer
  // part, 2 fraction digits).
  ReadNumberObject(SkinChild(layout, "num_hiscore_playrate_list_selected1"),
                   &playrate_rows_.selected1);
  ReadNumberObject(SkinChild(layout, "num_hiscore_playrate_list_selected2"),
                   &playrate_rows_.selected2);
  ReadRows(SkinChild(layout, "num_hiscore_playrate_list1_1"), "num_hiscore_playrate",
           &playrate_rows_.above1, ReadNumberObject);
  ReadRows(SkinChild(layout, "num_hiscore_playrate_list1_2"), "num_hiscore_playrate",
           &playrate_rows_.above2, ReadNumberObject);
  ReadRows(SkinChild(layout, "num_hiscore_playrate_list2_1"), "num_hiscore_playrate",
           &playrate_rows_.below1, ReadNumberObject);
  ReadRows(SkinChild(layout, "num_hiscore_playrate_list2_2"), "num_hiscore_playrate",
           &playrate_rows_.below2, ReadNumberObject);
  ReadFamily(layout, "num_playlevel_list_selected", "num_playlevel_list1", "num_playlevel_list2",
             "num_playlevel", &playlevel_rows_, ReadNumberObject);
  ReadFamily(layout, "text_playlevel_list_selected", "text_playlevel_list1", "text_playlevel_list2",
             "text_playlevel", &playlevel_text_rows_, ReadTextObject);
}

void StandardBMSSelectSkin::AdvanceSelectAnimations(uint32_t now_ms) {
  ForEachImage([&](SkinImageObject* o) {
    // A negative index marks an image that has no animation, so there is nothing to step.
    if (o->animation_index >= 0) common_.Advance(o->animation_index, &o->state, now_ms, 1);
  });
  ForEachNumber([&](SkinNumberObject* n) {
    if (n->numberset_index >= 0) common_.AdvanceNumber(n, now_ms, 1, 2);
  });
}

// With the view left null, the cursor and order of the list are used as they are, and Draw treats
// no row as a folder.
void StandardBMSSelectSkin::DrawSelectScreen(const BMSInfoList& list, int stage_number) {
  Draw(SelectRows{&list, nullptr}, stage_number);
}

// The view's own texts come last, in a second begin / end pair. Draw has closed its pair by then,
// or has not opened one when there is no selected row, so the order and the search text appear
// even if a search leaves nothing to show.
void StandardBMSSelectSkin::DrawSelectScreen(const SelectView& view, int stage_number) {
  Draw(SelectRows{nullptr, &view}, stage_number);
  common_.fonts().Begin();
  common_.DrawTextObject(&order_text_, nullptr,
                         std::string("SORT: ") + ChartOrderName(view.order()));
  if (!view.query().empty()) {
    common_.DrawTextObject(&search_text_, nullptr, "SEARCH: " + view.query());
  }
  if (view.folder() >= 0) common_.DrawTextObject(&folder_text_, nullptr, view.folder_name());
  if (const FolderLamps* lamps = view.CurrentLamps()) {
    common_.DrawTextObject(&lamps_text_, nullptr, LampsText(*lamps));
  }
  common_.fonts().End();
}

// Paints from back to front, so the order of the calls decides what covers what. The images come
// first, and everything that draws text waits for the begin / end pair near the end.
void StandardBMSSelectSkin::Draw(const SelectRows& list, int stage_number) {
  const ChartEntry* selected = EntryAt(list, 0);
  // A folder row shows its name, its chart count and its lamps, and none of
  // a chart's panel (tempo, layout, level, scores, rank).
  const bool folder = list.view && list.view->CurrentIsFolder();
  common_.DrawSprite(background_);
  // With no row to show, only the frame and the stage number are drawn. The return is required:
  // the code below uses the selected entry without testing it again.
  if (!selected) {
    common_.DrawSprite(mainframe_);
    // Stage 0 is shown as 1 and stage 2 as 3, while the -1 of the free mode is shown as 0.
    common_.DrawNumber(num_stage_, nullptr, stage_number >= 0 ? int64_t(stage_number) + 1 : 0);
    return;
  }
  const BMSInfoData& info = selected->info;
  // The back image and the stage file go under the main frame, the banner and the category
  // pictures over it.
  common_.DrawPicture(backbmp_, ChartBackImage(info));
  common_.DrawPicture(stagefile_, ChartStageImage(info));
  common_.DrawSprite(mainframe_);
  common_.DrawPicture(banner_, ChartBanner(info));
  DrawCategoryPictures(common_, category_pictures_, info);

  // The same index picks both the large image in the panel and the image in the selected row. It
  // has to be tested first, since -1 would index outside the arrays.
  const int difficulty = DifficultyVariant(*selected);
  if (difficulty >= 0) {
    common_.DrawImageObject(difficulty_images_[size_t(difficulty)], nullptr);
    common_.DrawImageObject(difficulty_rows_[size_t(difficulty)].selected, nullptr);
  }
  DrawVariantRows(common_, difficulty_rows_, list, DifficultyVariant);

  const int result = ResultVariant(*selected);
  if (result >= 0) {
    common_.DrawImageObject(result_images_[size_t(result)], nullptr);
    common_.DrawImageObject(result_rows_[size_t(result)].selected, nullptr);
  }
  DrawVariantRows(common_, result_rows_, list, ResultVariant);

  // Only the selected folder's rank is held back here. Its result is still drawn above as its
  // lamp, and the rows around it go through RankVariant as usual.
  const int rank = folder ? -1 : RankVariant(*selected);
  if (rank >= 0) {
    common_.DrawImageObject(rank_images_[size_t(rank)], nullptr);
    common_.DrawImageObject(rank_rows_[size_t(rank)].selected, nullptr);
  }
  DrawVariantRows(common_, rank_rows_, list, RankVariant);

  if (info.use_random) common_.DrawImageObject(icon_random_, nullptr);
  if (info.use_longnote) common_.DrawImageObject(icon_longnote_, nullptr);
  if (info.use_mine) common_.DrawImageObject(icon_mine_, nullptr);

  common_.fonts().Begin();
  texts_.Draw(&common_, info);
  // A chart without a title shows its file name.
  if (info.title.empty()) common_.DrawTextObject(&texts_.title, nullptr, ShownTitle(info));
  if (folder) {
    // A folder entry carries its chart count in the play level field, so the level number of the
    // selected row displays it. The panel's own level number is left undrawn.
    common_.DrawNumber(playlevel_rows_.selected, nullptr, info.playlevel);
    DrawPlayLevelRows(list);
    common_.DrawNumber(num_stage_, nullptr, stage_number >= 0 ? int64_t(stage_number) + 1 : 0);
  } else {
    DrawPanel(list, *selected, stage_number);
  }
  DrawRows(list);
  common_.fonts().End();
}

// Draws what belongs to a chart and not to a folder. It includes text objects, so it has to run
// between the fonts' begin and end, as it does in Draw.
void StandardBMSSelectSkin::DrawPanel(const SelectRows& list, const ChartEntry& entry,
                                      int stage_number) {
  const BMSInfoData& info = entry.info;
  const BMSHiScore& best = entry.hiscore;
  tempo_.Draw(&common_, info);
  common_.DrawTextObject(&layout_text_, nullptr, GameLayoutTitle(info.layout));
  // A negative level means that the chart has no numeric one, and its text is drawn instead. The
  // panel and the selected row switch together, so they agree.
  if (info.playlevel < 0) {
    common_.DrawTextObject(&playlevel_text_, nullptr, info.playlevel_text);
    common_.DrawTextObject(&playlevel_text_rows_.selected, nullptr, info.playlevel_text);
  } else {
    common_.DrawNumber(playlevel_num_, nullptr, info.playlevel);
    common_.DrawNumber(playlevel_rows_.selected, nullptr, info.playlevel);
  }
  DrawPlayLevelRows(list);
  common_.DrawNumber(num_stage_, nullptr, stage_number >= 0 ? int64_t(stage_number) + 1 : 0);
  common_.DrawNumber(hiscore_score_, nullptr, best.score);
  DrawSkinFraction(common_, hiscore_playrate1_, hiscore_playrate2_, best.play_rate);
  common_.DrawNumber(hiscore_exscore_, nullptr, best.ex_score);
  common_.DrawNumber(hiscore_maxcombo_, nullptr, best.max_combo);
  common_.DrawNumber(hiscore_notes_, nullptr, best.notes_count);
  DrawSkinFraction(common_, hiscore_combo_rate1_, hiscore_combo_rate2_, best.combo_rate);
  // The counts and the rates need separate loops because there are six counts and five rates.
  for (size_t i = 0; i < hiscore_judge_.size(); ++i) {
    common_.DrawNumber(hiscore_judge_[i], nullptr, best.judge_count[i]);
  }
  for (size_t i = 0; i < hiscore_judge_rate1_.size(); ++i) {
    DrawSkinFraction(common_, hiscore_judge_rate1_[i], hiscore_judge_rate2_[i], best.judge_rate[i]);
  }
}

// Numbers for charts with a numeric level, the level text for the others.
void StandardBMSSelectSkin::DrawPlayLevelRows(const SelectRows& list) {
  // A skin may place a number and a text for the same row; the sign of the level decides which of
  // them is drawn. The two lists are walked separately because their lengths may differ. The
  // entries are used without a null test, so this may be called only when the list has rows, which
  // Draw checks first.
  for (bool above : {true, false}) {
    std::vector<SkinNumberObject>& numbers = above ? playlevel_rows_.above : playlevel_rows_.below;
    for (size_t i = 0; i < numbers.size(); ++i) {
      const ChartEntry* entry = RowEntry(list, above, i);
      if (entry->info.playlevel >= 0) {
        common_.DrawNumber(numbers[i], nullptr, entry->info.playlevel);
      }
    }
    std::vector<SkinTextObject>& texts =
        above ? playlevel_text_rows_.above : playlevel_text_rows_.below;
    for (size_t i = 0; i < texts.size(); ++i) {
      const ChartEntry* entry = RowEntry(list, above, i);
      if (entry->info.playlevel < 0) {
        common_.DrawTextObject(&texts[i], nullptr, entry->info.playlevel_text);
      }
    }
  }
}

// Relies on Draw for two things: the list has a selected row, and the fonts' begin has been called
// for the title and genre texts.
void StandardBMSSelectSkin::DrawRows(const SelectRows& list) {
  const ChartEntry* selected = EntryAt(list, 0);
  // Play-rate rows.
  DrawSkinFraction(common_, playrate_rows_.selected1, playrate_rows_.selected2,
                   selected->hiscore.play_rate);
  // The halves of the rate are drawn by separate loops, not by DrawSkinFraction, because a skin
  // may list more of one half than of the other. A rate of 93.48 puts 93 in the first list's row
  // and, with a figure of 2, 48 in the second's.
  auto rate_rows = [&](bool above, const std::vector<SkinNumberObject>& first,
                       const std::vector<SkinNumberObject>& second) {
    for (size_t i = 0; i < first.size(); ++i) {
      const ChartEntry* entry = RowEntry(list, above, i);
      common_.DrawNumber(first[i], nullptr, SkinIntegerPart(entry->hiscore.play_rate));
    }
    for (size_t i = 0; i < second.size(); ++i) {
      const ChartEntry* entry = RowEntry(list, above, i);
      // Each number brings its own digit count, so rows of one list may show different precision.
      common_.DrawNumber(second[i], nullptr,
                         SkinFractionDigits(entry->hiscore.play_rate, second[i].figure));
    }
  };
  rate_rows(true, playrate_rows_.above1, playrate_rows_.above2);
  rate_rows(false, playrate_rows_.below1, playrate_rows_.below2);
  // Title rows, then genre rows.
  // Titles as shown (the file name of a chart without one), then genres.
  // Each row's text is cut at its rectangle: a long title stops short of the
  // row's level and lamp.
  auto text_rows = [&](SkinRowFamily<SkinTextObject>* family, auto text_of) {
    common_.DrawTextObject(&family->selected, nullptr, text_of(selected->info), true);
    for (size_t i = 0; i < family->above.size(); ++i) {
      common_.DrawTextObject(&family->above[i], nullptr, text_of(RowEntry(list, true, i)->info),
                             true);
    }
    for (size_t i = 0; i < family->below.size(); ++i) {
      common_.DrawTextObject(&family->below[i], nullptr, text_of(RowEntry(list, false, i)->info),
                             true);
    }
  };
  text_rows(&title_rows_, [](const BMSInfoData& info) { return ShownTitle(info); });
  // The view refers to the genre inside the chart's own data, which spares a copy for each row on
  // every frame.
  text_rows(&genre_rows_, [](const BMSInfoData& info) { return std::string_view(info.genre); });
}

}  // namespace q2
