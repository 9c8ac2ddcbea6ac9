/*
 * Writes printf-style trace lines to standard error, one caller at a time.
 */
#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace q2 {
namespace {
std::mutex g_trace_mutex;
}

bool DebugTraceEnabled() {
  // Read once, on the first call; later changes to the environment have no effect.
  static const bool enabled = std::getenv("QUOREL2_TRACE") != nullptr;
  return enabled;
}

void DebugTrace(const char* format, ...) {
  if (!DebugTraceEnabled()) return;
  std::lock_guard<std::mutex> lock(g_trace_mutex);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace q2
