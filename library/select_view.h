// What the select screen lists: the charts of a built list as the player
// arranges them. At the top level, the list's first-level folders (each
// with its chart count and the clear lamps of its charts summed up) and the
// charts outside any folder; inside a folder, its charts; with the flat
// setting, every chart at once. Rows go in the chosen order; a search text
// keeps the charts whose title, subtitle, artist or genre contain it (at
// the top level it searches every chart).
//
// The view never changes the list's entries; it keeps the list's cursor on
// the chart it selects, so that whoever reads the list's current entry
// (loading, play) gets the chart the player sees. Main thread; the list
// must not change while a view is attached (Attach again after a build).
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/bms_info_list.h"
#include "library/chart_list_view.h"

namespace q2 {

// Charts of a folder per best result 0..6 and never played (7).
struct FolderLamps {
  int charts = 0;
  std::array<int, 8> by_result{};
};

class SelectView {
 public:
  SelectView();
  ~SelectView();
  SelectView(const SelectView&) = delete;
  SelectView& operator=(const SelectView&) = delete;

  // Shows `list` from its top level (or flat), in list order, no search;
  // the cursor on the list's current chart (or its folder). Null detaches.
  // The order and search index is then made on another thread (the first
  // order or search asked for waits for it), reading the entries' texts,
  // levels, dates and scores.
  void Attach(BMSInfoList* list, bool flat);
  // Waits until that thread is done. Call it before anything else changes
  // the list's entries while this view stays attached (a play saving its
  // score); Attach, Refresh and the destructor call it themselves.
  void SettleIndex();
  bool attached() const { return list_ != nullptr; }
  // After the scores of the list's charts changed (a play was saved): the
  // folders' lamps and the orders are taken again; folder, order, search
  // and the cursor's chart stay.
  void Refresh();
  bool flat() const { return flat_; }

  // Rows shown and the row at `offset` from the cursor, wrapping around
  // (null when there are none). A folder row is a stand-in entry: its
  // title is the folder's name, its genre its chart count ("N charts"),
  // its play level its chart count, its best result the best of its
  // charts' (7 when none was played) and no play rank (-1).
  int Count() const { return static_cast<int>(rows_.size()); }
  const ChartEntry* RowAt(int64_t offset) const;
  const ChartEntry* Current() const { return RowAt(0); }
  bool CurrentIsFolder() const;
  int cursor() const { return cursor_; }

  // Up / down by one row, wrapping. Returns the new current row.
  const ChartEntry* Move(int delta);

  // Enters the folder at the cursor, on the list's current chart when it
  // lies there (else on the first); false on a chart row.
  bool EnterFolder();
  // Back to the top level, the cursor on the folder left; false when not
  // inside a folder (or flat).
  bool LeaveFolder();
  // The folder entered (-1: top level) and its name ("" at the top).
  int folder() const { return folder_; }
  std::string folder_name() const;
  // The folder at the cursor (or the one entered) with its lamps.
  const FolderLamps* CurrentLamps() const;

  void SetOrder(ChartOrder order);
  void NextOrder() { SetOrder(NextChartOrder(order_)); }
  ChartOrder order() const { return order_; }

  // The search text: typed letters are added, Backspace takes the last
  // one, Esc clears it. The cursor stays on its chart when it is still
  // shown, else goes to the first row.
  void SetQuery(std::string query);
  void AddToQuery(char c) { SetQuery(query_ + c); }
  void BackspaceQuery();
  const std::string& query() const { return query_; }

  // The chart the cursor stands for, to be found again by SelectChart: the
  // chart at the cursor, or at a folder row the list's current chart when
  // it lies in that folder (the last one shown there), else the folder's
  // first chart. Null when there are no rows.
  const ChartEntry* CursorChart() const;

  // Puts the cursor on the chart of `hash`, or, when it lies in a folder
  // of the top level, on that folder (which then opens on the chart);
  // false when no such chart is listed.
  bool SelectChart(std::string_view hash);

 private:
  struct Row {
    int32_t entry = -1;   // index into the list's entries
    int32_t folder = -1;  // or a folder row
  };
  void Rebuild(int32_t keep_entry, int32_t keep_folder);
  void CountLamps();
  void SyncListCursor();
  void EnsureIndex();

  BMSInfoList* list_ = nullptr;
  bool flat_ = false;
  ChartOrder order_ = ChartOrder::kList;
  std::string query_;
  int folder_ = -1;
  std::vector<Row> rows_;
  int cursor_ = 0;
  ChartListIndex index_;
  bool indexed_ = false;
  std::future<void> index_job_;                           // making index_ while valid
  std::vector<std::unique_ptr<ChartEntry>> folder_rows_;  // one per folder
  std::vector<FolderLamps> lamps_;
};

}  // namespace q2
