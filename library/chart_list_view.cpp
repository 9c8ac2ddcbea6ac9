/*
 * Sorts and searches a chart list through indices, without moving its entries. Build copies what
 * is needed from each entry into a compact key record and one shared string of folded texts; Sort
 * and Search then read only those copies, so they don't see later changes to the list.
 * UpdateScores refreshes the score part of the keys after a play. Both Sort and Search take a
 * vector of entry indices and write another, so the result of one can be the input of the other.
 */
#include "library/chart_list_view.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace q2 {

namespace {

// Changes A to Z only and ignores the locale. The bytes of multi-byte UTF-8 characters lie outside
// that range and pass unchanged, and the length of a text stays the same.
char Fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendFolded(std::string_view text, std::string* out) {
  for (char c : text) out->push_back(Fold(c));
}

}  // namespace

ChartOrder NextChartOrder(ChartOrder order) {
  // kLastPlayed is 6, and (6 + 1) % 7 is 0, which is kList. This needs the enumerators to run from
  // 0 without gaps and kChartOrderCount to match them.
  return static_cast<ChartOrder>((static_cast<int>(order) + 1) % kChartOrderCount);
}

const char* ChartOrderName(ChartOrder order) {
  switch (order) {
    case ChartOrder::kList:
      return "LIST";
    case ChartOrder::kTitle:
      return "TITLE";
    case ChartOrder::kLevel:
      return "LEVEL";
    case ChartOrder::kClearLamp:
      return "CLEAR";
    case ChartOrder::kBestScore:
      return "SCORE";
    case ChartOrder::kDateAdded:
      return "ADDED";
    case ChartOrder::kLastPlayed:
      return "PLAYED";
  }
  return "LIST";
}

// The view points into `info` and is valid only while that record lives and its strings are
// unchanged.
std::string_view ShownTitle(const BMSInfoData& info) {
  return info.title.empty() ? std::string_view(info.bms_filename) : std::string_view(info.title);
}

void ChartListIndex::TakeScores(const ChartEntry& e, Keys* k) {
  k->lamp = e.hiscore.result;
  // Result 7 means never played; its score of -1 puts such a chart behind one played with a score
  // of 0.
  k->score = e.hiscore.result == 7 ? -1 : e.hiscore.score;
  k->played = e.hiscore.update_timestamp;
}

void ChartListIndex::UpdateScores(const BMSInfoList& list) {
  // Only the sizes are compared. A list of equal size must hold the same entries in the same
  // order, or scores would join the wrong titles; after replacing or reordering entries, call
  // Build.
  if (list.entries.size() != keys_.size()) {
    Build(list);
    return;
  }
  for (size_t i = 0; i < keys_.size(); ++i) TakeScores(*list.entries[i], &keys_[i]);
}

void ChartListIndex::Clear() {
  keys_.clear();
  // clear() alone keeps the capacity; this asks for the memory to be released too.
  keys_.shrink_to_fit();
  texts_.clear();
  texts_.shrink_to_fit();
}

void ChartListIndex::Build(const BMSInfoList& list) {
  Clear();
  const size_t n = list.entries.size();
  keys_.resize(n);
  size_t text_bytes = 0;
  for (const auto& e : list.entries) {
    // The 4 counts the line break after each of the four texts. Folding keeps lengths, so the
    // reservation is exact and the string does not grow while it is filled.
    text_bytes += e->info.title.size() + e->info.subtitle.size() + e->info.artist.size() +
                  e->info.genre.size() + 4;
  }
  texts_.reserve(text_bytes);
  for (size_t i = 0; i < n; ++i) {
    const ChartEntry& e = *list.entries[i];
    Keys& k = keys_[i];
    k.level = e.info.playlevel;
    TakeScores(e, &k);
    k.added = e.added;
    // Offsets, not pointers, kept in 32 bits: the texts of the whole list together must stay below
    // 4 GiB.
    k.text_begin = static_cast<uint32_t>(texts_.size());
    for (const std::string* text :
         {&e.info.title, &e.info.subtitle, &e.info.artist, &e.info.genre}) {
      AppendFolded(*text, &texts_);
      // Keeps a match from running across two fields: with title "ab" and subtitle "cd", the query
      // "bc" finds nothing.
      texts_.push_back('\n');
    }
    k.text_end = static_cast<uint32_t>(texts_.size());
  }
  // Title order: the shown titles folded once, then compared as unsigned
  // bytes, the shorter of two equal beginnings first.
  std::string titles;
  // One more than the entries, so that the end of title i is title_at[i + 1] for the last one too.
  std::vector<uint32_t> title_at(n + 1, 0);
  size_t title_bytes = 0;
  for (const auto& e : list.entries) title_bytes += ShownTitle(e->info).size();
  titles.reserve(title_bytes);
  for (size_t i = 0; i < n; ++i) {
    title_at[i] = static_cast<uint32_t>(titles.size());
    AppendFolded(ShownTitle(list.entries[i]->info), &titles);
  }
  title_at[n] = static_cast<uint32_t>(titles.size());
  const std::string_view all_titles(titles);
  auto title = [&](uint32_t i) {
    return all_titles.substr(title_at[i], title_at[i + 1] - title_at[i]);
  };
  std::vector<uint32_t> by_title(n);
  std::iota(by_title.begin(), by_title.end(), 0u);
  // Stable, so entries with equal titles are ranked in list order.
  std::stable_sort(by_title.begin(), by_title.end(),
                   [&](uint32_t a, uint32_t b) { return title(a) < title(b); });
  // Turns the sorted order into a rank per entry: by_title {2, 0, 1} gives entry 2 rank 0, entry 0
  // rank 1 and entry 1 rank 2. Sorting by title later compares these integers, not strings.
  for (size_t r = 0; r < n; ++r) keys_[by_title[r]].title_rank = static_cast<uint32_t>(r);
}

