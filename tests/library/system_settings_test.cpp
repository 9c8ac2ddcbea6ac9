/*
 * Checks the reading of settings from system.xml, for two separate sets of values. The first suite
 * writes an XML text into a scratch directory, reads it with ReadSecretSettings and compares the
 * outcome with a default-made struct. The second does the same for LoadDisplaySettings, with
 * tables of element bodies and results. In both, a bad value inside a good file costs one warning
 * and leaves that setting at its default. They differ on a failed load: the first resets the
 * caller's struct, the second leaves it as it was.
 */
#include "library/system_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Reads system.xml texts into `read_`; `built_in_` is a default-made value.
class SystemSettingsTest : public ::testing::Test {
 protected:
  bool Load(const std::string& xml) { return Read(dir_.Write("system.xml", xml)); }
  bool Read(const std::string& path) { return ReadSecretSettings(path, &read_); }

  q2test::ScratchDir dir_;
  SecretSettings built_in_;
  // Kept from one Load to the next within a test, so a value left over from an earlier file shows
  // up in the later comparisons.
  SecretSettings read_;
};

// An empty text passes, since it holds no character outside `allowed`; the callers check the
// length as well.
bool AllOf(const std::string& text, const std::string& allowed) {
  return text.find_first_not_of(allowed) == std::string::npos;
}

// Only lengths and character sets are checked, so a built-in value can change without touching
// this test as long as its form stays.
TEST_F(SystemSettingsTest, BuiltInValuesHaveTheDocumentedForms) {
  const std::string lower = "abcdefghijklmnopqrstuvwxyz", digits = "0123456789";
  EXPECT_EQ(built_in_.archive_pass_word.size(), 13u);
  EXPECT_TRUE(AllOf(built_in_.archive_pass_word, lower + digits));
  EXPECT_EQ(built_in_.archive_key_text.size(), 32u);
  EXPECT_TRUE(AllOf(built_in_.archive_key_text, lower + "_"));
  EXPECT_EQ(built_in_.seal_salt_1.size(), 20u);
  EXPECT_TRUE(AllOf(built_in_.seal_salt_1, lower + digits + "_"));
  EXPECT_EQ(built_in_.seal_salt_2.size(), 27u);
  EXPECT_TRUE(AllOf(built_in_.seal_salt_2, lower + "_"));
  EXPECT_EQ(built_in_.seal_offset.size(), 6u);
  EXPECT_TRUE(AllOf(built_in_.seal_offset, digits));
  EXPECT_NE(built_in_.seal_offset[0], '0');
}

TEST_F(SystemSettingsTest, ReadingGivesTheValuesWithoutPuttingThemInForce) {
  const std::string path =
      dir_.Write("read.xml", "<system><seal_offset>42</seal_offset><seal_salt_1/></system>");
  SecretSettings read;
  EXPECT_TRUE(ReadSecretSettings(path, &read));
  EXPECT_EQ(read.seal_offset, "42");
  EXPECT_EQ(read.seal_salt_1, built_in_.seal_salt_1);
  // `read` still holds 42 here, so the next check shows that a failed read writes the built-ins
  // over it instead of leaving the struct alone.
  EXPECT_FALSE(ReadSecretSettings(dir_.Path("absent.xml"), &read));
  EXPECT_EQ(read.seal_offset, built_in_.seal_offset);
}

