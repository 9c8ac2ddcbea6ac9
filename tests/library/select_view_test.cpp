#include "library/select_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q2 {
namespace {

// Entries (title, folder, result) of a list with folders "f0", "f1".
void FillList(BMSInfoList* list) {
  list->folders = {ChartFolder{"f0"}, ChartFolder{"f1"}};
  struct Sample {
    const char* title;
    int folder;
    int result;
  };
  for (const Sample& s : {Sample{"a", 0, 2}, Sample{"b", 0, 7}, Sample{"c", 1, 4},
                          Sample{"d", -1, 7}, Sample{"e", 1, 6}}) {
    auto entry = std::make_unique<ChartEntry>();
    entry->info.title = s.title;
    entry->info.bms_hash = std::string(40, s.title[0]);
    entry->folder = s.folder;
    entry->hiscore.result = s.result;
    list->entries.push_back(std::move(entry));
  }
}

std::vector<std::string> Rows(const SelectView& view) {
  std::vector<std::string> rows;
  for (int i = 0; i < view.Count(); ++i) {
    const ChartEntry* row = view.RowAt(i - view.cursor());
    rows.push_back((row->folder >= 0 && row->info.bms_hash.empty() ? "[" : "") + row->info.title);
  }
  return rows;
}

using Names = std::vector<std::string>;

TEST(SelectViewTest, FoldersOpenAndCloseAndKeepTheListCursorOnTheShownChart) {
  BMSInfoList list;
  FillList(&list);
  SelectView view;
  view.Attach(&list, false);
  EXPECT_EQ(Rows(view), (Names{"[f0", "[f1", "d"}));
  ASSERT_TRUE(view.CurrentIsFolder());
  const FolderLamps* lamps = view.CurrentLamps();
  EXPECT_EQ(lamps->charts, 2);
  EXPECT_EQ(lamps->by_result[2], 1);
  EXPECT_EQ(lamps->by_result[7], 1);
  EXPECT_EQ(view.Current()->info.genre, "2 charts");
  EXPECT_EQ(view.Current()->info.playlevel, 2);
  EXPECT_EQ(view.Current()->hiscore.result, 2);  // the best of a (2) and b (never played)
  EXPECT_EQ(view.Current()->hiscore.playrank, -1);
  EXPECT_EQ(view.RowAt(1)->hiscore.result, 4);  // f1: c (4), e (6)
  EXPECT_FALSE(view.LeaveFolder());

  view.Move(1);  // f1
  ASSERT_TRUE(view.EnterFolder());
  EXPECT_EQ(view.folder_name(), "f1");
  EXPECT_EQ(Rows(view), (Names{"c", "e"}));
  EXPECT_EQ(list.Current()->info.title, "c");
  view.Move(-1);  // wraps to e
  EXPECT_EQ(list.Current()->info.title, "e");
  EXPECT_FALSE(view.EnterFolder());
  ASSERT_TRUE(view.LeaveFolder());
  EXPECT_EQ(view.Current()->info.title, "f1");
  EXPECT_EQ(list.Current()->info.title, "e");  // the last chart shown
  // The chart kept for the next session: the last one shown in the folder at
  // the cursor, else that folder's first.
  EXPECT_EQ(view.CursorChart()->info.title, "e");
  view.Move(-1);
  EXPECT_EQ(view.CursorChart()->info.title, "a");
  view.Move(1);
  ASSERT_TRUE(view.EnterFolder());  // opens on it again
  EXPECT_EQ(view.Current()->info.title, "e");

  // The flat list has every chart.
  view.Attach(&list, true);
  EXPECT_EQ(Rows(view), (Names{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(view.Current()->info.title, "e");
}

TEST(SelectViewTest, SearchAndOrderKeepTheCursorsChartAndAStoredChartIsFound) {
  BMSInfoList list;
  FillList(&list);
  SelectView view;
  view.Attach(&list, false);
  view.AddToQuery('e');  // searches every chart, folders or not
  EXPECT_EQ(Rows(view), (Names{"e"}));
  view.BackspaceQuery();
  EXPECT_EQ(Rows(view), (Names{"[f0", "[f1", "d"}));
  view.SetOrder(ChartOrder::kClearLamp);
  view.EnterFolder();  // f0: a (fullcombo) before b (never played)
  EXPECT_EQ(Rows(view), (Names{"a", "b"}));
  view.Move(1);
  view.SetOrder(ChartOrder::kTitle);
  EXPECT_EQ(view.Current()->info.title, "b");

  // A chart stored when the game last ran: its folder, opening on it.
  SelectView next;
  next.Attach(&list, false);
  ASSERT_TRUE(next.SelectChart(std::string(40, 'e')));
  EXPECT_EQ(next.Current()->info.title, "f1");
  ASSERT_TRUE(next.EnterFolder());
  EXPECT_EQ(next.Current()->info.title, "e");
  EXPECT_TRUE(next.SelectChart(std::string(40, 'd')));
  EXPECT_EQ(next.Current()->info.title, "d");
  EXPECT_FALSE(next.SelectChart(std::string(40, 'z')));

  // A play changed a score: lamps and orders follow.
  ASSERT_TRUE(next.SelectChart(std::string(40, 'b')));
  list.entries[1]->hiscore.result = 0;
  next.Refresh();
  ASSERT_TRUE(next.CurrentLamps());
  EXPECT_EQ(next.CurrentLamps()->by_result[0], 1);
  EXPECT_EQ(next.CurrentLamps()->by_result[7], 0);
  EXPECT_EQ(next.Current()->hiscore.result, 0);  // the folder row's lamp too
}

}  // namespace
}  // namespace q2
