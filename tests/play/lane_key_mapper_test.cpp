/*
 * Checks how raw input codes become lane presses and releases under a key assignment. The mapper
 * remembers what is held between calls, so changes must reach one mapper in time order. A lane
 * reports down with its first held code and up when the last is released, and one input change can
 * yield several lane changes or none.
 */
#include "play/lane_key_mapper.h"

#include <gtest/gtest.h>

#include "play/play_key_assign.h"

namespace q2 {
namespace {

// Takes the mapper by reference because its held state must carry from one change to the next; the
// output gathers in call order.
std::vector<LaneChange> Feed(LaneKeyMapper& mapper, std::vector<InputChange> changes) {
  std::vector<LaneChange> out;
  for (const InputChange& c : changes) mapper.Map(c, &out);
  return out;
}

std::string Describe(const std::vector<LaneChange>& changes) {
  std::string text;
  for (const LaneChange& c : changes) {
    text += std::to_string(c.ms) + " " + std::to_string(c.side) + ":" + std::to_string(c.lane) +
            (c.down ? " down; " : " up; ");
  }
  return text;
}

TEST(LaneKeyMapperTest, ALaneIsDownWhileAnyOfItsCodesIs) {
  PlayKeyAssign keys;
  keys.side1_codes[1] = {30, 282, -1, -1};
  keys.side1_codes[2] = {31, -1, 44, -1};  // a negative code ends the list
  keys.side2_codes[2] = {31, -1, -1, -1};  // one code on two lanes
  LaneKeyMapper mapper(keys);
  // Lane 1:1 goes down at 10 with code 30 and stays down at 15 because 282 is still held, so its
  // release comes at 20. Code 31 drives two lanes and gives two changes with the same time, side 1
  // first.
  EXPECT_EQ(Describe(Feed(mapper, {{10, 30, true},
                                   {12, 282, true},  // already down: nothing
                                   {15, 30, false},  // still held by 282
                                   {20, 282, false},
                                   {30, 44, true},  // after the end of the list
                                   {40, 31, true},
                                   {50, 31, false},
                                   {60, 99, true},       // not assigned
                                   {70, 5000, true}})),  // not a code
            "10 1:1 down; 20 1:1 up; 40 1:2 down; 40 2:2 down; 50 1:2 up; 50 2:2 up; ");
}

TEST(LaneKeyMapperTest, AnEmptyAssignmentNeverPresses) {
  PlayKeyAssign keys;
  LaneKeyMapper mapper(keys);
  std::vector<InputChange> all;
  // Presses each code once and releases none, so a lane tied by mistake to an unset slot would
  // show up as a press.
  for (int code = 0; code < kInputCodeCount; ++code) all.push_back({1, code, true});
  EXPECT_TRUE(Feed(mapper, all).empty());
}

}  // namespace
}  // namespace q2
