// Counts the allocations made on the current thread while a CountAllocations
// object lives (the test binary replaces the global operator new).
#pragma once

#include <cstdint>

namespace q2 {

uint64_t AllocationCount();

class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
};

}  // namespace q2
