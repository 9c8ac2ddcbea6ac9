// A set of texts numbered 0, 1, 2, ... in the order they were added, with
// the number of a text found by one probe of an open-addressing table. The
// texts live in one buffer, so a table of 100,000 paths or chart hashes is
// a handful of allocations instead of one or two per text.
//
// Built on one thread; once built and no longer changed, any number of
// threads may call Find and Text at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q2 {

class TextIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Room for `count` texts of `bytes` in all, so that adding them moves
  // nothing.
  void Reserve(size_t count, size_t bytes);

  // The number of `text`: the one it already has, or the next one.
  uint32_t Add(std::string_view text);

  // The number of `text`, or kNone.
  uint32_t Find(std::string_view text) const;

  std::string_view Text(uint32_t number) const {
    const Span& span = spans_[number];
    return std::string_view(buffer_.data() + span.offset, span.size);
  }
  size_t size() const { return spans_.size(); }

 private:
  struct Span {
    size_t offset;
    uint32_t size;
  };
  static constexpr uint64_t kEmpty = UINT64_MAX;

  static uint64_t HashOf(std::string_view text);
  void Grow();

  std::string buffer_;
  std::vector<Span> spans_;
  // A power of two long; each slot the low half of a text's hash above its
  // number (so that a probe looks at the text only when the hashes agree),
  // or kEmpty.
  std::vector<uint64_t> slots_;
};

}  // namespace q2
