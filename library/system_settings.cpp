#include "library/system_settings.h"

#include <tinyxml2.h>

#include <charconv>
#include <string_view>
#include <vector>

#include "platform/xml_file.h"

namespace q2 {
namespace {

SecretSettings BuiltInSecrets() {
  return SecretSettings();
}

std::string_view TrimAsciiSpace(std::string_view text) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool AllDecimalDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The one-line warning of an unusable setting, as every setting of the file
// gives it: "<file>:<line>: <name> "<text>" is not <form>; it is ignored".
std::string SettingWarning(const std::string& path, const tinyxml2::XMLElement* element,
                           std::string_view text, std::string_view form) {
  return path + ":" + std::to_string(element->GetLineNum()) + ": " + element->Name() + " \"" +
         std::string(text.substr(0, 40)) + "\" is not " + std::string(form) + "; it is ignored";
}

// Overwrites *value with the trimmed text of `name` under `root` when the
// element is present, non-empty and passes `usable`; an empty or unusable
// text keeps *value and, with `warnings`, says so with the accepted `form`.
template <typename Check>
void OverlayElement(const std::string& path, const tinyxml2::XMLElement* root, const char* name,
                    std::string_view form, std::string* value, Check usable,
                    std::vector<std::string>* warnings) {
  const tinyxml2::XMLElement* element = root->FirstChildElement(name);
  if (!element) return;
  const std::string_view text = TrimAsciiSpace(element->GetText() ? element->GetText() : "");
  if (text.empty() || !usable(text)) {
    if (warnings) warnings->push_back(SettingWarning(path, element, text, form));
    return;
  }
  value->assign(text);
}

// The same for a count: 1 to 19 decimal digits.
void OverlayCount(const std::string& path, const tinyxml2::XMLElement* root, const char* name,
                  uint64_t* value, std::vector<std::string>* warnings) {
  std::string text;
  OverlayElement(
      path, root, name, "a whole number of 1 to 19 decimal digits (0: no bound)", &text,
      [](std::string_view t) { return t.size() <= 19 && AllDecimalDigits(t); }, warnings);
  if (!text.empty()) *value = std::stoull(text);
}

// The warning of a settings file that is there but cannot be used at all
// (`reason` from the XML reader names the file, the line and why).
std::string UnreadableFileWarning(const std::string& path, const tinyxml2::XMLDocument& doc,
                                  const std::string& reason) {
  const tinyxml2::XMLElement* root = doc.RootElement();
  const std::string why = root ? path + ":" + std::to_string(root->GetLineNum()) +
                                     ": the root element is not \"system\""
                               : reason;
  return why + "; every setting keeps its default";
}

// The built-in secrets overlaid by the elements of a read document; false
// (built-in values) when `read` failed or the root is not `system`. With
// `warnings`, every value kept for being unusable, and a file that is there
// but unusable as a whole (`reason` from the reader), gives one line naming
// `path`.
bool SecretsFromDocument(tinyxml2::XMLError read, const tinyxml2::XMLDocument& doc,
                         const std::string& path, const std::string& reason, SecretSettings* out,
                         std::vector<std::string>* warnings) {
  SecretSettings settings = BuiltInSecrets();
  const tinyxml2::XMLElement* root = nullptr;
  if (read == tinyxml2::XML_SUCCESS) {
    root = doc.RootElement();
    if (root && std::string_view(root->Name()) != "system") root = nullptr;
  }
  if (!root) {
    // No file is no fault: the built-in values are the settings.
    if (warnings && read != tinyxml2::XML_ERROR_FILE_NOT_FOUND) {
      warnings->push_back(UnreadableFileWarning(path, doc, reason));
    }
    *out = std::move(settings);
    return false;
  }
  auto any_text = [](std::string_view) { return true; };
  OverlayElement(path, root, "archive_pass_word", "a text", &settings.archive_pass_word, any_text,
                 warnings);
  OverlayElement(
      path, root, "archive_key_text", "a text of 16 characters or more", &settings.archive_key_text,
      [](std::string_view t) { return t.size() >= 16; }, warnings);
  OverlayElement(path, root, "seal_salt_1", "a text", &settings.seal_salt_1, any_text, warnings);
  OverlayElement(path, root, "seal_salt_2", "a text", &settings.seal_salt_2, any_text, warnings);
  OverlayElement(
      path, root, "seal_offset", "1 to 9 decimal digits", &settings.seal_offset,
      [](std::string_view t) { return t.size() <= 9 && AllDecimalDigits(t); }, warnings);
  OverlayCount(path, root, "archive_max_total_bytes", &settings.archive_max_total_bytes, warnings);
  OverlayCount(path, root, "archive_max_ratio", &settings.archive_max_ratio, warnings);
  *out = std::move(settings);
  return true;
}

// The frame settings of a read document (see LoadDisplaySettings).
bool DisplayFromDocument(tinyxml2::XMLError read, const tinyxml2::XMLDocument& doc,
                         const std::string& file_name, DisplaySettings* settings,
                         std::vector<std::string>* warnings) {
  if (read != tinyxml2::XML_SUCCESS) return false;
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || std::string_view(root->Name()) != "system") return false;

