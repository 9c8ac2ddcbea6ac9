#include "chart/bms_sort.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace q2 {
namespace {

// How the procedure treats a group of records at one position.
//
// Fix a position k and look only at the records at or before k (later ones
// never decide anything about the group). Call those before k "L" and those
// at k "K". A round of the procedure whose current record is the first K of
// the remaining list moves that K to the place of the first L behind it; a
// round starting on an L leaves the K pattern as it is. So the K records
// form a run at the front that rotates by one for every L it meets:
//
//   run empty, next is L: nothing happens to the K records
//   next is K:            it joins the back of the run
//   run not empty, next is L: the front K moves to the back; during that
//                         round it is compared with every other K of the run
//                         (that is where duplicate marking happens)
//
// and once no L is left the run is final in its current order, each record
// compared with those behind it. The run is kept as a cyclic array with a
// front index; the number of L records between two K records comes from a
// Fenwick tree over the original indices of the records already placed
// (all of them at positions before k).
class Fenwick {
 public:
  explicit Fenwick(int n) : tree_(static_cast<size_t>(n) + 1, 0) {}
  void Add(int index) {
    for (size_t i = static_cast<size_t>(index) + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  // Number of added indices below `index`.
  int CountBelow(int index) const {
    int sum = 0;
    for (size_t i = static_cast<size_t>(index); i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }

 private:
  std::vector<int> tree_;
};

struct GroupSimulation {
  // Inputs: the members in original order and, per gap, the number of L
  // records before the next member (gaps[t] precedes members[t]; gaps[g]
  // follows the last member).
  std::vector<int> members;
  std::vector<int64_t> gaps;
  // Marking: subgroup index of each member (same id), or empty for none.
  std::vector<int> subgroup;
  int subgroup_count = 0;
};

// The front record `local_x` of the run is compared with every other record
// of the run: all other unmarked records of its subgroup get marked.
void MarkOthers(int local_x, const GroupSimulation& group, std::vector<std::vector<int>>* unmarked,
                std::vector<uint8_t>* marked) {
  std::vector<int>& list =
      (*unmarked)[static_cast<size_t>(group.subgroup[static_cast<size_t>(local_x)])];
  if (list.size() < 2) return;
  for (int other : list) {
    if (other != local_x)
      (*marked)[static_cast<size_t>(group.members[static_cast<size_t>(other)])] = 1;
  }
  list.assign(1, local_x);
}

// Appends the group's final order (original indices) to `out`.
void SimulateGroup(const GroupSimulation& group, std::vector<uint8_t>* marked,
                   std::vector<int>* out) {
  const int g = static_cast<int>(group.members.size());
  const bool marking = !group.subgroup.empty();
  std::vector<int> run;  // local member indices, cyclic, front at `front`
  run.reserve(static_cast<size_t>(g));
  size_t front = 0;
  std::vector<std::vector<int>> unmarked(static_cast<size_t>(group.subgroup_count));

  auto is_marked = [&](int local) {
    return (*marked)[static_cast<size_t>(group.members[static_cast<size_t>(local)])] != 0;
  };
  auto pass_l_records = [&](int64_t count) {
    const size_t size = run.size();
    if (size == 0 || count == 0) return;
    int64_t visits = 0;
    if (marking) {
      visits = std::min<int64_t>(count, static_cast<int64_t>(size));
      for (int64_t v = 0; v < visits; ++v) {
        const int x = run[front];
        if (!is_marked(x)) MarkOthers(x, group, &unmarked, marked);
        front = (front + 1) % size;
      }
    }
    front = static_cast<size_t>((static_cast<int64_t>(front) + (count - visits)) %
                                static_cast<int64_t>(size));
  };

  for (int t = 0; t < g; ++t) {
    pass_l_records(group.gaps[static_cast<size_t>(t)]);
    // The new record joins the back of the run: just before the front.
    if (front == 0) {
      run.push_back(t);
    } else {
      run.insert(run.begin() + static_cast<std::ptrdiff_t>(front), t);
      ++front;
    }
    if (marking) unmarked[static_cast<size_t>(group.subgroup[static_cast<size_t>(t)])].push_back(t);
  }
  pass_l_records(group.gaps[static_cast<size_t>(g)]);

  std::rotate(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(front), run.end());
  for (int x : run) {
    if (marking && !is_marked(x)) MarkOthers(x, group, &unmarked, marked);
    out->push_back(group.members[static_cast<size_t>(x)]);
  }
}

}  // namespace

std::vector<int> ExchangeSortOrder(std::span<const double> positions, std::span<const int> ids,
                                   std::vector<uint8_t>* marked) {
  const int n = static_cast<int>(positions.size());
  const bool marking = !ids.empty();
  std::vector<uint8_t> local_marks;
  std::vector<uint8_t>* marks = marked ? marked : &local_marks;
  marks->assign(static_cast<size_t>(n), 0);

  std::vector<std::pair<double, int>> keyed(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    keyed[static_cast<size_t>(i)] = {positions[static_cast<size_t>(i)], i};
  std::sort(keyed.begin(), keyed.end());

  std::vector<int> order(static_cast<size_t>(n));
  bool ties = false;
  for (int i = 0; i < n; ++i) {
    order[static_cast<size_t>(i)] = keyed[static_cast<size_t>(i)].second;
    if (i > 0 && keyed[static_cast<size_t>(i)].first == keyed[static_cast<size_t>(i) - 1].first)
      ties = true;
  }
  // Without equal positions the procedure is an ordinary sort and marks
  // nothing (a duplicate needs an equal position).
  if (!ties) return order;

  std::vector<int> result;
  result.reserve(static_cast<size_t>(n));
  Fenwick placed(n);
  GroupSimulation group;
  for (int begin = 0; begin < n;) {
    int end = begin + 1;
    while (end < n &&
           keyed[static_cast<size_t>(end)].first == keyed[static_cast<size_t>(begin)].first)
      ++end;
    if (end - begin == 1) {
      result.push_back(order[static_cast<size_t>(begin)]);
    } else {
      group.members.assign(order.begin() + begin, order.begin() + end);  // ascending index
      const int g = end - begin;
      group.gaps.assign(static_cast<size_t>(g) + 1, 0);
      int before = 0;
      for (int t = 0; t < g; ++t) {
        const int below = placed.CountBelow(group.members[static_cast<size_t>(t)]);
        group.gaps[static_cast<size_t>(t)] = t == 0 ? 0 : below - before;
        before = below;
      }
      group.gaps[static_cast<size_t>(g)] = placed.CountBelow(n) - before;

      group.subgroup.clear();
      group.subgroup_count = 0;
      if (marking) {
        // Subgroups of equal id; marking only matters when one repeats.
        std::vector<std::pair<int, int>> by_id(static_cast<size_t>(g));
        for (int t = 0; t < g; ++t) {
          by_id[static_cast<size_t>(t)] = {
              ids[static_cast<size_t>(group.members[static_cast<size_t>(t)])], t};
        }
        std::sort(by_id.begin(), by_id.end());
        bool repeats = false;
        for (int t = 1; t < g && !repeats; ++t) {
          repeats = by_id[static_cast<size_t>(t)].first == by_id[static_cast<size_t>(t) - 1].first;
        }
        if (repeats) {
          group.subgroup.assign(static_cast<size_t>(g), 0);
          int sub = -1;
          for (int t = 0; t < g; ++t) {
            if (t == 0 ||
                by_id[static_cast<size_t>(t)].first != by_id[static_cast<size_t>(t) - 1].first)
              ++sub;
            group.subgroup[static_cast<size_t>(by_id[static_cast<size_t>(t)].second)] = sub;
          }
          group.subgroup_count = sub + 1;
        }
      }
      SimulateGroup(group, marks, &result);
    }
    for (int k = begin; k < end; ++k) placed.Add(order[static_cast<size_t>(k)]);
    begin = end;
  }
  return result;
}

namespace {

template <typename T>
void ApplyOrder(const std::vector<int>& order, std::vector<T>* items) {
  std::vector<T> sorted;
  sorted.reserve(items->size());
  for (int index : order) sorted.push_back((*items)[static_cast<size_t>(index)]);
  items->swap(sorted);
}

}  // namespace

void ExchangeSortMarking(std::vector<BMSParseRecord>* records) {
  const size_t n = records->size();
  if (n < 2) return;
  std::vector<double> positions(n);
  std::vector<int> ids(n);
  for (size_t i = 0; i < n; ++i) {
    positions[i] = (*records)[i].position;
    ids[i] = (*records)[i].id;
  }
  std::vector<uint8_t> marked;
  std::vector<int> order = ExchangeSortOrder(positions, ids, &marked);
  for (size_t i = 0; i < n; ++i) {
    if (marked[i]) (*records)[i].id = 0;
  }
  ApplyOrder(order, records);
}

int ExchangeSortAndRemove(std::vector<BMSParseRecord>* records) {
  ExchangeSortMarking(records);
  const size_t before = records->size();
  std::erase_if(*records, [](const BMSParseRecord& r) { return r.id < 1; });
  return static_cast<int>(before - records->size());
}

void ExchangeSortObjects(std::vector<PlayObject>* objects) {
  const size_t n = objects->size();
  if (n < 2) return;
  std::vector<double> positions(n);
  for (size_t i = 0; i < n; ++i) positions[i] = (*objects)[i].position;
  ApplyOrder(ExchangeSortOrder(positions, {}, nullptr), objects);
}

int ExchangeSortTempoPairs(std::vector<BpmEvent>* pairs) {
  const size_t n = pairs->size();
  // Drop every pair equal to an earlier one (the first occurrence stays).
  std::vector<int> by_value(n);
  std::iota(by_value.begin(), by_value.end(), 0);
  std::sort(by_value.begin(), by_value.end(), [&](int a, int b) {
    const BpmEvent& x = (*pairs)[static_cast<size_t>(a)];
    const BpmEvent& y = (*pairs)[static_cast<size_t>(b)];
    if (x.position != y.position) return x.position < y.position;
    if (x.bpm != y.bpm) return x.bpm < y.bpm;
    return a < b;
  });
  std::vector<uint8_t> drop(n, 0);
  int removed = 0;
  for (size_t k = 1; k < n; ++k) {
    const BpmEvent& x = (*pairs)[static_cast<size_t>(by_value[k - 1])];
    const BpmEvent& y = (*pairs)[static_cast<size_t>(by_value[k])];
    if (x.position == y.position && x.bpm == y.bpm) {
      drop[static_cast<size_t>(by_value[k])] = 1;
      ++removed;
    }
  }
  if (removed > 0) {
    std::vector<BpmEvent> kept;
    kept.reserve(n - static_cast<size_t>(removed));
    for (size_t i = 0; i < n; ++i) {
      if (!drop[i]) kept.push_back((*pairs)[i]);
    }
    pairs->swap(kept);
  }
  if (pairs->size() >= 2) {
    std::vector<double> positions(pairs->size());
    for (size_t i = 0; i < pairs->size(); ++i) positions[i] = (*pairs)[i].position;
    ApplyOrder(ExchangeSortOrder(positions, {}, nullptr), pairs);
  }
  return removed;
}

}  // namespace q2
