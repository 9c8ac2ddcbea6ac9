/*
 * Checks how a package file, plain or packed in an archive, turns into a name, a menu skin,
 * pictures and up to two modes, and how the menu cursor moves over what was found. The tests write
 * the files into a scratch directory, load them through one helper that sets the current directory
 * first, and read the public fields. A packed package goes through the work directory, which the
 * fixture creates beforehand. Input that is missing or broken must leave an empty package with the
 * cursor on quit.
 */
#include "modes/package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "base/smart_change_directory.h"
#include "library/database.h"
#include "library/package_file.h"
#include "platform/paths.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// A 1x1 PNG.
std::string TinyPng() {
  static const unsigned char kBytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
      0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
      0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed because the data holds zero bytes, and a string built from the pointer
  // alone would end at the first of them.
  return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_.Path("work")); }

  // Loads `relative` (under the scratch root) as the start-up does, from
  // the root as current directory.
  void Load(Package* package, const std::string& relative, GraphicsDevice* device = nullptr) {
    SmartChangeDirectory guard;
    ASSERT_TRUE(ChangeDirectoryStepwise(root_.path()));
    package->Load(relative, root_.path(), root_.Path("work"), device);
    // Loading must leave the current directory as it found it. The guard is still alive here, so
    // this tests Package::Load itself and not the guard's clean-up.
    EXPECT_EQ(CurrentDirectoryPathForTest(), root_.path());
  }

  static std::string CurrentDirectoryPathForTest() {
    return std::filesystem::current_path().string();
  }

  q2test::ScratchDir root_;
};

TEST_F(PackageTest, LoadsNameSkinModesAndPictures) {
  root_.Write("Paper Parade 3/package.xml",
              "<package><name>Paper Parade 3</name><skin>skin\\menu.xml</skin>"
              "<standard>modes/standard.xml</standard><freemode>modes/free.xml</freemode>"
              "</package>");
  root_.Write("Paper Parade 3/modes/standard.xml",
              "<standard><stage><list><search_dir/></list></stage></standard>");
  // The two entries give two directories in the order written: the empty search_dir the package
  // directory, search_app_current the application directory handed to Load.
  root_.Write("Paper Parade 3/modes/free.xml",
              "<freemode><list><search_dir></search_dir><search_app_current/></list></freemode>");
  root_.Write("Paper Parade 3/banner.png", TinyPng());
  // A picture that does not decode leaves its texture null, and the rest of the package still
  // loads.
  root_.Write("Paper Parade 3/background.png", "not a picture");
  auto device = GraphicsDevice::CreateOffscreen();
  ASSERT_NE(device, nullptr);

  Package package;
  Load(&package, "Paper Parade 3\\package.xml", device.get());
  const std::string dir = root_.Path("Paper Parade 3");
  EXPECT_EQ(package.name, "Paper Parade 3");
  EXPECT_EQ(package.package_dir, dir);
  // Backslashes in the XML and in the path given to Load come out as slashes. No menu.xml was
  // written, yet a skin object is made for the name.
  EXPECT_EQ(package.menu_skin_file, dir + "/skin/menu.xml");
  EXPECT_NE(package.menu_skin, nullptr);
  ASSERT_NE(package.standard, nullptr);
  ASSERT_EQ(package.standard->stages.size(), 1u);
  // An empty search_dir stands for the package directory.
  EXPECT_EQ(package.standard->stages[0]->list.search_dirs, std::vector<std::string>{dir});
  ASSERT_NE(package.free_mode, nullptr);
  EXPECT_EQ(package.free_mode->list.search_dirs, (std::vector<std::string>{dir, root_.path()}));
  EXPECT_NE(package.banner_texture, nullptr);
  EXPECT_EQ(package.background_texture, nullptr);
  EXPECT_EQ(package.menu_cursor, kMenuStandard);

  package.Release();
  EXPECT_EQ(package.standard, nullptr);
  EXPECT_EQ(package.menu_skin, nullptr);
  EXPECT_EQ(package.banner_texture, nullptr);
  // Release also puts the cursor on quit, the one entry that needs no mode.
  EXPECT_EQ(package.menu_cursor, kMenuQuit);
}

