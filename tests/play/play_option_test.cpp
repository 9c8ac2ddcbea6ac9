// Play options: the fixed tables, stepping with clamps and wrap-around, and
// the options a stage forces.
#include "play/play_option.h"

#include <gtest/gtest.h>

namespace q2 {
namespace {

// scroll_speed is an index into the speed table, not a speed: the default 3 selects 1.0. The table
// climbs by 0.25 up to 4.0 at index 15, then by 0.5 up to 10.0 at index 27.
TEST(PlayOptionTest, TablesAsBuilt) {
  PlayOption option;
  EXPECT_EQ(option.scroll_speed, 3);
  EXPECT_DOUBLE_EQ(option.ScrollSpeed(), 1.0);
  const double expected[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5,
                             2.75, 3.0, 3.25, 3.5, 3.75, 4.0, 4.5,  5.0, 5.5,  6.0,
                             6.5,  7.0, 7.5,  8.0, 8.5,  9.0, 9.5,  10.0};
  for (int i = 0; i < PlayOption::kScrollSpeedCount; ++i) {
    EXPECT_DOUBLE_EQ(PlayOption::ScrollSpeedAt(i), expected[i]) << i;
  }

  // The order matters, because game_level is an index into this list: 0 is normal, 1 easy and 2
  // hard.
  ASSERT_EQ(option.game_levels.size(), 3u);
  const GameLevel& normal = option.game_levels[0];
  const GameLevel& easy = option.game_levels[1];
  const GameLevel& hard = option.game_levels[2];
  EXPECT_EQ(normal.name, "NORMAL");
  EXPECT_EQ(easy.name, "EASY");
  EXPECT_EQ(hard.name, "HARD");
  EXPECT_EQ(normal.description, "ふつうのゲージです。");
  EXPECT_DOUBLE_EQ(normal.gauge_clear_line, 8000);
  EXPECT_DOUBLE_EQ(easy.gauge_clear_line, 7000);
  EXPECT_DOUBLE_EQ(hard.gauge_start, 5000);
  EXPECT_TRUE(hard.hard);
  EXPECT_FALSE(normal.hard || easy.hard);
  EXPECT_DOUBLE_EQ(easy.delta_great, 1.2);
  EXPECT_DOUBLE_EQ(hard.delta_good, 0.25);
  EXPECT_DOUBLE_EQ(easy.delta_safe, 10);
  EXPECT_DOUBLE_EQ(hard.delta_miss, -800);
  EXPECT_DOUBLE_EQ(easy.delta_poor, -100);
  EXPECT_EQ(normal.clear_kind, 4);
  EXPECT_EQ(easy.clear_kind, 5);
  EXPECT_EQ(hard.clear_kind, 3);
  // The rate is an offset from a factor of one: -0.5 for easy agrees with the x0.5 in its
  // description.
  EXPECT_DOUBLE_EQ(easy.score_bonus_rate, -0.5);
  EXPECT_DOUBLE_EQ(hard.score_bonus_rate, 0.5);
}

// Row 0 clamps at both ends instead of wrapping. Five steps left from index 3 stop at 0, and forty
// steps right stop at 27.
TEST(PlayOptionTest, ScrollSpeedStopsAtItsEnds) {
  PlayOption option;
  option.cursor = 0;
  for (int i = 0; i < 5; ++i) option.ValueLeft();
  EXPECT_EQ(option.scroll_speed, 0);
  // The step below the first is the first itself, so the speed stays 0.25 rather than reading
  // before the table.
  EXPECT_DOUBLE_EQ(option.ScrollSpeedDown(), 0.25);
  for (int i = 0; i < 40; ++i) option.ValueRight();
  EXPECT_EQ(option.scroll_speed, 27);
  EXPECT_DOUBLE_EQ(option.ScrollSpeedUp(), 10.0);
  EXPECT_DOUBLE_EQ(option.ScrollSpeedDown(), 9.5);
}

// The three rows and the two lists with three entries each form rings: one step back from 0 lands
// on 2, and one step on from 2 lands on 0. Only the row under the cursor changes.
TEST(PlayOptionTest, CursorShuffleAndGameLevelWrap) {
  PlayOption option;
  option.CursorUp();
  EXPECT_EQ(option.cursor, 2);
  option.CursorDown();
  EXPECT_EQ(option.cursor, 0);

  option.cursor = 1;
  option.ValueLeft();
  EXPECT_EQ(option.shuffle, 2);
  EXPECT_STREQ(option.ShuffleName(), "LINE-RANDOM");
  option.ValueRight();
  EXPECT_EQ(option.shuffle, 0);
  EXPECT_EQ(option.scroll_speed, 3);  // other rows untouched

  option.cursor = 2;
  option.ValueLeft();
  EXPECT_EQ(option.game_level, 2);
  EXPECT_EQ(option.CurrentGameLevel().name, "HARD");
  option.ValueRight();
  EXPECT_EQ(option.game_level, 0);
}

TEST(PlayOptionTest, NamesAndDescriptions) {
  PlayOption option;
  const char* names[] = {"NONE", "MIRROR", "LINE-RANDOM", "????"};
  const char* descriptions[] = {"普通の譜面で遊びます。", "譜面を左右反転します。",
                                "譜面をライン単位でシャッフルします。", ""};
  // The last round uses 3, one past the shuffle modes, which must give the placeholder name and an
  // empty description. The value -1 below covers the other side of the range.
  for (int shuffle = 0; shuffle < 4; ++shuffle) {
    option.shuffle = shuffle;
    EXPECT_STREQ(option.ShuffleName(), names[shuffle]);
    EXPECT_EQ(option.RowDescription(1), descriptions[shuffle]);
  }
  option.shuffle = -1;
  EXPECT_STREQ(option.ShuffleName(), "????");
  EXPECT_EQ(option.RowDescription(0), "譜面のスクロール速度を変更します。");
  option.game_level = 1;
  option.cursor = 2;
  // Without an argument the row under the cursor is described, here row 2, whose text follows the
  // chosen game level.
  EXPECT_EQ(option.RowDescription(), "ゆるふわゲージです(スコア倍率 x0.5)。");
  EXPECT_EQ(option.RowDescription(3), "");
  option.game_level = 9;  // out of the table: the first level, never a crash
  EXPECT_EQ(option.CurrentGameLevel().name, "NORMAL");
}

TEST(PlayOptionTest, ForcedOptionsAreLockedUntilRestore) {
  PlayOption option;
  option.shuffle = 1;
  option.game_level = 1;
  option.scroll_speed = 7;
  // The arguments are the shuffle, then the game level. A -1 leaves that option free, so only the
  // game level is forced and locked.
  option.ForceForStage(-1, 2);
  EXPECT_EQ(option.game_level, 2);
  EXPECT_TRUE(option.game_level_locked);
  EXPECT_FALSE(option.shuffle_locked);

  option.cursor = 2;
  option.ValueRight();
  option.ValueLeft();
  EXPECT_EQ(option.game_level, 2);
  option.cursor = 1;
  option.ValueRight();  // the free option still moves
  EXPECT_EQ(option.shuffle, 2);

  option.Restore();
  EXPECT_EQ(option.game_level, 1);  // the player's own choice
  EXPECT_FALSE(option.game_level_locked);
  EXPECT_EQ(option.shuffle, 2);  // not locked: keeps its current value
  EXPECT_EQ(option.scroll_speed, 7);
}

// The player's values are saved when an option is first locked. If the second call saved again, it
// would record the forced 2 and 2 as the player's choice, and Restore would bring those back
// instead of 0 and 1.
TEST(PlayOptionTest, ForcingAgainWithoutRestoreKeepsThePlayersChoice) {
  PlayOption option;
  option.shuffle = 0;
  option.game_level = 1;
  option.ForceForStage(2, 2);
  option.ForceForStage(1, 0);
  EXPECT_EQ(option.shuffle, 1);
  EXPECT_EQ(option.game_level, 0);
  option.Restore();
  EXPECT_EQ(option.shuffle, 0);
  EXPECT_EQ(option.game_level, 1);
}

// Valid values run from 0 to 2, and each argument is judged by itself. With 3 and 3 nothing
// changes or locks, while 2 and -1 still force and lock the shuffle.
TEST(PlayOptionTest, ForcedValuesOutsideTheirRangeAreIgnored) {
  PlayOption option;
  option.ForceForStage(3, 3);
  EXPECT_EQ(option.shuffle, 0);
  EXPECT_EQ(option.game_level, 0);
  EXPECT_FALSE(option.shuffle_locked || option.game_level_locked);
  option.ForceForStage(2, -1);
  EXPECT_EQ(option.shuffle, 2);
  EXPECT_TRUE(option.shuffle_locked);
}

}  // namespace
}  // namespace q2
