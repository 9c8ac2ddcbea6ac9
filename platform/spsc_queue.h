// A bounded single-producer, single-consumer queue without locks.
//
// Exactly one thread pushes and exactly one thread pops at any time (a role
// may move to another thread when the two are ordered, e.g. by a thread
// start or join). Neither side ever blocks or allocates: a push into a full
// queue fails and the caller decides what to do. Items come out in the order
// they went in.
#pragma once

#include <atomic>
#include <cstddef>

namespace q2 {

template <typename T, size_t Capacity>
class SpscQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                "capacity must be a power of two");

 public:
  static constexpr size_t kCapacity = Capacity;

  // Producer. False (and nothing stored) when the queue is full.
  bool TryPush(const T& item) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - producer_head_ == Capacity) {
      producer_head_ = head_.load(std::memory_order_acquire);
      if (tail - producer_head_ == Capacity) return false;
    }
    items_[tail & (Capacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer. The oldest item, or null when the queue is empty. The pointer
  // stays valid until Pop.
  const T* Front() {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == consumer_tail_) {
      consumer_tail_ = tail_.load(std::memory_order_acquire);
      if (head == consumer_tail_) return nullptr;
    }
    return &items_[head & (Capacity - 1)];
  }

  // Consumer. Removes the item Front returned; only after a non-null Front.
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Consumer. Moves the oldest item to `out`; false when empty.
  bool TryPop(T* out) {
    const T* front = Front();
    if (!front) return false;
    *out = *front;
    Pop();
    return true;
  }

 private:
  static constexpr size_t kLine = 64;

  // Written by the consumer, read by the producer.
  alignas(kLine) std::atomic<size_t> head_{0};
  // The producer's last view of head_ (producer only).
  alignas(kLine) size_t producer_head_ = 0;
  // Written by the producer, read by the consumer.
  alignas(kLine) std::atomic<size_t> tail_{0};
  // The consumer's last view of tail_ (consumer only).
  alignas(kLine) size_t consumer_tail_ = 0;
  alignas(kLine) T items_[Capacity];
};

}  // namespace q2
