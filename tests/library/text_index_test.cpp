/*
 * Checks that TextIndex numbers distinct texts from 0 in the order they are added, finds them
 * again by their full bytes, and keeps those numbers while it grows or is given the same text
 * twice.
 */
#include "library/text_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q2 {
namespace {

TEST(TextIndexTest, NumbersTextsInOrderAndFindsEachAfterGrowing) {
  TextIndex index;
  std::vector<std::string> texts = {"", "a", "ab", "/charts/song/chart.bms"};
  for (int i = 0; i < 5000; ++i) texts.push_back("/library/pack/song" + std::to_string(i));
  // Same bytes up to the last one, and texts holding NUL bytes.
  texts.push_back(std::string("x\0y", 3));
  // The length is given because a plain C string would end at the NUL, making both texts `x`.
  texts.push_back(std::string("x\0z", 3));
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(index.Add(texts[i]), i) << texts[i];
  }
  EXPECT_EQ(index.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(index.Find(texts[i]), i) << texts[i];
    EXPECT_EQ(index.Text(static_cast<uint32_t>(i)), texts[i]);
    // Adding again keeps the number and adds nothing.
    EXPECT_EQ(index.Add(texts[i]), i);
  }
  EXPECT_EQ(index.size(), texts.size());
  // Near misses: one past the last number added, a shared prefix, and the part before a NUL.
  for (const char* missing : {"b", "/library/pack/song5000", "/library/pack/song", "x"}) {
    EXPECT_EQ(index.Find(missing), TextIndex::kNone) << missing;
  }
}

TEST(TextIndexTest, EmptyIndexFindsNothingAndReserveKeepsTexts) {
  TextIndex index;
  EXPECT_EQ(index.Find(""), TextIndex::kNone);
  index.Add("first");
  index.Reserve(100000, 10);
  EXPECT_EQ(index.Find("first"), 0u);
  EXPECT_EQ(index.Add("second"), 1u);
  EXPECT_EQ(index.Text(1), "second");
}

}  // namespace
}  // namespace q2