TEST_F(SystemSettingsTest, EachElementOverridesOnlyItsOwnValue) {
  struct Case {
    const char* element;
    const char* value;
    std::string SecretSettings::*field;
  };
  const Case cases[] = {
      {"archive_pass_word", "p4ssw0rdabcde", &SecretSettings::archive_pass_word},
      {"archive_key_text", "another_key_text_of_32_character", &SecretSettings::archive_key_text},
      {"seal_salt_1", "salt_one_0123456789x", &SecretSettings::seal_salt_1},
      {"seal_salt_2", "salt_two_abcdefghijklmnopqr", &SecretSettings::seal_salt_2},
      {"seal_offset", "987654", &SecretSettings::seal_offset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    // The value sits on a line of its own with indentation around it, while the expected field is
    // the bare text, so the reader has to trim the surrounding white space.
    ASSERT_TRUE(Load(std::string("<?xml version=\"1.0\"?>\n<system>\n  <") + c.element + ">\n    " +
                     c.value + "\n  </" + c.element + ">\n</system>\n"));
    SecretSettings expected = built_in_;
    // The member pointer selects the one field to change, and the other four stay as built in. A
    // value stored in the wrong field therefore fails twice: once where it is missing and once
    // where it landed.
    expected.*c.field = c.value;
    const SecretSettings& now = read_;
    EXPECT_EQ(now.archive_pass_word, expected.archive_pass_word);
    EXPECT_EQ(now.archive_key_text, expected.archive_key_text);
    EXPECT_EQ(now.seal_salt_1, expected.seal_salt_1);
    EXPECT_EQ(now.seal_salt_2, expected.seal_salt_2);
    EXPECT_EQ(now.seal_offset, expected.seal_offset);
  }
}

TEST_F(SystemSettingsTest, AllElementsTogether) {
  ASSERT_TRUE(
      Load("<system><archive_pass_word>aaaaaaaaaaaaa</archive_pass_word>"
           "<archive_key_text>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</archive_key_text>"
           "<seal_salt_1>cccccccccccccccccccc</seal_salt_1>"
           "<seal_salt_2>ddddddddddddddddddddddddddd</seal_salt_2>"
           "<seal_offset>123456</seal_offset></system>"));
  EXPECT_EQ(read_.archive_pass_word, "aaaaaaaaaaaaa");
  EXPECT_EQ(read_.archive_key_text, std::string(32, 'b'));
  EXPECT_EQ(read_.seal_salt_1, std::string(20, 'c'));
  EXPECT_EQ(read_.seal_salt_2, std::string(27, 'd'));
  EXPECT_EQ(read_.seal_offset, "123456");
}

TEST_F(SystemSettingsTest, UnusableFilesAndValuesKeepTheBuiltIns) {
  struct Case {
    const char* what;
    std::string xml;
    // True as soon as the file parses and its root is `system`, even if the values in it are
    // refused; false stands for a file refused as a whole.
    bool loads;
  };
  const Case cases[] = {
      {"malformed XML", "<system><seal_salt_1>x</seal_salt_2></system>", false},
      {"not XML at all", "archive_pass_word=abc", false},
      {"wrong root", "<settings><seal_salt_1>changed</seal_salt_1></settings>", false},
      {"empty root", "<system/>", true},
      {"empty elements", "<system><archive_pass_word/><seal_salt_2>  </seal_salt_2></system>",
       true},
      {"offset not digits", "<system><seal_offset>12a456</seal_offset></system>", true},
      {"offset too long", "<system><seal_offset>1234567890</seal_offset></system>", true},
      {"key text shorter than the key",
       "<system><archive_key_text>short</archive_key_text></system>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A valid file first, so a failed load visibly goes back to the built-ins.
    ASSERT_TRUE(Load("<system><seal_salt_1>previous_value_00000</seal_salt_1></system>"));
    // Where the load succeeds, seal_salt_1 also has to lose the value from the file before:
    // `<system/>` names no salt, yet the field is back at the built-in. Each read starts from the
    // defaults and does not add to the last result.
    EXPECT_EQ(Load(c.xml), c.loads);
    EXPECT_EQ(read_.archive_pass_word, built_in_.archive_pass_word);
    EXPECT_EQ(read_.archive_key_text, built_in_.archive_key_text);
    EXPECT_EQ(read_.seal_salt_1, built_in_.seal_salt_1);
    EXPECT_EQ(read_.seal_salt_2, built_in_.seal_salt_2);
    EXPECT_EQ(read_.seal_offset, built_in_.seal_offset);
  }
  EXPECT_FALSE(Read(dir_.Path("missing/system.xml")));
  EXPECT_EQ(read_.seal_salt_1, built_in_.seal_salt_1);
}

TEST_F(SystemSettingsTest, EveryUnusableValueWarnsOnceWithFileLineAndForm) {
  struct Case {
    std::string body;
    const char* form;  // the accepted form named by the one warning
  };
  // Nineteen digits reach at most 9999999999999999999, which is under the unsigned 64-bit limit of
  // 18446744073709551615, so a text of the accepted form cannot overflow.
  const char* const count = "a whole number of 1 to 19 decimal digits (0: no bound)";
  std::vector<Case> cases;
  // The last value has 20 digits. It would still fit in 64 bits, but the rule counts digits, so it
  // is refused like the signs, fractions and exponents.
  for (const char* v : {"abc", "-5", "nan", "0.5", "1e400", "", "12345678901234567890"}) {
    cases.push_back({std::string("<archive_max_ratio>") + v + "</archive_max_ratio>", count});
  }
  for (const char* v : {"-1", "abc", "1e9"}) {
    cases.push_back(
        {std::string("<archive_max_total_bytes>") + v + "</archive_max_total_bytes>", count});
  }
  for (const char* v : {"xyz", "-1", "1234567890"}) {
    cases.push_back({std::string("<seal_offset>") + v + "</seal_offset>", "1 to 9 decimal digits"});
  }
  cases.push_back({"<archive_key_text>short</archive_key_text>", "a text of 16 characters"});
  cases.push_back({"<seal_salt_1/>", "a text"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string path = dir_.Write("system.xml", "<system>\n" + c.body + "\n</system>\n");
    SecretSettings read;
    std::vector<std::string> warnings;
    EXPECT_TRUE(ReadSecretSettings(path, &read, &warnings));
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test.
    EXPECT_EQ(warnings[0].rfind(path + ":2: ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(std::string("is not ") + c.form), std::string::npos) << warnings[0];
    EXPECT_EQ(read.archive_max_ratio, built_in_.archive_max_ratio);
    EXPECT_EQ(read.archive_max_total_bytes, built_in_.archive_max_total_bytes);
    EXPECT_EQ(read.seal_offset, built_in_.seal_offset);
    EXPECT_EQ(read.archive_key_text, built_in_.archive_key_text);
  }

  // Usable values and an absent file warn nothing.
  std::vector<std::string> warnings;
  SecretSettings read;
  EXPECT_TRUE(ReadSecretSettings(
      dir_.Write("good.xml",
                 "<system><archive_max_ratio>0</archive_max_ratio><archive_max_total_bytes>"
                 "9999999999999999999</archive_max_total_bytes><seal_offset>7</seal_offset>"
                 "</system>"),
      &read, &warnings));
  EXPECT_EQ(read.archive_max_ratio, 0u);
  // This figure is above the signed 64-bit maximum, so the setting has to be parsed and held as
  // unsigned.
  EXPECT_EQ(read.archive_max_total_bytes, 9999999999999999999u);
  // An absent file returns false without a warning, whereas the present but unusable files below
  // give one. The list is shared with the call above, so the next check covers both.
  EXPECT_FALSE(ReadSecretSettings(dir_.Path("absent.xml"), &read, &warnings));
  EXPECT_TRUE(warnings.empty()) << warnings[0];

  // A file that is there but unusable as a whole: one warning that every
  // setting keeps its default; without a list, it goes to standard error.
  const struct {
    const char* xml;
    const char* says;
  } files[] = {
      {"this is not XML at all", "system.xml:1: not XML"},
      {"<system>\n<seal_offset>1</seal_offset>\n", "system.xml:1: not XML"},  // never closed
      {"<settings/>", "system.xml:1: the root element is not \"system\""},
  };
  for (const auto& f : files) {
    const std::string path = dir_.Write("system.xml", f.xml);
    std::vector<std::string> warnings;
    EXPECT_FALSE(ReadSecretSettings(path, &read_, &warnings));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(f.says), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("every setting keeps its default"), std::string::npos)
        << warnings[0];
  }
}

}  // namespace
}  // namespace q2

namespace q2 {
namespace {

// The accepted range is 1 to 1000 for max_fps, and vsync takes true or false with spaces around it
// allowed. A refused value leaves the default, 0 or false, and the other element is still read: 30
// with `maybe` gives 30, no vsync and one warning.
TEST(DisplaySettingsTest, FrameRateAndVsyncWithBadValuesIgnored) {
  struct Case {
    const char* body;
    int max_fps;
    bool vsync;
    bool warned;
  };
  const Case cases[] = {
      {"", 0, false, false},
      {"<max_fps>144</max_fps><vsync>true</vsync>", 144, true, false},
      {"<max_fps> 60 </max_fps><vsync>false</vsync>", 60, false, false},
      {"<max_fps>1000</max_fps><vsync>on</vsync>", 1000, false, true},
      {"<max_fps>30</max_fps><vsync>maybe</vsync>", 30, false, true},
      {"<max_fps>30</max_fps><vsync>2</vsync>", 30, false, true},
      {"<max_fps>30</max_fps><vsync>yes</vsync>", 30, false, true},
      {"<max_fps>30</max_fps><vsync></vsync>", 30, false, true},
      {"<max_fps>30</max_fps><vsync> true </vsync>", 30, true, false},
      {"<max_fps>0</max_fps>", 0, false, true},
      {"<max_fps>1001</max_fps>", 0, false, true},
      {"<max_fps>-30</max_fps>", 0, false, true},
      {"<max_fps>59.94</max_fps>", 0, false, true},
      {"<max_fps>fast</max_fps>", 0, false, true},
      {"<max_fps/>", 0, false, true},
      {"<max_fps>99999999999999999999</max_fps>", 0, false, true},
  };
  q2test::ScratchDir dir;
  for (const Case& c : cases) {
    const std::string path =
        dir.Write("system.xml", std::string("<system>\n") + c.body + "\n</system>\n");
    DisplaySettings settings;
    std::vector<std::string> warnings;
    EXPECT_TRUE(LoadDisplaySettings(path, &settings, &warnings)) << c.body;
    EXPECT_EQ(settings.max_fps, c.max_fps) << c.body;
    EXPECT_EQ(settings.vsync, c.vsync) << c.body;
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.body;
    if (c.warned) {
      // The result tells which element was bad. In the rows that warn, a max_fps other than 0 was
      // accepted, so vsync has to be the one named; with 0 left, it is max_fps. A row with both
      // elements bad would not fit this check.
      EXPECT_EQ(warnings[0].rfind(path + ":2: " + (settings.max_fps ? "vsync" : "max_fps"), 0), 0u)
          << warnings[0];
    }
  }

  // No file, or not the settings file: the defaults stay.
  DisplaySettings settings;
  // 75 is neither the default 0 nor the 30 in the files below, so both a reset and a value taken
  // from a refused file would show.
  settings.max_fps = 75;
  EXPECT_FALSE(LoadDisplaySettings(dir.Path("absent.xml"), &settings));
  EXPECT_FALSE(LoadDisplaySettings(dir.Write("other.xml", "<other><max_fps>30</max_fps></other>"),
                                   &settings));
  EXPECT_FALSE(LoadDisplaySettings(dir.Write("broken.xml", "<system><max_fps>30"), &settings));
  EXPECT_EQ(settings.max_fps, 75);
}

// Only `false` switches it off. Unusable text such as `off` or an empty element gives a warning
// and leaves it on.
TEST(DisplaySettingsTest, BgaIsOnUnlessTheFileTurnsItOff) {
  struct Case {
    const char* body;
    bool on;
    bool warned;
  };
  const Case cases[] = {{"", true, false},
                        {"<bga>true</bga>", true, false},
                        {"<bga> false </bga>", false, false},
                        {"<bga/>", true, true},
                        {"<bga>off</bga>", true, true}};
  q2test::ScratchDir dir;
  for (const Case& c : cases) {
    DisplaySettings settings;
    std::vector<std::string> warnings;
    ASSERT_TRUE(
        LoadDisplaySettings(dir.Write("system.xml", std::string("<system>") + c.body + "</system>"),
                            &settings, &warnings));
    EXPECT_EQ(settings.bga, c.on) << c.body;
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.body;
  }
}

}  // namespace
}  // namespace q2
