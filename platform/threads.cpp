/*
 * Starts threads through a replaceable process-wide function pointer and counts the processors
 * available to this process.
 */
#include "platform/threads.h"

#include <sched.h>

#include <atomic>

namespace q2 {
namespace {

std::thread StartStdThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

std::atomic<ThreadStarter> g_starter{&StartStdThread};

}  // namespace

std::thread StartThread(std::function<void()> body) {
  return g_starter.load(std::memory_order_acquire)(std::move(body));
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  // Reached when the affinity mask cannot be read, for example when the system has more processors
  // than cpu_set_t holds; hardware_concurrency may itself return 0.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void SetThreadStarter(ThreadStarter starter) {
  g_starter.store(starter ? starter : &StartStdThread, std::memory_order_release);
}

}  // namespace q2
