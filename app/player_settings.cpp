#include "app/player_settings.h"

#include <tinyxml2.h>

#include <charconv>

namespace q2 {

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void ReadOffset(const tinyxml2::XMLElement* root, const char* name, int32_t* value,
                std::string* warnings) {
  const tinyxml2::XMLElement* element = root->FirstChildElement(name);
  if (!element) return;
  const char* raw = element->GetText();
  const std::string_view text = Trimmed(raw ? raw : "");
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  const bool whole = !text.empty() && error == std::errc() && end == text.data() + text.size();
  if (whole && parsed >= -PlayerSettings::kMaxOffsetMs && parsed <= PlayerSettings::kMaxOffsetMs) {
    *value = parsed;
    return;
  }
  if (warnings) {
    *warnings += "system.xml: ";
    *warnings += name;
    *warnings += " must be a whole number of ms from -1000 to 1000; it stays ";
    *warnings += std::to_string(*value);
    *warnings += "\n";
  }
}

}  // namespace

bool ParsePlayerSettings(std::string_view xml_text, PlayerSettings* settings,
                         std::string* warnings) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml_text.data(), xml_text.size()) != tinyxml2::XML_SUCCESS) return false;
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || std::string_view(root->Name()) != "system") return false;
  ReadOffset(root, "judge_offset_ms", &settings->judge_offset_ms, warnings);
  ReadOffset(root, "visual_offset_ms", &settings->visual_offset_ms, warnings);
  return true;
}

}  // namespace q2
