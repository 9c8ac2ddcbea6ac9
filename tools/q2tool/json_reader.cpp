#include "tools/q2tool/json_reader.h"

#include <charconv>
#include <cmath>

#include "platform/file_read.h"

namespace q2tool {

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
    if (name == key) found = &member;
  }
  return found;
}

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  bool ParseDocument(JsonValue* value, std::string* error) {
    SkipSpace();
    if (!ParseValue(value, 0)) {
      *error = error_;
      return false;
    }
    SkipSpace();
    if (position_ != text_.size()) {
      Fail("unexpected text after the value");
      *error = error_;
      return false;
    }
    return true;
  }

 private:
  static constexpr int kMaxDepth = 64;

  bool Fail(const std::string& what) {
    if (error_.empty()) {
      int line = 1;
      for (size_t i = 0; i < position_ && i < text_.size(); ++i) line += text_[i] == '\n';
      error_ = "line " + std::to_string(line) + ": " + what;
    }
    return false;
  }

  bool AtEnd() const { return position_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++position_;
    }
  }

  bool Literal(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return Fail("invalid value");
    position_ += word.size();
    return true;
  }

  bool ParseValue(JsonValue* value, int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    switch (Peek()) {
      case '{':
        return ParseObject(value, depth);
      case '[':
        return ParseArray(value, depth);
      case '"':
        value->type_ = JsonValue::Type::kString;
        return ParseString(&value->text_);
      case 't':
        value->type_ = JsonValue::Type::kBool;
        value->boolean_ = true;
        return Literal("true");
      case 'f':
        value->type_ = JsonValue::Type::kBool;
        value->boolean_ = false;
        return Literal("false");
      case 'n':
        value->type_ = JsonValue::Type::kNull;
        return Literal("null");
      default:
        return ParseNumber(value);
    }
  }

  bool ParseObject(JsonValue* value, int depth) {
    value->type_ = JsonValue::Type::kObject;
    ++position_;  // '{'
    SkipSpace();
    if (Peek() == '}') {
      ++position_;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (Peek() != '"') return Fail("expected a key");
      std::string key;
      if (!ParseString(&key)) return false;
      SkipSpace();
      if (Peek() != ':') return Fail("expected ':'");
      ++position_;
      SkipSpace();
      JsonValue member;
      if (!ParseValue(&member, depth + 1)) return false;
      value->members_.emplace_back(std::move(key), std::move(member));
      SkipSpace();
      if (Peek() == ',') {
        ++position_;
        continue;
      }
      if (Peek() == '}') {
        ++position_;
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  bool ParseArray(JsonValue* value, int depth) {
    value->type_ = JsonValue::Type::kArray;
    ++position_;  // '['
    SkipSpace();
    if (Peek() == ']') {
      ++position_;
      return true;
    }
    for (;;) {
      SkipSpace();
      JsonValue item;
      if (!ParseValue(&item, depth + 1)) return false;
      value->items_.push_back(std::move(item));
      SkipSpace();
      if (Peek() == ',') {
        ++position_;
        continue;
      }
      if (Peek() == ']') {
        ++position_;
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  static void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  bool ParseHex4(uint32_t* code) {
    if (position_ + 4 > text_.size()) return Fail("bad \\u escape");
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[position_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return Fail("bad \\u escape");
      }
    }
    *code = value;
    return true;
  }

  bool ParseString(std::string* out) {
    ++position_;  // '"'
    for (;;) {
      if (AtEnd()) return Fail("unterminated string");
      char c = text_[position_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (AtEnd()) return Fail("unterminated string");
      char e = text_[position_++];
      switch (e) {
        case '"':
          out->push_back('"');
          break;
        case '\\':
          out->push_back('\\');
          break;
        case '/':
          out->push_back('/');
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          uint32_t code = 0;
          if (!ParseHex4(&code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (text_.substr(position_, 2) != "\\u") return Fail("lone surrogate");
            position_ += 2;
            if (!ParseHex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return Fail("lone surrogate");
          }
          AppendUtf8(code, out);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
  }

  bool ParseNumber(JsonValue* value) {
    size_t start = position_;
    auto digits = [this] {
      size_t from = position_;
      while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++position_;
      return position_ > from;
    };
    if (Peek() == '-') ++position_;
    if (Peek() == '0') {
      ++position_;
    } else if (!digits()) {
      return Fail("invalid value");
    }
    if (Peek() == '.') {
      ++position_;
      if (!digits()) return Fail("invalid number");
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++position_;
      if (Peek() == '+' || Peek() == '-') ++position_;
      if (!digits()) return Fail("invalid number");
    }
    value->type_ = JsonValue::Type::kNumber;
    value->number_text_ = std::string(text_.substr(start, position_ - start));
    const char* begin = value->number_text_.data();
    auto result = std::from_chars(begin, begin + value->number_text_.size(), value->number_);
    if (result.ec != std::errc() || !std::isfinite(value->number_)) {
      return Fail("number out of range");
    }
    return true;
  }

  std::string_view text_;
  size_t position_ = 0;
  std::string error_;
};

bool ParseJson(std::string_view text, JsonValue* value, std::string* error) {
  *value = JsonValue();
  std::string ignored;
  return JsonParser(text).ParseDocument(value, error ? error : &ignored);
}

bool ReadJsonFile(const std::string& path, size_t limit, JsonValue* value, std::string* error) {
  *value = JsonValue();
  std::string text;
  const q2::FileReadStatus status = q2::ReadRegularFile(path, limit, &text);
  if (status != q2::FileReadStatus::kRead) {
    if (error) *error = q2::FileReadMessage(path, status, limit);
    return false;
  }
  std::string reason;
  if (!ParseJson(text, value, &reason)) {
    if (error) *error = path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace q2tool
