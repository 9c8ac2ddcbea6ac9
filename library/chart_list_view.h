// Orders and searches over a built chart list, as the select screen shows
// it: the list's entries stay where they are; a view is a vector of their
// indices.
//
// ChartListIndex keeps, per entry, what ordering and searching need (sort
// keys and the case-folded searchable texts) so that re-ordering or
// filtering the whole list takes a few milliseconds. Build it once after the
// list is built (any thread that owns the list); afterwards it is read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/bms_info_list.h"

namespace q2 {

enum class ChartOrder {
  kList,        // as the list was built (folder order)
  kTitle,       // shown title, letters in any case alike
  kLevel,       // play level (non-numeric levels last)
  kClearLamp,   // best result first (never played last)
  kBestScore,   // highest best score first
  kDateAdded,   // newest row first
  kLastPlayed,  // most recently played first (never played last)
};
inline constexpr int kChartOrderCount = 7;

// The order after `order`, wrapping to kList.
ChartOrder NextChartOrder(ChartOrder order);
// "LIST", "TITLE", "LEVEL", "CLEAR", "SCORE", "ADDED", "PLAYED".
const char* ChartOrderName(ChartOrder order);

// The title the screen shows for a chart: its title, or its file name when
// the chart has no title (the stored row keeps the empty title).
std::string_view ShownTitle(const BMSInfoData& info);

class ChartListIndex {
 public:
  void Build(const BMSInfoList& list);
  // After a play changed scores: takes the best results, scores and play
  // times of `list` again, keeping the title order and texts (a list of
  // another size is built anew). Much cheaper than Build.
  void UpdateScores(const BMSInfoList& list);
  void Clear();
  size_t size() const { return keys_.size(); }

  // Every entry index of `among` in `order` (ties keep the order of
  // `among`), into `out`.
  void Sort(ChartOrder order, const std::vector<uint32_t>& among, std::vector<uint32_t>* out) const;

  // The entries of `among` whose title, subtitle, artist or genre contains
  // `query` (ASCII letters in any case alike; other bytes as they are), in
  // the order of `among`. An empty query keeps every entry.
  void Search(std::string_view query, const std::vector<uint32_t>& among,
              std::vector<uint32_t>* out) const;

  // 0 .. size() - 1.
  std::vector<uint32_t> All() const;

 private:
  struct Keys {
    uint32_t title_rank = 0;  // position in title order
    int32_t level = 0;
    int32_t lamp = 7;
    int64_t score = 0;
    int64_t added = 0;
    int64_t played = 0;
    uint32_t text_begin = 0;  // into texts_
    uint32_t text_end = 0;
  };
  static void TakeScores(const ChartEntry& e, Keys* k);

  std::vector<Keys> keys_;
  std::string texts_;  // folded searchable texts of every entry, '\n' apart
};

}  // namespace q2
