/*
 * Keeps a cover and a lift in thousandths for each named layout and moves them between memory and
 * an XML file. Reading empties the map before it fills it from the layout elements, so a failed
 * read leaves no layouts behind. Values from a file and values from Set pass through the same
 * clamp, which keeps cover plus lift within 1000.
 */
#include "play/lane_cover_settings.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "platform/xml_file.h"

namespace q2 {
namespace {

constexpr int kMaxThousandths = 1000;
constexpr size_t kMaxLayoutNameBytes = 64;

// The whole number of `name` under `parent`, or `fallback`.
int ReadNumber(const tinyxml2::XMLElement* parent, const char* name, int fallback) {
  const tinyxml2::XMLElement* element = parent->FirstChildElement(name);
  if (!element || !element->GetText()) return fallback;
  std::string_view text = element->GetText();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
    text.remove_suffix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The trimmed text must be a number to its last character: "250px" or a value too large for int
  // gives the fallback, not a partial number.
  if (error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

bool ReadDocument(const tinyxml2::XMLDocument& doc, std::map<std::string, LaneCover>* out) {
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || std::string_view(root->Name()) != "lane_cover") return false;
  for (const tinyxml2::XMLElement* e = root->FirstChildElement("layout"); e;
       e = e->NextSiblingElement("layout")) {
    const char* name = e->Attribute("name");
    // A layout with a missing, empty or overlong name is skipped without failing the rest. When a
    // name occurs twice, the later element wins.
    if (!name || !*name || std::string_view(name).size() > kMaxLayoutNameBytes) continue;
    (*out)[name] = ClampedLaneCover(LaneCover{ReadNumber(e, "cover", 0), ReadNumber(e, "lift", 0)});
  }
  return true;
}

}  // namespace

LaneCover ClampedLaneCover(LaneCover value) {
  value.cover = std::clamp(value.cover, 0, kMaxThousandths);
  // Cover is clamped first and lift gets what is left: cover 700 with lift 500 becomes 700 and
  // 300. The upper bound cannot drop below 0, as clamp requires.
  value.lift = std::clamp(value.lift, 0, kMaxThousandths - value.cover);
  return value;
}

bool LaneCoverSettings::Parse(std::string_view xml_text) {
  layouts_.clear();
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml_text.data(), xml_text.size()) != tinyxml2::XML_SUCCESS) return false;
  return ReadDocument(doc, &layouts_);
}

bool LaneCoverSettings::Load(const std::string& path) {
  layouts_.clear();
  tinyxml2::XMLDocument doc;
  if (LoadXmlFile(&doc, path) != tinyxml2::XML_SUCCESS) return false;
  return ReadDocument(doc, &layouts_);
}

bool LaneCoverSettings::Save(const std::string& path) const {
  tinyxml2::XMLDocument doc;
  doc.InsertEndChild(doc.NewDeclaration());
  tinyxml2::XMLElement* root = doc.NewElement("lane_cover");
  doc.InsertEndChild(root);
  for (const auto& [name, value] : layouts_) {
    tinyxml2::XMLElement* layout = doc.NewElement("layout");
    layout->SetAttribute("name", name.c_str());
    layout->InsertNewChildElement("cover")->SetText(value.cover);
    layout->InsertNewChildElement("lift")->SetText(value.lift);
    root->InsertEndChild(layout);
  }
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  // Written beside the target and renamed over it only when complete, so a failed write leaves the
  // previous file as it was.
  const std::string temporary = path + ".new";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  // CStrSize counts the terminating zero, which must not reach the file.
  const size_t size = static_cast<size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
  bool ok = std::fwrite(printer.CStr(), 1, size, file) == size;
  // The call stands before `&& ok` so that it runs even after a failed write; in the next line
  // this makes sure the file is closed.
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

LaneCover LaneCoverSettings::Get(const std::string& layout) const {
  auto it = layouts_.find(layout);
  return it == layouts_.end() ? LaneCover{} : it->second;
}

void LaneCoverSettings::Set(const std::string& layout, LaneCover value) {
  // The same name limits as in ReadDocument, so a layout accepted here is not skipped when the
  // saved file is loaded.
  if (layout.empty() || layout.size() > kMaxLayoutNameBytes) return;
  layouts_[layout] = ClampedLaneCover(value);
}

}  // namespace q2
