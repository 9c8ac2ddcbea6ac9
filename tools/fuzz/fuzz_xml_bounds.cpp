// Fuzz target: the attribute bound checked before every XML parse
// (XmlAttributesWithinBound). The first byte gives the bound (0..7), the
// rest is the text. When the check passes and the parser reads the text,
// no element of the document may have more attributes than the bound: the
// check never lets a text through whose parse would pass it.
#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/xml_bounds.h"

namespace {

size_t MostAttributes(const tinyxml2::XMLElement* element) {
  size_t most = 0;
  for (; element; element = element->NextSiblingElement()) {
    size_t count = 0;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++count;
    most = std::max({most, count, MostAttributes(element->FirstChildElement())});
  }
  return most;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t limit = data[0] % 8;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  q2::XmlAttributeExcess excess;
  if (!q2::XmlAttributesWithinBound(text, limit, &excess)) {
    if (excess.count != limit + 1 || excess.line < 1) __builtin_trap();
    return 0;
  }
  tinyxml2::XMLDocument document;
  if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return 0;
  if (MostAttributes(document.FirstChildElement()) > limit) __builtin_trap();
  return 0;
}
