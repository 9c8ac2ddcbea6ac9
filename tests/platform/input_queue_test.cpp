#include <gtest/gtest.h>

#include <thread>

#include "platform/spsc_queue.h"

namespace q2 {
namespace {

TEST(SpscQueueTest, KeepsOrderAndRefusesWhenFull) {
  SpscQueue<int, 4> queue;
  EXPECT_EQ(queue.Front(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.TryPush(i));
  EXPECT_FALSE(queue.TryPush(99));
  int value = -1;
  ASSERT_TRUE(queue.TryPop(&value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(queue.TryPush(4));  // the freed place is usable again
  ASSERT_NE(queue.Front(), nullptr);
  EXPECT_EQ(*queue.Front(), 1);
  queue.Pop();
  for (int expected = 2; expected <= 4; ++expected) {
    ASSERT_TRUE(queue.TryPop(&value));
    EXPECT_EQ(value, expected);
  }
  EXPECT_FALSE(queue.TryPop(&value));
}

// A producer and a consumer thread at full speed through a small queue:
// every item arrives once, in order, whether the queue runs full or empty.
TEST(SpscQueueTest, ProducerAndConsumerThreadsLoseNothing) {
  struct Item {
    uint32_t sequence;
    uint32_t check;
  };
  SpscQueue<Item, 64> queue;
  constexpr uint32_t kItems = 200000;
  std::thread producer([&] {
    for (uint32_t i = 0; i < kItems;) {
      if (queue.TryPush(Item{i, i * 2654435761u})) ++i;
    }
  });
  uint32_t expected = 0;
  bool in_order = true;
  while (expected < kItems) {
    Item item;
    if (!queue.TryPop(&item)) continue;
    if (item.sequence != expected || item.check != expected * 2654435761u) in_order = false;
    ++expected;
  }
  producer.join();
  EXPECT_TRUE(in_order);
  Item extra;
  EXPECT_FALSE(queue.TryPop(&extra));
}

}  // namespace
}  // namespace q2
