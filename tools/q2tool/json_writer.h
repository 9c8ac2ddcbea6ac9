// A small streaming JSON writer for q2tool's output. Keys and strings are
// written as UTF-8 with the escapes JSON requires; doubles are written in
// their shortest form that reads back to the same value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace q2tool {

class JsonWriter {
 public:
  explicit JsonWriter(bool pretty = true) : pretty_(pretty) {}
  // Writes the text to `sink` as it grows, in pieces of about 64 KiB, so a
  // large document is never held whole; Finish writes the rest.
  JsonWriter(bool pretty, std::FILE* sink) : pretty_(pretty), sink_(sink) {
    out_.reserve(2 * kFlushBytes);
  }

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // Inside an object: the key of the next value.
  JsonWriter& Key(std::string_view key);

  JsonWriter& String(std::string_view text);
  JsonWriter& Int(int64_t value);
  JsonWriter& Double(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // Shorthands for Key(k).Value(v).
  JsonWriter& Field(std::string_view key, std::string_view text) { return Key(key).String(text); }
  JsonWriter& Field(std::string_view key, const char* text) { return Key(key).String(text); }
  JsonWriter& Field(std::string_view key, const std::string& text) { return Key(key).String(text); }
  JsonWriter& Field(std::string_view key, int value) { return Key(key).Int(value); }
  JsonWriter& Field(std::string_view key, int64_t value) { return Key(key).Int(value); }
  JsonWriter& Field(std::string_view key, uint32_t value) { return Key(key).Int(value); }
  JsonWriter& Field(std::string_view key, double value) { return Key(key).Double(value); }
  JsonWriter& Field(std::string_view key, bool value) { return Key(key).Bool(value); }

  // The text written so far (with a sink: the part not yet handed to it).
  const std::string& text() const { return out_; }
  // Hands the rest of the text to the sink; false when writing to it failed.
  bool Finish();

 private:
  void BeforeValue();
  // A comma (when `comma`), then in pretty form a new line and indentation.
  void Break(bool comma);
  void NewLine();

  void FlushIfLarge() {
    if (sink_ && out_.size() >= kFlushBytes) Flush();
  }
  void Flush();

  static constexpr size_t kFlushBytes = 64 * 1024;
  bool pretty_;
  std::FILE* sink_ = nullptr;
  bool sink_failed_ = false;
  std::string out_;
  // One entry per open container: 1 when it already holds an element.
  std::vector<char> has_element_;
  bool after_key_ = false;
};

// Escapes `text` as the body of a JSON string (without the quotes).
std::string JsonEscape(std::string_view text);

}  // namespace q2tool
