// Long notes from long-note channels and from #LNOBJ, and overlap removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/bms_object_builder.h"
#include "tests/chart/load_chart_text.h"

namespace q2 {
namespace {

using q2test::LoadChartText;

struct Note {
  double position;
  double end;
  int sound;
  int end_sound;
  bool operator==(const Note&) const = default;
};

std::vector<Note> Notes(const PlayLane& lane) {
  std::vector<Note> out;
  for (const PlayObject& o : lane.objects)
    out.push_back({o.position, o.end_position, o.sound_id, o.end_sound_id});
  return out;
}

TEST(LongNoteTest, LongNoteChannelPairsRecords) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#00051:01000200\n#00052:030303\n#00062:0404\n", &data));
  EXPECT_EQ(Notes(data.playobj_data_p1[1]), (std::vector<Note>{{0, 1260, 1, 0}}));
  // Three records: one long note, the third alone makes nothing.
  EXPECT_EQ(Notes(data.playobj_data_p1[2]), (std::vector<Note>{{0, 840, 3, 0}}));
  EXPECT_EQ(Notes(data.playobj_data_p2[2]), (std::vector<Note>{{0, 1260, 4, 0}}));
  // The end record counts for the last note (it is taken before pairing).
  EXPECT_DOUBLE_EQ(data.last_note_position, 1680);
  EXPECT_EQ(data.notes_count, 3);
}

TEST(LongNoteTest, LnObjClosesTheObjectBeforeIt) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#LNOBJ ZZ\n#00011:01ZZ\n#00012:ZZ01\n#00013:01ZZZZ\n", &data));
  EXPECT_EQ(Notes(data.playobj_data_p1[1]), (std::vector<Note>{{0, 1260, 1, 1295}}));
  // An end id with no object before it is an ordinary object with that sound.
  EXPECT_EQ(Notes(data.playobj_data_p1[2]), (std::vector<Note>{{0, 0, 1295, 0}, {1260, 0, 1, 0}}));
  // Only the record right after is looked at: the second ZZ stays ordinary.
  EXPECT_EQ(Notes(data.playobj_data_p1[3]),
            (std::vector<Note>{{0, 840, 1, 1295}, {1680, 0, 1295, 0}}));
}

TEST(LongNoteTest, WithoutLnObjTheEndIdIsAnOrdinaryObject) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#00011:01ZZ\n", &data));
  EXPECT_EQ(Notes(data.playobj_data_p1[1]), (std::vector<Note>{{0, 0, 1, 0}, {1260, 0, 1295, 0}}));
}

TEST(LongNoteTest, LongNoteBeatsAnObjectAtItsStartAndRemovesWhatIsInside) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#00011:0101\n#00051:0200000300\n#00011:00000001\n", &data));
  // Ordinary objects at 0, 1260 and 1890 and a long note 0..1512 (five
  // slots of 504): the long note wins at 0 and removes 1260; 1890 is behind it.
  EXPECT_EQ(Notes(data.playobj_data_p1[1]), (std::vector<Note>{{0, 1512, 2, 0}, {1890, 0, 1, 0}}));
}

struct OverlapCase {
  const char* name;
  std::vector<std::pair<double, double>> objects;  // (position, end_position) in list order
  std::vector<int> kept;                           // indices that stay
};

TEST(OverlapRemovalTest, Table) {
  const OverlapCase cases[] = {
      {"object inside a long note goes, one behind it stays",
       {{0, 1000}, {500, 0}, {1001, 0}},
       {0, 2}},
      {"object at the end of a long note goes", {{0, 1000}, {1000, 0}}, {0}},
      {"a second object inside the same long note stays", {{0, 1000}, {500, 0}, {600, 0}}, {0, 2}},
      {"a chain of overlapping long notes goes to its end",
       {{0, 1000}, {500, 2000}, {1500, 0}, {2500, 0}},
       {0, 3}},
      {"two ordinary objects at one tick: the first stays", {{0, 0}, {0, 0}, {10, 0}}, {0, 2}},
      {"long note after an ordinary object at one tick wins", {{0, 0}, {0, 1000}}, {1}},
      {"long note before an ordinary object at one tick wins", {{0, 1000}, {0, 0}}, {0}},
      {"long note that wins a tie still clears its inside",
       {{0, 0}, {0, 1000}, {500, 0}, {1500, 0}},
       {1, 3}},
      {"several ordinary objects and a long note at one tick", {{0, 0}, {0, 0}, {0, 1000}}, {2}},
      {"objects apart stay", {{0, 0}, {1, 0}, {2, 500}, {501, 0}}, {0, 1, 2, 3}},
  };
  for (const OverlapCase& c : cases) {
    std::vector<PlayObject> objects;
    for (size_t i = 0; i < c.objects.size(); ++i) {
      PlayObject o;
      o.position = c.objects[i].first;
      o.end_position = c.objects[i].second;
      o.sound_id = static_cast<int>(i) + 1;
      objects.push_back(o);
    }
    RemoveOverlappingObjects(&objects);
    std::vector<int> kept;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (objects[i].sound_id > 0) kept.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(kept, c.kept) << c.name;
  }
}

}  // namespace
}  // namespace q2
