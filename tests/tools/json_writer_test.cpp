// q2tool's JSON writer: doubles in their shortest form that reads back to
// the same value, and strings that read back as written.
#include "tools/q2tool/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tools/q2tool/json_reader.h"

namespace {

using q2tool::JsonValue;
using q2tool::JsonWriter;

// Wraps the value in a one-element array, so a case is a whole JSON document. With false passed to
// the constructor the text has no blanks, which lets the tests compare it exactly, as in "[0.1]".
std::string Compact(double value) {
  JsonWriter json(false);
  json.BeginArray().Double(value).EndArray();
  return json.text();
}

// The cases sit on the edges of the format: 999999999999999.0 still prints in plain digits while
// 1e15 takes an exponent, zero keeps its sign, and NaN and infinity become null because JSON has
// no number for them.
TEST(JsonWriterTest, DoublesAreShortestAndWholeNumbersKeepAPoint) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{130, "[130.0]"},         {0, "[0.0]"},
               {-0.0, "[-0.0]"},         {0.1, "[0.1]"},
               {-2.5, "[-2.5]"},         {1.0 / 3, "[0.3333333333333333]"},
               {1e15, "[1e+15]"},        {123456.75, "[123456.75]"},
               {1e-7, "[1e-07]"},        {999999999999999.0, "[999999999999999.0]"},
               {std::nan(""), "[null]"}, {std::numeric_limits<double>::infinity(), "[null]"}};
  for (const auto& c : cases) EXPECT_EQ(Compact(c.value), c.text) << c.value;
}

TEST(JsonWriterTest, DoublesReadBackBitForBit) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> positions(0, 1000);
  for (int i = 0; i < 2000; ++i) {
    // Random bits taken as a double reach every exponent, tiny and huge, which a uniform
    // distribution would hardly ever do.
    uint64_t bits = rng();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    for (double value : {any, positions(rng), positions(rng) * 60000.0 / 173.0}) {
      // NaN and infinity are written as null and have no number to read back.
      if (!std::isfinite(value)) continue;
      const std::string text = Compact(value);
      JsonValue parsed;
      std::string error;
      ASSERT_TRUE(q2tool::ParseJson(text, &parsed, &error)) << text << ": " << error;
      ASSERT_EQ(parsed.items().size(), 1u);
      EXPECT_EQ(parsed.items()[0].number(), value) << text;
      // The comparison above holds for 0.0 and -0.0 alike, so a lost minus sign shows only here.
      EXPECT_EQ(std::signbit(parsed.items()[0].number()), std::signbit(value)) << text;
    }
  }
}

TEST(JsonWriterTest, KeysAndStringsReadBackAsWritten) {
  // The string with a NUL inside needs its length of 11, or the constructor would stop at the NUL
  // and drop the rest.
  const std::string texts[] = {"plain", "quote \" and \\ back", std::string("nul \0 tab \t", 11),
                               "\x01\x1f\n\r\b\f", "\xe6\x97\xa5\xe6\x9c\xac"};
  for (const std::string& text : texts) {
    JsonWriter json;
    // The same text serves as key and as value, so both ways of writing a string are tested.
    json.BeginObject().Field(text, text).EndObject();
    JsonValue parsed;
    std::string error;
    ASSERT_TRUE(q2tool::ParseJson(json.text(), &parsed, &error)) << json.text() << ": " << error;
    ASSERT_EQ(parsed.members().size(), 1u);
    EXPECT_EQ(parsed.members()[0].first, text);
    EXPECT_EQ(parsed.members()[0].second.text(), text);
  }
}

}  // namespace

namespace {

// A writer with a sink hands out the same text, in pieces, as one without.
TEST(JsonWriterTest, SinkGetsTheWholeDocumentInOrder) {
  // Both writers get exactly the same calls, so any difference in the text comes from the sink.
  auto write = [](q2tool::JsonWriter* json) {
    json->BeginObject().Key("objects").BeginArray();
    for (int i = 0; i < 20000; ++i) {
      json->BeginObject().Field("position", i * 0.5).Field("id", i).Field("name", "x\"y");
      json->EndObject();
    }
    json->EndArray().EndObject();
  };
  q2tool::JsonWriter whole;
  write(&whole);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  q2tool::JsonWriter streamed(true, file);
  write(&streamed);
  // Finish has to come before the file is read, so that the end of the document is in it.
  ASSERT_TRUE(streamed.Finish());
  // A sink writer that kept everything in memory would fail here: it must hold less than the whole
  // document at the end.
  EXPECT_LT(streamed.text().size(), whole.text().size());
  // The buffer has one byte more than expected, so a file that is too long gives a longer string
  // and fails the comparison instead of being cut to fit.
  std::string read(whole.text().size() + 1, '\0');
  std::rewind(file);
  read.resize(std::fread(read.data(), 1, read.size(), file));
  std::fclose(file);
  EXPECT_EQ(read, whole.text());
}

}  // namespace
