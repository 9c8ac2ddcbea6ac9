/*
 * Replaces global operator new and delete with malloc and free, adding a count per thread. A
 * living CountAllocations object turns counting on for its own thread. The total is never reset,
 * so callers subtract two AllocationCount readings.
 */
#include "tests/skin/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Constant initialisation lets operator new read this without running an initialiser that might
// allocate.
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
  // This is a flag, not a depth: an inner object's end also stops an outer one's counting.
  g_counting = false;
}
}  // namespace q2

void* operator new(std::size_t size) {
  if (g_counting) ++g_count;
  // malloc(0) may return null, which would pass for failure here.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  // Forwarding counts an array once.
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
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_counting) ++g_count;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void* operator new(std::size_t size, std::align_val_t align) {
  if (g_counting) ++g_count;
  const std::size_t a = static_cast<std::size_t>(align);
  // The size is rounded up to a multiple of the alignment: 20 bytes at 16 become 32.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return operator new(size, align);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
