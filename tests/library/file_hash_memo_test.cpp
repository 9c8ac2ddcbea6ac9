#include "library/file_hash_memo.h"

#include <gtest/gtest.h>

#include "base/sha1.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// A file just written has times too close to the moment it is hashed to be
// remembered: a rewrite in the same clock tick (same size) still gives the
// new bytes' hash.
TEST(FileHashMemo, AFileChangedRightAfterItsHashGivesItsNewHash) {
  q2test::ScratchDir dir;
  const std::string path = dir.Write("a.bms", "#TITLE one\n");
  FileHashMemo memo;
  EXPECT_EQ(memo.Sha1OfFile(path), Sha1OfText("#TITLE one\n"));
  dir.Write("a.bms", "#TITLE two\n");
  EXPECT_EQ(memo.Sha1OfFile(path), Sha1OfText("#TITLE two\n"));
  EXPECT_EQ(memo.Sha1OfFile(dir.Path("missing.bms")), Sha1OfFile(dir.Path("missing.bms")));
}

}  // namespace
}  // namespace q2
