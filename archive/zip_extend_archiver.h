// Reader of the `ravo` package archive (layout in archive_format.h) and the
// system's single entry point for packed files, ExtractPackageFile.
//
// Members are inflated and decrypted in memory, streaming, and written
// straight to their place under the destination; nothing else is written.
// Every name and directory path of the archive is checked before use: one
// that would reach outside the destination (absolute, "..", a drive letter,
// a separator inside a file name) is skipped, together with the files
// listed inside a skipped directory, and the other members still unpack.
// Sizes and counts are checked against the archive's length before anything
// is allocated. A member that fails (bad stream, bad block, truncated data)
// is deleted; the others still unpack.
//
// An archive that ends before the stored data of every member it declares
// (a truncated download or copy) is refused as a whole before anything is
// written. What one archive may write is bounded (set_write_limits): past the
// bound the member being written fails, its partial file is removed and the
// archive fails, so a small archive cannot fill the disk.
//
// Main thread or any single thread: an archiver is not shared between
// threads, and it never changes the process's current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace q2::ravo {

struct ArchiveEntry {
  bool is_directory = false;
  // File entry: position of the stored data after the data marker.
  // Directory entry: kLeaveDirectoryOffset to leave, anything else to enter.
  uint32_t offset = 0;
  uint32_t size = 0;          // stored bytes (file entries)
  uint32_t reserved = 0;      // encrypted archives only; kept, not used
  std::string name;           // decrypted, cut at the first zero byte
  bool name_readable = true;  // false when an encrypted name did not decrypt

  // A directory entry that leaves the current directory.
  bool leaves_directory() const {
    return is_directory && (offset == kLeaveDirectoryOffset || size != 0);
  }
};

class ZipExtendArchiver {
 public:
  ZipExtendArchiver() = default;
  virtual ~ZipExtendArchiver();
  ZipExtendArchiver(const ZipExtendArchiver&) = delete;
  ZipExtendArchiver& operator=(const ZipExtendArchiver&) = delete;

  // Turns on decryption. Archives whose header carries the encrypted flag
  // need it; archives written plain are still read plain.
  void SetKey(const ArchiveKeys& keys);
  // The expected check text of the header (compared when the archive has one).
  void set_pass_word(std::string pass_word) { pass_word_ = std::move(pass_word); }

  // The most all members of one archive may write together: `max_total`
  // bytes, and `max_ratio` times the archive file's own size (0 = no such
  // bound). Defaults: 1 GiB and 1,000 times.
  void set_write_limits(uint64_t max_total, uint64_t max_ratio) {
    max_total_ = max_total;
    max_ratio_ = max_ratio;
  }

  // Unpacks every member of `archive_path` into `destination` (an existing
  // directory; "" = the current directory). `buffer_size` is the inflate
  // output chunk in bytes (0 = 1024). False when the archive cannot be read
  // or is rejected (wrong marker, version, missing key, pass word mismatch,
  // malformed header or index, stored data of a member past the end of the
  // file, file members but no data section) or the destination is not a
  // directory; nothing is written then. False also when the write bound is
  // passed: the members before stay, the one being written is removed, and
  // last_extracted() is "". True otherwise, even when members failed.
  bool Extract(const std::string& archive_path, size_t buffer_size, const std::string& destination);

  const std::vector<ArchiveEntry>& entries() const { return entries_; }
  // The name of the last file entry extracted successfully ("" if none).
  const std::string& last_extracted() const { return last_extracted_; }
  // One line per member the last Extract skipped or that failed, in index
  // order: "member 3 \"../a.bms\" skipped: its name leaves the destination"
  // (members of encrypted archives are named by their number only). A file
  // inside a skipped folder has its own line.
  const std::vector<std::string>& skipped() const { return skipped_; }
  bool header_bit31() const { return header_bit31_; }
  const std::string& extra_data() const { return extra_data_; }

 private:
  class Source;

  void Reset();
  bool ReadHeader(Source& source, bool* decrypt);
  bool ReadIndex(Source& source, bool decrypt);
  bool DecryptItem(const std::string& cipher, std::string* plain);
  // False with the reason in `failure` when the member cannot be unpacked.
  bool ExtractEntry(Source& source, const ArchiveEntry& entry, size_t entry_index,
                    uint64_t position, const std::string& output_path, std::string* failure);
  void Skip(size_t index, const ArchiveEntry& entry, const std::string& reason);

  std::vector<ArchiveEntry> entries_;
  std::string pass_word_;
  std::optional<ArchiveKeys> keys_;
  std::unique_ptr<ItemCipher> decryptor_;  // set while reading an encrypted archive
  bool header_bit31_ = false;
  std::string extra_data_;
  size_t buffer_size_ = 1024;
  std::string last_extracted_;
  std::vector<std::string> skipped_;
  uint64_t max_total_ = uint64_t{1} << 30;
  uint64_t max_ratio_ = 1000;
  uint64_t write_budget_ = 0;  // bytes the rest of the current archive may write
  bool over_budget_ = false;
};

// True when `name` may be created as a file in the current directory of the
// unpacking: not empty, not "." or "..", no '/' or '\', no drive letter.
bool IsSafeMemberName(const std::string& name);

// Splits a directory entry's path at '/' and '\' into the components to
// enter. False when it is empty, absolute, starts with a drive letter or has
// a ".." component ("." and empty components are dropped).
bool SplitSafeDirectoryPath(const std::string& path, std::vector<std::string>* components);

}  // namespace q2::ravo

namespace q2 {

// Unpacks a packed file (a "q2x"/"q2s" archive) into `destination` (the work
// directory) with `secrets` (the system's archive settings, read by the
// caller; library/package_file.h has the form that reads them) and returns
// the path to use
// instead of the archive: destination + "/" + the last file extracted, or
// destination + "/" alone when nothing was extracted or the archive was
// rejected, which callers then fail to load as a file. The caller clears the
// destination when done. Each skipped or failed member is said on standard
// error ("<archive>: member 3 ... skipped: <reason>"); `skipped` (when given)
// receives their number.
std::string ExtractPackageFile(const std::string& archive_path, const std::string& destination,
                               const ravo::ArchiveSecrets& secrets, size_t* skipped = nullptr);

}  // namespace q2
