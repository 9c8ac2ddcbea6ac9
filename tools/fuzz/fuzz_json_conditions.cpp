// Fuzz target: the JSON reader of q2tool's condition files, from a file
// through the conditions size bound and from the text, walking the tree as
// the condition reader does (members, numbers as 64-bit integers).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/file_read.h"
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

// The scratch file of this process; removed when the fuzzer stops (defined
// before its remover, so it outlives it).
const std::string kConditionsPath =
    (std::filesystem::temp_directory_path() / ("q2fuzz-conditions-" + std::to_string(::getpid())))
        .string();
const std::string& ConditionsPath() {
  return kConditionsPath;
}

struct RemoveConditionsFile {
  ~RemoveConditionsFile() {
    std::error_code ec;
    std::filesystem::remove(kConditionsPath, ec);
  }
} remove_conditions_file;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(ConditionsPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  q2tool::JsonValue from_file;
  std::string file_error;
  const bool file_ok =
      q2tool::ReadJsonFile(ConditionsPath(), q2::kMaxConditionsFileBytes, &from_file, &file_error);
  if (size > q2::kMaxConditionsFileBytes) {
    if (file_ok || file_error.find("larger than") == std::string::npos) __builtin_trap();
    return 0;
  }
  q2tool::JsonValue root;
  std::string error;
  const bool ok = q2tool::ParseJson(text, &root, &error);
  if (ok != file_ok) __builtin_trap();
  if (ok) {
    Walk(root, 0);
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
