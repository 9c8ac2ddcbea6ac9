#include "platform/threads.h"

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

void SetThreadStarter(ThreadStarter starter) {
  g_starter.store(starter ? starter : &StartStdThread, std::memory_order_release);
}

}  // namespace q2
