// A full disk for the database files, without a mount: a SQLite file layer
// over the usual one, under which every file whose path starts with a given
// prefix behaves as on a file system with no free block left. A write within
// the file's present size succeeds (those blocks are the file's own); a write
// or truncation that would make it grow fails with SQLITE_FULL, which is
// what SQLite makes of ENOSPC. Files outside the prefix are untouched.
//
// The layer becomes SQLite's default the first time SetDiskFull runs, so it
// must run before the connections under test are opened. Thread-safe.
#pragma once

#include <string>

namespace q2test {

// Files under `prefix` are on a full disk from now on; "" frees the disk.
void SetDiskFull(const std::string& prefix);

}  // namespace q2test
