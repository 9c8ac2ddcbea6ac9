/*
 * Checks the base helpers against fixed expected results: SHA-1 digests, text splitting and
 * joining, paths, number stepping, random names, local time, formatting, line reading and
 * directory changes. Many tests run a table of inputs through one helper, with edge cases such as
 * empty text, ties and out-of-range indices among the rows. Two kinds of state belong to the whole
 * process: the random generator, which the tests seed before drawing from it, and the working
 * directory, which a guard object restores. File tests work in a scratch directory of their own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "base/sha1.h"
#include "base/smart_change_directory.h"
#include "base/text_file_buffer.h"
#include "base/text_format.h"
#include "base/text_util.h"
#include "platform/random.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

TEST(Sha1Test, ReproducesStandardVectors) {
  EXPECT_EQ(Sha1OfText(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1OfText("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1OfText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  std::string million(1000000, 'a');
  EXPECT_EQ(Sha1OfText(million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");

  // Pieces of every size across block boundaries, and a digest object reused.
  Sha1 sha;
  for (int round = 0; round < 2; ++round) {
    size_t at = 0;
    // Piece sizes run 1, 4, 13, 40, 121, 364, then 1092 % 997 + 1 = 96, and so on, staying within
    // 1 to 997. The last piece is cut to what is left.
    for (size_t piece = 1; at < million.size(); piece = piece * 3 % 997 + 1) {
      const size_t take = std::min(piece, million.size() - at);
      sha.Update(million.data() + at, take);
      at += take;
    }
    EXPECT_EQ(sha.FinishHex(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // Without the reset the second round would not start from an empty message. The check after
    // the loop relies on it too: no bytes since the last reset gives the digest of empty text.
    sha.Reset();
  }
  EXPECT_EQ(sha.FinishHex(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1Test, FileHashEqualsTextHashAndMissingFileIsEmpty) {
  q2test::ScratchDir dir;
  std::string bytes(100000, '\0');
  // The cast keeps the low eight bits, and as 7 is odd, each run of 256 bytes holds every byte
  // value, zero included.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  EXPECT_EQ(Sha1OfFile(dir.Write("a.bms", bytes)), Sha1OfText(bytes));
  EXPECT_EQ(Sha1OfFile(dir.Write("empty.bms", "")), Sha1OfText(""));
  // An unreadable path gives empty text, while an empty file gives a real digest, so callers can
  // tell the two apart.
  EXPECT_EQ(Sha1OfFile(dir.Path("missing.bms")), "");
  EXPECT_EQ(Sha1OfFile(dir.path()), "");  // a directory is not a chart
}

TEST(TextUtilTest, SplitAndJoin) {
  // Each character of the second argument is a separator, and leading, trailing or repeated ones
  // leave no empty tokens.
  EXPECT_EQ(SplitText("\\\\a//b\\c\\", "\\/"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitText("///", "/").empty());
  std::vector<std::string> t{"a", "b", "c"};
  // The last index is inclusive: 0 to 1 joins two tokens. One past the end is clamped, and a start
  // past the end gives empty text.
  EXPECT_EQ(JoinTokens(t, 0, 1, "\\"), "a\\b");
  EXPECT_EQ(JoinTokens(t, 1, 99, "-"), "b-c");
  EXPECT_EQ(JoinTokens(t, 3, 5, "-"), "");
  EXPECT_EQ(JoinTokens(t, 1, "+"), "b+c");
  std::vector<std::string> buffers;
  SplitToBuffers("  #IF   2 " + std::string(2000, 'x'), " \t", &buffers);
  ASSERT_EQ(buffers.size(), 3u);
  EXPECT_EQ(buffers[0], "#IF");
  // The run of 2000 characters is cut to 1023.
  EXPECT_EQ(buffers[2].size(), 1023u);
}

TEST(TextUtilTest, CommaPiecesKeptOrDropped) {
  using Pieces = std::vector<std::string_view>;
  const struct {
    const char* text;
    Pieces kept, dropped;
  } cases[] = {{"", {""}, {}},
               {"1,,3", {"1", "", "3"}, {"1", "3"}},
               {",a,", {"", "a", ""}, {"a"}},
               {"120,180", {"120", "180"}, {"120", "180"}}};
  // When kept, pieces number one more than the commas, so empty text still gives one empty piece;
  // when dropped it gives none.
  for (const auto& c : cases) {
    EXPECT_EQ(SplitAtCommas(c.text, EmptyPieces::kKeep), c.kept) << c.text;
    EXPECT_EQ(SplitAtCommas(c.text, EmptyPieces::kDrop), c.dropped) << c.text;
  }
}

TEST(TextUtilTest, PathExtension) {
  EXPECT_EQ(GetPathExtension("dir.v2\\song.q2s"), "q2s");
  // The extension is whatever follows the last dot, even across a separator, and text without a
  // dot comes back whole. An empty result therefore can't be used to detect a missing extension.
  EXPECT_EQ(GetPathExtension("dir.v2\\song"), "v2\\song");
  EXPECT_EQ(GetPathExtension("dir\\song"), "dir\\song");
}

TEST(TextUtilTest, JoinPathPutsOneSlashBetween) {
  EXPECT_EQ(JoinPath("/lib/song", "a.bms"), "/lib/song/a.bms");
  EXPECT_EQ(JoinPath("/lib/song/", "a.bms"), "/lib/song/a.bms");
  EXPECT_EQ(JoinPath("/", "lib"), "/lib");
  EXPECT_EQ(JoinPath("", "a.bms"), "a.bms");
  // A backslash is part of a Linux name, not a separator.
  EXPECT_EQ(JoinPath("/lib/odd\\", "a.bms"), "/lib/odd\\/a.bms");
}

TEST(TextUtilTest, Numbers) {
  int a[] = {0, 5, 5, 2};
  int b[] = {-1, 0};
  // On a tie the first index wins: the 5 at index 1, not the one at 2.
  EXPECT_EQ(IndexOfMax(a, 4), 1);
  EXPECT_EQ(IndexOfMax(b, 2), 0);
  // A step past either end lands on the opposite end when wrap is 1 and stays at the limit when it
  // is 0: 9 + 1 gives 0 or 9.
  struct Step {
    int value, step, low, high, wrap, expected;
  } steps[] = {{9, 1, 0, 9, 1, 0},
               {9, 1, 0, 9, 0, 9},
               {0, -1, 0, 9, 1, 9},
               {0, -1, 0, 9, 0, 0},
               {4, 1, 0, 9, 1, 5}};
  for (const Step& s : steps) {
    EXPECT_EQ(StepInRange(s.value, s.step, s.low, s.high, s.wrap), s.expected);
    EXPECT_EQ(StepInRange(double(s.value), double(s.step), double(s.low), double(s.high), s.wrap),
              double(s.expected));
  }
  EXPECT_EQ(RoundHalfUp(2.5), 3.0);
  // Halves go towards positive infinity, unlike std::round, which would give -3.
  EXPECT_EQ(RoundHalfUp(-2.5), -2.0);
  EXPECT_EQ(AbsValue(-1.5), 1.5);
}

TEST(TextUtilTest, RandomNamesFollowTheProcessGenerator) {
  SeedProcessRandom(42);
  std::string first = RandomAlnumText(63);
  SeedProcessRandom(42);
  char buffer[64];
  // The size counts the terminator, so 64 bytes hold the same 63 characters as the string form.
  ASSERT_TRUE(RandomAlnumText(buffer, sizeof buffer));
  EXPECT_EQ(first, buffer);
  EXPECT_EQ(first.size(), 63u);
  for (char c : first) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
  EXPECT_FALSE(RandomAlnumText(nullptr, 64));
}

TEST(TextUtilTest, RandomNamesFromAGeneratorOfTheirOwn) {
  // A SeededRandom draws what the process generator seeded alike draws, and
  // drawing from it leaves the process generator where it was.
  SeedProcessRandom(42);
  const std::string from_process = RandomAlnumText(63);
  SeedProcessRandom(7);
  SeededRandom own(42);
  EXPECT_EQ(RandomAlnumText(63, own), from_process);
  SeededRandom fresh(7);
  // Both are at the first draw after seed 7; a single stray draw from the process generator would
  // make them differ.
  EXPECT_EQ(ProcessRandom(), fresh.Next());

  // One draw per character, value modulo 62 into a-z, A-Z, 0-9.
  q2test::ScriptedRandom script({0, 25, 26, 51, 52, 61, 62});
  EXPECT_EQ(RandomAlnumText(7, script), "azAZ09a");
  EXPECT_EQ(script.draws(), 7u);
}

TEST(TextUtilTest, LocalTimeOfAGivenMoment) {
  // 1700000000 is 2023-11-14 22:13:20 UTC: the 14th or the 15th in every time
  // zone, and zones differ by whole minutes.
  const LocalTime t = LocalTimeAt(1700000000);
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.month, 11);
  EXPECT_TRUE(t.day == 14 || t.day == 15) << t.day;
  EXPECT_EQ(t.second, 20);
  EXPECT_EQ(LocalTimeAt(1700000000 + 86400).day, t.day + 1);
}

TEST(TextFormatTest, ConversionsInOrder) {
  TextFormat f("a=%s b=%d c=%u d=%f e=%d 100%%;");
  // Six values meet five conversions: the surplus 40 leaves no trace in the result.
  f << "x'y" << -3 << 4000000000u << 1.5 << int64_t{1} << 40;
  EXPECT_EQ(f.str(), "a=x'y b=-3 c=4000000000 d=1.500000 e=1 100%;");
  TextFormat partial("%d and %d tail");
  partial << 7;
  // Output stops before the first conversion that has no value yet, so the tail is held back too.
  EXPECT_EQ(partial.str(), "7 and ");
}

TEST(TextFileBufferTest, LineSplitting) {
  // A line ends at CR, LF or a zero byte, and the rest of the run of terminators is swallowed with
  // it. Blank lines in the middle thus vanish, while terminators at the very start give one empty
  // line. The zero-byte case passes its length, as a bare literal would end at x.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\n\n\nc", {"a", "b", "c"}},
      {"\r\n\r\na\n", {"", "a"}},
      {std::string("x\0y", 3), {"x", "y"}},
      {"only", {"only"}},
  };
  q2test::ScratchDir dir;
  for (const Case& c : cases) {
    TextFileBuffer buffer;
    ASSERT_TRUE(buffer.Load(dir.Write("f.txt", c.bytes)));
    std::vector<std::string> got;
    std::string line;
    while (buffer.ReadLine(&line)) got.push_back(line);
    EXPECT_EQ(got, c.lines);
  }
  TextFileBuffer buffer;
  EXPECT_FALSE(buffer.Load(dir.Write("empty.txt", "")));
  EXPECT_FALSE(buffer.Load(dir.Path("missing.txt")));
  EXPECT_FALSE(buffer.Load(""));
}

TEST(SmartChangeDirectoryTest, RestoresTheCapturedDirectory) {
  q2test::ScratchDir dir;
  std::filesystem::create_directories(dir.Path("Songs/Pack"));
  char before[PATH_MAX];
  ASSERT_TRUE(getcwd(before, sizeof before));
  {
    // Must be made before the directory changes, since it goes back to the one current at its
    // construction.
    SmartChangeDirectory guard;
    // Either slash separates steps, and names match whatever their case: songs/PACK reaches
    // Songs/Pack.
    ASSERT_TRUE(ChangeDirectoryStepwise(dir.path() + "\\songs/PACK"));
    char inside[PATH_MAX];
    ASSERT_TRUE(getcwd(inside, sizeof inside));
    EXPECT_EQ(std::filesystem::path(inside).filename(), "Pack");
    EXPECT_FALSE(ChangeDirectoryStepwise("no-such-dir"));
  }
  char after[PATH_MAX];
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
}

}  // namespace
}  // namespace q2
