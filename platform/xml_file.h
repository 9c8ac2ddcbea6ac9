// An XML file (lists, settings, skins, the input layout, packages) read
// through the bounded reader: only a regular file of at most
// kMaxXmlFileBytes is parsed, so a FIFO or a device named as an XML file
// fails at once instead of blocking or reading without end; a text with an
// element of more attributes than kMaxXmlAttributesPerElement is refused
// before parsing (see xml_bounds.h), so every read takes time linear in the
// file's size. Header-only; the caller links tinyxml2.
#pragma once

#include <tinyxml2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_read.h"
#include "platform/xml_bounds.h"

namespace q2 {

// tinyxml2's Parse behind the attribute bound. A refused text gives
// XML_ERROR_PARSING_ATTRIBUTE, with "<name>:<line>: ..." in `reason` when
// given; otherwise the reason goes to stderr, so that no refusal is silent.
inline tinyxml2::XMLError ParseXmlText(tinyxml2::XMLDocument* document, std::string_view text,
                                       const std::string& name, std::string* reason = nullptr) {
  document->Clear();
  XmlAttributeExcess excess;
  if (!XmlAttributesWithinBound(text, kMaxXmlAttributesPerElement, &excess)) {
    const std::string message = name + ":" + std::to_string(excess.line) +
                                ": an element has more than " +
                                std::to_string(kMaxXmlAttributesPerElement) + " attributes";
    if (reason) {
      *reason = message;
    } else {
      std::fprintf(stderr, "%s; the file is not read\n", message.c_str());
    }
    return tinyxml2::XML_ERROR_PARSING_ATTRIBUTE;
  }
  const tinyxml2::XMLError error = document->Parse(text.data(), text.size());
  if (error != tinyxml2::XML_SUCCESS && reason) {
    *reason = name + ":" + std::to_string(document->ErrorLineNum()) + ": not XML (" +
              document->ErrorName() + ")";
  }
  return error;
}

// tinyxml2's LoadFile with the bounds: XML_SUCCESS, XML_ERROR_FILE_NOT_FOUND
// for a missing file, XML_ERROR_FILE_COULD_NOT_BE_OPENED for anything that
// is not a regular file, XML_ERROR_FILE_READ_ERROR for a file too large or
// unreadable, or the parse error. With `reason`, a failure leaves a one-line
// text there naming the file and why ("cannot read x.xml: not a regular
// file", "x.xml:3: not XML (...)").
inline tinyxml2::XMLError LoadXmlFile(tinyxml2::XMLDocument* document, const std::string& path,
                                      std::string* reason = nullptr) {
  document->Clear();
  std::string bytes;
  const FileReadStatus status = ReadRegularFile(path, kMaxXmlFileBytes, &bytes);
  if (status != FileReadStatus::kRead && reason) {
    *reason = FileReadMessage(path, status, kMaxXmlFileBytes);
  }
  switch (status) {
    case FileReadStatus::kRead:
      break;
    case FileReadStatus::kNotFound:
      return tinyxml2::XML_ERROR_FILE_NOT_FOUND;
    case FileReadStatus::kNotRegular:
      return tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
    case FileReadStatus::kTooLarge:
    case FileReadStatus::kFailed:
      return tinyxml2::XML_ERROR_FILE_READ_ERROR;
  }
  return ParseXmlText(document, bytes, path, reason);
}

}  // namespace q2
