// SHA-1 digests: `bms_hash` (the identity of a chart file everywhere) and the
// score seal. Hex form: 40 lower-case hexadecimal digits. The digest comes
// from libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace q2 {

// One message at a time; not shared between threads.
class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  void Reset();
  void Update(const void* data, size_t length);
  // Ends the message and returns its digest in hex; Reset() before reuse.
  // "" when libcrypto failed (no memory).
  std::string FinishHex();

 private:
  evp_md_ctx_st* context_ = nullptr;
  bool ok_ = false;
};

std::string Sha1OfText(std::string_view text);

// The hash of a file's bytes, or "" when it cannot be read. Thread-safe.
std::string Sha1OfFile(const std::string& path);

}  // namespace q2
