/*
 * Turns JSON text into a tree of JsonValue objects and answers lookups on it. ReadJsonFile loads a
 * file under a size limit and hands its text to ParseJson, which runs nlohmann's event parser with
 * a JsonParser as the receiver. The receiver writes straight into the caller's value, and a
 * handler that returns false ends the parse. Both entry points reset the value first, so after a
 * failure the caller holds a null value and, if asked for, a reason.
 */
#include "tools/q2tool/json_reader.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/file_read.h"

namespace q2tool {

// The stored text decides, not the double, which cannot hold every integer above 2^53. The whole
// text must be consumed: "12" gives 12, while "1.0" and "1e3" stop early and 9223372036854775808
// is out of range. These return false and leave *value untouched.
bool JsonValue::AsInt64(int64_t* value) const {
  if (type_ != Type::kNumber) return false;
  int64_t parsed = 0;
  const char* begin = number_text_.data();
  const char* end = begin + number_text_.size();
  auto result = std::from_chars(begin, end, parsed);
  if (result.ec != std::errc() || result.ptr != end) return false;  // fraction, exponent, range
  *value = parsed;
  return true;
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  const JsonValue* found = nullptr;
  for (const auto& [name, member] : members_) {
    // There is no early exit, so a later duplicate replaces an earlier match: in {"a":1,"a":2},
    // "a" finds 2. A value that is not an object has no members and gives null.
    if (name == key) found = &member;
  }
  return found;
}

// Builds the tree from the events of the library's parser. Every value is
// appended to the innermost open container; the stack holds the open
// containers (each stays in place: only the innermost one grows).
class JsonParser {
 public:
  using Json = nlohmann::json;

  explicit JsonParser(JsonValue* root) : root_(root) {}

  bool null() { return Put(JsonValue::Type::kNull); }
  bool boolean(bool b) {
    JsonValue* v = Put();
    v->type_ = JsonValue::Type::kBool;
    v->boolean_ = b;
    return true;
  }
  bool number_integer(Json::number_integer_t n) {
    return Number(static_cast<double>(n), std::to_string(n));
  }
  bool number_unsigned(Json::number_unsigned_t n) {
    return Number(static_cast<double>(n), std::to_string(n));
  }
  bool number_float(Json::number_float_t n, const Json::string_t& text) {
    if (!std::isfinite(n)) return Stop("number out of range");
    return Number(n, text);
  }
  bool string(Json::string_t& text) {
    JsonValue* v = Put();
    v->type_ = JsonValue::Type::kString;
    v->text_ = std::move(text);
    return true;
  }
  bool binary(Json::binary_t&) { return Stop("invalid value"); }
  bool start_object(size_t) { return Open(JsonValue::Type::kObject); }
  bool key(Json::string_t& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(size_t) { return Open(JsonValue::Type::kArray); }
  bool end_array() { return Close(); }
  bool parse_error(size_t byte, const std::string&, const nlohmann::detail::exception& e) {
    if (error_.empty()) {
      // "... parse error at line L, column C: what": keep "what".
      std::string what = e.what();
      const size_t colon = what.find(": ", what.find("parse error"));
      error_ = colon == std::string::npos ? what : what.substr(colon + 2);
      error_byte_ = byte == 0 ? 0 : byte - 1;
    }
    return false;
  }

  // The one-line reason of a failed parse of `text`.
  std::string Reason(std::string_view text) const {
    int line = 1;
    for (size_t i = 0; i < error_byte_ && i < text.size(); ++i) line += text[i] == '\n';
    return "line " + std::to_string(line) + ": " + (error_.empty() ? "invalid value" : error_);
  }

 private:
  static constexpr int kMaxDepth = 64;

  // The new value's place: the root, the next item or the member named by
  // the last key.
  JsonValue* Put() {
    if (open_.empty()) return root_;
    JsonValue* parent = open_.back();
    if (parent->type_ == JsonValue::Type::kArray) {
      parent->items_.emplace_back();
      return &parent->items_.back();
    }
    // The key event came just before, so key_ holds this member's name. It can be moved out
    // because the next member sets it again.
    parent->members_.emplace_back(std::move(key_), JsonValue());
    return &parent->members_.back().second;
  }
  bool Put(JsonValue::Type type) {
    Put()->type_ = type;
    return true;
  }
  bool Number(double value, std::string text) {
    JsonValue* v = Put();
    v->type_ = JsonValue::Type::kNumber;
    v->number_ = value;
    v->number_text_ = std::move(text);
    return true;
  }
  bool Open(JsonValue::Type type) {
    if (static_cast<int>(open_.size()) > kMaxDepth) return Stop("nesting too deep");
    JsonValue* v = Put();
    v->type_ = type;
    open_.push_back(v);
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }
  bool Stop(const char* what) {
    if (error_.empty()) {
      error_ = what;
    }
    return false;
  }

  JsonValue* root_;
  std::vector<JsonValue*> open_;
  std::string key_;
  std::string error_;
  size_t error_byte_ = 0;
};

bool ParseJson(std::string_view text, JsonValue* value, std::string* error) {
  *value = JsonValue();
  JsonParser parser(value);
  bool ok = false;
  try {
    // Strict mode rejects anything but white space after the value, so "1 2" fails. Put relies on
    // this when it takes an empty stack to mean the root.
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &parser,
                                   nlohmann::json::input_format_t::json, /*strict=*/true,
                                   /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception&) {
    ok = false;
  }
  if (!ok) {
    if (error) *error = parser.Reason(text);
    *value = JsonValue();
  }
  return ok;
}

bool ReadJsonFile(const std::string& path, size_t limit, JsonValue* value, std::string* error) {
  *value = JsonValue();
  std::string text;
  const q2::FileReadStatus status = q2::ReadRegularFile(path, limit, &text);
  if (status != q2::FileReadStatus::kRead) {
    if (error) *error = q2::FileReadMessage(path, status, limit);
    return false;
  }
  // A local string keeps the call the same when `error` is null. The path is added here because
  // ParseJson sees only the text.
  std::string reason;
  if (!ParseJson(text, value, &reason)) {
    if (error) *error = path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace q2tool
