// Diagnostic trace lines of the engine ("DSInit: OK\n", "BMSPlayData::Load\n").
// No behaviour depends on them: they go to standard error only when the
// environment variable QUOREL2_TRACE is set, and are discarded otherwise.
// Never pass a secret (archive keys, seal salts) to these functions.
#pragma once

namespace q2 {

// printf-style; the text should end in "\n" as every trace line does.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when trace lines are being written (lets callers skip costly formatting).
bool DebugTraceEnabled();

}  // namespace q2
