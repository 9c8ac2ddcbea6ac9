// Command-line tokenising, the program directory and option lookup.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game.h"
#include "app/win_cmd_line.h"

namespace q2 {
namespace {

// A quote opens a quoted token only at the token's start: "ab"cd splits after the closing quote
// into ab and cd, while a"b keeps its quote as a plain character. An empty pair of quotes still
// yields an empty token, whereas blanks alone yield none. A quote that is never closed takes the
// rest of the text.
TEST(CommandLineTokens, SplitAsTheGameAlwaysHas) {
  const std::string long_token(4000, 'a');
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"game.exe", {"game.exe"}},
      {"  game.exe   /F  ", {"game.exe", "/F"}},
      {"game.exe \"C:\\bms\\my song\\a.bme\" /-F", {"game.exe", "C:\\bms\\my song\\a.bme", "/-F"}},
      {"game.exe \"unterminated quote runs on", {"game.exe", "unterminated quote runs on"}},
      {"game.exe \"\"", {"game.exe", ""}},
      {"game.exe \"ab\"cd", {"game.exe", "ab", "cd"}},
      {"game.exe a\"b", {"game.exe", "a\"b"}},
      {"game.exe\ttab", {"game.exe\ttab"}},  // only the space character is a blank
      // No length limit: a long path stays one token.
      {"x " + long_token + " /F", {"x", long_token, "/F"}},
      {"x \"" + long_token + " b\" /F", {"x", long_token + " b", "/F"}},
  };
  for (const Case& c : cases) {
    CWinCmdLine command_line(c.text);
    EXPECT_EQ(command_line.args(), c.tokens) << c.text;
    EXPECT_EQ(command_line.count(), int(c.tokens.size())) << c.text;
  }
}

// The directory is cut from token 0 after its quotes are gone. Either kind of slash separates, the
// last one wins and is itself dropped: a/b\c gives a/b. Without a separator the directory is
// empty.
TEST(CommandLineTokens, ModuleDirIsTokenZeroUpToItsLastSeparator) {
  struct Case {
    const char* text;
    const char* module_dir;
  };
  const Case cases[] = {
      {"game.exe /F", ""},
      {"\"C:\\Program Files\\Quorel\\game.exe\" x", "C:\\Program Files\\Quorel"},
      {"build/dist/quorel2", "build/dist"},
      {"a/b\\c", "a/b"},
      {"/quorel2", ""},  // the separator at position 0 does not count
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CWinCmdLine(c.text).module_dir(), c.module_dir) << c.text;
}

// kWholeToken asks that the token equal the option; without it, a token that merely contains the
// option matches. kIgnoreCase is independent of that, so the cases below try the flags together,
// singly and not at all.
TEST(CommandLineOptions, WholeTokenAndCaseFlags) {
  CWinCmdLine command_line("game.exe /f /Ax chart.bms");
  const int both = CWinCmdLine::kIgnoreCase | CWinCmdLine::kWholeToken;
  // Asserted, not expected, because the next line dereferences the result.
  ASSERT_NE(command_line.FindOption("/F", both), nullptr);
  EXPECT_EQ(*command_line.FindOption("/F", both), "/f");
  EXPECT_EQ(command_line.FindOption("/A", both), nullptr) << "/Ax only contains the option";
  EXPECT_EQ(command_line.FindOption("/F", CWinCmdLine::kWholeToken), nullptr) << "case matters";
  ASSERT_NE(command_line.FindOption("/A", CWinCmdLine::kIgnoreCase), nullptr);
  EXPECT_EQ(*command_line.FindOption("/A", CWinCmdLine::kIgnoreCase), "/Ax");
  // With no flags the search is for a part of a token but still minds case: /Ax does not contain
  // /a.
  EXPECT_EQ(command_line.FindOption("/a", 0), nullptr);
  // A partial match may lie anywhere in the token, here at the end of chart.bms.
  ASSERT_NE(command_line.FindOption("BMS", CWinCmdLine::kIgnoreCase), nullptr);
  EXPECT_EQ(*command_line.FindOption("BMS", CWinCmdLine::kIgnoreCase), "chart.bms");
  // HasOption, called without flags, compares whole tokens and ignores case. So x/-F is no match
  // for /-F, and /-F does not count as /F.
  EXPECT_TRUE(CWinCmdLine("g /-f").HasOption("/-F"));
  EXPECT_FALSE(CWinCmdLine("g x/-F").HasOption("/-F"));
  EXPECT_FALSE(CWinCmdLine("g /-F").HasOption("/F"));
}

// The arguments are joined into one command text and split again. The round trip must keep the
// blank inside "my chart.bme" and the empty argument as one token each.
TEST(CommandLineFromArgs, ArgumentsStayWholeTokens) {
  const char* argv[] = {"quorel2", "my chart.bme", "", "/F"};
  CWinCmdLine command_line(CommandTextFromArgs(4, argv));
  ASSERT_EQ(command_line.count(), 4);
  EXPECT_EQ(command_line.args()[1], std::filesystem::current_path().string() + "/my chart.bme");
  EXPECT_EQ(command_line.args()[2], "");
  EXPECT_EQ(command_line.args()[3], "/F");
  // Token 0 is this executable's real path, so the program directory is set.
  EXPECT_FALSE(command_line.module_dir().empty());
}

TEST(CommandLineFromArgs, RelativeChartPathsAreResolvedBeforeTheDirectoryChanges) {
  const std::string cwd = std::filesystem::current_path().string();
  // Of the arguments after the program name, the first two begin with neither a slash nor a dash,
  // and only they gain the current directory. A backslash in a relative path is kept as it is, and
  // the options keep their spelling and case.
  const char* argv[] = {"quorel2", "songs/a.bms", "songs\\b.bms", "/abs/c.bms", "--AUTOPLAY",
                        "/-f",     "/a"};
  CWinCmdLine command_line(CommandTextFromArgs(7, argv));
  // The count is asserted first because the lines below index up to token 6.
  ASSERT_EQ(command_line.count(), 7);
  EXPECT_EQ(command_line.args()[1], cwd + "/songs/a.bms");
  EXPECT_EQ(command_line.args()[2], cwd + "/songs\\b.bms");
  EXPECT_EQ(command_line.args()[3], "/abs/c.bms");
  EXPECT_EQ(command_line.args()[4], "--AUTOPLAY");
  EXPECT_EQ(command_line.args()[5], "/-f");
  EXPECT_EQ(command_line.args()[6], "/a");
}

TEST(GameCommandLineTest, TheChartIsTheFirstTokenThatIsNoOption) {
  struct Case {
    const char* text;
    bool autoplay;
    const char* chart;
  };
  // A leading slash alone does not make an option: /-F and /F are passed over, while /home/p/a.bms
  // is taken as the chart. The autoplay option is found in any case and is not mistaken for the
  // chart.
  const Case cases[] = {
      {"quorel2", false, ""},
      {"quorel2 /F", false, ""},
      {"quorel2 /-F /home/p/a.bms", false, "/home/p/a.bms"},
      {"quorel2 --autoplay \"/home/p/my song.bms\" /F", true, "/home/p/my song.bms"},
      {"quorel2 --AutoPlay", true, ""},
  };
  for (const Case& c : cases) {
    const GameCommandLine options = ReadGameCommandLine(CWinCmdLine(c.text));
    EXPECT_EQ(options.autoplay, c.autoplay) << c.text;
    EXPECT_EQ(options.direct_chart, c.chart) << c.text;
  }
}

}  // namespace
}  // namespace q2
