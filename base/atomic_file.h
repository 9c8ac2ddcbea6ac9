// Replacing a file so that a reader, or a crash, sees either the whole old
// file or the whole new one: the bytes go to a temporary file in the same
// folder, are flushed to the disk and then renamed over the target. A write
// that fails anywhere removes its temporary file and leaves the old file as
// it was. Thread-safe (each call uses its own temporary file).
#pragma once

#include <string>
#include <string_view>

namespace q2 {

// Writes `bytes` as the file `path` (created when missing; an existing
// file keeps its permission bits, a new one gets 0644 less the umask).
// False, with a reason ("path: what failed: errno text") in `*error` when
// given, when the folder does not exist or is not writable, the disk is
// full or the rename fails; the old file is then untouched.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

}  // namespace q2
