// Starting threads. The system may refuse a new thread (std::thread throws
// std::system_error when it is out of threads or memory for a stack); every
// place that starts one goes through StartThread and catches that error, so
// that the work carries on with the threads it has (or on the calling
// thread) or the one operation fails, and the program never terminates.
//
// The starter is replaceable so that tests can make the system refuse.
#pragma once

#include <functional>
#include <thread>

namespace q2 {

// Makes a thread that runs `body`. Throws std::system_error when the system
// refuses.
using ThreadStarter = std::thread (*)(std::function<void()> body);

// Starts a thread through the installed starter (std::thread by default).
std::thread StartThread(std::function<void()> body);

// The processors this process may run on (its affinity mask, which
// `taskset` and container limits narrow), at least 1: the number of worker
// threads that can run at once. Thread-safe.
unsigned UsableProcessors();

// Installs `starter` for the whole process; nullptr restores std::thread.
// Meant for tests, between runs of the code under test.
void SetThreadStarter(ThreadStarter starter);

}  // namespace q2
