/*
 * Builds small installed and build-tree layouts in a scratch directory and checks which folder the
 * game is told to run in. An installed game runs in the player's data folder, filled from the
 * share directory, while a tree with its data beside the executable runs in place. The environment
 * decides where the player's folder lies, so the tests change it through ScopedEnv, which puts the
 * old values back at the end of its scope.
 */
#include "platform/data_home.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied before the change, since setenv may
  // invalidate the pointer getenv returned. had_ tells a variable that was unset from one that was
  // empty. Only the name's pointer is kept, so the name must outlive this object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(DataHomeTest, AnInstalledGameFillsThePlayersFolderAndKeepsTheirFiles) {
  q2test::ScratchDir dir;
  dir.Write("usr/lib/quorel2/quorel2", "");
  dir.Write("usr/share/quorel2/quorel2_data/settings/input/9BUTTON.xml", "<input/>");
  dir.Write("usr/share/quorel2/quorel2_data/settings/system.xml", "<system/>");
  dir.Write("usr/share/quorel2/Paper Parade 3/package.xml", "<package/>");
  const std::string module = dir.Path("usr/lib/quorel2");
  EXPECT_EQ(InstalledShareDir(module), dir.Path("usr/share/quorel2"));

  const std::string xdg = dir.Path("xdg");
  ScopedEnv env("XDG_DATA_HOME", xdg.c_str());
  // Differs from the installed system.xml, so the last check can tell whether the player's copy
  // survived.
  dir.Write("xdg/quorel2/quorel2_data/settings/system.xml", "<system>mine</system>");
  std::string run_dir, error;
  ASSERT_TRUE(PrepareDataHome(module, &run_dir, &error)) << error;
  EXPECT_EQ(run_dir, xdg + "/quorel2");
  EXPECT_EQ(q2test::ReadFileBytes(run_dir + "/quorel2_data/settings/input/9BUTTON.xml"),
            "<input/>");
  EXPECT_EQ(q2test::ReadFileBytes(run_dir + "/Paper Parade 3/package.xml"), "<package/>");
  EXPECT_EQ(q2test::ReadFileBytes(run_dir + "/quorel2_data/settings/system.xml"),
            "<system>mine</system>");
}

TEST(DataHomeTest, ABuildTreeRunsWhereItIs) {
  q2test::ScratchDir dir;
  dir.Write("dist/quorel2_data/settings/system.xml", "<system/>");
  dir.Write("dist/quorel2", "");
  std::string run_dir, error;
  ASSERT_TRUE(PrepareDataHome(dir.Path("dist"), &run_dir, &error));
  EXPECT_EQ(run_dir, dir.Path("dist"));
  // An installed layout with a data root beside the executable is a tree
  // of its own too.
  dir.Write("usr/lib/quorel2/quorel2_data/x", "");
  // The share directory exists here too, so the empty result comes from the data beside the
  // executable.
  dir.Write("usr/share/quorel2/quorel2_data/x", "");
  EXPECT_EQ(InstalledShareDir(dir.Path("usr/lib/quorel2")), "");
}

TEST(DataHomeTest, TheDataFolderFollowsXdgThenHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/x");
    EXPECT_EQ(PlayerDataHome(), "/data/x/quorel2");
  }
  ScopedEnv home("HOME", "/home/player");
  // Unset, empty and relative values all fall back to the folder under HOME.
  for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    ScopedEnv xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(PlayerDataHome(), "/home/player/.local/share/quorel2");
  }
}

}  // namespace
}  // namespace q2
