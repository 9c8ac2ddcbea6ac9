// A printf-style formatter fed one value at a time: each value replaces the
// next conversion of the format ("%s", "%d", "%u", "%f"; "%%" is one '%') and
// the literal text up to the following conversion is copied. Builds the
// score seal text. (SQL values are bound as parameters, never formatted in.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace q2 {

class TextFormat {
 public:
  explicit TextFormat(std::string_view format);

  TextFormat& operator<<(std::string_view text);
  TextFormat& operator<<(const char* text) { return *this << std::string_view(text ? text : ""); }
  TextFormat& operator<<(const std::string& text) { return *this << std::string_view(text); }
  TextFormat& operator<<(int32_t value);
  TextFormat& operator<<(uint32_t value);
  TextFormat& operator<<(int64_t value);
  TextFormat& operator<<(double value);

  // The text so far, with the literal tail of the format once every
  // conversion has a value.
  std::string str() const;

 private:
  // Copies literal text up to the next conversion; returns its letter or 0.
  char NextConversion();
  void Put(char conversion, const std::string& as_s, const std::string& as_d,
           const std::string& as_u, const std::string& as_f);

  std::string format_;
  size_t cursor_ = 0;
  std::string out_;
};

}  // namespace q2
