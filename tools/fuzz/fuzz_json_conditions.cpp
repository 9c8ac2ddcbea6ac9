// Fuzz target: the JSON reader of q2tool's condition files, walking the tree
// as the condition reader does (members, numbers as 64-bit integers).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/q2tool/json_reader.h"

namespace {

size_t Walk(const q2tool::JsonValue& value, int depth) {
  size_t count = 1;
  int64_t integer = 0;
  if (value.is_number()) count += value.AsInt64(&integer) ? 1 : 0;
  for (const q2tool::JsonValue& item : value.items()) count += Walk(item, depth + 1);
  for (const auto& [key, member] : value.members()) {
    if (value.Find(key) == nullptr) __builtin_trap();
    count += Walk(member, depth + 1);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  q2tool::JsonValue root;
  std::string error;
  if (q2tool::ParseJson(text, &root, &error)) {
    Walk(root, 0);
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
