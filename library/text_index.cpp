/*
 * Add hashes a text, walks the slots from the position the hash gives, and either returns the
 * number found there or appends the text to the shared buffer under the next number. Find makes
 * the same walk without changing anything. Views returned by Text point into that buffer, so a
 * later Add or Reserve may leave them dangling.
 */
#include "library/text_index.h"

#include <algorithm>
#include <cstring>

namespace q2 {

namespace {

// The table is at most half full.
size_t SlotsFor(size_t count) {
  // Nine texts need 18 slots, so 16 doubles to 32; a power of two lets the callers mask a hash
  // instead of dividing.
  size_t slots = 16;
  while (slots < count * 2) slots *= 2;
  return slots;
}

}  // namespace

uint64_t TextIndex::HashOf(std::string_view text) {
  // FNV-1a over eight bytes at a time, then mixed: paths and hex hashes
  // differ mostly in their last bytes.
  uint64_t hash = 14695981039346656037ull;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    hash = (hash ^ word) * 1099511628211ull;
  }
  for (; at < text.size(); ++at) {
    hash = (hash ^ static_cast<unsigned char>(text[at])) * 1099511628211ull;
  }
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ull;
  hash ^= hash >> 32;
  return hash;
}

void TextIndex::Reserve(size_t count, size_t bytes) {
  buffer_.reserve(bytes);
  spans_.reserve(count);
  if (SlotsFor(count) > slots_.size()) {
    std::vector<uint64_t> old(SlotsFor(count), kEmpty);
    old.swap(slots_);
    for (const uint64_t entry : old) {
      if (entry == kEmpty) continue;
      // The upper half of an entry is its stored hash, so moving it to a larger table reads no
      // text.
      size_t slot = (entry >> 32) & (slots_.size() - 1);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = entry;
    }
  }
}

void TextIndex::Grow() {
  // Passing the present capacity leaves the buffer as it is; the table and the spans grow.
  Reserve(std::max<size_t>(spans_.size() * 2, 8), buffer_.capacity());
}

uint32_t TextIndex::Add(std::string_view text) {
  // Growing comes before the slot is worked out, because the mask depends on the table's length.
  if (SlotsFor(spans_.size() + 1) > slots_.size()) Grow();
  const uint32_t hash = static_cast<uint32_t>(HashOf(text));
  size_t slot = hash & (slots_.size() - 1);
  for (; slots_[slot] != kEmpty; slot = (slot + 1) & (slots_.size() - 1)) {
    const uint32_t number = static_cast<uint32_t>(slots_[slot]);
    if (slots_[slot] >> 32 == hash && Text(number) == text) return number;
  }
  const uint32_t number = static_cast<uint32_t>(spans_.size());
  spans_.push_back(Span{buffer_.size(), static_cast<uint32_t>(text.size())});
  buffer_.append(text);
  slots_[slot] = uint64_t{hash} << 32 | number;
  return number;
}

uint32_t TextIndex::Find(std::string_view text) const {
  // Without slots the mask would wrap to the largest size_t and the probe would read outside the
  // table.
  if (slots_.empty()) return kNone;
  const uint32_t hash = static_cast<uint32_t>(HashOf(text));
  for (size_t slot = hash & (slots_.size() - 1); slots_[slot] != kEmpty;
       slot = (slot + 1) & (slots_.size() - 1)) {
    const uint32_t number = static_cast<uint32_t>(slots_[slot]);
    if (slots_[slot] >> 32 == hash && Text(number) == text) return number;
  }
  return kNone;
}

}  // namespace q2