TEST_F(PackageTest, MenuSkipsTheModesThePackageLacks) {
  struct Case {
    const char* xml;
    int start;
    std::vector<int> downs;  // cursor after each MenuNext
    std::vector<int> ups;    // then after each MenuPrevious
  };
  // Going down, the full cycle is 0, 1, 3, 2 and back to 0, where 0 is standard, 1 is free mode
  // and 2 is quit. With free mode alone 0 is left out: 1, 3, 2, 1. An empty freemode element
  // counts as no free mode, and with no mode at all the cursor stays on 2.
  const std::vector<Case> cases = {
      {"<package><standard>s.xml</standard><freemode>f.xml</freemode></package>",
       0,
       {1, 3, 2, 0},
       {2, 3, 1, 0}},
      {"<package><freemode>f.xml</freemode></package>", 1, {3, 2, 1}, {2, 3, 1}},
      {"<package><standard>s.xml</standard><freemode/></package>", 0, {3, 2, 0}, {2, 3, 0}},
      {"<package><name>none</name></package>", 2, {2, 2}, {2}},
      {"<package><name>broken", 2, {2}, {2}},
      {"<other><standard>s.xml</standard></other>", 2, {2}, {2}},
  };
  for (const Case& c : cases) {
    root_.Write("p/package.xml", c.xml);
    Package package;
    Load(&package, "p/package.xml");
    EXPECT_EQ(package.menu_cursor, c.start) << c.xml;
    std::vector<int> downs, ups;
    for (size_t i = 0; i < c.downs.size(); ++i) downs.push_back(package.MenuNext());
    // The ups go on from where the downs ended: the first case is back at 0, so its first step up
    // wraps to 2.
    for (size_t i = 0; i < c.ups.size(); ++i) ups.push_back(package.MenuPrevious());
    EXPECT_EQ(downs, c.downs) << c.xml;
    EXPECT_EQ(ups, c.ups) << c.xml;
  }
}

TEST_F(PackageTest, MissingPackageIsEmpty) {
  Package package;
  Load(&package, "Paper Parade 3/package.xml");
  EXPECT_EQ(package.name, "");
  EXPECT_EQ(package.standard, nullptr);
  EXPECT_EQ(package.free_mode, nullptr);
  EXPECT_EQ(package.menu_cursor, kMenuQuit);
}

TEST_F(PackageTest, PackedPackageIsReadFromTheWorkDirectory) {
  // Write returns the full path of the new file, which is what the archive writer is given below.
  const std::string xml = root_.Write(
      "src/package.xml", "<package><name>packed</name><freemode>free.xml</freemode></package>");
  const std::string free = root_.Write("src/free.xml", "<freemode><comment>F</comment></freemode>");
  std::filesystem::create_directories(root_.Path("p"));
  std::string error;
  ASSERT_TRUE(ravo::PackArchive(root_.Path("p/package.q2x"), {free, xml},
                                ravo::ArchiveSecretsOf(SecretSettings()), &error))
      << error;
  Package package;
  Load(&package, "p/package.q2x");
  EXPECT_EQ(package.name, "packed");
  // The package directory is where the archive was unpacked, not where it lies, so the relative
  // free.xml is found there.
  EXPECT_EQ(package.package_dir, root_.Path("work"));
  ASSERT_NE(package.free_mode, nullptr);
  EXPECT_EQ(package.free_mode->title, "F");
  EXPECT_EQ(package.free_mode->freemode_dir, root_.Path("work"));

  // An archive that cannot be read leaves an empty package.
  root_.Write("p/bad.q2x", "RAVO and nothing else");
  // The good archive has already used the same work directory, so an empty name also shows that
  // nothing of it is taken for the bad one.
  Package bad;
  Load(&bad, "p/bad.q2x");
  EXPECT_EQ(bad.name, "");
  EXPECT_EQ(bad.menu_cursor, kMenuQuit);
}

}  // namespace
}  // namespace q2
