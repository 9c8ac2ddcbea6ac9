// SHA-1 digests: `bms_hash` (the identity of a chart file everywhere) and the
// score seal. Hex form: 40 lower-case hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace q2 {

class Sha1 {
 public:
  Sha1() { Reset(); }
  void Reset();
  void Update(const void* data, size_t length);
  // Ends the message and returns its digest in hex; Reset() before reuse.
  std::string FinishHex();

 private:
  void Block(const uint8_t* block);

  uint32_t h_[5];
  uint64_t length_bits_ = 0;
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};

std::string Sha1OfText(std::string_view text);

// The hash of a file's bytes, or "" when it cannot be read. Thread-safe.
std::string Sha1OfFile(const std::string& path);

}  // namespace q2
