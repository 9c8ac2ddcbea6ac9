// q2tool pack / unpack, the tool's side of the archive format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_writer.h"
#include "library/system_settings.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;
using q2test::ReadFileBytes;
using q2test::RunQ2Tool;

// These tests run q2tool pack and unpack on a scratch directory and judge them by exit code,
// stdout, stderr and the files left behind. The fixture rebuilds the same small input tree for
// each test. Archives come either from the tool's own pack command or from ArchiveWriter, when a
// test needs a member name of its own choosing. On success unpack prints one stdout line, the path
// of the extracted main file, while diagnostics and trace go to stderr.
class RavoToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("in/package/songs/a.bms", "#TITLE a\n");
    dir_.Write("in/package/songs/deep/b.wav", std::string(5000, '\x7f'));
    dir_.Write("in/package/empty.txt", "");
    dir_.Write("in/package.xml", "<package/>");
  }

  q2test::ScratchDir dir_;
};

// Both modes write to their own archive and destination, so files left by the plain pass cannot
// satisfy the encrypted one.
TEST_F(RavoToolTest, PackThenUnpackRoundTripsPlainAndEncrypted) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "encrypted");
    const std::string archive = dir_.Path(plain ? "p.q2x" : "e.q2x");
    const std::string dest = dir_.Path(plain ? "out_p" : "out_e");
    std::vector<std::string> args = {"pack", archive, dir_.Path("in/package"),
                                     dir_.Path("in/package.xml")};
    if (plain) args.push_back("--plain");
    q2test::ToolResult packed = RunQ2Tool(args);
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    // One check covers both modes: the member name must be readable in the raw bytes of a plain
    // archive and absent from an encrypted one.
    EXPECT_EQ(ReadFileBytes(archive).find("a.bms") != std::string::npos, plain);

    q2test::ToolResult unpacked = RunQ2Tool({"unpack", archive, dest});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    EXPECT_EQ(unpacked.out, dest + "/package.xml\n");
    for (const char* name :
         {"package/songs/a.bms", "package/songs/deep/b.wav", "package/empty.txt", "package.xml"}) {
      EXPECT_EQ(ReadFileBytes(dest + "/" + name),
                ReadFileBytes(dir_.Path(std::string("in/") + name)))
          << name;
    }
    // Equal contents alone need not prove that a zero-length member was created, so its presence
    // on disk is checked too.
    EXPECT_TRUE(fs::is_regular_file(dest + "/package/empty.txt"));
  }
}

TEST_F(RavoToolTest, UnpackExitsWithOneWhenAMemberWasSkipped) {
  ravo::ArchiveWriter writer;
  writer.AddFile("../climbing.txt", "evil");
  writer.AddFile("main.txt", "m");
  std::string archive_bytes, error;
  ASSERT_TRUE(writer.Finish(&archive_bytes, &error)) << error;
  const std::string archive = dir_.Write("climbing.q2x", archive_bytes);
  // The destination is nested one level so that "../climbing.txt" would land in out/climbing.txt,
  // still inside the scratch directory, where the last check looks for it.
  const std::string dest = dir_.Path("out/dest");
  q2test::ToolResult r = RunQ2Tool({"unpack", archive, dest});
  EXPECT_EQ(r.exit_code, 1);
  // A skipped member does not stop the run: the other member is still extracted and reported, and
  // only the exit code and stderr show the loss.
  EXPECT_EQ(r.out, dest + "/main.txt\n");
  EXPECT_NE(r.err.find(archive + ": member 0 \"../climbing.txt\" skipped: its name leaves"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 member of"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_.Path("out/climbing.txt")));
}

// Malformed command lines exit with 2; well-formed commands that fail on their files exit with 1.
TEST_F(RavoToolTest, ErrorsGiveOneLineAndTheirExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  };
  const std::string archive = dir_.Path("a.q2x");
  const Case cases[] = {
      {{"pack"}, 2},
      {{"pack", archive}, 2},
      {{"pack", archive, dir_.Path("in/package.xml"), "--bogus"}, 2},
      {{"unpack", archive}, 2},
      {{"unpack", archive, dir_.Path("d"), "extra"}, 2},
      {{"pack", archive, dir_.Path("in/missing.xml")}, 1},
      {{"pack", archive, dir_.Path("in/package.xml"), dir_.Path("in/package")},
       1},  // main is a dir
      {{"pack", archive, dir_.Path("in/package.xml"), dir_.Path("in/package.xml")}, 1},
      {{"pack", dir_.Path("no/such/dir/a.q2x"), dir_.Path("in/package.xml")}, 1},
      {{"unpack", dir_.Path("missing.q2x"), dir_.Path("d")}, 1},
      {{"unpack", dir_.Path("in/package.xml"), dir_.Path("d")}, 1},  // not an archive
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    q2test::ToolResult r = RunQ2Tool(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // This must stay ahead of the newline check: on empty stderr, find gives npos and size() - 1
    // wraps to the same value, so that comparison would pass.
    ASSERT_FALSE(r.err.empty());
    // The first newline being the last character means exactly one terminated line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// With tracing on, unpacking an encrypted archive traces its members but
// never the pass word, the key, the IV or the decrypted names.
TEST_F(RavoToolTest, TraceOutputNeverCarriesSecrets) {
  const SecretSettings secrets;  // the tool runs on the built-ins too
  const std::string archive = dir_.Path("e.q2x");
  ASSERT_EQ(
      RunQ2Tool({"pack", archive, dir_.Path("in/package"), dir_.Path("in/package.xml")}).exit_code,
      0);
  ASSERT_EQ(setenv("QUOREL2_TRACE", "1", 1), 0);
  q2test::ToolResult r = RunQ2Tool({"unpack", archive, dir_.Path("out")});
  // Cleared before the next assertion, since a failing ASSERT returns early and would leave
  // tracing on for later tests in this process.
  unsetenv("QUOREL2_TRACE");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Without this, the searches below would pass trivially on an untraced run.
  EXPECT_NE(r.err.find("[uncomp]"), std::string::npos) << "tracing was not on";

  const ravo::ArchiveKeys keys =
      ravo::MakeArchiveKeys(secrets.archive_key_text, secrets.archive_pass_word);
  // Two lowercase digits per byte, high half first: 0x7f becomes "7f".
  auto hex = [](const auto& bytes) {
    std::string out;
    const char* digits = "0123456789abcdef";
    for (uint8_t b : bytes) {
      out += digits[b >> 4];
      out += digits[b & 15];
    }
    return out;
  };
  // The key is searched for both as raw bytes and as hex, and the key text by its first 16
  // characters, so a truncated print is caught too.
  const std::vector<std::string> never = {
      secrets.archive_pass_word,
      secrets.archive_key_text.substr(0, 16),
      std::string(reinterpret_cast<const char*>(keys.key.data()), keys.key.size()),
      hex(keys.key),
      hex(keys.iv),
      "a.bms",
      "b.wav",
      "package.xml",
      "songs"};
  for (const std::string& text : never) {
    // Only stderr is searched, because stdout rightly contains "package.xml" in the main file's
    // path.
    EXPECT_EQ(r.err.find(text), std::string::npos) << "trace shows '" << text << "'";
  }
}

}  // namespace
}  // namespace q2
