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
// compared with those behind it. The number of L records between two K
// records comes from a Fenwick tree over the original indices of the records
// already placed (all of them at positions before k).
//
// The run is a linear array with a front index: a rotation only moves the
// front, and a record joins just before the front. Where each record joins
// depends only on the run's size and the rotations, never on which records
// are in it, and a record keeps its place relative to the others once it is
// in. So the final array is worked out first (each record's final slot, from
// the join indices taken backwards), and the array at any earlier moment is
// the records in so far in the order of their final slots: a Fenwick tree
// over the slots answers "the record at index i" and "the index of slot s"
// in O(log g). Marking only changes something when the visited record is
// unmarked and another unmarked record of its id is in the run; such records
// are kept in a second tree, so a rotation jumps from one to the next instead
// of visiting every record. Every step is O(log g) and a group of g records
// costs O(g log g), however many L records pass.
class Fenwick {
 public:
  explicit Fenwick(int n) : tree_(static_cast<size_t>(n) + 1, 0) {}
  void Add(int index, int delta = 1) {
    for (size_t i = static_cast<size_t>(index) + 1; i < tree_.size(); i += i & (~i + 1))
      tree_[i] += delta;
  }
  // Number of added indices below `index`.
  int CountBelow(int index) const {
    int sum = 0;
    for (size_t i = static_cast<size_t>(index); i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  // The smallest index with CountBelow(index + 1) > k (the k-th added index,
  // from 0); k must be below the number added.
  int Select(int k) const {
    size_t at = 0;
    size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (at + step < tree_.size() && tree_[at + step] <= k) {
        at += step;
        k -= tree_[at];
      }
    }
    return static_cast<int>(at);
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

// The run of one group while marking is replayed: which members are in,
// which of them are worth visiting, and the unmarked members per subgroup.
class MarkingReplay {
 public:
  MarkingReplay(const GroupSimulation& group, const std::vector<int>& slot_of,
                std::vector<uint8_t>* marked)
      : group_(group),
        slot_of_(slot_of),
        member_at_slot_(slot_of.size()),
        marked_(marked),
        present_(static_cast<int>(slot_of.size())),
        worth_(static_cast<int>(slot_of.size())),
        worth_flag_(slot_of.size(), 0),
        unmarked_(static_cast<size_t>(group.subgroup_count)) {
    for (size_t t = 0; t < slot_of.size(); ++t)
      member_at_slot_[static_cast<size_t>(slot_of[t])] = static_cast<int>(t);
  }

  void Join(int t) {
    present_.Add(slot_of_[static_cast<size_t>(t)]);
    ++size_;
    std::vector<int>& list = unmarked_[static_cast<size_t>(Sub(t))];
    list.push_back(t);
    if (list.size() == 2) SetWorth(list[0], true);
    if (list.size() >= 2) SetWorth(t, true);
  }

  // The procedure's visits of the records at run indices front, front + 1,
  // ... (`count` of them, count <= size, wrapping at the end): each visited
  // record that is unmarked marks the other unmarked records of its id.
  void Visit(int front, int count) {
    int index = front;
    while (count > 0 && worth_total_ > 0) {
      // The first record worth a visit at run index >= index.
      const int from_slot =
          index < size_ ? present_.Select(index) : static_cast<int>(worth_flag_.size());
      const int before = worth_.CountBelow(from_slot);
      int found_index = size_;  // none up to the end
      int found_slot = -1;
      if (before < worth_total_) {
        found_slot = worth_.Select(before);
        found_index = present_.CountBelow(found_slot);
      }
      const int to_end = size_ - index;
      if (found_index - index < std::min(count, to_end)) {
        count -= found_index - index + 1;
        MarkOthers(member_at_slot_[static_cast<size_t>(found_slot)]);
        index = found_index + 1;
        if (index == size_) index = 0;
      } else if (count > to_end) {
        count -= to_end;
        index = 0;
      } else {
        break;
      }
    }
  }

 private:
  int Sub(int t) const { return group_.subgroup[static_cast<size_t>(t)]; }

  void SetWorth(int t, bool worth) {
    uint8_t& flag = worth_flag_[static_cast<size_t>(slot_of_[static_cast<size_t>(t)])];
    if ((flag != 0) == worth) return;
    flag = worth ? 1 : 0;
    worth_.Add(slot_of_[static_cast<size_t>(t)], worth ? 1 : -1);
    worth_total_ += worth ? 1 : -1;
  }

  // The front record `x` of the run is compared with every other record of
  // the run: all other unmarked records of its subgroup get marked.
  void MarkOthers(int x) {
    std::vector<int>& list = unmarked_[static_cast<size_t>(Sub(x))];
    if (list.size() < 2) return;
    for (int other : list) {
      if (other == x) continue;
      (*marked_)[static_cast<size_t>(group_.members[static_cast<size_t>(other)])] = 1;
      SetWorth(other, false);
    }
    SetWorth(x, false);
    list.assign(1, x);
  }

  const GroupSimulation& group_;
  const std::vector<int>& slot_of_;
  std::vector<int> member_at_slot_;
  std::vector<uint8_t>* marked_;
  Fenwick present_;  // over final slots: members in the run
  Fenwick worth_;    // over final slots: unmarked members with an unmarked twin
  std::vector<uint8_t> worth_flag_;
  int worth_total_ = 0;
  int size_ = 0;
  std::vector<std::vector<int>> unmarked_;
};

// Appends the group's final order (original indices) to `out`.
void SimulateGroup(const GroupSimulation& group, std::vector<uint8_t>* marked,
                   std::vector<int>* out) {
  const int g = static_cast<int>(group.members.size());
  const bool marking = !group.subgroup.empty();

  // The run index each member joins at, and the front after every pass.
  std::vector<int> join_index(static_cast<size_t>(g));
  std::vector<int> front_before(static_cast<size_t>(g) + 1);  // front before pass t
  int front = 0;
  auto pass = [&](int size, int64_t count) {
    if (size == 0 || count == 0) return;
    front = static_cast<int>((front + count % size) % size);
  };
  for (int t = 0; t < g; ++t) {
    front_before[static_cast<size_t>(t)] = front;
    pass(t, group.gaps[static_cast<size_t>(t)]);
    // The new record joins the back of the run: just before the front.
    if (front == 0) {
      join_index[static_cast<size_t>(t)] = t;
    } else {
      join_index[static_cast<size_t>(t)] = front;
      ++front;
    }
  }
  front_before[static_cast<size_t>(g)] = front;
  pass(g, group.gaps[static_cast<size_t>(g)]);
  const int final_front = front;

  // Final slots: the last member to join sits at its join index; each
  // earlier one at its join index among the slots still free.
  std::vector<int> slot_of(static_cast<size_t>(g));
  {
    Fenwick free_slots(g);
    for (int s = 0; s < g; ++s) free_slots.Add(s);
    for (int t = g - 1; t >= 0; --t) {
      const int slot = free_slots.Select(join_index[static_cast<size_t>(t)]);
      slot_of[static_cast<size_t>(t)] = slot;
      free_slots.Add(slot, -1);
    }
  }

  if (marking) {
    MarkingReplay replay(group, slot_of, marked);
    auto visit_pass = [&](int size, int pass_front, int64_t count) {
      if (size == 0 || count == 0) return;
      replay.Visit(pass_front, static_cast<int>(std::min<int64_t>(count, size)));
    };
    for (int t = 0; t < g; ++t) {
      visit_pass(t, front_before[static_cast<size_t>(t)], group.gaps[static_cast<size_t>(t)]);
      replay.Join(t);
    }
    visit_pass(g, front_before[static_cast<size_t>(g)], group.gaps[static_cast<size_t>(g)]);
    // The final run: each record compared with those behind it.
    replay.Visit(final_front, g);
  }

  std::vector<int> by_slot(static_cast<size_t>(g));
  for (int t = 0; t < g; ++t) by_slot[static_cast<size_t>(slot_of[static_cast<size_t>(t)])] = t;
  for (int k = 0; k < g; ++k) {
    const int t = by_slot[static_cast<size_t>((final_front + k) % g)];
    out->push_back(group.members[static_cast<size_t>(t)]);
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

  // The sorted order, where each run of one position begins in it, and for
  // every record (by original index) the rank of its position.
  std::vector<int> order(static_cast<size_t>(n));
  std::vector<int> below(static_cast<size_t>(n));
  std::vector<int> group_begin;
  for (int i = 0; i < n; ++i) {
    const auto& [position, index] = keyed[static_cast<size_t>(i)];
    if (i == 0 || position != keyed[static_cast<size_t>(i) - 1].first) group_begin.push_back(i);
    order[static_cast<size_t>(i)] = index;
    below[static_cast<size_t>(index)] = static_cast<int>(group_begin.size()) - 1;
  }
  const int ranks = static_cast<int>(group_begin.size());
  group_begin.push_back(n);
  // Without equal positions the procedure is an ordinary sort and marks
  // nothing (a duplicate needs an equal position).
  if (ranks == n) return order;
  std::vector<std::pair<double, int>>().swap(keyed);

  // below[i]: the records before record i in the list that lie at earlier
  // positions; one pass over the list with a tree over the ranks.
  {
    Fenwick by_rank(ranks);
    for (int i = 0; i < n; ++i) {
      const int rank = below[static_cast<size_t>(i)];
      below[static_cast<size_t>(i)] = by_rank.CountBelow(rank);
      by_rank.Add(rank);
    }
  }

  std::vector<int> result;
  result.reserve(static_cast<size_t>(n));
  GroupSimulation group;
  for (int rank = 0; rank < ranks; ++rank) {
    const int begin = group_begin[static_cast<size_t>(rank)];
    const int end = group_begin[static_cast<size_t>(rank) + 1];
    if (end - begin == 1) {
      result.push_back(order[static_cast<size_t>(begin)]);
    } else {
      group.members.assign(order.begin() + begin, order.begin() + end);  // ascending index
      const int g = end - begin;
      group.gaps.assign(static_cast<size_t>(g) + 1, 0);
      // The L records between two members: those at earlier positions (all
      // `begin` of them are placed) between the two in list order.
      int before = 0;
      for (int t = 0; t < g; ++t) {
        const int count = below[static_cast<size_t>(group.members[static_cast<size_t>(t)])];
        group.gaps[static_cast<size_t>(t)] = t == 0 ? 0 : count - before;
        before = count;
      }
      group.gaps[static_cast<size_t>(g)] = begin - before;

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