std::vector<uint32_t> ChartListIndex::All() const {
  std::vector<uint32_t> all(keys_.size());
  std::iota(all.begin(), all.end(), 0u);
  return all;
}

// `among` must hold indices below size(), and `out` must be another vector, since `among` is still
// read while `out` is written.
void ChartListIndex::Sort(ChartOrder order, const std::vector<uint32_t>& among,
                          std::vector<uint32_t>* out) const {
  // One 64-bit key per entry (smaller first), its position in `among` below
  // it: a plain sort of integers that keeps ties in the order of `among`.
  struct Item {
    uint64_t key;
    uint32_t position;
    bool operator<(const Item& o) const {
      return key != o.key ? key < o.key : position < o.position;
    }
  };
  auto key_of = [&](const Keys& k) -> uint64_t {
    constexpr uint64_t kTop = uint64_t{1} << 63;
    switch (order) {
      case ChartOrder::kList:
        return 0;
      case ChartOrder::kTitle:
        return k.title_rank;
      // kTop is 2^63, above any level, so every negative level shares the last place and ties
      // there keep the order of `among`.
      case ChartOrder::kLevel:
        // Numbers up, then non-numeric levels (negative).
        return k.level >= 0 ? static_cast<uint64_t>(k.level) : kTop;
      case ChartOrder::kClearLamp:
        return static_cast<uint64_t>(std::clamp(k.lamp, 0, 7));
      case ChartOrder::kBestScore:
        // Subtracting turns "highest first" into "smallest key first". The + 1 makes -1 usable as
        // unsigned: never played gives kTop - 1, score 0 gives kTop - 2 and score 100 gives kTop -
        // 102, which sorts first.
        return kTop - 1 - static_cast<uint64_t>(k.score + 1);
      case ChartOrder::kDateAdded:
        // Negative times count as 0, so the cast to unsigned cannot wrap; 0 gives the largest key
        // and comes last.
        return kTop - 1 - static_cast<uint64_t>(std::max<int64_t>(k.added, 0));
      case ChartOrder::kLastPlayed:
        return kTop - 1 - static_cast<uint64_t>(std::max<int64_t>(k.played, 0));
    }
    return 0;
  };
  std::vector<Item> items(among.size());
  for (size_t p = 0; p < among.size(); ++p) {
    items[p] = Item{key_of(keys_[among[p]]), static_cast<uint32_t>(p)};
  }
  // For kList the keys are all 0 and the positions already ascend, so there is nothing to sort.
  if (order != ChartOrder::kList) std::sort(items.begin(), items.end());
  out->resize(among.size());
  for (size_t p = 0; p < items.size(); ++p) (*out)[p] = among[items[p].position];
}

void ChartListIndex::Search(std::string_view query, const std::vector<uint32_t>& among,
                            std::vector<uint32_t>* out) const {
  // Cleared before `among` is read, so the two must be different vectors here as well.
  out->clear();
  std::string folded;
  AppendFolded(query, &folded);
  if (folded.empty()) {
    *out = among;
    return;
  }
  const std::string_view all(texts_);
  for (uint32_t i : among) {
    const Keys& k = keys_[i];
    // Looks only within the entry's own slice of the shared string, so a match cannot reach into a
    // neighbouring entry.
    if (all.substr(k.text_begin, k.text_end - k.text_begin).find(folded) !=
        std::string_view::npos) {
      out->push_back(i);
    }
  }
}

}  // namespace q2
