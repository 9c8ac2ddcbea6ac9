#include "platform/xml_bounds.h"

namespace q2 {

namespace {

// Position of `end` at or after `at` (xml.size() when absent).
size_t SkipPast(std::string_view xml, size_t at, std::string_view end) {
  const size_t found = xml.find(end, at);
  return found == std::string_view::npos ? xml.size() : found + end.size();
}

}  // namespace

bool XmlAttributesWithinBound(std::string_view xml, size_t limit, XmlAttributeExcess* excess) {
  int line = 1;
  size_t line_counted_to = 0;
  auto line_at = [&](size_t at) {
    for (; line_counted_to < at; ++line_counted_to) {
      if (xml[line_counted_to] == '\n') ++line;
    }
    return line;
  };
  size_t at = 0;
  while (at < xml.size()) {
    const size_t open = xml.find('<', at);
    if (open == std::string_view::npos) break;
    const std::string_view rest = xml.substr(open);
    if (rest.starts_with("<!--")) {
      at = SkipPast(xml, open + 4, "-->");
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      at = SkipPast(xml, open + 9, "]]>");
      continue;
    }
    if (rest.starts_with("<?")) {
      at = SkipPast(xml, open + 2, "?>");
      continue;
    }
    if (rest.starts_with("<!") || rest.starts_with("</")) {
      at = SkipPast(xml, open + 2, ">");
      continue;
    }
    // A start tag: every '=' outside a quoted value begins an attribute's
    // value (the parser accepts only quoted values).
    size_t count = 0;
    size_t p = open + 1;
    while (p < xml.size() && xml[p] != '>') {
      const char c = xml[p];
      if (c == '"' || c == '\'') {
        const size_t close = xml.find(c, p + 1);
        p = close == std::string_view::npos ? xml.size() : close + 1;
        continue;
      }
      if (c == '=' && ++count > limit) {
        if (excess) *excess = {line_at(open), count};
        return false;
      }
      if (c == '<') break;  // a broken tag: the parser reports it
      ++p;
    }
    at = p;
  }
  return true;
}

}  // namespace q2
