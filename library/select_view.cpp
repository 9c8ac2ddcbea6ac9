/*
 * Builds the rows of the chart selection from a chart list: folders or charts, narrowed by the
 * open folder and the query, then sorted. Attach sets up the state for one list; later changes of
 * folder, order, query or scores end in Rebuild, which makes the rows anew and looks for the row
 * to stay on. The search index is built on its own thread, so SettleIndex must run before index_
 * is touched. Chart rows hold positions in list_->entries, so they are valid only while those
 * entries keep their places.
 */
#include "library/select_view.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace q2 {

SelectView::SelectView() = default;
SelectView::~SelectView() {
  SettleIndex();
}

void SelectView::SettleIndex() {
  if (!index_job_.valid()) return;
  // get() waits for the build and leaves the future invalid, so the next call returns at once.
  index_job_.get();
  indexed_ = true;
}

void SelectView::Attach(BMSInfoList* list, bool flat) {
  // A running job still reads the old list and writes index_, so it must end before either is
  // replaced.
  SettleIndex();
  list_ = list;
  flat_ = flat;
  order_ = ChartOrder::kList;
  query_.clear();
  folder_ = -1;
  rows_.clear();
  cursor_ = 0;
  index_.Clear();
  indexed_ = false;
  folder_rows_.clear();
  lamps_.clear();
  if (!list_) return;
  for (size_t f = 0; f < list_->folders.size(); ++f) {
    // A folder is dressed up as a ChartEntry so that RowAt can return folders and charts alike.
    auto row = std::make_unique<ChartEntry>();
    row->info.title = list_->folders[f].name;
    row->info.bms_filename = list_->folders[f].name;
    row->info.difficulty = 0;
    row->folder = static_cast<int32_t>(f);
    folder_rows_.push_back(std::move(row));
  }
  // Must come before Rebuild, which leaves out folders whose lamp count is zero.
  CountLamps();
  if (!list_->entries.empty()) {
    // A large list's index takes tens of ms: made beside the first frames
    // rather than at the first key. Without a thread it is made when asked.
    try {
      const BMSInfoList* source = list_;
      ChartListIndex* index = &index_;
      // The job holds bare pointers: the list must outlive it and stay unchanged, and the
      // destructor waits because index_ is a member.
      index_job_ = std::async(std::launch::async, [source, index] { index->Build(*source); });
    } catch (const std::system_error&) {
      index_job_ = std::future<void>();
    }
  }
  const int32_t current = list_->Count() > 0 ? list_->cursor : -1;
  if (current >= 0 && !flat_ && list_->entries[size_t(current)]->folder >= 0) {
    // Start at the top level, on the folder of the current chart.
    Rebuild(-1, list_->entries[size_t(current)]->folder);
  } else {
    Rebuild(current, -1);
  }
}

void SelectView::CountLamps() {
  lamps_.assign(list_->folders.size(), FolderLamps());
  for (const auto& entry : list_->entries) {
    if (!entry || entry->folder < 0 || size_t(entry->folder) >= lamps_.size()) continue;
    FolderLamps& lamps = lamps_[size_t(entry->folder)];
    ++lamps.charts;
    // Clamping keeps the position inside by_result: a result of 9 counts as 7, and -1 as 0.
    ++lamps.by_result[size_t(std::clamp(entry->hiscore.result, 0, 7))];
  }
  // The folder rows: the count as genre and play level, the best result of
  // their charts as their own (7 when none was played).
  for (size_t f = 0; f < folder_rows_.size() && f < lamps_.size(); ++f) {
    const FolderLamps& lamps = lamps_[f];
    ChartEntry& row = *folder_rows_[f];
    row.info.genre = std::to_string(lamps.charts) + (lamps.charts == 1 ? " chart" : " charts");
    row.info.playlevel = lamps.charts;
    row.hiscore.playrank = -1;  // no rank of its own
    row.hiscore.result = 7;
    // Lower results are better, so the first one present wins: charts with results 2, 5 and 7 give
    // the folder row 2.
    for (int r = 0; r < 7; ++r) {
      if (lamps.by_result[size_t(r)] > 0) {
        row.hiscore.result = r;
        break;
      }
    }
  }
}

