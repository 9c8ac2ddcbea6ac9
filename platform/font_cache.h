// The cache of rendered texts of one CDXGFont8: each entry is one laid-out
// text (its lines as textures) under a key made of font index, colour,
// layout flags and the raw text. Bounded by entry count and texture bytes;
// the least recently used entries go first. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics.h"

namespace q2 {

class RenderedTextCache {
 public:
  struct Line {
    std::unique_ptr<Texture> texture;  // null for an empty line
    int width = 0;                     // pixels
  };
  struct Block {
    std::vector<Line> lines;
    int line_height = 0;  // pixels
    int width = 0;        // widest line
    size_t bytes = 0;     // texture memory
  };

  static constexpr size_t kDefaultMaxEntries = 1024;
  static constexpr size_t kDefaultMaxBytes = 32u * 1024 * 1024;

  explicit RenderedTextCache(size_t max_entries = kDefaultMaxEntries,
                             size_t max_bytes = kDefaultMaxBytes);

  // The entry for `key`, now the most recently used; null when absent.
  const Block* Find(const std::string& key);
  // Stores `block` under `key` (replacing an entry with that key) and drops
  // the least recently used others while over a bound.
  const Block* Insert(const std::string& key, Block block);
  void Clear();

  size_t size() const { return entries_.size(); }
  size_t bytes() const { return bytes_; }
  uint64_t hits() const { return hits_; }
  uint64_t misses() const { return misses_; }

 private:
  using Entry = std::pair<std::string, Block>;
  size_t max_entries_;
  size_t max_bytes_;
  size_t bytes_ = 0;
  uint64_t hits_ = 0;
  uint64_t misses_ = 0;
  std::list<Entry> entries_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace q2
