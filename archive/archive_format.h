// Layout constants of the `ravo` package archive and the cipher of its
// encrypted items, shared by the reader (ZipExtendArchiver) and the writer
// (ArchiveWriter).
//
// An archive holds three sections, each introduced by an 8-byte marker (the
// section name padded with 0xFF): header "RAVO", index "INDEX", data "DATA".
// All integers are 32-bit unsigned little-endian. Members are zlib streams;
// in encrypted archives every item (check text, extra data, each name, each
// data block) is AES-128-CBC on its own, restarting from the same IV, with
// no standard padding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace q2::ravo {

using Marker = std::array<uint8_t, 8>;

// The section name followed by 0xFF up to 8 bytes.
Marker MakeMarker(std::string_view name);

inline constexpr std::string_view kHeaderName = "RAVO";
inline constexpr std::string_view kIndexName = "INDEX";
inline constexpr std::string_view kDataName = "DATA";

inline constexpr uint32_t kArchiveVersion = 1;
inline constexpr uint32_t kHeaderFlagBit31 = 0x80000000u;  // recorded, no effect
inline constexpr uint32_t kHeaderFlagEncrypted = 0x40000000u;
inline constexpr uint32_t kEntryFlagDirectory = 0x10000000u;
// Directory entry offset meaning "leave the current directory".
inline constexpr uint32_t kLeaveDirectoryOffset = 0xFFFFFFFFu;
// Largest cipher length of one block of an encrypted member.
inline constexpr uint32_t kMaxCipherBlock = 1048576;
inline constexpr size_t kCipherBlockAlign = 16;

// The AES-128 key (the first 16 bytes of the key text, zero-filled when it is
// shorter) and the IV (the first 16 bytes of the SHA-1 digest of the pass
// word). Wiped on destruction.
struct ArchiveKeys {
  std::array<uint8_t, 16> key{};
  std::array<uint8_t, 16> iv{};
  ArchiveKeys() = default;
  ArchiveKeys(const ArchiveKeys&) = default;
  ArchiveKeys& operator=(const ArchiveKeys&) = default;
  ~ArchiveKeys();
};

ArchiveKeys MakeArchiveKeys(std::string_view key_text, std::string_view pass_word);

// What encrypted archives are read and written with: the cipher keys and the
// pass word, which is the check text of an encrypted archive's header.
// Without keys only plain archives are read, and archives are written plain.
// The owner (the settings layer) decides where the values come from; the
// pass word is wiped on destruction.
struct ArchiveSecrets {
  std::optional<ArchiveKeys> keys;
  std::string pass_word;
  // The bounds of what unpacking one archive may write (not secret; carried
  // here with the rest of the settings an archive is read with), see
  // ZipExtendArchiver::set_write_limits.
  uint64_t max_total_bytes = uint64_t{1} << 30;
  uint64_t max_ratio = 1000;
  ArchiveSecrets() = default;
  ArchiveSecrets(const ArchiveSecrets&) = default;
  ArchiveSecrets& operator=(const ArchiveSecrets&) = default;
  ~ArchiveSecrets();
};

// The keys and pass word of `key_text` and `pass_word` (see MakeArchiveKeys).
ArchiveSecrets MakeArchiveSecrets(std::string_view key_text, std::string_view pass_word);

// AES-128-CBC without padding through OpenSSL's EVP interface; every call of
// Process is one item and starts again from the IV. Not thread-safe; one per
// archive being read or written.
class ItemCipher {
 public:
  enum class Direction { kEncrypt, kDecrypt };
  ItemCipher(const ArchiveKeys& keys, Direction direction);
  ~ItemCipher();
  ItemCipher(const ItemCipher&) = delete;
  ItemCipher& operator=(const ItemCipher&) = delete;

  // Transforms `length` bytes (a multiple of 16) from `in` to `out` (which
  // may not overlap `in`). False on a bad length or a cipher failure.
  bool Process(const uint8_t* in, size_t length, uint8_t* out);

 private:
  EVP_CIPHER_CTX* ctx_ = nullptr;
  ArchiveKeys keys_;
  Direction direction_;
};

// Little-endian helpers.
inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void AppendU32(std::string* out, uint32_t v) {
  char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
               static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out->append(b, 4);
}

}  // namespace q2::ravo