void SelectView::Refresh() {
  if (!list_) return;
  SettleIndex();
  CountLamps();
  // Titles and texts stay; only the scores' keys are taken again.
  if (indexed_) index_.UpdateScores(*list_);
  const Row keep = rows_.empty() ? Row{} : rows_[size_t(cursor_)];
  // New scores can change the sort order, so the cursor follows its entry or folder rather than
  // its row number.
  Rebuild(keep.entry, keep.folder);
}

void SelectView::EnsureIndex() {
  SettleIndex();
  if (indexed_ || !list_) return;
  index_.Build(*list_);
  indexed_ = true;
}

// Puts the cursor on keep_entry if that is 0 or more, otherwise on keep_folder; when the wanted
// row is not there, it stays on the first row.
void SelectView::Rebuild(int32_t keep_entry, int32_t keep_folder) {
  rows_.clear();
  cursor_ = 0;
  if (!list_) return;
  const bool searching = !query_.empty();
  std::vector<uint32_t> charts;
  const auto& entries = list_->entries;
  if (flat_ || folder_ >= 0 || searching) {
    for (size_t i = 0; i < entries.size(); ++i) {
      // At the top level a query looks through the charts of all folders; inside a folder only
      // through that folder's charts.
      if (flat_ || folder_ < 0 || entries[i]->folder == folder_) charts.push_back(uint32_t(i));
    }
  } else {
    for (size_t f = 0; f < folder_rows_.size(); ++f) {
      if (lamps_[f].charts > 0) rows_.push_back(Row{-1, int32_t(f)});
    }
    // Charts that belong to no folder follow the folder rows.
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->folder < 0) charts.push_back(uint32_t(i));
    }
  }
  std::vector<uint32_t> arranged;
  if (searching) {
    EnsureIndex();
    index_.Search(query_, charts, &arranged);
    charts.swap(arranged);
  }
  // Sorting comes after the search, so the chosen order decides the final sequence and only the
  // hits are sorted. Folder rows are already in rows_ and keep the list's order.
  if (order_ != ChartOrder::kList) {
    EnsureIndex();
    index_.Sort(order_, charts, &arranged);
    charts.swap(arranged);
  }
  rows_.reserve(rows_.size() + charts.size());
  for (uint32_t i : charts) rows_.push_back(Row{int32_t(i), -1});
  for (size_t r = 0; r < rows_.size(); ++r) {
    if ((keep_entry >= 0 && rows_[r].entry == keep_entry) ||
        (keep_entry < 0 && keep_folder >= 0 && rows_[r].folder == keep_folder)) {
      cursor_ = int(r);
      break;
    }
  }
  SyncListCursor();
}

void SelectView::SyncListCursor() {
  if (!list_ || rows_.empty()) return;
  const Row& row = rows_[size_t(cursor_)];
  // A folder row leaves the list's cursor alone, so EnterFolder and CursorChart can still find the
  // chart last stood on.
  if (row.entry >= 0) list_->cursor = row.entry;
}

const ChartEntry* SelectView::RowAt(int64_t offset) const {
  const int64_t n = int64_t(rows_.size());
  if (n == 0 || !list_) return nullptr;
  // The remainder can be negative: with 5 rows, cursor 1 and offset -3 it is -2, and adding 5
  // gives row 3.
  int64_t index = (int64_t(cursor_) + offset) % n;
  if (index < 0) index += n;
  const Row& row = rows_[size_t(index)];
  if (row.entry >= 0) return list_->entries[size_t(row.entry)].get();
  return folder_rows_[size_t(row.folder)].get();
}

bool SelectView::CurrentIsFolder() const {
  return !rows_.empty() && rows_[size_t(cursor_)].folder >= 0;
}

const ChartEntry* SelectView::Move(int delta) {
  const int n = Count();
  if (n == 0) return nullptr;
  // Wraps at both ends: with 5 rows, a step of -1 from row 0 gives row 4.
  cursor_ = ((cursor_ + delta) % n + n) % n;
  SyncListCursor();
  return Current();
}

