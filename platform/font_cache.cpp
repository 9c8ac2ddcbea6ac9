/*
 * Keeps rendered texts in a list ordered from most to least recently used, with a map from key to
 * list position. Find moves a hit to the front and Insert stores there, then drops from the back
 * while a bound is exceeded. Returned pointers stay usable until their entry is replaced, dropped
 * or cleared.
 */
#include "platform/font_cache.h"

namespace q2 {

RenderedTextCache::RenderedTextCache(size_t max_entries, size_t max_bytes)
    : max_entries_(max_entries == 0 ? 1 : max_entries), max_bytes_(max_bytes) {}

const RenderedTextCache::Block* RenderedTextCache::Find(const std::string& key) {
  auto found = index_.find(key);
  if (found == index_.end()) {
    ++misses_;
    return nullptr;
  }
  ++hits_;
  entries_.splice(entries_.begin(), entries_, found->second);
  return &found->second->second;
}

const RenderedTextCache::Block* RenderedTextCache::Insert(const std::string& key, Block block) {
  auto found = index_.find(key);
  if (found != index_.end()) {
    bytes_ -= found->second->second.bytes;
    entries_.erase(found->second);
    index_.erase(found);
  }
  bytes_ += block.bytes;
  entries_.emplace_front(key, std::move(block));
  index_[key] = entries_.begin();
  // Drop from the old end, never the entry just stored.
  while (entries_.size() > 1 && (entries_.size() > max_entries_ || bytes_ > max_bytes_)) {
    bytes_ -= entries_.back().second.bytes;
    // Erased before pop_back, which destroys the key used here.
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  return &entries_.front().second;
}

void RenderedTextCache::Clear() {
  index_.clear();
  entries_.clear();
  bytes_ = 0;
}

}  // namespace q2
