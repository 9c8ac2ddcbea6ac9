#include "archive/zip_extend_archiver.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/paths.h"
#include "platform/trace.h"

namespace q2::ravo {

// Positioned reads of the archive file; every read is checked against the
// file's length, so no size field can make a read run past the end.
class ZipExtendArchiver::Source {
 public:
  Source() = default;
  ~Source() {
    if (fd_ >= 0) close(fd_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  bool Open(const std::string& path) {
    // O_NONBLOCK: an archive name that is a FIFO fails at once below
    // instead of waiting for a writer (it has no effect on regular files).
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return false;
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }

  uint64_t size() const { return size_; }
  uint64_t position() const { return position_; }
  uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }

  bool ReadAt(uint64_t at, void* buffer, size_t length) const {
    if (at > size_ || length > size_ - at) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    while (length > 0) {
      ssize_t n = pread(fd_, out, length, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      at += static_cast<uint64_t>(n);
      length -= static_cast<size_t>(n);
    }
    return true;
  }

  bool ReadU32(uint32_t* value) {
    uint8_t b[4];
    if (!ReadAt(position_, b, 4)) return false;
    position_ += 4;
    *value = LoadU32(b);
    return true;
  }

  bool ReadBytes(uint32_t length, std::string* out) {
    if (length > remaining()) return false;
    out->resize(length);
    if (!ReadAt(position_, out->data(), length)) return false;
    position_ += length;
    return true;
  }

  // Finds the first occurrence of the section marker from the file's first
  // byte and positions the reader right after it. Fails when the marker is
  // missing or is the file's last eight bytes.
  bool FindMarker(std::string_view name) {
    const Marker marker = MakeMarker(name);
    constexpr size_t kChunk = 1 << 16;
    constexpr size_t kOverlap = marker.size() - 1;
    std::vector<uint8_t> buffer(kChunk + kOverlap);
    uint64_t base = 0;  // file offset of buffer[0]
    size_t kept = 0;
    while (base + kept < size_) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size_ - (base + kept)));
      if (!ReadAt(base + kept, buffer.data() + kept, want)) return false;
      const size_t have = kept + want;
      auto end = buffer.begin() + static_cast<std::ptrdiff_t>(have);
      auto it = std::search(buffer.begin(), end, marker.begin(), marker.end());
      if (it != end) {
        const uint64_t after = base + static_cast<uint64_t>(it - buffer.begin()) + marker.size();
        if (after >= size_) return false;
        position_ = after;
        return true;
      }
      const size_t keep = std::min(kOverlap, have);
      std::memmove(buffer.data(), buffer.data() + have - keep, keep);
      base += have - keep;
      kept = keep;
    }
    return false;
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

namespace {

std::string CutAtZero(std::string text) {
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

bool StartsWithDriveLetter(const std::string& text) {
  return text.size() >= 2 &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         text[1] == ':';
}

// Buffered writer of one member file, within the bytes the archive may
// still write (`budget`, taken down as bytes are accepted).
class MemberSink {
 public:
  MemberSink(int fd, uint64_t* budget) : fd_(fd), budget_(budget) { buffer_.reserve(kCapacity); }

  bool Append(const uint8_t* data, size_t length) {
    if (length > *budget_) {
      over_budget_ = true;
      return false;
    }
    *budget_ -= length;
    while (length > 0) {
      const size_t take = std::min(length, kCapacity - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + take);
      data += take;
      length -= take;
      if (buffer_.size() == kCapacity && !Flush()) return false;
    }
    return true;
  }

  bool Flush() {
    const uint8_t* p = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0) {
      ssize_t n = write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        write_error_ = n < 0 ? errno : ENOSPC;
        return false;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    buffer_.clear();
    return true;
  }

  bool over_budget() const { return over_budget_; }
  // The errno of a failed write (0: none failed).
  int write_error() const { return write_error_; }

 private:
  static constexpr size_t kCapacity = 1 << 18;
  int fd_;
  uint64_t* budget_;
  bool over_budget_ = false;
  int write_error_ = 0;
  std::vector<uint8_t> buffer_;
};

// Splits the inflated content of an encrypted member into its blocks
// (cipher length C, plain length P, C cipher bytes), decrypts each and hands
// the plain bytes on. Holds at most one block (C <= kMaxCipherBlock).
class BlockDecoder {
 public:
  BlockDecoder(ItemCipher* cipher, MemberSink* sink) : cipher_(cipher), sink_(sink) {}

  bool Feed(const uint8_t* data, size_t length) {
    while (length > 0) {
      if (header_have_ < sizeof header_) {
        const size_t take = std::min(length, sizeof header_ - header_have_);
        std::memcpy(header_ + header_have_, data, take);
        header_have_ += take;
        data += take;
        length -= take;
        if (header_have_ == sizeof header_ && !StartBlock()) return false;
        continue;
      }
      const size_t take = std::min(length, cipher_length_ - block_have_);
      std::memcpy(block_.data() + block_have_, data, take);
      block_have_ += take;
      data += take;
      length -= take;
      if (block_have_ == cipher_length_ && !FinishBlock()) return false;
    }
    return true;
  }

  // True when the content ended on a block boundary.
  bool AtBlockBoundary() const { return header_have_ == 0; }

 private:
  bool StartBlock() {
    cipher_length_ = LoadU32(header_);
    plain_length_ = LoadU32(header_ + 4);
    if (cipher_length_ % kCipherBlockAlign != 0) {
      DebugTrace("data size must be multiple of 16\n");
      return false;
    }
    // A block longer than the format allows, or one claiming more plain bytes
    // than it carries, is corrupt.
    if (cipher_length_ > kMaxCipherBlock || plain_length_ > cipher_length_) return false;
    if (block_.size() < cipher_length_) block_.resize(cipher_length_);
    if (plain_.size() < cipher_length_) plain_.resize(cipher_length_);
    block_have_ = 0;
    return cipher_length_ > 0 ? true : FinishBlock();
  }

  bool FinishBlock() {
    header_have_ = 0;
    if (!cipher_->Process(block_.data(), cipher_length_, plain_.data())) return false;
    const size_t padded = (static_cast<size_t>(plain_length_) + kCipherBlockAlign - 1) /
                          kCipherBlockAlign * kCipherBlockAlign;
    const size_t keep = cipher_length_ - (padded - plain_length_);
    bool ok = sink_->Append(plain_.data(), keep);
    OPENSSL_cleanse(plain_.data(), cipher_length_);
    return ok;
  }

  ItemCipher* cipher_;
  MemberSink* sink_;
  uint8_t header_[8] = {};
  size_t header_have_ = 0;
  uint32_t cipher_length_ = 0;
  uint32_t plain_length_ = 0;
  std::vector<uint8_t> block_;
  std::vector<uint8_t> plain_;
  size_t block_have_ = 0;
};

// Creates (or finds) each component below `base` as a real directory; a
// component that exists as anything else (a file, a symbolic link) stops
// the walk.
bool MakeDirectories(std::string base, const std::vector<std::string>& components) {
  for (const std::string& component : components) {
    base += '/';
    base += component;
    if (mkdir(base.c_str(), 0755) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

std::string JoinPath(const std::string& base, const std::vector<std::string>& components) {
  std::string path = base;
  for (const std::string& component : components) {
    path += '/';
    path += component;
  }
  return path;
}

// A failed member leaves no file of its name behind.
void RemoveFailedMember(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    unlink(path.c_str());
  }
}

}  // namespace

bool IsSafeMemberName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string::npos) return false;
  return !StartsWithDriveLetter(name);
}

bool SplitSafeDirectoryPath(const std::string& path, std::vector<std::string>* components) {
  components->clear();
  if (path.empty() || path[0] == '/' || path[0] == '\\' || StartsWithDriveLetter(path)) {
    return false;
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    if (component == "..") return false;
    if (!component.empty() && component != ".") components->push_back(std::move(component));
    start = end + 1;
  }
  return !components->empty();
}

ZipExtendArchiver::~ZipExtendArchiver() {
  Reset();
  OPENSSL_cleanse(pass_word_.data(), pass_word_.size());
}

void ZipExtendArchiver::Reset() {
  entries_.clear();
  header_bit31_ = false;
  extra_data_.clear();
  last_extracted_.clear();
  skipped_.clear();
  decryptor_.reset();
}

void ZipExtendArchiver::SetKey(const ArchiveKeys& keys) {
  keys_ = keys;
}

bool ZipExtendArchiver::DecryptItem(const std::string& cipher, std::string* plain) {
  if (!decryptor_ || cipher.size() % kCipherBlockAlign != 0) return false;
  plain->resize(cipher.size());
  return decryptor_->Process(reinterpret_cast<const uint8_t*>(cipher.data()), cipher.size(),
                             reinterpret_cast<uint8_t*>(plain->data()));
}

bool ZipExtendArchiver::ReadHeader(Source& source, bool* decrypt) {
  uint32_t version = 0, flags = 0, check_length = 0, extra_length = 0;
  if (!source.FindMarker(kHeaderName) || !source.ReadU32(&version) || version != kArchiveVersion ||
      !source.ReadU32(&flags)) {
    return false;
  }
  header_bit31_ = (flags & kHeaderFlagBit31) != 0;
  const bool encrypted = (flags & kHeaderFlagEncrypted) != 0;
  if (encrypted && !keys_) return false;
  // Only archives written encrypted are decrypted: a plain archive keeps its
  // plain layout whether or not a key is configured.
  *decrypt = encrypted;
  if (*decrypt) decryptor_ = std::make_unique<ItemCipher>(*keys_, ItemCipher::Direction::kDecrypt);

  if (!source.ReadU32(&check_length)) return false;
  if (check_length > 0) {
    std::string stored, check;
    if (!source.ReadBytes(check_length, &stored)) return false;
    if (*decrypt) {
      if (!DecryptItem(stored, &check)) return false;
    } else {
      check = std::move(stored);
    }
    check = CutAtZero(std::move(check));
    const bool match = check == pass_word_;
    OPENSSL_cleanse(check.data(), check.size());
    if (!match) return false;
  }

  if (!source.ReadU32(&extra_length)) return false;
  if (extra_length == 0) return true;
  uint32_t drop = 0;
  if (*decrypt && !source.ReadU32(&drop)) return false;
  std::string stored;
  if (!source.ReadBytes(extra_length, &stored)) return false;
  if (*decrypt) {
    if (!DecryptItem(stored, &extra_data_)) return false;
    extra_data_.resize(extra_data_.size() - std::min<size_t>(drop, extra_data_.size()));
  } else {
    extra_data_ = std::move(stored);
  }
  return true;
}

bool ZipExtendArchiver::ReadIndex(Source& source, bool decrypt) {
  uint32_t count = 0;
  if (!source.FindMarker(kIndexName) || !source.ReadU32(&count)) return false;
  // Every entry takes at least its fixed fields: a count the file cannot
  // hold is a corrupt index, refused before anything is allocated for it.
  const uint64_t fixed_size = decrypt ? 20 : 16;
  if (count > source.remaining() / fixed_size) return false;
  entries_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    ArchiveEntry entry;
    uint32_t flags = 0, name_length = 0;
    if (!source.ReadU32(&flags) || !source.ReadU32(&entry.offset) || !source.ReadU32(&entry.size)) {
      return false;
    }
    if (decrypt && !source.ReadU32(&entry.reserved)) return false;
    if (!source.ReadU32(&name_length)) return false;
    std::string stored;
    if (!source.ReadBytes(name_length, &stored)) return false;
    entry.is_directory = (flags & kEntryFlagDirectory) != 0;
    if (decrypt) {
      std::string plain;
      entry.name_readable = DecryptItem(stored, &plain);
      entry.name = entry.name_readable ? CutAtZero(std::move(plain)) : std::string();
    } else {
      entry.name = CutAtZero(std::move(stored));
    }
    entries_.push_back(std::move(entry));
  }
  return true;
}

bool ZipExtendArchiver::Extract(const std::string& archive_path, size_t buffer_size,
                                const std::string& destination) {
  Reset();
  buffer_size_ = buffer_size > 0 ? buffer_size : 1024;
  const std::string base =
      destination.empty() ? std::string(".") : NormalizeSeparators(destination);
  struct stat st;
  if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    DebugTrace("ZipExtendArchiver: destination is not a directory\n");
    return false;
  }
  Source source;
  bool decrypt = false;
  if (!source.Open(ResolvePath(archive_path)) || !ReadHeader(source, &decrypt) ||
      !ReadIndex(source, decrypt)) {
    DebugTrace("ZipExtendArchiver: archive rejected\n");
    Reset();
    return false;
  }
  const bool has_files = std::any_of(entries_.begin(), entries_.end(),
                                     [](const ArchiveEntry& e) { return !e.is_directory; });
  if (!source.FindMarker(kDataName)) {
    if (!has_files) return true;
    DebugTrace("ZipExtendArchiver: archive ends before its data\n");
    Reset();
    return false;
  }
  const uint64_t data_start = source.position();
  // A file that ends before the stored data of every member is complete is
  // a truncated archive: refused whole, so no member of it is taken for the
  // main file.
  for (const ArchiveEntry& entry : entries_) {
    if (!entry.is_directory && (entry.offset > source.size() - data_start ||
                                entry.size > source.size() - data_start - entry.offset)) {
      DebugTrace("ZipExtendArchiver: archive ends inside its members\n");
      Reset();
      return false;
    }
  }
  write_budget_ = max_total_ > 0 ? max_total_ : UINT64_MAX;
  if (max_ratio_ > 0) {
    const uint64_t by_ratio =
        source.size() > UINT64_MAX / max_ratio_ ? UINT64_MAX : source.size() * max_ratio_;
    write_budget_ = std::min(write_budget_, by_ratio);
  }
  over_budget_ = false;

