/*
 * Reads the player's timing settings out of the XML text into a caller-owned struct, field by
 * field, so one bad value does not stop the others from being read. The struct is written only
 * after the root element has been checked.
 */
#include "app/player_settings.h"

#include <tinyxml2.h>

#include <charconv>

#include "platform/xml_file.h"

namespace q2 {

namespace {

// Text of nothing but blanks gives an empty view, which ReadWhole rejects as not a number.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void ReadWhole(const tinyxml2::XMLElement* root, const char* name, int32_t* value, int32_t low,
               int32_t high, bool zero_allowed, std::string* warnings) {
  const tinyxml2::XMLElement* element = root->FirstChildElement(name);
  if (!element) return;
  const char* raw = element->GetText();
  const std::string_view text = Trimmed(raw ? raw : "");
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The number must use up the whole text: "12.5" stops at the point and "+5" does not parse, so
  // both are refused, as is a value too large for 32 bits.
  const bool whole = !text.empty() && error == std::errc() && end == text.data() + text.size();
  if (whole && ((parsed >= low && parsed <= high) || (zero_allowed && parsed == 0))) {
    *value = parsed;
    return;
  }
  // The value is still untouched here, so the warning can quote what stays in force.
  if (warnings) {
    *warnings += "system.xml: ";
    *warnings += name;
    *warnings += " must be a whole number of ms from " + std::to_string(low) + " to " +
                 std::to_string(high) + (zero_allowed ? " (or 0)" : "") + "; it stays ";
    *warnings += std::to_string(*value);
    *warnings += "\n";
  }
}

}  // namespace

bool ParsePlayerSettings(std::string_view xml_text, PlayerSettings* settings,
                         std::string* warnings) {
  tinyxml2::XMLDocument doc;
  // A text that is not XML is reported by the system settings' reader.
  std::string not_read;
  if (ParseXmlText(&doc, xml_text, "system.xml", &not_read) != tinyxml2::XML_SUCCESS) return false;
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || std::string_view(root->Name()) != "system") return false;
  constexpr int32_t kOffset = PlayerSettings::kMaxOffsetMs;
  ReadWhole(root, "judge_offset_ms", &settings->judge_offset_ms, -kOffset, kOffset, false,
            warnings);
  ReadWhole(root, "visual_offset_ms", &settings->visual_offset_ms, -kOffset, kOffset, false,
            warnings);
  // Zero lies below the minimum of 100 but means off, so it is let through separately.
  ReadWhole(root, "fixed_green_number_ms", &settings->fixed_green_number_ms,
            PlayerSettings::kMinGreenNumberMs, PlayerSettings::kMaxGreenNumberMs, true, warnings);
  if (const tinyxml2::XMLElement* element = root->FirstChildElement("show_timing_ms")) {
    // An empty element has null text and turns the display off; the match is case-sensitive, so
    // "TRUE" does too.
    const char* text = element->GetText();
    settings->show_timing_ms =
        text && std::string_view(text).find("true") != std::string_view::npos;
  }
  return true;
}

}  // namespace q2
