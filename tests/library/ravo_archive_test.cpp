/*
 * Builds archives in memory with ArchiveWriter, or byte by byte where the writer would not produce
 * the case, unpacks them with ZipExtendArchiver or ExtractPackageFile, and compares the
 * destination tree, the main file and the skip messages with what is expected. Two kinds of
 * failure are kept apart throughout: a bad member or folder is skipped and the rest still unpacks,
 * while a broken archive fails as a whole and names no main file. Tests of RavoArchiveTest run
 * once on a plain and once on an encrypted archive; the others choose their own form.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_writer.h"
#include "archive/zip_extend_archiver.h"
#include "library/package_file.h"
#include "library/system_settings.h"
#include "tests/support/test_util.h"

namespace q2::ravo {
namespace {

namespace fs = std::filesystem;

const char kTestPassWord[] = "t3stpassw0rd9";
// Writers and archivers both get these keys, so a test that wants a mismatch has to build other
// ones itself.
ArchiveKeys TestKeys() {
  return MakeArchiveKeys("abcdefghijklmnop_qrstuvwxyz_abcd", kTestPassWord);
}

// Reports a failed Finish with the writer's own error and then carries on, since ASSERT cannot
// leave a function that returns a value.
std::string Finish(const ArchiveWriter& writer) {
  std::string archive, error;
  EXPECT_TRUE(writer.Finish(&archive, &error)) << error;
  return archive;
}

// The flag is the suite's GetParam(): a writer built without keys makes a plain archive, one with
// keys and pass word an encrypted one.
ArchiveWriter MakeWriter(bool encrypted) {
  return encrypted ? ArchiveWriter(TestKeys(), kTestPassWord) : ArchiveWriter();
}

// Deterministic bytes that deflate only a little.
std::string NoisyBytes(size_t length, uint32_t seed) {
  std::string bytes(length, '\0');
  for (char& c : bytes) {
    // Unsigned arithmetic wraps, so a length and a seed give the same bytes on every run; the
    // truncation test relies on this when it generates its expected contents a second time. The
    // top byte is used because the low bits of such a generator repeat after short periods and
    // would deflate well. Seed 1 becomes 1103527590, whose top byte is 65.
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Every file and directory below `root`, as relative paths with '/'.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> out;
  std::error_code ec;
  // A root that cannot be opened sets ec and gives the end iterator, so the result is an empty set
  // and no exception. Links to directories are listed but not entered.
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it) {
    // fs::relative resolves symbolic links, so a link below root would be listed under its
    // target's path. Use Tree on folders where no link is expected.
    out.insert(fs::relative(it->path(), root).generic_string());
  }
  return out;
}

// The outcome of one unpacking. ok speaks for the archive as a whole: it stays true when members
// were skipped, and those have their lines in skipped. last is the name of the last member
// unpacked, without its folder, and is empty when there was none or the archive failed.
struct Unpacked {
  bool ok = false;
  std::string last;
  std::vector<std::string> skipped;
};

// Makes a new archiver for each call, so nothing carries over from an earlier unpacking. The
// folder dest has to exist already. Without with_key only the pass word is set.
Unpacked Unpack(const std::string& archive_path, const std::string& dest, bool with_key = true,
                const std::string& pass_word = kTestPassWord) {
  ZipExtendArchiver archiver;
  if (with_key) archiver.SetKey(TestKeys());
  archiver.set_pass_word(pass_word);
  Unpacked result;
  result.ok = archiver.Extract(archive_path, 2048, dest);
  result.last = archiver.last_extracted();
  result.skipped = archiver.skipped();
  return result;
}

class RavoArchiveTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { fs::create_directories(dest_); }
  // Replaces the same file on each call and keeps it beside outer, not in it, so a listing of
  // outer shows nothing but what unpacking wrote.
  std::string WriteArchive(const std::string& bytes) { return dir_.Write("archive.q2x", bytes); }

  q2test::ScratchDir dir_;
  // Two levels below the scratch folder, so that a name such as ../../evil, if it were followed,
  // would still end in dir_ where a listing finds it. Initialised from dir_, which therefore has
  // to be declared first.
  std::string dest_ = dir_.Path("outer/dest");
};

TEST_P(RavoArchiveTest, RoundTripKeepsTreeAndContentsAndReturnsMainFile) {
  // The small sizes 0, 1, 16 and 17 lie on and around the 16 byte unit to which encrypted data is
  // padded. A wrong padding or length would show as missing or extra bytes at the end of a file.
  const std::map<std::string, std::string> files = {
      {"songs/empty.bms", ""},
      {"songs/one.bms", "x"},
      {"songs/sixteen.bms", std::string(16, 'a')},
      {"songs/sub/seventeen.wav", NoisyBytes(17, 1)},
      // Crosses two 1 MiB cipher blocks.
      {"songs/sub/big.ogg", NoisyBytes(2 * 1048576 + 1000, 2)},
      {"other/a.xml", "<a/>"},
      {"package.xml", "<package/>"},
  };
  ArchiveWriter writer = MakeWriter(GetParam());
  writer.EnterDirectory("songs");
  for (const char* name : {"empty.bms", "one.bms", "sixteen.bms"}) {
    writer.AddFile(name, files.at(std::string("songs/") + name));
  }
  writer.EnterDirectory("sub");
  writer.AddFile("seventeen.wav", files.at("songs/sub/seventeen.wav"));
  writer.AddFile("big.ogg", files.at("songs/sub/big.ogg"));
  writer.LeaveDirectory();
  writer.LeaveDirectory();
  writer.EnterDirectory("other");
  writer.AddFile("a.xml", files.at("other/a.xml"));
  writer.LeaveDirectory();
  // Added last and at the top level, because the last member unpacked is the one reported as the
  // main file.
  writer.AddFile("package.xml", files.at("package.xml"));
  const std::string archive = WriteArchive(Finish(writer));

  Unpacked result = Unpack(archive, dest_);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.last, "package.xml");
  EXPECT_EQ(Tree(dest_),
            (std::set<std::string>{"songs", "songs/empty.bms", "songs/one.bms", "songs/sixteen.bms",
                                   "songs/sub", "songs/sub/seventeen.wav", "songs/sub/big.ogg",
                                   "other", "other/a.xml", "package.xml"}));
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(q2test::ReadFileBytes(dest_ + "/" + name), bytes) << name;
  }
}

TEST_P(RavoArchiveTest, EncryptedFlagAndNamesFollowTheMode) {
  ArchiveWriter writer = MakeWriter(GetParam());
  writer.AddFile("visible_name.bms", "#TITLE x");
  const std::string bytes = Finish(writer);
  EXPECT_EQ(bytes.compare(0, 4, "RAVO"), 0);
  // The flags word sits at byte 12, after the 8 byte marker and the 4 byte version.
  EXPECT_EQ(LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 12),
            GetParam() ? kHeaderFlagEncrypted : 0u);
  // Both sides of the comparison flip with the mode: a plain archive must show the name and an
  // encrypted one must not.
  EXPECT_EQ(bytes.find("visible_name") != std::string::npos, !GetParam());
  // Neither the pass word nor the key text is ever stored in the clear.
  EXPECT_EQ(bytes.find(kTestPassWord), std::string::npos);
  EXPECT_EQ(bytes.find("abcdefghijklmnop"), std::string::npos);
}

TEST_P(RavoArchiveTest, NameIsCutAtItsFirstZeroByte) {
  ArchiveWriter writer = MakeWriter(GetParam());
  // The length 13 is given by hand: 8 characters, the zero byte and 4 more. Without it the string
  // would end at the zero and the test would check an ordinary name.
  writer.AddFile(std::string("main.xml\0junk", 13), "m");
  const std::string archive = WriteArchive(Finish(writer));
  Unpacked result = Unpack(archive, dest_);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.last, "main.xml");
  EXPECT_EQ(q2test::ReadFileBytes(dest_ + "/main.xml"), "m");
}

// Each hostile name is skipped alone: the member after it still unpacks and
// nothing appears outside the destination.
TEST_P(RavoArchiveTest, HostileFileNamesAreSkipped) {
  const std::string absolute_target = dir_.Path("outer/abs_evil");
  // Windows forms with backslashes or a drive letter are refused on every platform, even where
  // they would be ordinary file names. sub/evil would stay inside the destination, but a member's
  // name has to be a bare one: folders come only from directory entries. The empty name and the
  // dots name no file.
  const std::vector<std::string> hostile = {
      "../evil", "..\\evil", "../../evil",   "..",     ".",
      "",        "sub/evil", "sub\\evil",    "C:evil", "c:\\evil",
      "/evil",   "\\evil",   absolute_target};
  for (const std::string& name : hostile) {
    SCOPED_TRACE("name '" + name + "'");
    // Starts each name from an empty destination, so that files of the round before cannot satisfy
    // the checks.
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    ArchiveWriter writer = MakeWriter(GetParam());
    writer.AddFile("before.txt", "b");
    writer.AddFile(name, "evil");
    writer.AddFile("main.txt", "m");
    const std::string archive = WriteArchive(Finish(writer));
    Unpacked result = Unpack(archive, dest_);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.last, "main.txt");
    // Said once; an encrypted archive's names are not repeated.
    const std::string said = GetParam() ? "member 1" : "member 1 \"" + name + "\"";
    // before.txt is member 0, which makes the refused one member 1.
    EXPECT_EQ(result.skipped,
              std::vector<std::string>{said + " skipped: its name leaves the destination"});
    EXPECT_EQ(Tree(dest_), (std::set<std::string>{"before.txt", "main.txt"}));
    EXPECT_EQ(Tree(dir_.path()),
              (std::set<std::string>{"archive.q2x", "outer", "outer/dest", "outer/dest/before.txt",
                                     "outer/dest/main.txt"}));
  }
}

TEST_P(RavoArchiveTest, HostileDirectoryEntriesSkipTheirFilesOnly) {
  // a/../../evildir begins inside and climbs out only at its second step, so looking at the first
  // part alone is not enough. The empty path and the last one name no folder of their own and are
  // refused with the same message.
  const std::vector<std::string> hostile = {"../evildir",
                                            "..\\evildir",
                                            "a/../../evildir",
                                            "C:\\evildir",
                                            "/evildir",
                                            dir_.Path("outer/absdir"),
                                            "",
                                            "./."};
  for (const std::string& name : hostile) {
    SCOPED_TRACE("directory '" + name + "'");
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    ArchiveWriter writer = MakeWriter(GetParam());
    writer.EnterDirectory(name);
    writer.AddFile("inner.txt", "evil");
    writer.EnterDirectory("nested");  // inside the skipped one: skipped too
    writer.AddFile("deeper.txt", "evil");
    writer.LeaveDirectory();
    writer.LeaveDirectory();
    // Lands in the right place only if the two leaves above were counted for the skipped folders
    // too. If a skipped folder did not count as entered, the leaves and the entries would no
    // longer pair up.
    writer.EnterDirectory("good");
    writer.AddFile("g.txt", "g");
    writer.LeaveDirectory();
    writer.AddFile("main.txt", "m");
    const std::string archive = WriteArchive(Finish(writer));
    Unpacked result = Unpack(archive, dest_);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.last, "main.txt");
    // The folder, and each entry inside it, one line each.
    ASSERT_EQ(result.skipped.size(), 4u);
    // rfind with position 0 tests for a prefix. The entries come in archive order: the folder
    // itself, then inner.txt, nested and deeper.txt, which is why the loop below starts at 1.
    EXPECT_EQ(result.skipped[0].rfind("folder 0", 0), 0u) << result.skipped[0];
    EXPECT_NE(result.skipped[0].find("skipped: its path leaves the destination"), std::string::npos)
        << result.skipped[0];
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_NE(result.skipped[i].find("skipped: it is inside a skipped folder"), std::string::npos)
          << result.skipped[i];
    }
    EXPECT_EQ(Tree(dest_), (std::set<std::string>{"good", "good/g.txt", "main.txt"}));
    EXPECT_EQ(Tree(dir_.Path("outer")),
              (std::set<std::string>{"dest", "dest/good", "dest/good/g.txt", "dest/main.txt"}));
  }
}

TEST_P(RavoArchiveTest, DirectoryPathsWithBackslashesAndExtraLeavesStayInside) {
  ArchiveWriter writer = MakeWriter(GetParam());
  writer.LeaveDirectory();  // nothing to leave: stays in the destination
  // One entry with a backslash makes two levels, a and a/b.
  writer.EnterDirectory("a\\b");
  writer.AddFile("in_ab.txt", "ab");
  // Three leaves follow a single entry. The surplus has to stop at the destination, where main.txt
  // is then expected.
  writer.LeaveDirectory();
  writer.LeaveDirectory();
  writer.LeaveDirectory();
  writer.AddFile("main.txt", "m");
  const std::string archive = WriteArchive(Finish(writer));
  Unpacked result = Unpack(archive, dest_);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(Tree(dest_), (std::set<std::string>{"a", "a/b", "a/b/in_ab.txt", "main.txt"}));
  // The five are dest, a, a/b, in_ab.txt and main.txt; a sixth would be something written beside
  // dest.
  EXPECT_EQ(Tree(dir_.Path("outer")).size(), 5u);
}

TEST_P(RavoArchiveTest, LastFileInsideADirectoryGivesABareNamePath) {
  ArchiveWriter writer = MakeWriter(GetParam());
  writer.EnterDirectory("dir");
  writer.AddFile("inside.xml", "i");
  writer.LeaveDirectory();
  const std::string archive = WriteArchive(Finish(writer));
  Unpacked result = Unpack(archive, dest_);
  ASSERT_TRUE(result.ok);
  // The folder is not part of the reported name, so joining it to the destination does not lead to
  // the file. The two checks below fix where the file really is.
  EXPECT_EQ(result.last, "inside.xml");
  EXPECT_TRUE(fs::exists(dest_ + "/dir/inside.xml"));
  EXPECT_FALSE(fs::exists(dest_ + "/inside.xml"));
}

// Any prefix of a valid archive either is refused or unpacks only members
// whose bytes are exactly right.
TEST_P(RavoArchiveTest, TruncatedArchivesNeverYieldWrongBytes) {
  ArchiveWriter writer = MakeWriter(GetParam());
  writer.AddFile("a.txt", "first member");
  writer.EnterDirectory("d");
  writer.AddFile("b.txt", NoisyBytes(100, 3));
  writer.LeaveDirectory();
  writer.AddFile("main.txt", "main member");
  const std::string full = Finish(writer);
  const std::map<std::string, std::string> expected = {
      {"a.txt", "first member"}, {"d/b.txt", NoisyBytes(100, 3)}, {"main.txt", "main member"}};
  // Tries each length from 0 up to one byte short of the full archive, so cuts fall in the header,
  // the index and the data alike.
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    const std::string archive = WriteArchive(full.substr(0, length));
    Unpacked result = Unpack(archive, dest_);
    for (const std::string& path : Tree(dest_)) {
      // Folders have no contents to compare; a file, in contrast, has to be one of the three
      // expected with its exact bytes.
      if (fs::is_directory(dest_ + "/" + path)) continue;
      ASSERT_TRUE(expected.count(path)) << path;
      EXPECT_EQ(q2test::ReadFileBytes(dest_ + "/" + path), expected.at(path));
    }
    if (!result.ok) {
      // A refused archive must leave nothing behind, not even members that were complete before
      // the cut.
      EXPECT_TRUE(Tree(dest_).empty());
    }
    if (!result.last.empty()) {
      // The main file is reported without its folder, so b.txt has to be looked up as d/b.txt.
      EXPECT_TRUE(expected.count(result.last == "b.txt" ? "d/b.txt" : result.last));
    }
  }
}

// Every single-byte corruption: members that unpack under a known name have
// exactly their bytes, and nothing is written outside the destination.
TEST_P(RavoArchiveTest, CorruptBytesFailQuietlyAndStayInside) {
  ArchiveWriter writer = MakeWriter(GetParam());
  writer.EnterDirectory("d");
  writer.AddFile("a.txt", "first member");
  writer.LeaveDirectory();
  writer.AddFile("main.txt", "main member");
  const std::string full = Finish(writer);
  for (size_t at = 0; at < full.size(); ++at) {
    SCOPED_TRACE(at);
    // Removes the whole of outer, so a stray file beside dest cannot be left over from an earlier
    // position.
    fs::remove_all(dir_.Path("outer"));
    fs::create_directories(dest_);
    std::string bytes = full;
    // XOR with a value other than zero changes the byte whatever it was, so no round runs on an
    // intact archive.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    // The result is not checked: a changed byte may break the archive, spoil one member or only
    // alter a name. For the same reason a file under an unknown name is allowed, as long as it
    // lies below dest.
    Unpack(WriteArchive(bytes), dest_);
    EXPECT_EQ(Tree(dir_.Path("outer")).count("dest"), 1u);
    for (const std::string& path : Tree(dir_.Path("outer"))) {
      EXPECT_EQ(path.rfind("dest", 0), 0u) << path;
    }
    if (fs::is_regular_file(dest_ + "/main.txt")) {
      EXPECT_EQ(q2test::ReadFileBytes(dest_ + "/main.txt"), "main member");
    }
    if (fs::is_regular_file(dest_ + "/d/a.txt")) {
      EXPECT_EQ(q2test::ReadFileBytes(dest_ + "/d/a.txt"), "first member");
    }
  }
}

// Offsets of a plain archive with no check text: header 24 bytes, index
// marker at 24, entry count at 32, first entry's fields from 36 on.
constexpr size_t kPlainCountAt = 32;
// These positions hold only while the check text is empty. In an encrypted archive the padded text
// follows its length at 16 and pushes everything after it further back.
constexpr size_t kPlainFirstOffsetAt = 40;
constexpr size_t kPlainFirstSizeAt = 44;
constexpr size_t kPlainFirstNameLengthAt = 48;

// Overwrites four bytes in the archive's own byte order and leaves the length as it is, so the
// other positions stay valid.
void StoreU32(std::string* bytes, size_t at, uint32_t value) {
  std::string le;
  AppendU32(&le, value);
  bytes->replace(at, 4, le);
}

TEST(RavoArchiveHostileSizes, OutOfRangeFieldsFailWithoutHugeAllocations) {
  ArchiveWriter writer;
  writer.AddFile("a.txt", "first");
  writer.AddFile("main.txt", "main");
  const std::string good = Finish(writer);
  // If the layout the writer produces ever moves, these two checks stop the test before the cases
  // patch the wrong fields.
  ASSERT_EQ(good.compare(24, 5, "INDEX"), 0);
  ASSERT_EQ(LoadU32(reinterpret_cast<const uint8_t*>(good.data()) + kPlainCountAt), 2u);

  // archive_ok is the expected return of Extract, and files is what may lie in the destination
  // afterwards.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool archive_ok;
    std::set<std::string> files;
  };
  // Values near the top of 32 bits would wrap in a 32 bit sum: 0xFFFFFFF0 plus 32 gives 16, which
  // looks like a valid position. The last case is different: offset 3 is within the data, so the
  // archive is accepted, a.txt fails to unpack from the shifted bytes, and main.txt still comes
  // out.
  const Case cases[] = {
      {"huge entry count", kPlainCountAt, 0xFFFFFFFFu, false, {}},
      {"huge name length", kPlainFirstNameLengthAt, 0x7FFFFFFFu, false, {}},
      {"huge check length", 16, 0xFFFFFFF0u, false, {}},
      {"huge extra length", 20, 0xFFFFFFF0u, false, {}},
      {"version 2", 8, 2, false, {}},
      {"encrypted flag", 12, kHeaderFlagEncrypted, false, {}},
      // Stored data past the end is what a truncated archive looks like:
      // the archive fails whole, so no member is taken for its main file.
      {"stored size past the end", kPlainFirstSizeAt, 0xFFFFFFF0u, false, {}},
      {"offset past the end", kPlainFirstOffsetAt, 0xFFFFFF00u, false, {}},
      {"offset into the next member", kPlainFirstOffsetAt, 3, true, {"main.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    q2test::ScratchDir dir;
    std::string bytes = good;
    StoreU32(&bytes, c.at, c.value);
    const std::string dest = dir.Path("dest");
    fs::create_directories(dest);
    ZipExtendArchiver archiver;  // no key configured
    EXPECT_EQ(archiver.Extract(dir.Write("x.q2x", bytes), 0, dest), c.archive_ok);
    EXPECT_EQ(Tree(dest), c.files);
  }
}

TEST(RavoArchiveRejects, WrongMagicMissingFileAndBadDestinationFailQuietly) {
  q2test::ScratchDir dir;
  const std::string dest = dir.Path("dest");
  fs::create_directories(dest);
  ArchiveWriter writer;
  writer.AddFile("main.txt", "m");
  std::string bytes = Finish(writer);
  ZipExtendArchiver archiver;
  EXPECT_TRUE(archiver.Extract(dir.Write("good.q2x", bytes), 0, dest));

  std::string wrong_magic = bytes;
  wrong_magic[0] = 'X';
  EXPECT_FALSE(archiver.Extract(dir.Write("magic.q2x", wrong_magic), 0, dest));
  // The archiver unpacked main.txt just before, so the empty name shows that a failed call clears
  // the earlier result.
  EXPECT_EQ(archiver.last_extracted(), "");
  EXPECT_FALSE(archiver.Extract(dir.Path("missing.q2x"), 0, dest));
  EXPECT_FALSE(archiver.Extract(dir.Write("empty.q2x", ""), 0, dest));
  EXPECT_FALSE(archiver.Extract(dest, 0, dest));  // a directory is not an archive
  // A destination that does not exist is never replaced by the current
  // directory.
  EXPECT_FALSE(archiver.Extract(dir.Path("good.q2x"), 0, dir.Path("no/such/dir")));
  // good.q2x unpacked above, so only the destination can be the cause of this refusal, and the
  // missing folders must not have been created on the way.
  EXPECT_FALSE(fs::exists(dir.Path("no")));
}

TEST(RavoArchiveKeys, EncryptedArchiveNeedsTheRightKeyAndPassWord) {
  q2test::ScratchDir dir;
  const std::string dest = dir.Path("dest");
  fs::create_directories(dest);
  ArchiveWriter writer(TestKeys(), kTestPassWord);
  writer.AddFile("main.txt", "m");
  const std::string archive = dir.Write("e.q2x", Finish(writer));

  EXPECT_FALSE(Unpack(archive, dest, /*with_key=*/false).ok);
  EXPECT_FALSE(Unpack(archive, dest, true, "another_pass1").ok);
  {
    ZipExtendArchiver archiver;
    // Differs from the right key text in its 16th character alone, the last one that counts.
    archiver.SetKey(MakeArchiveKeys("abcdefghijklmnoX_qrstuvwxyz_abcd", kTestPassWord));
    archiver.set_pass_word(kTestPassWord);
    EXPECT_FALSE(archiver.Extract(archive, 0, dest));
  }
  // Covers the three refusals above together: they all used this one destination.
  EXPECT_TRUE(Tree(dest).empty());
  // Only the first 16 characters of the key text make the key.
  ZipExtendArchiver archiver;
  archiver.SetKey(MakeArchiveKeys("abcdefghijklmnop_something_else_", kTestPassWord));
  archiver.set_pass_word(kTestPassWord);
  EXPECT_TRUE(archiver.Extract(archive, 0, dest));
  EXPECT_EQ(q2test::ReadFileBytes(dest + "/main.txt"), "m");
}

