/*
 * Takes settings through a full cycle: Set puts a value into a GameSettings or refuses it,
 * SaveGameSettings writes the ids it is handed into system.xml, and LoadGameSettings or
 * ParseGameSettings reads them back and collects warnings. Tests that touch the disk work in a
 * ScratchDir of their own, so no order between them matters. Much of what is checked is what a
 * save must leave alone: comments, elements of other readers, and files that are not settings at
 * all.
 */
#include "library/game_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/system_settings.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Takes the ids from the table AllSettingInfo() gives, so a setting added there is saved by the
// round trip without a change here. It still needs a value of its own in that test, or only its
// default is compared.
std::vector<SettingId> AllIds() {
  std::vector<SettingId> ids;
  for (const SettingInfo& info : AllSettingInfo()) ids.push_back(info.id);
  return ids;
}

TEST(GameSettingsTest, EverySettingReadsBackAsSaved) {
  q2test::ScratchDir dir;
  const std::string path = dir.Path("system.xml");
  GameSettings wanted;
  // Set returns false for a refused value. Stopping there matters: a setting left at its default
  // would read back equal and prove nothing.
  ASSERT_TRUE(wanted.Set(SettingId::kJudgeOffset, 23));
  ASSERT_TRUE(wanted.Set(SettingId::kVisualOffset, -1000));
  ASSERT_TRUE(wanted.Set(SettingId::kMasterVolume, 0));
  ASSERT_TRUE(wanted.Set(SettingId::kKeySoundVolume, 55));
  ASSERT_TRUE(wanted.Set(SettingId::kBackgroundVolume, 100));
  ASSERT_TRUE(wanted.Set(SettingId::kAudioBufferFrames, 128));
  ASSERT_TRUE(wanted.Set(SettingId::kWindowWidth, 1920));
  ASSERT_TRUE(wanted.Set(SettingId::kWindowHeight, 1080));
  ASSERT_TRUE(wanted.Set(SettingId::kFullScreen, 1));
  ASSERT_TRUE(wanted.Set(SettingId::kMaxFps, 144));
  ASSERT_TRUE(wanted.Set(SettingId::kVsync, 1));
  ASSERT_TRUE(wanted.Set(SettingId::kBga, 0));
  std::string error;
  ASSERT_TRUE(SaveGameSettings(path, wanted, AllIds(), &error)) << error;

  GameSettings read;
  std::vector<std::string> warnings;
  ASSERT_TRUE(LoadGameSettings(path, &read, &warnings));
  EXPECT_EQ(read, wanted);
  EXPECT_TRUE(warnings.empty());
  // The frame reader of the same file agrees.
  DisplaySettings display;
  ASSERT_TRUE(LoadDisplaySettings(path, &display));
  EXPECT_EQ(display.max_fps, 144);
  EXPECT_TRUE(display.vsync);
  EXPECT_FALSE(display.bga);
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
  }
  // One entry is system.xml itself; a second would be a leftover of the save.
  EXPECT_EQ(files, 1);
}

