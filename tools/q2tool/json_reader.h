// The JSON reader of q2tool's input files (condition records and the like)
// and of the tests: one whole JSON text (RFC 8259), parsed by nlohmann-json,
// as a tree of values in document order (a repeated key stays repeated);
// strings come out as UTF-8. Numbers keep their text so that 64-bit integers
// read back exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q2tool {

class JsonValue {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  Type type() const { return type_; }
  bool is_bool() const { return type_ == Type::kBool; }
  bool is_number() const { return type_ == Type::kNumber; }
  bool is_string() const { return type_ == Type::kString; }
  bool is_object() const { return type_ == Type::kObject; }

  bool boolean() const { return boolean_; }
  double number() const { return number_; }
  // True, with `*value`, when the number is an integer that fits.
  bool AsInt64(int64_t* value) const;
  const std::string& text() const { return text_; }  // string value
  const std::vector<JsonValue>& items() const { return items_; }
  const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }
  // The member named `key` (the last one when a key repeats), or null.
  const JsonValue* Find(std::string_view key) const;

 private:
  friend class JsonParser;
  Type type_ = Type::kNull;
  bool boolean_ = false;
  double number_ = 0;
  std::string number_text_;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

// Parses `text` (one value, surrounding white space allowed). False, with a
// one-line reason naming the line ("line 3: expected ':'"), on any error;
// nesting deeper than 64 levels is an error.
bool ParseJson(std::string_view text, JsonValue* value, std::string* error);

// ParseJson of the file `path`, read only when it is a regular file of at
// most `limit` bytes (a FIFO or /dev/zero fails at once). `error` names the
// file.
bool ReadJsonFile(const std::string& path, size_t limit, JsonValue* value, std::string* error);

}  // namespace q2tool