TEST(RavoArchiveKeys, PlainArchiveUnpacksWithAndWithoutKey) {
  q2test::ScratchDir dir;
  ArchiveWriter writer;
  writer.AddFile("main.txt", "plain");
  const std::string archive = dir.Write("p.q2x", Finish(writer));
  for (bool with_key : {false, true}) {
    // A folder for each round, so the second cannot pass on the file the first one wrote.
    const std::string dest = dir.Path(with_key ? "k" : "n");
    fs::create_directories(dest);
    EXPECT_TRUE(Unpack(archive, dest, with_key).ok);
    EXPECT_EQ(q2test::ReadFileBytes(dest + "/main.txt"), "plain");
  }
}

// Archives built by hand around one encrypted member whose inflated content
// is given block by block, to reach the block checks the writer never trips.
std::string EncryptedArchiveWithContent(const std::string& content) {
  ArchiveKeys keys = TestKeys();
  ItemCipher cipher(keys, ItemCipher::Direction::kEncrypt);
  auto encrypt = [&](std::string plain) {
    // Rounds up to a multiple of 16 and fills with zero bytes: the 10 characters of member.bin
    // give (10 + 15) / 16 * 16 = 16. An empty text stays empty.
    plain.resize((plain.size() + 15) / 16 * 16, '\0');
    std::string out(plain.size(), '\0');
    EXPECT_TRUE(cipher.Process(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                               reinterpret_cast<uint8_t*>(out.data())));
    return out;
  };
  // compressBound is the largest size compress can need, so the call cannot run out of room.
  // packed_size goes in as the capacity and comes back as the size used; only that many bytes may
  // go into the archive.
  std::vector<Bytef> packed(compressBound(static_cast<uLong>(content.size())));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  EXPECT_EQ(compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(content.data()),
                     static_cast<uLong>(content.size())),
            Z_OK);
  std::string out;
  auto marker = [&](std::string_view name) {
    Marker m = MakeMarker(name);
    out.append(reinterpret_cast<const char*>(m.data()), m.size());
  };
  const std::string check = encrypt(kTestPassWord);
  const std::string name = encrypt("member.bin");
  // The order is fixed: header marker, version, flags, check length, check text and extra length,
  // then the index with its one entry, then the data. The lengths of check text and name are those
  // after padding, since that is what is stored.
  marker(kHeaderName);
  AppendU32(&out, 1);
  AppendU32(&out, kHeaderFlagEncrypted);
  AppendU32(&out, static_cast<uint32_t>(check.size()));
  out += check;
  AppendU32(&out, 0);
  marker(kIndexName);
  AppendU32(&out, 1);
  AppendU32(&out, 0);
  AppendU32(&out, 0);
  AppendU32(&out, static_cast<uint32_t>(packed_size));
  AppendU32(&out, 0);
  AppendU32(&out, static_cast<uint32_t>(name.size()));
  out += name;
  // The entry's offset of 0 counts from the first byte after this marker, where the packed content
  // begins.
  marker(kDataName);
  out.append(reinterpret_cast<const char*>(packed.data()), packed_size);
  return out;
}

