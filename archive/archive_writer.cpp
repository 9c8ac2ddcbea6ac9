#include "archive/archive_writer.h"

#include <openssl/crypto.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "platform/file_read.h"

namespace q2::ravo {
namespace {

namespace fs = std::filesystem;

// One zlib stream appended to `out` as it is fed.
class Deflater {
 public:
  explicit Deflater(std::string* out) : out_(out) {
    ok_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK;
  }
  ~Deflater() {
    if (ok_ || started_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool Add(const void* data, size_t length) { return Run(data, length, Z_NO_FLUSH); }
  bool Finish() { return Run(nullptr, 0, Z_FINISH); }

 private:
  bool Run(const void* data, size_t length, int flush) {
    if (!ok_) return false;
    started_ = true;
    const auto* in = static_cast<const uint8_t*>(data);
    do {
      const size_t take = std::min<size_t>(length, 1u << 30);
      stream_.next_in = const_cast<Bytef*>(in);
      stream_.avail_in = static_cast<uInt>(take);
      in += take;
      length -= take;
      const int step_flush = length > 0 ? Z_NO_FLUSH : flush;
      int ret;
      do {
        uint8_t chunk[1 << 16];
        stream_.next_out = chunk;
        stream_.avail_out = sizeof chunk;
        ret = deflate(&stream_, step_flush);
        if (ret == Z_STREAM_ERROR) return ok_ = false;
        out_->append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream_.avail_out);
      } while (stream_.avail_out == 0);
      if (step_flush == Z_FINISH && ret != Z_STREAM_END) return ok_ = false;
    } while (length > 0);
    return true;
  }

  z_stream stream_{};
  std::string* out_;
  bool ok_ = false;
  bool started_ = false;
};

size_t PaddedLength(size_t length) {
  return (length + kCipherBlockAlign - 1) / kCipherBlockAlign * kCipherBlockAlign;
}

void AppendMarker(std::string* out, std::string_view name) {
  const Marker marker = MakeMarker(name);
  out->append(reinterpret_cast<const char*>(marker.data()), marker.size());
}

size_t FindMarkerIn(const std::string& bytes, std::string_view name) {
  const Marker marker = MakeMarker(name);
  return bytes.find(std::string_view(reinterpret_cast<const char*>(marker.data()), marker.size()));
}

}  // namespace

ArchiveWriter::ArchiveWriter(const ArchiveKeys& keys, std::string pass_word)
    : keys_(keys), pass_word_(std::move(pass_word)) {}

bool ArchiveWriter::StoreItem(std::string_view plain, bool zero_pad, std::string* stored) const {
  if (!keys_) {
    stored->assign(plain);
    return true;
  }
  std::string padded(plain);
  if (zero_pad) padded.resize(PaddedLength(padded.size()), '\0');
  stored->resize(padded.size());
  ItemCipher cipher(*keys_, ItemCipher::Direction::kEncrypt);
  const bool ok = cipher.Process(reinterpret_cast<const uint8_t*>(padded.data()), padded.size(),
                                 reinterpret_cast<uint8_t*>(stored->data()));
  OPENSSL_cleanse(padded.data(), padded.size());
  return ok;
}

void ArchiveWriter::EnterDirectory(std::string_view name) {
  Entry entry;
  entry.flags = kEntryFlagDirectory;
  if (!StoreItem(name, true, &entry.name) && !failed_) {
    failed_ = true;
    failure_ = "cannot encrypt a directory name";
  }
  entries_.push_back(std::move(entry));
}

void ArchiveWriter::LeaveDirectory() {
  Entry entry;
  entry.flags = kEntryFlagDirectory;
  entry.offset = kLeaveDirectoryOffset;
  entries_.push_back(std::move(entry));
}

bool ArchiveWriter::AddFile(std::string_view name, std::string_view bytes) {
  Entry entry;
  const size_t start = data_.size();
  if (!StoreItem(name, true, &entry.name)) {
    failed_ = true;
    failure_ = "cannot encrypt a member name";
    return false;
  }
  bool ok = true;
  {
    Deflater deflater(&data_);
    if (!keys_) {
      ok = deflater.Add(bytes.data(), bytes.size());
    } else {
      ItemCipher cipher(*keys_, ItemCipher::Direction::kEncrypt);
      std::vector<uint8_t> plain(kMaxCipherBlock), sealed(kMaxCipherBlock);
      for (size_t at = 0; ok && at < bytes.size(); at += kMaxCipherBlock) {
        const size_t plain_length = std::min<size_t>(kMaxCipherBlock, bytes.size() - at);
        const size_t cipher_length = PaddedLength(plain_length);
        std::fill(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(cipher_length), 0);
        std::copy_n(bytes.data() + at, plain_length, plain.begin());
        std::string header;
        AppendU32(&header, static_cast<uint32_t>(cipher_length));
        AppendU32(&header, static_cast<uint32_t>(plain_length));
        ok = cipher.Process(plain.data(), cipher_length, sealed.data()) &&
             deflater.Add(header.data(), header.size()) &&
             deflater.Add(sealed.data(), cipher_length);
      }
      OPENSSL_cleanse(plain.data(), plain.size());
    }
    ok = ok && deflater.Finish();
  }
  const size_t stored = data_.size() - start;
  if (!ok || start > std::numeric_limits<uint32_t>::max() ||
      stored > std::numeric_limits<uint32_t>::max()) {
    data_.resize(start);
    failed_ = true;
    failure_ = ok ? "archive data exceeds 4 GiB" : "cannot compress a member";
    return false;
  }
  entry.offset = static_cast<uint32_t>(start);
  entry.size = static_cast<uint32_t>(stored);
  entries_.push_back(std::move(entry));
  return true;
}

bool ArchiveWriter::Finish(std::string* archive, std::string* error) const {
  if (failed_) {
    if (error) *error = failure_;
    return false;
  }
  std::string out;
  AppendMarker(&out, kHeaderName);
  AppendU32(&out, kArchiveVersion);
  AppendU32(&out, keys_ ? kHeaderFlagEncrypted : 0);
  std::string check;
  if (keys_ && !pass_word_.empty() && !StoreItem(pass_word_, true, &check)) {
    if (error) *error = "cannot encrypt the check text";
    return false;
  }
  AppendU32(&out, static_cast<uint32_t>(check.size()));
  out += check;
  AppendU32(&out, 0);  // no extra data

  const size_t index_at = out.size();
  AppendMarker(&out, kIndexName);
  AppendU32(&out, static_cast<uint32_t>(entries_.size()));
  for (const Entry& entry : entries_) {
    AppendU32(&out, entry.flags);
    AppendU32(&out, entry.offset);
    AppendU32(&out, entry.size);
    if (keys_) AppendU32(&out, 0);  // reserved word
    AppendU32(&out, static_cast<uint32_t>(entry.name.size()));
    out += entry.name;
  }
  const size_t data_at = out.size();
  AppendMarker(&out, kDataName);
  // The reader finds each section at the first occurrence of its marker.
  if (FindMarkerIn(out, kIndexName) != index_at || FindMarkerIn(out, kDataName) != data_at) {
    if (error) *error = "a section marker occurs inside the header or index";
    return false;
  }
  out += data_;
  *archive = std::move(out);
  return true;
}

namespace {

// A member file to pack: a regular file no larger than an archive's 32-bit
// offsets can place.
bool ReadWholeFile(const fs::path& path, std::string* bytes) {
  constexpr size_t kMaxMemberBytes = 0xFFFFFFFEu;
  return ReadRegularFile(path.string(), kMaxMemberBytes, bytes) == FileReadStatus::kRead;
}

std::string StoredName(const fs::path& path) {
  const fs::path normal = path.lexically_normal();
  fs::path name = normal.filename();
  if (name.empty()) name = normal.parent_path().filename();  // "dir/"
  return name.string();
}

bool AddPath(ArchiveWriter* writer, const fs::path& path, const std::string& name,
             std::string* error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    std::vector<fs::path> files, directories;
    for (const fs::directory_entry& item : fs::directory_iterator(path, ec)) {
      std::error_code item_ec;
      if (item.is_symlink(item_ec) && item.is_directory(item_ec)) continue;
      if (item.is_directory(item_ec)) {
        directories.push_back(item.path());
      } else if (item.is_regular_file(item_ec)) {
        files.push_back(item.path());
      }
    }
    if (ec) {
      *error = "cannot list '" + path.string() + "'";
      return false;
    }
    std::sort(files.begin(), files.end());
    std::sort(directories.begin(), directories.end());
    writer->EnterDirectory(name);
    for (const fs::path& file : files) {
      if (!AddPath(writer, file, file.filename().string(), error)) return false;
    }
    for (const fs::path& directory : directories) {
      if (!AddPath(writer, directory, directory.filename().string(), error)) return false;
    }
    writer->LeaveDirectory();
    return true;
  }
  std::string bytes;
  if (!fs::is_regular_file(path, ec) || !ReadWholeFile(path, &bytes)) {
    *error = "cannot read '" + path.string() + "'";
    return false;
  }
  if (!writer->AddFile(name, bytes)) {
    std::string ignored;
    writer->Finish(&ignored, error);
    return false;
  }
  return true;
}

}  // namespace

bool PackArchive(const std::string& out_path, const std::vector<std::string>& inputs,
                 const ArchiveSecrets& secrets, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (inputs.empty()) {
    *error = "no input files";
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(inputs.back(), ec)) {
    *error = "the main file '" + inputs.back() + "' is not a readable file";
    return false;
  }
  std::set<std::string> top_level;
  for (const std::string& input : inputs) {
    const std::string name = StoredName(input);
    if (name.empty() || name == "." || name == "..") {
      *error = "cannot store '" + input + "' under a name";
      return false;
    }
    if (!top_level.insert(name).second) {
      *error = "two inputs are named '" + name + "'";
      return false;
    }
  }
  std::optional<ArchiveWriter> writer;
  if (secrets.keys) {
    writer.emplace(*secrets.keys, secrets.pass_word);
  } else {
    writer.emplace();
  }
  for (const std::string& input : inputs) {
    if (!AddPath(&*writer, input, StoredName(input), error)) return false;
  }
  std::string archive;
  if (!writer->Finish(&archive, error)) return false;
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
  out.close();
  if (!out) {
    *error = "cannot write '" + out_path + "'";
    return false;
  }
  return true;
}

}  // namespace q2::ravo
