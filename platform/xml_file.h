// An XML file (lists, settings, skins, the input layout, packages) read
// through the bounded reader: only a regular file of at most
// kMaxXmlFileBytes is parsed, so a FIFO or a device named as an XML file
// fails at once instead of blocking or reading without end. Header-only; the
// caller links tinyxml2.
#pragma once

#include <tinyxml2.h>

#include <string>

#include "platform/file_read.h"

namespace q2 {

// tinyxml2's LoadFile with the bound: XML_SUCCESS, XML_ERROR_FILE_NOT_FOUND
// for a missing file, XML_ERROR_FILE_COULD_NOT_BE_OPENED for anything that
// is not a regular file, XML_ERROR_FILE_READ_ERROR for a file too large or
// unreadable, or the parse error.
inline tinyxml2::XMLError LoadXmlFile(tinyxml2::XMLDocument* document, const std::string& path) {
  document->Clear();
  std::string bytes;
  switch (ReadRegularFile(path, kMaxXmlFileBytes, &bytes)) {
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
  return document->Parse(bytes.data(), bytes.size());
}

}  // namespace q2