// Writes both lengths as given, without comparing them with the bytes that follow, so that a case
// can state lengths that do not fit.
std::string Block(uint32_t cipher_length, uint32_t plain_length, const std::string& cipher_bytes) {
  std::string out;
  AppendU32(&out, cipher_length);
  AppendU32(&out, plain_length);
  return out + cipher_bytes;
}

// Uses a new cipher for each call, so each block is encrypted from the same starting state and can
// be placed anywhere in a member. Pads like the helper above: 5 bytes become 16 and 29 become 32.
std::string EncryptBlock(const std::string& plain) {
  ItemCipher cipher(TestKeys(), ItemCipher::Direction::kEncrypt);
  std::string padded = plain;
  padded.resize((padded.size() + 15) / 16 * 16, '\0');
  std::string out(padded.size(), '\0');
  cipher.Process(reinterpret_cast<const uint8_t*>(padded.data()), padded.size(),
                 reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

TEST(RavoArchiveBlocks, BadBlocksFailTheMemberAndGoodOnesDecrypt) {
  const std::string hello = EncryptBlock("hello");
  const std::string world = EncryptBlock("world, this is longer than 16");
  struct Case {
    const char* what;
    std::string content;
    bool member_ok;
    std::string bytes;
  };
  // The broken cases aim at one rule each. The block of 17 really has 17 bytes, so it is not cut
  // short; 1048592 is 1 MiB plus 16 and thus still a multiple of 16; a plain length of 17 is one
  // more than 16 bytes can hold. In the last case 3 bytes stand where the two lengths need 8, and
  // the good block before them does not save the member.
  const Case cases[] = {
      {"no blocks: empty member", "", true, ""},
      {"one block", Block(16, 5, hello), true, "hello"},
      {"two blocks", Block(16, 5, hello) + Block(32, 29, world), true,
       "hello"
       "world, this is longer than 16"},
      {"cipher length not a multiple of 16", Block(17, 5, hello + "x"), false, ""},
      {"cipher length above 1 MiB", Block(1048592, 5, hello), false, ""},
      {"plain length above cipher length", Block(16, 17, hello), false, ""},
      {"block cut short", Block(32, 5, hello), false, ""},
      {"partial block header at the end", Block(16, 5, hello) + "abc", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    q2test::ScratchDir dir;
    const std::string dest = dir.Path("dest");
    fs::create_directories(dest);
    const std::string archive = dir.Write("b.q2x", EncryptedArchiveWithContent(c.content));
    Unpacked result = Unpack(archive, dest);
    // True in the broken cases too: only the member fails. As it is the sole member, no main file
    // is left to report.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(fs::exists(dest + "/member.bin"), c.member_ok);
    EXPECT_EQ(result.last, c.member_ok ? "member.bin" : "");
    if (c.member_ok) {
      EXPECT_EQ(q2test::ReadFileBytes(dest + "/member.bin"), c.bytes);
    }
  }
}

TEST(RavoArchiveMembers, FailedMemberIsDeletedAndOthersUnpack) {
  q2test::ScratchDir dir;
  const std::string dest = dir.Path("dest");
  fs::create_directories(dest);
  ArchiveWriter writer;
  writer.AddFile("bad.txt", "this member gets a broken checksum");
  writer.AddFile("main.txt", "m");
  std::string bytes = Finish(writer);
  // The marker is 8 bytes long, and the first member's stored bytes begin right after it.
  const size_t data = bytes.find("DATA\xFF\xFF\xFF\xFF") + 8;
  const uint32_t first_size =
      LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + kPlainFirstSizeAt);
  // A zlib stream ends with its checksum, so the text itself still inflates in full and the damage
  // shows only at the very end, after the output could already have been written.
  bytes[data + first_size - 1] ^= 0x01;  // last byte of the zlib checksum
  // A file of the failed member's name from an earlier unpacking goes too.
  dir.Write("dest/bad.txt", "stale");
  ZipExtendArchiver archiver;
  EXPECT_TRUE(archiver.Extract(dir.Write("c.q2x", bytes), 0, dest));
  EXPECT_EQ(Tree(dest), (std::set<std::string>{"main.txt"}));
  EXPECT_EQ(
      archiver.skipped(),
      std::vector<std::string>{"member 0 \"bad.txt\" skipped: its compressed data is damaged"});
}

TEST(RavoArchiveMembers, SymlinkInTheDestinationIsNotFollowed) {
  q2test::ScratchDir dir;
  const std::string dest = dir.Path("dest");
  fs::create_directories(dest);
  fs::create_directories(dir.Path("elsewhere"));
  fs::create_directory_symlink(dir.Path("elsewhere"), dest + "/linked_dir");
  // The target does not exist. Writing through the link would create it, so an empty elsewhere
  // proves that neither this link nor the folder link was followed.
  fs::create_symlink(dir.Path("elsewhere/target.txt"), dest + "/linked_file.txt");
  ArchiveWriter writer;
  writer.EnterDirectory("linked_dir");
  writer.AddFile("inner.txt", "evil");
  writer.LeaveDirectory();
  writer.AddFile("linked_file.txt", "evil");
  writer.AddFile("main.txt", "m");
  ZipExtendArchiver archiver;
  EXPECT_TRUE(archiver.Extract(dir.Write("s.q2x", Finish(writer)), 0, dest));
  EXPECT_TRUE(Tree(dir.Path("elsewhere")).empty());
  EXPECT_EQ(archiver.last_extracted(), "main.txt");
  // The numbers count entries of every kind: the folder is 0, inner.txt is 1 and leaving the
  // folder is 2, so the linked file is 3.
  EXPECT_EQ(archiver.skipped(),
            (std::vector<std::string>{
                "folder 0 \"linked_dir\" skipped: it cannot be made there (a file or a link is "
                "in the way)",
                "member 1 \"inner.txt\" skipped: it is inside a skipped folder",
                "member 3 \"linked_file.txt\" skipped: a link is in its place"}));
  // ExtractPackageFile says each on standard error with the archive (the
  // failed member's link went with the first unpacking: put it back).
  fs::remove(dest + "/linked_file.txt");
  fs::create_symlink(dir.Path("elsewhere/target.txt"), dest + "/linked_file.txt");
  testing::internal::CaptureStderr();
  size_t skipped = 0;
  ExtractPackageFile(dir.Path("s.q2x"), dest, ArchiveSecrets(), &skipped);
  const std::string err = testing::internal::GetCapturedStderr();
  // The same three as before. The folder link was never removed, so only the file link had to be
  // made again.
  EXPECT_EQ(skipped, 3u);
  EXPECT_NE(err.find(dir.Path("s.q2x") + ": member 3 \"linked_file.txt\" skipped: a link"),
            std::string::npos)
      << err;
}

TEST(RavoArchiveMembers, AnArchiveThatIsAFifoFailsWithoutWaiting) {
  q2test::ScratchDir dir;
  const std::string fifo = dir.Path("packed.q2x");
  // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
  // here, so an ordinary open would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir.Path("dest"));
  ZipExtendArchiver archiver;
  EXPECT_FALSE(archiver.Extract(fifo, 0, dir.Path("dest")));
  EXPECT_EQ(ExtractPackageFile(fifo, dir.Path("dest"), ArchiveSecrets()), dir.Path("dest") + "/");
}

TEST(RavoArchiveMembers, TwoArchivesIntoOneDestinationKeepBoth) {
  q2test::ScratchDir dir;
  const std::string dest = dir.Path("work");
  fs::create_directories(dest);
  // Written with the built-in secrets, because ExtractPackageFile falls back on those when it is
  // given only a folder.
  ArchiveWriter first(ArchiveKeysOf(SecretSettings()), SecretSettings().archive_pass_word);
  first.AddFile("one.xml", "1");
  ArchiveWriter second(ArchiveKeysOf(SecretSettings()), SecretSettings().archive_pass_word);
  second.AddFile("two.xml", "2");
  EXPECT_EQ(ExtractPackageFile(dir.Write("1.q2x", Finish(first)), dest), dest + "/one.xml");
  // The folder is passed with its slash this time; the path that comes back must still have just
  // one.
  EXPECT_EQ(ExtractPackageFile(dir.Write("2.q2x", Finish(second)), dest + "/"), dest + "/two.xml");
  // The second unpacking adds to the folder and does not clear what the first one put there.
  EXPECT_EQ(Tree(dest), (std::set<std::string>{"one.xml", "two.xml"}));
  // A rejected archive gives the destination itself, which no loader opens
  // as a file.
  EXPECT_EQ(ExtractPackageFile(dir.Write("bad.q2x", "not an archive"), dest), dest + "/");
  EXPECT_EQ(ExtractPackageFile(dir.Path("missing.q2x"), dest), dest + "/");
}

TEST(RavoArchiveMembers, ExtractPackageFileReadsWithTheSecretsOfTheWorkFolder) {
  q2test::ScratchDir dir;
  const std::string dest = dir.Path("work");
  fs::create_directories(dest);
  ArchiveWriter writer(ArchiveKeysOf(SecretSettings()), SecretSettings().archive_pass_word);
  writer.AddFile("main.xml", "x");
  const std::string archive = dir.Write("a.q2x", Finish(writer));
  SecretSettings own;
  ASSERT_TRUE(ReadSecretSettings(
      dir.Write("system.xml",
                "<system><archive_pass_word>zzzzzzzzzzzzz</archive_pass_word></system>"),
      &own));
  // Archive and destination are the same in both calls. Only the pass word carried by the
  // WorkFolder differs, so it alone decides between the refusal here and the main file below.
  EXPECT_EQ(ExtractPackageFile(archive, WorkFolder(dest, own)), dest + "/");
  EXPECT_EQ(ExtractPackageFile(archive, dest), dest + "/main.xml");  // the built-ins
}

// A truncated package: its sounds come first and its chart (the main file)
// last. Cut anywhere, it never hands back a member as the main file.
TEST_P(RavoArchiveTest, TruncatedArchiveGivesNoMainFile) {
  ArchiveWriter writer = MakeWriter(GetParam());
  writer.AddFile("a.wav", NoisyBytes(3000, 1));
  writer.AddFile("b.wav", NoisyBytes(3000, 2));
  writer.AddFile("main.bms", "#TITLE t\n#00111:01\n");
  const std::string full = Finish(writer);
  const size_t data = full.find("DATA\xFF\xFF\xFF\xFF");
  ASSERT_NE(data, std::string::npos);
  // The cuts fall inside the 8 byte marker, one byte after it, within a.wav, within b.wav, and one
  // byte before the end of the chart. The noise hardly deflates, so 2000 and 4000 do land in the
  // first and the second sound.
  for (size_t length : {data + 4, data + 9, data + 2000, data + 4000, full.size() - 1}) {
    SCOPED_TRACE(length);
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    const Unpacked result = Unpack(WriteArchive(full.substr(0, length)), dest_);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.last, "");
    EXPECT_TRUE(Tree(dest_).empty());  // refused before anything is written
  }
  // The uncut archive goes through the same steps, which shows that the refusals above come from
  // the cuts.
  const Unpacked whole = Unpack(WriteArchive(full), dest_);
  EXPECT_TRUE(whole.ok);
  EXPECT_EQ(whole.last, "main.bms");
}

// One member of zeros inflates about 1,000-fold in a plain archive: the
// bound in bytes and the bound as a ratio to the archive's size each stop
// it, remove its partial file, keep the members before it and fail the
// archive. (Encrypted content does not deflate: there only the byte bound
// can bind.)
TEST_P(RavoArchiveTest, WriteBoundsStopAnExplodingArchive) {
  ArchiveWriter writer = MakeWriter(GetParam());
  writer.AddFile("first.txt", "kept");
  writer.AddFile("zeros.bin", std::string(4 << 20, '\0'));
  writer.AddFile("main.txt", "main");
  const std::string archive = WriteArchive(Finish(writer));
  const uint64_t archive_size = fs::file_size(archive);
  // A bound of 0 is switched off. The content is 4 MiB and 8 bytes, so a total of 5 MiB lets it
  // through and 1 MiB does not. The ratio is multiplied by the archive's size: with a plain
  // archive of a few KiB, 100 times that stays well under 4 MiB.
  struct Case {
    const char* what;
    uint64_t max_total, max_ratio;
    bool ok;
  } cases[] = {
      {"no bound", 0, 0, true},
      {"total above the content", 5 << 20, 0, true},
      {"total below the content", 1 << 20, 0, false},
      {"ratio below the content", 0, 100, false},
      {"both, the ratio binding", 5 << 20, 100, false},
  };
  // Checks that the ratio cases can bind at all, before they are run. For an encrypted archive the
  // limit is the largest 64 bit value, as those cases are passed over below.
  ASSERT_LT(archive_size * 100, GetParam() ? UINT64_MAX : uint64_t{4} << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (GetParam() && c.max_ratio > 0) continue;
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    ZipExtendArchiver archiver;
    archiver.SetKey(TestKeys());
    archiver.set_pass_word(kTestPassWord);
    archiver.set_write_limits(c.max_total, c.max_ratio);
    EXPECT_EQ(archiver.Extract(archive, 2048, dest_), c.ok);
    if (c.ok) {
      EXPECT_EQ(archiver.last_extracted(), "main.txt");
      EXPECT_EQ(fs::file_size(dest_ + "/zeros.bin"), 4u << 20);
    } else {
      EXPECT_EQ(archiver.last_extracted(), "");
      // The member over the bound is gone and main.txt after it was never reached, so only
      // first.txt remains.
      EXPECT_EQ(Tree(dest_), (std::set<std::string>{"first.txt"}));
    }
  }
}

TEST(RavoArchiveMembers, ExtractPackageFileKeepsTheBoundsOfTheSettings) {
  q2test::ScratchDir dir;
  const std::string dest = dir.Path("work");
  fs::create_directories(dest);
  ArchiveWriter writer;  // plain: the content deflates
  writer.AddFile("big.bin", std::string(3 << 20, 'x'));
  writer.AddFile("main.xml", "x");
  const std::string archive = dir.Write("a.q2x", Finish(writer));
  EXPECT_EQ(SecretSettings().archive_max_ratio, 1000u);
  EXPECT_EQ(SecretSettings().archive_max_total_bytes, uint64_t{1} << 30);
  // Deflate shrinks a run of one byte by at most about 1,032 to 1, and the headers and second
  // member bring the archive as a whole under the built-in ratio of 1000.
  EXPECT_EQ(ExtractPackageFile(archive, dest), dest + "/main.xml");  // about 1,000-fold
  SecretSettings own;
  // Replaces system.xml and reads it into the same own, so each read sets the bounds for the
  // unpacking that follows it.
  const auto read = [&](const std::string& xml) {
    return ReadSecretSettings(dir.Write("system.xml", xml), &own);
  };
  // 100 times the archive's few KiB stops the 3 MiB member.
  ASSERT_TRUE(read("<system><archive_max_ratio>100</archive_max_ratio></system>"));
  EXPECT_EQ(ExtractPackageFile(archive, WorkFolder(dest, own)), dest + "/");
  EXPECT_FALSE(fs::exists(dest + "/big.bin"));
  ASSERT_TRUE(read("<system><archive_max_ratio>0</archive_max_ratio></system>"));
  // With the ratio switched off only the total in bytes is left, and 3 MiB is far below it.
  EXPECT_EQ(ExtractPackageFile(archive, WorkFolder(dest, own)), dest + "/main.xml");
  ASSERT_TRUE(
      read("<system><archive_max_ratio>0</archive_max_ratio><archive_max_total_bytes>"
           "1048576</archive_max_total_bytes></system>"));
  // Now the total alone binds: 1048576 bytes are 1 MiB, a third of big.bin.
  EXPECT_EQ(ExtractPackageFile(archive, WorkFolder(dest, own)), dest + "/");
}

// Bool() gives false and true, and the function turns them into the readable endings Plain and
// Encrypted in the test names.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, RavoArchiveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Encrypted" : "Plain";
                         });

}  // namespace
}  // namespace q2::ravo
