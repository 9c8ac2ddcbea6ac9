/*
 * Checks how paths and texts written for a Japanese Windows system are read on a file system with
 * UTF-8 names. ResolvePath is run against real files in a scratch directory, because it matches
 * letter case and CP932 names to what is on disk. DisplayText and its helpers are checked on bare
 * strings.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// "曲" in CP932 and UTF-8.
const std::string kSjisSong = "\x8B\xC8";
const std::string kUtf8Song = "\xE6\x9B\xB2";

TEST(ResolvePathTest, SeparatorsCaseAndShiftJisNames) {
  q2test::ScratchDir dir;
  dir.Write("Sounds/Kick.WAV", "x");
  dir.Write(kUtf8Song + "/a.ogg", "y");
  std::string base = dir.path();
  struct Case {
    std::string written, expected;
  } cases[] = {
      {base + "\\Sounds\\Kick.WAV", base + "/Sounds/Kick.WAV"},
      {base + "\\sounds\\kick.wav", base + "/Sounds/Kick.WAV"},
      {base + "/SOUNDS/kick.Wav", base + "/Sounds/Kick.WAV"},
      {base + "\\" + kSjisSong + "\\A.OGG", base + "/" + kUtf8Song + "/a.ogg"},
      {base + "\\missing\\kick.wav", base + "/missing/kick.wav"},
  };
  // A path with no match on disk still comes back with its separators turned to `/` and its
  // spelling kept, as the `missing` case shows.
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.written), c.expected) << c.written;
  EXPECT_TRUE(std::filesystem::is_regular_file(ResolvePath(base + "\\sounds\\KICK.wav")));
}

TEST(DisplayTextTest, Utf8KeptShiftJisConvertedBadBytesReplaced) {
  EXPECT_EQ(DisplayText("plain \\(^o^)/"), "plain \\(^o^)/");
  EXPECT_EQ(DisplayText(kUtf8Song), kUtf8Song);
  EXPECT_EQ(DisplayText(kSjisSong), kUtf8Song);
  EXPECT_EQ(DisplayText("\x87\x40"), "\xE2\x91\xA0");  // circled one, a CP932 extension
  EXPECT_EQ(DisplayText("a\x5C"
                        "b"),
            "a\\b");  // 0x5C stays a backslash
  EXPECT_EQ(DisplayText("a\xFF"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(DisplayText("a\x8B"), "a\xEF\xBF\xBD");  // lead byte cut off at the end
  EXPECT_EQ(Utf8ToCp932(kUtf8Song), kSjisSong);
  // C0 AF is an overlong two-byte form of `/`, which UTF-8 forbids.
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
  // ED A0 80 would encode the surrogate U+D800, which is not a character.
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
}

}  // namespace
}  // namespace q2
