// Writer of the `ravo` package archive: exactly the layout the reader
// (ZipExtendArchiver) accepts. Used by the archive tool, the content
// generator and the tests; the game itself never writes archives.
//
// Layout written: header (version 1, flags, check text, no extra data),
// index, data. Encrypted archives set the encrypted flag, carry the pass
// word as their encrypted check text and encrypt every name and every data
// block (blocks of at most 1 MiB, zero padding). Plain archives carry no
// check text, so the pass word is never written in the clear.
//
// Names are stored as given (the writer does not refuse hostile names, so
// that the reader's checks can be exercised); PackArchive only ever stores
// single file-system names. The whole archive is built in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"

namespace q2::ravo {

class ArchiveWriter {
 public:
  // A plain archive.
  ArchiveWriter() = default;
  // An encrypted archive with `keys`; `pass_word` is the check text ("" =
  // none).
  ArchiveWriter(const ArchiveKeys& keys, std::string pass_word);

  // Directory entries: members added after EnterDirectory go into `name`
  // (relative to the current one) until the matching LeaveDirectory.
  void EnterDirectory(std::string_view name);
  void LeaveDirectory();
  // A file entry with `bytes` as its content.
  bool AddFile(std::string_view name, std::string_view bytes);

  // The finished archive. False (with a one-line reason) when a member could
  // not be compressed or encrypted, or when a section marker would occur
  // inside the header or index (the reader finds markers by searching).
  bool Finish(std::string* archive, std::string* error) const;

 private:
  struct Entry {
    uint32_t flags = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string name;
  };

  bool StoreItem(std::string_view plain, bool zero_pad, std::string* stored) const;

  std::optional<ArchiveKeys> keys_;
  std::string pass_word_;
  std::vector<Entry> entries_;
  std::string data_;
  bool failed_ = false;
  std::string failure_;
};

// Packs `inputs` into the archive `out_path`, as "q2tool pack" does: each
// input is a file (stored under its base name) or a directory (stored as a
// directory entry with its files and subdirectories, in name order;
// symbolic links to directories are not followed). The last input must be a
// regular file, the archive's main file: it is listed last, outside any
// directory entry, so ExtractPackageFile returns it. Encrypted with
// `secrets` when it has keys, else plain. False with a one-line reason.
bool PackArchive(const std::string& out_path, const std::vector<std::string>& inputs,
                 const ArchiveSecrets& secrets, std::string* error);

}  // namespace q2::ravo
