/*
 * SHA-1 digests are computed through libcrypto and returned as hex. Sha1 takes a message in pieces
 * and keeps the outcome of each step in ok_, so a failure shows up only as "" from FinishHex.
 * Sha1OfFile streams a file through that class in 64 KiB blocks, while Sha1OfText hashes in a
 * single call.
 */
#include "base/sha1.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

#include "platform/file_read.h"

namespace q2 {
namespace {

std::string HexOf(const unsigned char* digest, unsigned length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(2 * length, '0');
  for (unsigned i = 0; i < length; ++i) {
    // The high four bits come first: 0x3a becomes "3a".
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace

Sha1::Sha1() : context_(EVP_MD_CTX_new()) {
  Reset();
}

Sha1::~Sha1() {
  EVP_MD_CTX_free(context_);
}

void Sha1::Reset() {
  // A null context leaves ok_ false, which turns Update into a no-op.
  ok_ = context_ && EVP_DigestInit_ex(context_, EVP_sha1(), nullptr) == 1;
}

void Sha1::Update(const void* data, size_t length) {
  if (ok_ && length > 0) ok_ = EVP_DigestUpdate(context_, data, length) == 1;
}

std::string Sha1::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!ok_ || EVP_DigestFinal_ex(context_, digest, &length) != 1 || length != 20) {
    ok_ = false;
    return "";
  }
  // Until the next Reset, Update is ignored and FinishHex returns "".
  ok_ = false;
  return HexOf(digest, length);
}

std::string Sha1OfText(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1 ||
      length != 20) {
    return "";
  }
  return HexOf(digest, length);
}

std::string Sha1OfFile(const std::string& path) {
  // A FIFO or device is no chart: never block on it or read it without end.
  if (!IsRegularFile(path)) return "";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  Sha1 sha;
  std::vector<uint8_t> buffer(1 << 16);
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) sha.Update(buffer.data(), n);
  // fread returns 0 at the end and on an error alike; without this check a partly read file would
  // get the hash of its first part.
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok ? sha.FinishHex() : "";
}

}  // namespace q2
