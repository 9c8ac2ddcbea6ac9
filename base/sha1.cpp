#include "base/sha1.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_read.h"

namespace q2 {
namespace {

inline uint32_t Rotl(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

}  // namespace

void Sha1::Reset() {
  h_[0] = 0x67452301u;
  h_[1] = 0xEFCDAB89u;
  h_[2] = 0x98BADCFEu;
  h_[3] = 0x10325476u;
  h_[4] = 0xC3D2E1F0u;
  length_bits_ = 0;
  buffered_ = 0;
}

void Sha1::Block(const uint8_t* p) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    w[i] = (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) |
           (uint32_t{p[4 * i + 2]} << 8) | uint32_t{p[4 * i + 3]};
  }
  for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    uint32_t t = Rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = t;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
}

void Sha1::Update(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  length_bits_ += static_cast<uint64_t>(length) * 8;
  if (buffered_ > 0) {
    size_t take = std::min(length, 64 - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    length -= take;
    if (buffered_ < 64) return;
    Block(buffer_);
    buffered_ = 0;
  }
  while (length >= 64) {
    Block(p);
    p += 64;
    length -= 64;
  }
  std::memcpy(buffer_, p, length);
  buffered_ = length;
}

std::string Sha1::FinishHex() {
  uint64_t bits = length_bits_;
  uint8_t pad = 0x80;
  Update(&pad, 1);
  uint8_t zero = 0;
  while (buffered_ != 56) Update(&zero, 1);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Update(len, 8);
  char hex[41];
  for (int i = 0; i < 5; ++i) std::snprintf(hex + 8 * i, 9, "%08x", h_[i]);
  return std::string(hex, 40);
}

std::string Sha1OfText(std::string_view text) {
  Sha1 sha;
  sha.Update(text.data(), text.size());
  return sha.FinishHex();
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
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok ? sha.FinishHex() : "";
}

}  // namespace q2
