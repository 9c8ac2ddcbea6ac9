/*
 * Checks how a chart list is sorted and searched through an index built from it. The index works
 * with positions in list.entries: Build takes the list, All gives the starting view, and Sort and
 * Search turn one view into another without moving the entries. After scores in the list change,
 * UpdateScores has to run before the next sort by score, lamp or play time.
 */
#include "library/chart_list_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q2 {
namespace {

struct Sample {
  const char* title;
  const char* file;
  const char* artist;
  int level;
  int result;  // 7 = never played
  int64_t score;
  int64_t added;
  int64_t played;
};

// Positions in samples become positions in the list when it starts empty, so the expected vectors
// below can be read against the sample rows.
void Fill(BMSInfoList* list, const std::vector<Sample>& samples) {
  for (const Sample& s : samples) {
    auto e = std::make_unique<ChartEntry>();
    e->info.title = s.title;
    e->info.bms_filename = s.file;
    e->info.artist = s.artist;
    e->info.playlevel = s.level;
    e->hiscore.result = s.result;
    e->hiscore.score = s.score;
    e->added = s.added;
    e->hiscore.update_timestamp = s.played;
    list->entries.push_back(std::move(e));
  }
}

TEST(ChartListViewTest, EveryOrderSortsAsShownAndKeepsTiesInListOrder) {
  BMSInfoList list;
  Fill(&list, {
                  {"beta", "b.bms", "x", 5, 4, 900, 30, 0},      // 0
                  {"", "Alpha.bms", "y", 3, 7, 0, 10, 0},        // 1: no title
                  {"Gamma", "g.bms", "z", -1, 2, 1500, 20, 50},  // 2: text level
                  {"alpha", "a2.bms", "y", 3, 4, 900, 40, 70},   // 3
              });
  ChartListIndex index;
  index.Build(list);
  const std::vector<uint32_t> all = index.All();
  auto sorted = [&](ChartOrder order) {
    std::vector<uint32_t> out;
    index.Sort(order, all, &out);
    return out;
  };
  using V = std::vector<uint32_t>;
  EXPECT_EQ(sorted(ChartOrder::kList), (V{0, 1, 2, 3}));
  // "alpha" < "Alpha.bms" (shown for the empty title) < "beta" < "Gamma".
  EXPECT_EQ(sorted(ChartOrder::kTitle), (V{3, 1, 0, 2}));
  // Rows 1 and 3 share level 3 and keep their list order; the level -1 of row 2 goes last instead
  // of first.
  EXPECT_EQ(sorted(ChartOrder::kLevel), (V{1, 3, 0, 2}));
  // Lower results come first: 2, then 4 twice, then 7 for the unplayed chart.
  EXPECT_EQ(sorted(ChartOrder::kClearLamp), (V{2, 0, 3, 1}));
  // The scores and both dates sort from high to low; here 1500, 900, 900, 0.
  EXPECT_EQ(sorted(ChartOrder::kBestScore), (V{2, 0, 3, 1}));
  EXPECT_EQ(sorted(ChartOrder::kDateAdded), (V{3, 0, 2, 1}));
  EXPECT_EQ(sorted(ChartOrder::kLastPlayed), (V{3, 2, 0, 1}));

  // A play of the untitled chart: the score orders follow, the titles stay.
  list.entries[1]->hiscore.result = 0;
  list.entries[1]->hiscore.score = 2000;
  list.entries[1]->hiscore.update_timestamp = 90;
  index.UpdateScores(list);
  // Result 0 now leads the lamps 2, 4, 4, so row 1 moves from last place to first.
  EXPECT_EQ(sorted(ChartOrder::kClearLamp), (V{1, 2, 0, 3}));
  EXPECT_EQ(sorted(ChartOrder::kBestScore), (V{1, 2, 0, 3}));
  EXPECT_EQ(sorted(ChartOrder::kLastPlayed), (V{1, 3, 2, 0}));
  EXPECT_EQ(sorted(ChartOrder::kTitle), (V{3, 1, 0, 2}));

  // The orders cycle and have names.
  ChartOrder order = ChartOrder::kList;
  for (int i = 0; i < kChartOrderCount; ++i) order = NextChartOrder(order);
  EXPECT_EQ(order, ChartOrder::kList);
  EXPECT_STREQ(ChartOrderName(ChartOrder::kClearLamp), "CLEAR");
  EXPECT_EQ(ShownTitle(list.entries[1]->info), "Alpha.bms");
  // The file name stands in for display only; the stored title stays empty.
  EXPECT_EQ(list.entries[1]->info.title, "");
}

TEST(ChartListViewTest, SearchMatchesTitleSubtitleArtistAndGenreInAnyLetterCase) {
  BMSInfoList list;
  Fill(&list, {{"Blue Sky", "1.bms", "Aoi", 1, 7, 0, 0, 0},
               {"Red", "2.bms", "SKYLINE", 1, 7, 0, 0, 0},
               {"Green", "3.bms", "nobody", 1, 7, 0, 0, 0}});
  list.entries[2]->info.genre = "sky rock";
  list.entries[0]->info.subtitle = "[ANOTHER]";
  ChartListIndex index;
  index.Build(list);
  std::vector<uint32_t> out;
  index.Search("sKy", index.All(), &out);
  // Row 0 matches by title, row 1 by artist and row 2 by genre.
  EXPECT_EQ(out, (std::vector<uint32_t>{0, 1, 2}));
  index.Search("another", index.All(), &out);
  // The three earlier hits are gone: Search replaces the contents of out.
  EXPECT_EQ(out, (std::vector<uint32_t>{0}));
  index.Search("sky", std::vector<uint32_t>{2, 0}, &out);  // within a view, in its order
  EXPECT_EQ(out, (std::vector<uint32_t>{2, 0}));
  index.Search("", index.All(), &out);
  // An empty search text keeps the whole view.
  EXPECT_EQ(out.size(), 3u);
  index.Search("nothing here", index.All(), &out);
  EXPECT_TRUE(out.empty());
  // No match across two fields.
  index.Search("sky\naoi", index.All(), &out);
  // Row 0 has both "Blue Sky" and "Aoi", so it would be the one to match if a search could run
  // from one field into another.
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace q2
