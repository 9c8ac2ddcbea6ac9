// Bounds of an XML text checked before it is parsed.
//
// The XML parser looks up every attribute of an element among the ones read
// before it, so its time grows with the square of the attributes of one
// element: a single element with 100,000 attributes takes tens of seconds.
// No data file of the system has more than a handful per element, so an
// element with more than kMaxXmlAttributesPerElement refuses the whole text
// before the parser sees it. The check itself is one linear pass. Thread-safe
// (keeps no state).
#pragma once

#include <cstddef>
#include <string_view>

namespace q2 {

inline constexpr size_t kMaxXmlAttributesPerElement = 64;

// The first start tag of `xml` with more than `limit` attributes: its line
// (from 1) and the number of attributes counted up to the bound plus one.
struct XmlAttributeExcess {
  int line = 0;
  size_t count = 0;
};

// True when no element of `xml` has more than `limit` attributes; else
// false with the first such element in `excess`. Comments, CDATA sections,
// processing instructions and declarations are skipped; a text the parser
// would reject anyway may pass.
bool XmlAttributesWithinBound(std::string_view xml, size_t limit, XmlAttributeExcess* excess);

}  // namespace q2
