// The attribute bound checked before an XML text is parsed.
#include "platform/xml_bounds.h"

#include <gtest/gtest.h>

#include <string>

namespace q2 {
namespace {

std::string Attributes(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += " a" + std::to_string(i) + "=\"v\"";
  return text;
}

TEST(XmlAttributeBound, CountsOnlyTheAttributesOfOneStartTag) {
  const struct {
    std::string xml;
    bool within;
    int line;
  } cases[] = {
      {"<r" + Attributes(3) + "/>", true, 0},
      {"<r" + Attributes(4) + "/>", false, 1},
      {"<r" + Attributes(3) + "><s" + Attributes(3) + "/></r>", true, 0},
      {"<r>\n\n<s" + Attributes(4) + "/></r>", false, 3},
      // '=' in values, texts, comments, CDATA, declarations and end tags.
      {"<r a=\"=\" b='==' c=\"'=\"/>", true, 0},
      {"<r>a=b=c=d=e</r>", true, 0},
      {"<!-- <x a=1 b=2 c=3 d=4> --><r/>", true, 0},
      {"<r><![CDATA[<x a=1 b=2 c=3 d=4>]]></r>", true, 0},
      {"<?xml a=\"1\" b=\"2\" c=\"3\" d=\"4\"?><r/>", true, 0},
      {"<!DOCTYPE r [ <!ENTITY e \"a=b=c=d=e\"> ]><r/>", true, 0},
      // A tag broken off by the next one, and a text cut inside a value.
      {"<r a=\"1\" b=\"2\" <s c=\"3\" d=\"4\"/>", true, 0},
      {"<r a=\"1\" b=\"", true, 0},
  };
  for (const auto& c : cases) {
    XmlAttributeExcess excess;
    EXPECT_EQ(XmlAttributesWithinBound(c.xml, 3, &excess), c.within) << c.xml;
    if (!c.within) {
      EXPECT_EQ(excess.line, c.line) << c.xml;
      EXPECT_EQ(excess.count, 4u) << c.xml;
    }
  }
}

}  // namespace
}  // namespace q2
