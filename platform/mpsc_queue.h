// A bounded multi-producer, single-consumer queue without locks.
//
// Any number of threads push at once; exactly one thread pops at any time.
// Neither side blocks, waits for the other or allocates: a push into a full
// queue fails and the caller decides what to do. Each cell carries a
// sequence number that tells whose turn it is (the producer that claimed it
// or the consumer), so a producer that stalls between claiming a cell and
// filling it holds back only the consumer's view of the cells after it.
// Items from one producer come out in the order that producer pushed them.
#pragma once

#include <atomic>
#include <cstddef>

namespace q2 {

template <typename T, size_t Capacity>
class MpscQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                "capacity must be a power of two");

 public:
  static constexpr size_t kCapacity = Capacity;

  MpscQueue() {
    for (size_t i = 0; i < Capacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }
  MpscQueue(const MpscQueue&) = delete;
  MpscQueue& operator=(const MpscQueue&) = delete;

  // Any thread. False (and nothing stored) when the queue is full.
  bool TryPush(const T& item) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[tail & (Capacity - 1)];
      const size_t sequence = cell.sequence.load(std::memory_order_acquire);
      const auto lag = static_cast<std::ptrdiff_t>(sequence - tail);
      if (lag == 0) {
        if (tail_.compare_exchange_weak(tail, tail + 1, std::memory_order_relaxed)) {
          cell.item = item;
          cell.sequence.store(tail + 1, std::memory_order_release);
          return true;
        }
      } else if (lag < 0) {
        return false;  // the consumer has not freed this cell yet: full
      } else {
        tail = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // Consumer. Moves the oldest item to `out`; false when none is ready.
  bool TryPop(T* out) {
    Cell& cell = cells_[head_ & (Capacity - 1)];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    if (sequence != head_ + 1) return false;
    *out = cell.item;
    cell.sequence.store(head_ + Capacity, std::memory_order_release);
    ++head_;
    return true;
  }

 private:
  static constexpr size_t kLine = 64;
  struct Cell {
    std::atomic<size_t> sequence;
    T item;
  };

  alignas(kLine) std::atomic<size_t> tail_{0};
  alignas(kLine) size_t head_ = 0;  // consumer only
  alignas(kLine) Cell cells_[Capacity];
};

}  // namespace q2
