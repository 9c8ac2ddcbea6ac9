// The timing offsets of system.xml: defaults, accepted and refused values;
// the one read of the file into every part of the settings.
#include "app/player_settings.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// A false return is for text with another root element or text that is cut short. A bad value
// inside a well-formed document still returns true: it adds a warning and leaves that offset at 0.
TEST(PlayerSettingsTest, OffsetsAreReadWhenTheyAreWholeMillisecondsInRange) {
  struct Case {
    const char* xml;
    bool parsed;
    int judge;
    int visual;
    bool warned;
  };
  // Both ends of the range, 1000 and -1000, are accepted, and 1001 is refused. Spaces around a
  // number are allowed, but a fraction, a word or an empty element is not. The seal_offset element
  // belongs to another reader and brings no warning here.
  const Case cases[] = {
      {"<system/>", true, 0, 0, false},
      {"<system><judge_offset_ms>12</judge_offset_ms></system>", true, 12, 0, false},
      {"<system><visual_offset_ms> -35 </visual_offset_ms><seal_offset>1</seal_offset></system>",
       true, 0, -35, false},
      {"<system><judge_offset_ms>1000</judge_offset_ms>"
       "<visual_offset_ms>-1000</visual_offset_ms></system>",
       true, 1000, -1000, false},
      {"<system><judge_offset_ms>1001</judge_offset_ms></system>", true, 0, 0, true},
      {"<system><judge_offset_ms>12.5</judge_offset_ms></system>", true, 0, 0, true},
      {"<system><judge_offset_ms>ten</judge_offset_ms></system>", true, 0, 0, true},
      {"<system><judge_offset_ms></judge_offset_ms></system>", true, 0, 0, true},
      {"<other><judge_offset_ms>5</judge_offset_ms></other>", false, 0, 0, false},
      {"<system><judge_offset_ms>5", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case, so that an offset left from an earlier case cannot pass for a
    // default.
    PlayerSettings settings;
    std::string warnings;
    EXPECT_EQ(ParsePlayerSettings(c.xml, &settings, &warnings), c.parsed) << c.xml;
    EXPECT_EQ(settings.judge_offset_ms, c.judge) << c.xml;
    EXPECT_EQ(settings.visual_offset_ms, c.visual) << c.xml;
    // The documents that fail to parse also expect no warning text: for them the return value is
    // the only sign.
    EXPECT_EQ(!warnings.empty(), c.warned) << c.xml;
  }
}

TEST(PlayerSettingsTest, FixedGreenNumberAndTimingMsAreRead) {
  struct Case {
    const char* xml;
    int green;
    bool show_ms;
    bool warned;
  };
  // For the green number, 0 and 100 pass silently, while 99 and 10001 are refused with a warning
  // and leave 0. The timing display is on by default, and an empty element turns it off without a
  // warning.
  const Case cases[] = {
      {"<system/>", 0, true, false},
      {"<system><fixed_green_number_ms>1200</fixed_green_number_ms></system>", 1200, true, false},
      {"<system><fixed_green_number_ms>0</fixed_green_number_ms></system>", 0, true, false},
      {"<system><fixed_green_number_ms>100</fixed_green_number_ms></system>", 100, true, false},
      {"<system><fixed_green_number_ms>99</fixed_green_number_ms></system>", 0, true, true},
      {"<system><fixed_green_number_ms>10001</fixed_green_number_ms></system>", 0, true, true},
      {"<system><show_timing_ms>false</show_timing_ms></system>", 0, false, false},
      {"<system><show_timing_ms/></system>", 0, false, false},
      {"<system><show_timing_ms>true</show_timing_ms></system>", 0, true, false},
  };
  for (const Case& c : cases) {
    PlayerSettings settings;
    std::string warnings;
    EXPECT_TRUE(ParsePlayerSettings(c.xml, &settings, &warnings)) << c.xml;
    EXPECT_EQ(settings.fixed_green_number_ms, c.green) << c.xml;
    EXPECT_EQ(settings.show_timing_ms, c.show_ms) << c.xml;
    EXPECT_EQ(!warnings.empty(), c.warned) << c.xml;
  }
}

// ReadSettings has no failure return: whatever is wrong with the file ends up in one list of
// warnings, and the settings concerned keep their defaults. The steps go from no usable file, to
// text that is not XML, to single bad values, to a mostly good file.
TEST(SettingsTest, OneReadFillsTimingFramesAndSecretsWithTheirWarnings) {
  q2test::ScratchDir dir;
  SecretSettings built_in;
  // Reading a file that does not exist leaves the built-in values, which the later checks compare
  // against.
  ReadSecretSettings(dir.Path("missing.xml"), &built_in);
  for (const std::string& odd : {dir.Path("missing.xml"), dir.path()}) {  // absent, a directory
    const Settings settings = ReadSettings(odd);
    EXPECT_EQ(settings.timing.judge_offset_ms, 0) << odd;
    EXPECT_EQ(settings.display.max_fps, 0) << odd;
    EXPECT_EQ(settings.secrets.seal_salt_1, built_in.seal_salt_1) << odd;
    // An absent file is no fault; one that is there but unreadable is said.
    if (odd == dir.path()) {
      ASSERT_EQ(settings.warnings.size(), 1u);
      EXPECT_EQ(settings.warnings[0],
                "cannot read " + odd + ": not a regular file; every setting keeps its default");
    } else {
      EXPECT_TRUE(settings.warnings.empty()) << odd;
    }
  }
  // Not XML at all: said once, and every setting keeps its default.
  const Settings not_xml = ReadSettings(dir.Write("junk.xml", "judge_offset_ms = 5"));
  ASSERT_EQ(not_xml.warnings.size(), 1u);
  // Comparing rfind(text, 0) with 0 tests that the warning begins with the text, so the end of the
  // message may change freely.
  EXPECT_EQ(not_xml.warnings[0].rfind(dir.Path("junk.xml") + ":1: not XML", 0), 0u)
      << not_xml.warnings[0];
  EXPECT_EQ(not_xml.secrets.seal_salt_1, built_in.seal_salt_1);
  // Unusable values of every reader reach the one list.
  const Settings odd_values = ReadSettings(
      dir.Write("odd.xml",
                "<system>\n<archive_max_ratio>abc</archive_max_ratio>\n<vsync>maybe</vsync>\n"
                "<seal_offset>xyz</seal_offset>\n</system>"));
  ASSERT_EQ(odd_values.warnings.size(), 3u);
  EXPECT_EQ(odd_values.warnings[0].rfind(dir.Path("odd.xml") + ":4: seal_offset \"xyz\"", 0), 0u)
      << odd_values.warnings[0];
  EXPECT_EQ(odd_values.warnings[1].rfind(dir.Path("odd.xml") + ":2: archive_max_ratio", 0), 0u)
      << odd_values.warnings[1];
  EXPECT_EQ(odd_values.warnings[2], dir.Path("odd.xml") +
                                        ":3: vsync \"maybe\" is not \"true\" or \"false\"; it is "
                                        "ignored");
  EXPECT_EQ(odd_values.secrets.archive_max_ratio, built_in.archive_max_ratio);
  EXPECT_FALSE(odd_values.display.vsync);
  // One bad value among good ones: 5000 is beyond the limit of 1000, so the visual offset stays 0
  // while its neighbours are taken. The second salt is not in the file and keeps its built-in
  // value.
  const std::string path = dir.Write("system.xml",
                                     "<system><judge_offset_ms>-8</judge_offset_ms>\n"
                                     "<visual_offset_ms>5000</visual_offset_ms>\n"
                                     "<max_fps>144</max_fps><vsync>true</vsync>\n"
                                     "<seal_salt_1>my own salt</seal_salt_1></system>");
  const Settings settings = ReadSettings(path);
  EXPECT_EQ(settings.timing.judge_offset_ms, -8);
  EXPECT_EQ(settings.timing.visual_offset_ms, 0);
  EXPECT_EQ(settings.display.max_fps, 144);
  EXPECT_TRUE(settings.display.vsync);
  EXPECT_EQ(settings.secrets.seal_salt_1, "my own salt");
  EXPECT_EQ(settings.secrets.seal_salt_2, built_in.seal_salt_2);
  ASSERT_EQ(settings.warnings.size(), 1u);
  // Unlike the warnings above, this one starts with the bare file name and has no line number, so
  // the whole text can be compared.
  EXPECT_EQ(settings.warnings[0],
            "system.xml: visual_offset_ms must be a whole number of ms from -1000 to 1000; it "
            "stays 0");

  // An explicit 0 is refused with a warning, although 0 is also what max_fps holds when the file
  // does not set it.
  const Settings frames =
      ReadSettings(dir.Write("frames.xml", "<system><max_fps>0</max_fps></system>"));
  ASSERT_EQ(frames.warnings.size(), 1u);
  EXPECT_NE(frames.warnings[0].find("frames.xml:1: max_fps \"0\""), std::string::npos)
      << frames.warnings[0];
}

}  // namespace
}  // namespace q2
