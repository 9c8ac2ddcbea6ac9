// q2tool render play with the shipped play skins of the keys-and-turntable
// layouts: the scratch lane and lane 8 are drawn where the skin puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "skin/play_skin.h"
#include "tests/support/test_util.h"

namespace {

using namespace q2test;

std::string ShippedSkin(const std::string& name) {
  return std::string(Q2_BINARY_DIR) + "/dist/Paper Parade 3/skin/" + name;
}

q2::ArgbImage Render(const ScratchDir& dir, const std::string& skin, const std::string& chart) {
  const ToolResult r =
      RunQ2Tool({"render", "play", "--skin", skin, "-o", dir.Path("out.png"), "--chart", chart});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  q2::ArgbImage image;
  EXPECT_EQ(q2::DecodeImageBytes(ReadFileBytes(dir.Path("out.png")), &image), 0);
  return image;
}

struct Box {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where the skin draws a note of (side, lane) that is `ahead` ticks from the
// judge line at scroll speed 1: its x offset from the mainframe and 12 px
// of note height above the note's point.
Box NoteBox(q2::PlaySkin& skin, int side, int lane, double ahead) {
  const q2::PlayNoteGraphic& note = skin.lane(side, lane).normal;
  const q2::SkinAnimation& animation =
      skin.common().animations().at(static_cast<size_t>(note.animation_index));
  const int width = animation.frames.at(0).right - animation.frames.at(0).left;
  const int x = static_cast<int>(skin.mainframe().position.x + note.offset.x);
  const int y = static_cast<int>(skin.mainframe().position.y + skin.judge_bar().position.y -
                                 ahead * 0.1 + note.offset.y);
  return Box{x, y, x + width, y + 12};
}

TEST(RenderLayout, TheScratchAndLaneEightAreDrawnWhereTheSkinPutsThem) {
  const std::string skin_file = ShippedSkin("play_7k.xml");
  if (!std::filesystem::exists(skin_file)) GTEST_SKIP() << "runtime tree not staged";
  q2::PlaySkin skin(skin_file, "", nullptr);
  ASSERT_EQ(skin.layout(), q2::GameLayout::k7Key);
  // The scratch is the leftmost lane and wider than a key.
  const Box scratch = NoteBox(skin, 1, 6, 2520), key1 = NoteBox(skin, 1, 1, 2520),
            lane8 = NoteBox(skin, 1, 8, 2520);
  EXPECT_LT(scratch.right, key1.right);
  EXPECT_LE(scratch.right, key1.left + 2);
  EXPECT_GT(scratch.right - scratch.left, key1.right - key1.left);
  EXPECT_GT(lane8.left, key1.right);

  // 120 BPM; at 0 ms the notes of measure 1 are 2520 ticks ahead. The same
  // frame without the notes (a background sound only) shows what they add.
  ScratchDir dir;
  const q2::ArgbImage with = Render(dir, skin_file,
                                    dir.Write("with.bme",
                                              "#BPM 120\n#WAV01 a.wav\n"
                                              "#00116:01\n#00118:01\n"));
  const q2::ArgbImage without =
      Render(dir, skin_file, dir.Write("without.bme", "#BPM 120\n#WAV01 a.wav\n#00101:01\n"));
  ASSERT_EQ(with.width, without.width);
  ASSERT_EQ(with.height, without.height);
  int in_scratch = 0, in_lane8 = 0, elsewhere = 0;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      if (with.at(x, y) == without.at(x, y)) continue;
      if (scratch.Holds(x, y)) {
        ++in_scratch;
      } else if (lane8.Holds(x, y)) {
        ++in_lane8;
      } else {
        ++elsewhere;
      }
    }
  }
  // Most of each note's box is drawn, and nothing else changes (the
  // texts of the two charts are the same; the chart's title is empty).
  EXPECT_GT(in_scratch, (scratch.right - scratch.left) * 12 / 2);
  EXPECT_GT(in_lane8, (lane8.right - lane8.left) * 12 / 2);
  EXPECT_EQ(elsewhere, 0);
}

TEST(RenderLayout, EveryShippedPlaySkinNamesItsLayoutAndHasEachLane) {
  struct Case {
    const char* file;
    q2::GameLayout layout;
  } cases[] = {
      {"play.xml", q2::GameLayout::kNineButton}, {"play_5k.xml", q2::GameLayout::k5Key},
      {"play_7k.xml", q2::GameLayout::k7Key},    {"play_10k.xml", q2::GameLayout::k10Key},
      {"play_14k.xml", q2::GameLayout::k14Key},
  };
  if (!std::filesystem::exists(ShippedSkin("play.xml"))) GTEST_SKIP() << "runtime tree not staged";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const std::string& path :
         {ShippedSkin(c.file), std::string(Q2_BINARY_DIR) + "/dist/quorel2_data/skin/" +
                                   std::string(c.file).replace(0, 4, "playview")}) {
      q2::PlaySkin skin(path, "", nullptr);
      EXPECT_EQ(skin.layout(), c.layout) << path;
      int previous_right = -1;
      for (const q2::LayoutLane& lane : q2::GameLayoutLanes(c.layout)) {
        const Box box = NoteBox(skin, lane.side, lane.lane, 0);
        EXPECT_GE(skin.lane(lane.side, lane.lane).normal.animation_index, 0);
        EXPECT_GE(skin.lane(lane.side, lane.lane).long_note.animation_index[1], 0);
        // Left to right in drawing order, side by side.
        EXPECT_GT(box.left, previous_right - 2) << lane.side << ":" << lane.lane;
        previous_right = box.right;
      }
    }
  }
}

// The select screen shows the selected chart's layout: two charts that
// differ only in their lanes differ on the screen only where the layout is
// written.
TEST(RenderLayout, TheSelectScreenShowsTheLayout) {
  const std::string skin = ShippedSkin("select.xml");
  if (!std::filesystem::exists(skin)) GTEST_SKIP() << "runtime tree not staged";
  ScratchDir dir;
  dir.Write("seven/a.bme", "#TITLE a\n#PLAYLEVEL 3\n#BPM 150\n#00111:01\n#00119:01\n");
  dir.Write("five/a.bme", "#TITLE a\n#PLAYLEVEL 3\n#BPM 150\n#00111:01\n#00115:01\n");
  auto render = [&](const char* folder) {
    const ToolResult r = RunQ2Tool({"render", "select", "--skin", skin, "-o", dir.Path("s.png"),
                                    "--search", dir.Path(folder)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    q2::ArgbImage image;
    EXPECT_EQ(q2::DecodeImageBytes(ReadFileBytes(dir.Path("s.png")), &image), 0);
    return image;
  };
  const q2::ArgbImage seven = render("seven"), five = render("five");
  ASSERT_EQ(seven.pixels.size(), five.pixels.size());
  int inside = 0, outside = 0;
  for (int y = 0; y < seven.height; ++y) {
    for (int x = 0; x < seven.width; ++x) {
      if (seven.at(x, y) == five.at(x, y)) continue;
      (x >= 380 && x < 488 && y >= 518 && y < 544 ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

}  // namespace
