// q2tool's JSON output read back in the tools tests, with q2tool's own
// reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/q2tool/json_reader.h"

namespace q2test {

// The document `text`; a failure of the test (and a null value) when it is
// not one JSON value.
inline q2tool::JsonValue ParseToolJson(const std::string& text) {
  q2tool::JsonValue value;
  std::string error;
  EXPECT_TRUE(q2tool::ParseJson(text, &value, &error)) << error << "\n" << text.substr(0, 400);
  return value;
}

// The member `key` of `object`, or a null value when there is none.
inline const q2tool::JsonValue& Member(const q2tool::JsonValue& object, std::string_view key) {
  static const q2tool::JsonValue kNull;
  const q2tool::JsonValue* found = object.Find(key);
  return found ? *found : kNull;
}

}  // namespace q2test
