// XML read time against the file's size, with hostile attribute counts.
//
// Four 16 MiB files read through LoadXmlFile side by side: plain elements
// (a chart list of many short entries), elements with as many attributes as
// allowed (the worst text that is parsed), and one element with all of the
// file's attributes (refused before parsing). For scale, the parser alone
// on 20,000 attributes of one element, whose time grows with their square.
// Goal: every 16 MiB read or refusal in about a second, and no read more
// than a few times the plain file's.
//
// Usage: bench_xml_read
#include <tinyxml2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_read.h"
#include "platform/xml_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void AppendAttribute(size_t index, std::string* text) {
  *text += " a";
  *text += std::to_string(index);
  *text += "=\"1\"";
}

// Elements of `attributes` attributes each until the text nearly fills
// `bytes` (an element with 0 attributes holds a short text instead).
std::string Elements(size_t bytes, size_t attributes) {
  std::string text = "<list>";
  text.reserve(bytes);
  for (size_t n = 0; text.size() + 64 + attributes * 12 < bytes; ++n) {
    text += "<e";
    for (size_t a = 0; a < attributes; ++a) AppendAttribute(a, &text);
    if (attributes > 0) {
      text += "/>";
      continue;
    }
    text += "><path>x";
    text += std::to_string(n);
    text += ".bms</path></e>";
  }
  return text + "</list>";
}

// One element with attributes until the text nearly fills `bytes`.
std::string OneElement(size_t bytes) {
  std::string text = "<list><e";
  text.reserve(bytes);
  for (size_t a = 0; text.size() + 32 < bytes; ++a) AppendAttribute(a, &text);
  return text + "/></list>";
}

double TimedLoad(const std::string& path, tinyxml2::XMLError* error, std::string* reason) {
  tinyxml2::XMLDocument document;
  const Clock::time_point start = Clock::now();
  *error = q2::LoadXmlFile(&document, path, reason);
  return MsSince(start);
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "q2bench-xml";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const size_t size = q2::kMaxXmlFileBytes - 1024;
  const size_t bound = q2::kMaxXmlAttributesPerElement;
  const struct {
    std::string name;
    std::string text;
  } files[] = {
      {"plain elements", Elements(size, 0)},
      {std::to_string(bound) + " attributes per element", Elements(size, bound)},
      {std::to_string(bound + 1) + " attributes per element", Elements(size, bound + 1)},
      {"one element with every attribute", OneElement(size)},
  };
  double plain_ms = 0;
  for (const auto& file : files) {
    const std::string path = (dir / "file.xml").string();
    std::ofstream(path, std::ios::binary) << file.text;
    tinyxml2::XMLError error;
    std::string reason;
    const double ms = TimedLoad(path, &error, &reason);
    if (plain_ms == 0) plain_ms = ms;
    std::printf("%-34s %5.1f MiB  %8.1f ms  %5.2f x plain  %s\n", file.name.c_str(),
                double(file.text.size()) / (1 << 20), ms, ms / plain_ms,
                error == tinyxml2::XML_SUCCESS ? "read" : reason.c_str());
  }
  // The parser alone, without the bound.
  const std::string small = OneElement(20000 * 12);
  tinyxml2::XMLDocument document;
  const Clock::time_point start = Clock::now();
  document.Parse(small.data(), small.size());
  const double ms = MsSince(start);
  std::printf("%-34s %5.1f MiB  %8.1f ms  %5.2f x plain (parser alone, no bound)\n",
              "one element, 20,000 attributes", double(small.size()) / (1 << 20), ms,
              ms / plain_ms);
  fs::remove_all(dir, ec);
  return 0;
}
