// The fast sorts against a plain transcription of the chart's exchange
// procedure, on random lists with many ties.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "chart/bms_sort.h"

namespace q2 {
namespace {

// The procedure as the chart format states it.
void TranscribedSortMarking(std::vector<BMSParseRecord>* list) {
  std::vector<BMSParseRecord>& a = *list;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    for (size_t j = i + 1; j < a.size(); ++j) {
      if (a[j].position < a[i].position) {
        std::swap(a[i], a[j]);
      } else if (a[j].position == a[i].position && a[j].id == a[i].id) {
        a[j].id = 0;
      }
    }
  }
}

void TranscribedSortObjects(std::vector<PlayObject>* list) {
  std::vector<PlayObject>& a = *list;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    for (size_t j = i + 1; j < a.size(); ++j) {
      if (a[j].position < a[i].position) std::swap(a[i], a[j]);
    }
  }
}

// Tempo pairs: a duplicate (equal position and BPM) gets position -10 and
// is skipped as a candidate from then on; negative positions are removed.
void TranscribedSortTempo(std::vector<BpmEvent>* list) {
  std::vector<BpmEvent>& a = *list;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    for (size_t j = i + 1; j < a.size(); ++j) {
      if (a[j].position == -10) continue;
      if (a[j].position < a[i].position) {
        std::swap(a[i], a[j]);
      } else if (a[j].position == a[i].position && a[j].bpm == a[i].bpm) {
        a[j].position = -10;
      }
    }
  }
  std::erase_if(a, [](const BpmEvent& e) { return e.position < 0; });
}

// `measure` carries the record's original index, so the comparison checks
// which record ends where, not only the values.
std::vector<BMSParseRecord> RandomRecords(std::mt19937* rng, int n, int positions, int ids) {
  std::uniform_int_distribution<int> position(0, positions - 1), id(1, ids);
  std::vector<BMSParseRecord> out;
  for (int i = 0; i < n; ++i) out.push_back(BMSParseRecord{i, position(*rng) * 315.0, id(*rng)});
  return out;
}

void ExpectSame(const std::vector<BMSParseRecord>& want, const std::vector<BMSParseRecord>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(want[k].measure, got[k].measure) << "place " << k;
    EXPECT_EQ(want[k].position, got[k].position) << "place " << k;
    EXPECT_EQ(want[k].id, got[k].id) << "place " << k;
  }
}

struct Shape {
  int max_length;
  int positions;
  int ids;
};
// From "almost everything tied" to "few ties"; small id sets make many
// duplicates.
constexpr Shape kShapes[] = {{8, 2, 2},   {12, 3, 3},   {30, 4, 2},     {40, 8, 5},
                             {60, 30, 3}, {200, 50, 4}, {30, 100000, 3}};

TEST(ExchangeSortTest, MarkingMatchesTheProcedureRecordForRecord) {
  std::mt19937 rng(20240611);
  for (const Shape& shape : kShapes) {
    for (int trial = 0; trial < 400; ++trial) {
      const int n = std::uniform_int_distribution<int>(0, shape.max_length)(rng);
      std::vector<BMSParseRecord> want = RandomRecords(&rng, n, shape.positions, shape.ids);
      std::vector<BMSParseRecord> got = want;
      TranscribedSortMarking(&want);
      ExchangeSortMarking(&got);
      ASSERT_NO_FATAL_FAILURE(ExpectSame(want, got)) << "n=" << n << " trial " << trial;
    }
  }
}

TEST(ExchangeSortTest, ObjectOrderMatchesTheProcedure) {
  std::mt19937 rng(7);
  for (const Shape& shape : kShapes) {
    for (int trial = 0; trial < 400; ++trial) {
      const int n = std::uniform_int_distribution<int>(0, shape.max_length)(rng);
      std::vector<PlayObject> want;
      for (const BMSParseRecord& r : RandomRecords(&rng, n, shape.positions, 1)) {
        PlayObject o;
        o.position = r.position;
        o.sound_id = r.measure + 1;  // identity
        want.push_back(o);
      }
      std::vector<PlayObject> got = want;
      TranscribedSortObjects(&want);
      ExchangeSortObjects(&got);
      ASSERT_EQ(want.size(), got.size());
      for (size_t k = 0; k < want.size(); ++k) ASSERT_EQ(want[k].sound_id, got[k].sound_id) << k;
    }
  }
}

TEST(ExchangeSortTest, TempoPairsMatchTheProcedure) {
  std::mt19937 rng(99);
  for (const Shape& shape : kShapes) {
    for (int trial = 0; trial < 400; ++trial) {
      const int n = std::uniform_int_distribution<int>(0, shape.max_length)(rng);
      std::vector<BpmEvent> want;
      for (const BMSParseRecord& r : RandomRecords(&rng, n, shape.positions, shape.ids)) {
        want.push_back(BpmEvent{r.position, 60.0 * r.id});
      }
      std::vector<BpmEvent> got = want;
      const size_t before = want.size();
      TranscribedSortTempo(&want);
      const int removed = ExchangeSortTempoPairs(&got);
      EXPECT_EQ(static_cast<size_t>(removed), before - want.size());
      ASSERT_EQ(want.size(), got.size());
      for (size_t k = 0; k < want.size(); ++k) {
        ASSERT_EQ(want[k].position, got[k].position) << k;
        ASSERT_EQ(want[k].bpm, got[k].bpm) << k;
      }
    }
  }
}

TEST(ExchangeSortTest, TiesInALongListStayExact) {
  // A long list where the procedure would be slow to run in a test: compare
  // against the transcription on a sample that still has many ties.
  std::mt19937 rng(11);
  std::vector<BMSParseRecord> want = RandomRecords(&rng, 1500, 40, 3);
  std::vector<BMSParseRecord> got = want;
  TranscribedSortMarking(&want);
  ExchangeSortMarking(&got);
  ExpectSame(want, got);
}

TEST(ExchangeSortTest, RepeatedMeasureLinesStayExact) {
  // One measure line written again and again: every position holds a copy
  // per line, with the earlier positions of each line between them (the
  // shape that used to cost quadratic time). Ids repeat within a line, and
  // some copies differ, so marking and the tie order both matter.
  std::mt19937 rng(5);
  for (int variant = 0; variant < 6; ++variant) {
    const int slots = 3 + variant * 5, copies = 40 + variant * 30;
    std::vector<int> line_ids(static_cast<size_t>(slots));
    for (int& id : line_ids) id = std::uniform_int_distribution<int>(1, 3)(rng);
    std::vector<BMSParseRecord> want;
    for (int c = 0; c < copies; ++c) {
      for (int k = 0; k < slots; ++k) {
        int id = line_ids[static_cast<size_t>(k)];
        if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) id = 4;
        want.push_back(BMSParseRecord{static_cast<int>(want.size()), k * 105.0, id});
      }
    }
    std::vector<BMSParseRecord> got = want;
    TranscribedSortMarking(&want);
    ExchangeSortMarking(&got);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(want, got)) << "variant " << variant;
  }
}

TEST(ExchangeSortTest, ExampleOfAnUnstableTieOrder) {
  // 0:(315,a) 1:(315,b) 2:(0,x): round 0 exchanges records 0 and 2, so a
  // ends behind b.
  std::vector<BMSParseRecord> records = {{0, 315, 1}, {1, 315, 2}, {2, 0, 9}};
  ExchangeSortMarking(&records);
  EXPECT_EQ(records[0].measure, 2);
  EXPECT_EQ(records[1].measure, 1);
  EXPECT_EQ(records[2].measure, 0);
}

}  // namespace
}  // namespace q2