  if (const tinyxml2::XMLElement* element = root->FirstChildElement("max_fps")) {
    const std::string_view text = TrimAsciiSpace(element->GetText() ? element->GetText() : "");
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && value >= 1 &&
        value <= kMaxFrameRateSetting) {
      settings->max_fps = value;
    } else if (warnings) {
      warnings->push_back(
          SettingWarning(file_name, element, text,
                         "a whole number from 1 to " + std::to_string(kMaxFrameRateSetting)));
    }
  }
  if (const tinyxml2::XMLElement* element = root->FirstChildElement("vsync")) {
    const std::string_view text = TrimAsciiSpace(element->GetText() ? element->GetText() : "");
    if (text == "true" || text == "false") {
      settings->vsync = text == "true";
    } else if (warnings) {
      warnings->push_back(SettingWarning(file_name, element, text, "\"true\" or \"false\""));
    }
  }
  if (const tinyxml2::XMLElement* element = root->FirstChildElement("bga")) {
    const std::string_view text = TrimAsciiSpace(element->GetText() ? element->GetText() : "");
    if (text == "true" || text == "false") {
      settings->bga = text == "true";
    } else if (warnings) {
      warnings->push_back(SettingWarning(file_name, element, text, "\"true\" or \"false\""));
    }
  }
  if (const tinyxml2::XMLElement* element = root->FirstChildElement("select_flat_list")) {
    const std::string_view text = TrimAsciiSpace(element->GetText() ? element->GetText() : "");
    if (text == "true" || text == "false") {
      settings->select_flat_list = text == "true";
    } else if (warnings) {
      warnings->push_back(SettingWarning(file_name, element, text, "\"true\" or \"false\""));
    }
  }
  return true;
}

}  // namespace

bool ReadSecretSettings(const std::string& system_xml_path, SecretSettings* out,
                        std::vector<std::string>* warnings) {
  tinyxml2::XMLDocument doc;
  std::string reason;
  const tinyxml2::XMLError read = LoadXmlFile(&doc, system_xml_path, &reason);
  return SecretsFromDocument(read, doc, system_xml_path, reason, out, warnings);
}

bool ParseSecretSettings(std::string_view xml_text, SecretSettings* out,
                         const std::string& file_name, std::vector<std::string>* warnings) {
  tinyxml2::XMLDocument doc;
  std::string reason;
  const tinyxml2::XMLError read = ParseXmlText(&doc, xml_text, file_name, &reason);
  return SecretsFromDocument(read, doc, file_name, reason, out, warnings);
}

bool LoadDisplaySettings(const std::string& system_xml_path, DisplaySettings* settings,
                         std::vector<std::string>* warnings) {
  tinyxml2::XMLDocument doc;
  return DisplayFromDocument(LoadXmlFile(&doc, system_xml_path), doc, system_xml_path, settings,
                             warnings);
}

bool ParseDisplaySettings(std::string_view xml_text, const std::string& file_name,
                          DisplaySettings* settings, std::vector<std::string>* warnings) {
  tinyxml2::XMLDocument doc;
  std::string not_read;  // said by the secret settings' reader of the same text
  return DisplayFromDocument(ParseXmlText(&doc, xml_text, file_name, &not_read), doc, file_name,
                             settings, warnings);
}

}  // namespace q2
