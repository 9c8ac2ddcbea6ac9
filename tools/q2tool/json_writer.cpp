/*
 * Builds JSON text in out_, one call per token. Each key, value and opening bracket first goes
 * through BeforeValue, which hands a large buffer to the sink and then writes the comma and line
 * break that the position calls for. That position is kept in has_element_, one entry per open
 * container, and in after_key_, which ties a value to the key before it. Begin and End calls must
 * pair up, and a writer with a sink needs Finish at the end to deliver the rest.
 */
#include "tools/q2tool/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace q2tool {

namespace {

// Appends `text` escaped as the body of a JSON string.
void AppendEscaped(std::string_view text, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Start of the run of bytes not yet copied. Runs that need no escape are appended in one piece,
  // when an escape interrupts them or at the end.
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up pass through as they are; as negative chars they
    // would fall below 0x20 and be escaped.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out->append(text.data() + plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"':
        *out += "\\\"";
        break;
      case '\\':
        *out += "\\\\";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\b':
        *out += "\\b";
        break;
      case '\f':
        *out += "\\f";
        break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out->append(escaped, sizeof escaped);
      }
    }
  }
  out->append(text.data() + plain_from, text.size() - plain_from);
}

}  // namespace

std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendEscaped(text, &out);
  return out;
}

namespace {

// ",\n" and the indentation of the deepest levels written in one append.
constexpr size_t kBreakIndent = 64;
// Holds no terminating null, so it must be appended with an explicit length.
struct LineBreak {
  char text[2 + kBreakIndent];
  constexpr LineBreak() : text() {
    text[0] = ',';
    text[1] = '\n';
    for (size_t i = 2; i < sizeof text; ++i) text[i] = ' ';
  }
};
constexpr LineBreak kLineBreak;

}  // namespace

void JsonWriter::Break(bool comma) {
  if (!pretty_) {
    if (comma) out_ += ',';
    return;
  }
  const size_t indent = has_element_.size() * 2;
  // Without a comma the copy starts one byte later, at the newline. With a comma at depth 2 the
  // indent is 4 and 6 bytes are copied. At depth 40 the indent is 80: 64 spaces come from the
  // constant and 16 from the second append.
  const char* from = kLineBreak.text + (comma ? 0 : 1);
  const size_t length = (comma ? 2 : 1) + std::min(indent, kBreakIndent);
  out_.append(from, length);
  if (indent > kBreakIndent) out_.append(indent - kBreakIndent, ' ');
}

void JsonWriter::NewLine() {
  Break(false);
}

void JsonWriter::Flush() {
  if (!sink_ || out_.empty()) return;
  // The failure flag stays set, so Finish reports a short write even when later ones succeed.
  if (std::fwrite(out_.data(), 1, out_.size(), sink_) != out_.size()) sink_failed_ = true;
  out_.clear();
}

bool JsonWriter::Finish() {
  Flush();
  // stdio may hold the data back until now, so a write error can first show up in this flush.
  if (sink_ && std::fflush(sink_) != 0) sink_failed_ = true;
  return !sink_failed_;
}

void JsonWriter::BeforeValue() {
  FlushIfLarge();
  // Key has already written the separator for this member, so its value follows directly on the
  // same line.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_element_.empty()) {
    const bool comma = has_element_.back() != 0;
    has_element_.back() = 1;
    Break(comma);
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  has_element_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  // Read before the pop, which needs an open container. The pop comes before NewLine so that the
  // bracket lines up with the parent's level; an empty object stays "{}".
  bool had = has_element_.back();
  has_element_.pop_back();
  if (had) NewLine();
  out_ += '}';
  if (has_element_.empty() && pretty_) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  has_element_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  bool had = has_element_.back();
  has_element_.pop_back();
  if (had) NewLine();
  out_ += ']';
  if (has_element_.empty() && pretty_) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  // Keys are short names: written in one piece when nothing needs escaping.
  char piece[64];
  // The 4 extra bytes are two quotes, the colon and the space, so keys of up to 60 bytes fit the
  // 64-byte piece.
  bool plain = key.size() + 4 <= sizeof piece;
  for (size_t i = 0; plain && i < key.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    plain = c >= 0x20 && c != '"' && c != '\\';
  }
  if (plain) {
    piece[0] = '"';
    std::memcpy(piece + 1, key.data(), key.size());
    size_t length = key.size() + 1;
    piece[length++] = '"';
    piece[length++] = ':';
    if (pretty_) piece[length++] = ' ';
    out_.append(piece, length);
  } else {
    out_ += '"';
    AppendEscaped(key, &out_);
    out_ += pretty_ ? "\": " : "\":";
  }
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ += '"';
  AppendEscaped(text, &out_);
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeValue();
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::Double(double value) {
  BeforeValue();
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  // The shortest text that reads back to the same double; whole numbers
  // below 1e15 read best without an exponent and keep a ".0" ("130.0").
  char buf[40];
  // 130 is written as "130.0" and 0.5 as "0.5", while 1e15 misses the limit and comes out as
  // "1e+15".
  const bool whole = value == std::floor(value) && std::fabs(value) < 1e15;
  char* end = buf;
  // The sign is written apart from the digits because the integer cast would lose it for negative
  // zero, which comes out as "-0.0".
  if (whole) {
    // Exact as an integer below 1e15 (and far quicker to write as one).
    if (std::signbit(value)) *end++ = '-';
    end = std::to_chars(end, buf + sizeof buf, static_cast<int64_t>(std::fabs(value))).ptr;
    *end++ = '.';
    *end++ = '0';
  } else {
    end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  }
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

}  // namespace q2tool
