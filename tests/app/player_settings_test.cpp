// The timing offsets of system.xml: defaults, accepted and refused values.
#include "app/player_settings.h"

#include <gtest/gtest.h>

#include "tests/support/test_util.h"

namespace q2 {
namespace {

TEST(PlayerSettingsTest, OffsetsAreReadWhenTheyAreWholeMillisecondsInRange) {
  struct Case {
    const char* xml;
    bool parsed;
    int judge;
    int visual;
    bool warned;
  };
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
    PlayerSettings settings;
    std::string warnings;
    EXPECT_EQ(ParsePlayerSettings(c.xml, &settings, &warnings), c.parsed) << c.xml;
    EXPECT_EQ(settings.judge_offset_ms, c.judge) << c.xml;
    EXPECT_EQ(settings.visual_offset_ms, c.visual) << c.xml;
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

TEST(PlayerSettingsTest, AMissingOrOddFileKeepsTheDefaults) {
  q2test::ScratchDir dir;
  EXPECT_EQ(LoadPlayerSettings(dir.Path("missing.xml")).judge_offset_ms, 0);
  EXPECT_EQ(LoadPlayerSettings(dir.path()).judge_offset_ms, 0);  // a directory
  dir.Write("system.xml", "<system><judge_offset_ms>-8</judge_offset_ms></system>");
  EXPECT_EQ(LoadPlayerSettings(dir.Path("system.xml")).judge_offset_ms, -8);
}

}  // namespace
}  // namespace q2
