/*
 * Builds the section markers and the key material of an archive, and runs its items through AES.
 * MakeArchiveSecrets derives the keys through MakeArchiveKeys, and an ItemCipher keeps its own
 * copy of them for its lifetime.
 */
#include "archive/archive_format.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>

#include "base/sha1.h"

namespace q2::ravo {

Marker MakeMarker(std::string_view name) {
  Marker marker;
  marker.fill(0xFF);
  std::copy_n(name.begin(), std::min(name.size(), marker.size()), marker.begin());
  return marker;
}

ArchiveKeys::~ArchiveKeys() {
  // OPENSSL_cleanse is used because a plain memset on a dying object may be optimized away.
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(iv.data(), iv.size());
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}
}  // namespace

ArchiveKeys MakeArchiveKeys(std::string_view key_text, std::string_view pass_word) {
  ArchiveKeys keys;
  std::copy_n(key_text.begin(), std::min(key_text.size(), keys.key.size()), keys.key.begin());
  std::string digest = Sha1OfText(pass_word);
  for (size_t i = 0; i < keys.iv.size() && 2 * i + 1 < digest.size(); ++i) {
    // Two hex digits make one byte: "3f" gives 3 * 16 + 15 = 63. Filling the IV takes the first 32
    // digits, and a shorter digest leaves the remaining bytes zero.
    keys.iv[i] = static_cast<uint8_t>(HexDigit(digest[2 * i]) * 16 + HexDigit(digest[2 * i + 1]));
  }
  OPENSSL_cleanse(digest.data(), digest.size());
  return keys;
}

ArchiveSecrets::~ArchiveSecrets() {
  OPENSSL_cleanse(pass_word.data(), pass_word.size());
}

ArchiveSecrets MakeArchiveSecrets(std::string_view key_text, std::string_view pass_word) {
  ArchiveSecrets secrets;
  secrets.keys = MakeArchiveKeys(key_text, pass_word);
  secrets.pass_word = std::string(pass_word);
  return secrets;
}

ItemCipher::ItemCipher(const ArchiveKeys& keys, Direction direction)
    : ctx_(EVP_CIPHER_CTX_new()), keys_(keys), direction_(direction) {}

ItemCipher::~ItemCipher() {
  EVP_CIPHER_CTX_free(ctx_);
}

bool ItemCipher::Process(const uint8_t* in, size_t length, uint8_t* out) {
  // EVP takes the length as an int, so larger items are refused rather than truncated by the cast
  // below.
  if (!ctx_ || length % kCipherBlockAlign != 0 || length > static_cast<size_t>(INT_MAX)) {
    return false;
  }
  if (length == 0) return true;
  const int enc = direction_ == Direction::kEncrypt ? 1 : 0;
  // Initializing on each call resets the chaining to the IV, which keeps items independent of each
  // other.
  if (EVP_CipherInit_ex(ctx_, EVP_aes_128_cbc(), nullptr, keys_.key.data(), keys_.iv.data(), enc) !=
      1) {
    return false;
  }
  // With padding left on, encrypting 16 bytes would produce 32 and overrun an output buffer of the
  // input's size.
  EVP_CIPHER_CTX_set_padding(ctx_, 0);
  int produced = 0;
  if (EVP_CipherUpdate(ctx_, out, &produced, in, static_cast<int>(length)) != 1) return false;
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx_, out + produced, &tail) != 1) return false;
  return static_cast<size_t>(produced + tail) == length;
}

}  // namespace q2::ravo
