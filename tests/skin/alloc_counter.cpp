#include "tests/skin/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool g_counting = false;
thread_local uint64_t g_count = 0;
}  // namespace

namespace q2 {
uint64_t AllocationCount() {
  return g_count;
}
CountAllocations::CountAllocations() {
  g_counting = true;
}
CountAllocations::~CountAllocations() {
  g_counting = false;
}
}  // namespace q2

void* operator new(std::size_t size) {
  if (g_counting) ++g_count;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