TEST(GameSettingsTest, SavingKeepsWhatTheHandEditedFileHolds) {
  q2test::ScratchDir dir;
  // The file mixes settings this code edits (judge_offset_ms, max_fps) with things it only has to
  // carry through: comments, an element no reader here knows, and the archive_pass_word that
  // ReadSecretSettings reads.
  const std::string path = dir.Write("system.xml",
                                     "<?xml version=\"1.0\"?>\n"
                                     "<!-- my settings -->\n"
                                     "<system>\n"
                                     "  <archive_pass_word>secret</archive_pass_word>\n"
                                     "  <judge_offset_ms>5</judge_offset_ms> <!-- from a test -->\n"
                                     "  <my_own_note>keep me</my_own_note>\n"
                                     "  <max_fps>60</max_fps>\n"
                                     "</system>\n");
  GameSettings settings;
  ASSERT_TRUE(LoadGameSettings(path, &settings));
  EXPECT_EQ(settings.judge_offset_ms, 5);
  // Three kinds of edit in one save: judge_offset_ms is replaced where it stands, master_volume
  // has no element yet and gains one, and max_fps loses its element.
  settings.Set(SettingId::kJudgeOffset, -12);
  settings.Set(SettingId::kMasterVolume, 40);
  settings.Set(SettingId::kMaxFps, 0);  // back to the display's rate: the element goes
  ASSERT_TRUE(SaveGameSettings(
      path, settings, {SettingId::kJudgeOffset, SettingId::kMasterVolume, SettingId::kMaxFps}));

  const std::string text = q2test::ReadFileBytes(path);
  for (const char* kept :
       {"<!-- my settings -->", "<archive_pass_word>secret</archive_pass_word>",
        "<!-- from a test -->", "<my_own_note>keep me</my_own_note>",
        "<judge_offset_ms>-12</judge_offset_ms>", "<master_volume>40</master_volume>"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
  }
  EXPECT_EQ(text.find("max_fps"), std::string::npos) << text;
  // Order is kept as well: the element that came first in the file still does.
  EXPECT_LT(text.find("archive_pass_word"), text.find("judge_offset_ms"));
  SecretSettings secrets;
  ASSERT_TRUE(ReadSecretSettings(path, &secrets));
  EXPECT_EQ(secrets.archive_pass_word, "secret");
}

TEST(GameSettingsTest, OutOfRangeValuesAreRefusedWithTheirRange) {
  struct Case {
    SettingId id;
    int value;
    const char* range;
  };
  // Most values lie outside their range, such as 320 below 640. The frame count also has a second
  // rule: 300 is within 32 to 512 but no power of two, while 1024 is a power of two but too large.
  const Case cases[] = {
      {SettingId::kJudgeOffset, 1001, "-1000 to 1000"},
      {SettingId::kMasterVolume, -1, "0 to 100"},
      {SettingId::kBackgroundVolume, 101, "0 to 100"},
      {SettingId::kAudioBufferFrames, 300, "32 to 512, a power of two"},
      {SettingId::kAudioBufferFrames, 1024, "32 to 512, a power of two"},
      {SettingId::kWindowWidth, 320, "640 to 7680"},
      {SettingId::kMaxFps, 1001, "1 to 1000, or 0 for the display's rate"},
  };
  for (const Case& c : cases) {
    GameSettings settings;
    // Copied before the call, so a Set that stores the value first and refuses it afterwards is
    // caught.
    const GameSettings before = settings;
    std::string refusal;
    EXPECT_FALSE(settings.Set(c.id, c.value, &refusal)) << c.value;
    EXPECT_EQ(settings, before);
    EXPECT_NE(refusal.find(GetSettingInfo(c.id).element), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(c.range), std::string::npos) << refusal;
  }
  GameSettings settings;
  // Both are accepted edges: 512 is the top of its range, and 0 lies below the lowest rate of 1
  // but stands for the display's own.
  EXPECT_TRUE(settings.Set(SettingId::kAudioBufferFrames, 512));
  EXPECT_TRUE(settings.Set(SettingId::kMaxFps, 0));
}

TEST(GameSettingsTest, BadValuesInTheFileAreIgnoredWithTheirLine) {
  GameSettings settings;
  std::vector<std::string> warnings;
  // Bad values do not fail the parse. 150 is over 100 and x is no number, so both volumes stay at
  // 100; the spaces around 17 are ignored, and the word true turns fullscreen on.
  ASSERT_TRUE(
      ParseGameSettings("<system>\n<master_volume>150</master_volume>\n"
                        "<key_sound_volume>x</key_sound_volume>\n"
                        "<judge_offset_ms> 17 </judge_offset_ms>\n"
                        "<fullscreen>true</fullscreen></system>",
                        &settings, &warnings));
  EXPECT_EQ(settings.master_volume, 100);
  EXPECT_EQ(settings.key_sound_volume, 100);
  EXPECT_EQ(settings.judge_offset_ms, 17);
  EXPECT_TRUE(settings.fullscreen);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("system.xml:2: master_volume \"150\""), std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[1].find("system.xml:3: key_sound_volume"), std::string::npos);
}

TEST(GameSettingsTest, AFileThatIsNotSettingsIsNeverOverwritten) {
  q2test::ScratchDir dir;
  // The first text breaks off inside a closing tag; the second is well-formed but has another root
  // element. A save over either must fail and leave the bytes as they were.
  for (const std::string bytes : {"<system><judge_offset_ms>3</judge", "<input></input>"}) {
    const std::string path = dir.Write("system.xml", bytes);
    GameSettings settings;
    settings.Set(SettingId::kJudgeOffset, 9);
    std::string error;
    EXPECT_FALSE(SaveGameSettings(path, settings, {SettingId::kJudgeOffset}, &error));
    EXPECT_NE(error.find("nothing is saved"), std::string::npos) << error;
    EXPECT_EQ(q2test::ReadFileBytes(path), bytes);
  }
  // A folder that does not exist: the write fails and says where.
  GameSettings settings;
  std::string error;
  EXPECT_FALSE(
      SaveGameSettings(dir.Path("no/such/system.xml"), settings, {SettingId::kVsync}, &error));
  EXPECT_NE(error.find("no/such/system.xml"), std::string::npos) << error;
}

TEST(GameSettingsTest, AMissingFileGivesTheDefaultsAndIsCreatedOnSave) {
  q2test::ScratchDir dir;
  const std::string path = dir.Path("system.xml");
  GameSettings settings;
  // Set away from its default so that the load has something to undo: a missing file counts as
  // success and resets the whole struct.
  settings.master_volume = 3;
  ASSERT_TRUE(LoadGameSettings(path, &settings));
  EXPECT_EQ(settings, GameSettings());
  settings.Set(SettingId::kVisualOffset, 8);
  ASSERT_TRUE(SaveGameSettings(path, settings, {SettingId::kVisualOffset}));
  const std::string text = q2test::ReadFileBytes(path);
  EXPECT_NE(text.find("<visual_offset_ms>8</visual_offset_ms>"), std::string::npos) << text;
  // Only the ids passed to the save are written, so a new file does not pin the defaults of the
  // others.
  EXPECT_EQ(text.find("master_volume"), std::string::npos) << text;
}

}  // namespace
}  // namespace q2