  // The directory the unpacking is in, as components below `base`. A
  // directory entry is one frame; leaving pops it and never goes above
  // `base`. A frame that could not be entered safely is "skipped": the files
  // listed inside it are skipped too.
  struct Frame {
    size_t added = 0;
    bool skipped = false;
  };
  std::vector<std::string> current;
  std::vector<Frame> frames;
  size_t skipped_frames = 0;

  for (size_t i = 0; i < entries_.size(); ++i) {
    const ArchiveEntry& entry = entries_[i];
    if (entry.is_directory) {
      if (entry.leaves_directory()) {
        if (frames.empty()) continue;
        const Frame frame = frames.back();
        frames.pop_back();
        if (frame.skipped) {
          --skipped_frames;
        } else {
          current.resize(current.size() - frame.added);
        }
        continue;
      }
      std::vector<std::string> components;
      const char* reason = nullptr;
      if (skipped_frames > 0) {
        reason = "it is inside a skipped folder";
      } else if (!entry.name_readable) {
        reason = "its name does not decrypt";
      } else if (!SplitSafeDirectoryPath(entry.name, &components)) {
        reason = "its path leaves the destination";
      } else if (!MakeDirectories(JoinPath(base, current), components)) {
        reason = "it cannot be made there (a file or a link is in the way)";
      }
      if (!reason) {
        frames.push_back(Frame{components.size(), false});
        current.insert(current.end(), components.begin(), components.end());
      } else {
        DebugTrace("ZipExtendArchiver: directory entry %zu skipped\n", i);
        Skip(i, entry, reason);
        frames.push_back(Frame{0, true});
        ++skipped_frames;
      }
      continue;
    }
    const char* reason = nullptr;
    if (skipped_frames > 0) {
      reason = "it is inside a skipped folder";
    } else if (!entry.name_readable) {
      reason = "its name does not decrypt";
    } else if (!IsSafeMemberName(entry.name)) {
      reason = "its name leaves the destination";
    }
    if (reason) {
      DebugTrace("ZipExtendArchiver: file entry %zu skipped\n", i);
      Skip(i, entry, reason);
      continue;
    }
    const std::string output_path = JoinPath(base, current) + "/" + entry.name;
    std::string failure;
    if (ExtractEntry(source, entry, i, data_start + entry.offset, output_path, &failure)) {
      last_extracted_ = entry.name;
    } else {
      Skip(i, entry, failure);
      RemoveFailedMember(output_path);
      if (over_budget_) {
        DebugTrace("ZipExtendArchiver: write bound passed\n");
        last_extracted_.clear();
        decryptor_.reset();
        return false;
      }
    }
  }
  decryptor_.reset();
  return true;
}

void ZipExtendArchiver::Skip(size_t index, const ArchiveEntry& entry, const std::string& reason) {
  // Names of encrypted archives are decrypted content: only the entry's
  // number is said for them.
  std::string member = (entry.is_directory ? "folder " : "member ") + std::to_string(index);
  if (!decryptor_ && entry.name_readable) member += " \"" + entry.name.substr(0, 200) + "\"";
  skipped_.push_back(member + " skipped: " + reason);
}

bool ZipExtendArchiver::ExtractEntry(Source& source, const ArchiveEntry& entry, size_t entry_index,
                                     uint64_t position, const std::string& output_path,
                                     std::string* failure) {
  // Names of encrypted archives are decrypted content: the trace names the
  // entry by its number instead.
  if (decryptor_) {
    DebugTrace("[uncomp](entry %zu)\n", entry_index);
  } else {
    DebugTrace("[uncomp]%s\n", entry.name.c_str());
  }
  DebugTrace("zlib uncompress: ");
  if (position > source.size() || entry.size > source.size() - position) {
    DebugTrace("NG(stored data outside the archive)\n");
    *failure = "its stored data lies outside the archive";
    return false;
  }
  const int fd =
      open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    DebugTrace("NG(file open failed)\n");
    *failure = errno == ELOOP ? std::string("a link is in its place")
                              : std::string("it cannot be created: ") + std::strerror(errno);
    return false;
  }
  MemberSink sink(fd, &write_budget_);
  BlockDecoder decoder(decryptor_.get(), &sink);
  bool stream_damaged = false;

  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  bool ok = inflateInit(&stream) == Z_OK;
  if (ok) {
    std::vector<uint8_t> in(std::min<size_t>(std::max<size_t>(entry.size, 1), 1 << 16));
    std::vector<uint8_t> out(buffer_size_);
    uint64_t next = position;
    uint64_t left = entry.size;
    ok = false;
    for (;;) {
      if (stream.avail_in == 0 && left > 0) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(left, in.size()));
        if (!source.ReadAt(next, in.data(), take)) break;
        next += take;
        left -= take;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(take);
      }
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      const int ret = inflate(&stream, Z_NO_FLUSH);
      const size_t produced = out.size() - stream.avail_out;
      if (produced > 0) {
        const bool consumed =
            decryptor_ ? decoder.Feed(out.data(), produced) : sink.Append(out.data(), produced);
        if (!consumed) break;
      }
      if (ret == Z_STREAM_END) {
        ok = true;
        break;
      }
      // Z_BUF_ERROR here means the stored data ended inside the stream.
      if (ret != Z_OK) {
        stream_damaged = true;
        break;
      }
    }
    inflateEnd(&stream);
  }
  if (sink.over_budget()) over_budget_ = true;
  // A member whose content stops inside a block is truncated, not complete.
  if (ok && decryptor_ && !decoder.AtBlockBoundary()) ok = false;
  if (ok) ok = sink.Flush();
  const int close_error = close(fd) != 0 ? errno : 0;
  if (close_error != 0) ok = false;
  if (!ok) {
    if (sink.over_budget()) {
      *failure = "the archive's write bound is passed";
    } else if (sink.write_error() != 0 || close_error != 0) {
      *failure = std::string("it cannot be written: ") +
                 std::strerror(sink.write_error() != 0 ? sink.write_error() : close_error);
    } else if (stream_damaged || !decryptor_) {
      *failure = "its compressed data is damaged";
    } else {
      *failure = "its compressed or encrypted data is damaged";
    }
  }
  DebugTrace(ok ? "OK\n" : "NG\n");
  return ok;
}

}  // namespace q2::ravo

namespace q2 {

std::string ExtractPackageFile(const std::string& archive_path, const std::string& destination,
                               const ravo::ArchiveSecrets& secrets, size_t* skipped) {
  ravo::ZipExtendArchiver archiver;
  if (secrets.keys) archiver.SetKey(*secrets.keys);
  archiver.set_pass_word(secrets.pass_word);
  archiver.set_write_limits(secrets.max_total_bytes, secrets.max_ratio);
  archiver.Extract(archive_path, 2048, destination);
  for (const std::string& line : archiver.skipped()) {
    std::fprintf(stderr, "%s: %s\n", archive_path.c_str(), line.c_str());
  }
  if (skipped) *skipped = archiver.skipped().size();
  std::string path = destination.empty() ? std::string(".") : NormalizeSeparators(destination);
  if (path.back() != '/') path += '/';
  return path + archiver.last_extracted();
}

}  // namespace q2