bool SelectView::EnterFolder() {
  if (!CurrentIsFolder()) return false;
  folder_ = rows_[size_t(cursor_)].folder;
  // On the list's current chart when it lies in this folder.
  const int32_t current = list_->Count() > 0 ? list_->cursor : -1;
  const bool inside = current >= 0 && list_->entries[size_t(current)]->folder == folder_;
  Rebuild(inside ? current : -1, -1);
  return true;
}

bool SelectView::LeaveFolder() {
  if (folder_ < 0 || flat_) return false;
  const int left = folder_;
  // Cleared before Rebuild, which reads folder_ to choose the rows. While a query is set there are
  // no folder rows to return to, so the cursor goes to the first hit.
  folder_ = -1;
  Rebuild(-1, left);
  return true;
}

std::string SelectView::folder_name() const {
  if (!list_ || folder_ < 0 || size_t(folder_) >= list_->folders.size()) return "";
  return list_->folders[size_t(folder_)].name;
}

const FolderLamps* SelectView::CurrentLamps() const {
  // The folder under the cursor goes before the opened one; a chart outside any opened folder has
  // no lamps to show.
  if (CurrentIsFolder()) return &lamps_[size_t(rows_[size_t(cursor_)].folder)];
  if (folder_ >= 0 && size_t(folder_) < lamps_.size()) return &lamps_[size_t(folder_)];
  return nullptr;
}

void SelectView::SetOrder(ChartOrder order) {
  order_ = order;
  const Row keep = rows_.empty() ? Row{} : rows_[size_t(cursor_)];
  Rebuild(keep.entry, keep.folder);
}

void SelectView::SetQuery(std::string query) {
  query_ = std::move(query);
  const Row keep = rows_.empty() ? Row{} : rows_[size_t(cursor_)];
  Rebuild(keep.entry, keep.folder);
}

void SelectView::BackspaceQuery() {
  if (query_.empty()) return;
  std::string shorter = query_;
  shorter.pop_back();
  SetQuery(std::move(shorter));
}

// For a folder row this is the list's current chart if it lies in that folder, otherwise the
// folder's first chart in list order, whatever the chosen sort order.
const ChartEntry* SelectView::CursorChart() const {
  if (!list_ || rows_.empty()) return nullptr;
  const Row& row = rows_[size_t(cursor_)];
  if (row.entry >= 0) return list_->entries[size_t(row.entry)].get();
  const int32_t current = list_->Count() > 0 ? list_->cursor : -1;
  if (current >= 0 && list_->entries[size_t(current)]->folder == row.folder) {
    return list_->entries[size_t(current)].get();
  }
  for (const auto& entry : list_->entries) {
    if (entry->folder == row.folder) return entry.get();
  }
  return nullptr;
}

// With several entries of the same hash the first in the list is taken. An active query is kept,
// and so is the open folder with it.
bool SelectView::SelectChart(std::string_view hash) {
  if (!list_ || hash.empty()) return false;
  for (size_t i = 0; i < list_->entries.size(); ++i) {
    const ChartEntry& entry = *list_->entries[i];
    if (entry.info.bms_hash != hash) continue;
    if (!flat_ && query_.empty()) folder_ = -1;
    if (!flat_ && query_.empty() && entry.folder >= 0) {
      // At the top level, on the chart's folder, which opens on the chart.
      list_->cursor = int(i);
      // Landing on a folder row does not move the list's cursor, which is why it was set by hand
      // just before; EnterFolder then opens on this chart.
      Rebuild(-1, entry.folder);
      return CurrentIsFolder() && rows_[size_t(cursor_)].folder == entry.folder;
    }
    Rebuild(int32_t(i), -1);
    // False when the query or the open folder hides the chart; the cursor is then on the first row
    // left, if there is one.
    return !rows_.empty() && rows_[size_t(cursor_)].entry == int32_t(i);
  }
  return false;
}

}  // namespace q2
