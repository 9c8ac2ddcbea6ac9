#include "library/system_settings.h"

#include <tinyxml2.h>

#include <atomic>
#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/xml_file.h"

namespace q2 {
namespace {

SecretSettings BuiltInSecrets() {
  SecretSettings s;
  s.archive_pass_word = "cfblhga5y3bhm";
  s.archive_key_text = "qatjrfzx_rdapgwzyptsjb_sxxvcuixt";
  s.seal_salt_1 = "th0ii1931ujzev0q4ew5";
  s.seal_salt_2 = "lujintouioz_jqfsnoyjqqi_jco";
  s.seal_offset = "239357";
  return s;
}

// Every snapshot ever put in force stays alive until exit, so a reference
// handed out by Secrets() never dangles; loads happen a handful of times.
std::mutex g_snapshots_mutex;
std::vector<std::unique_ptr<const SecretSettings>>& Snapshots() {
  static std::vector<std::unique_ptr<const SecretSettings>> snapshots;
  return snapshots;
}

const SecretSettings* BuiltInSnapshot() {
  static const SecretSettings* const built_in = [] {
    std::lock_guard<std::mutex> lock(g_snapshots_mutex);
    Snapshots().push_back(std::make_unique<const SecretSettings>(BuiltInSecrets()));
    return Snapshots().back().get();
  }();
  return built_in;
}

std::atomic<const SecretSettings*> g_current{nullptr};

void PutInForce(const SecretSettings& settings) {
  BuiltInSnapshot();
  std::lock_guard<std::mutex> lock(g_snapshots_mutex);
  Snapshots().push_back(std::make_unique<const SecretSettings>(settings));
  g_current.store(Snapshots().back().get(), std::memory_order_release);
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

// Overwrites *value with the trimmed text of `name` under `root` when the
// element is present, non-empty and passes `usable`.
template <typename Check>
void OverlayElement(const tinyxml2::XMLElement* root, const char* name, std::string* value,
                    Check usable) {
  const tinyxml2::XMLElement* element = root->FirstChildElement(name);
  if (!element || !element->GetText()) return;
  std::string_view text = TrimAsciiSpace(element->GetText());
  if (text.empty() || !usable(text)) return;
  value->assign(text);
}

// The same for a count: 1 to 19 decimal digits.
void OverlayCount(const tinyxml2::XMLElement* root, const char* name, uint64_t* value) {
  std::string text;
  OverlayElement(root, name, &text,
                 [](std::string_view t) { return t.size() <= 19 && AllDecimalDigits(t); });
  if (!text.empty()) *value = std::stoull(text);
}

// The built-in secrets overlaid by the elements of a read document; false
// (built-in values) when `read` failed or the root is not `system`.
bool SecretsFromDocument(tinyxml2::XMLError read, const tinyxml2::XMLDocument& doc,
                         SecretSettings* out) {
  SecretSettings settings = BuiltInSecrets();
  const tinyxml2::XMLElement* root = nullptr;
  if (read == tinyxml2::XML_SUCCESS) {
    root = doc.RootElement();
    if (root && std::string_view(root->Name()) != "system") root = nullptr;
  }
  if (!root) {
    *out = std::move(settings);
    return false;
  }
  auto any_text = [](std::string_view) { return true; };
  OverlayElement(root, "archive_pass_word", &settings.archive_pass_word, any_text);
  OverlayElement(root, "archive_key_text", &settings.archive_key_text,
                 [](std::string_view t) { return t.size() >= 16; });
  OverlayElement(root, "seal_salt_1", &settings.seal_salt_1, any_text);
  OverlayElement(root, "seal_salt_2", &settings.seal_salt_2, any_text);
  OverlayElement(root, "seal_offset", &settings.seal_offset,
                 [](std::string_view t) { return t.size() <= 9 && AllDecimalDigits(t); });
  OverlayCount(root, "archive_max_total_bytes", &settings.archive_max_total_bytes);
  OverlayCount(root, "archive_max_ratio", &settings.archive_max_ratio);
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
      warnings->push_back(file_name + ":" + std::to_string(element->GetLineNum()) + ": max_fps \"" +
                          std::string(text.substr(0, 40)) + "\" is not a whole number from 1 to " +
                          std::to_string(kMaxFrameRateSetting) + "; it is ignored");
    }
  }
  if (const tinyxml2::XMLElement* element = root->FirstChildElement("vsync")) {
    const char* text = element->GetText();
    settings->vsync = text && std::string_view(text).find("true") != std::string_view::npos;
  }
  return true;
}

}  // namespace

const SecretSettings& Secrets() {
  const SecretSettings* current = g_current.load(std::memory_order_acquire);
  return current ? *current : *BuiltInSnapshot();
}

bool ReadSecretSettings(const std::string& system_xml_path, SecretSettings* out) {
  tinyxml2::XMLDocument doc;
  return SecretsFromDocument(LoadXmlFile(&doc, system_xml_path), doc, out);
}

bool ParseSecretSettings(std::string_view xml_text, SecretSettings* out) {
  tinyxml2::XMLDocument doc;
  return SecretsFromDocument(doc.Parse(xml_text.data(), xml_text.size()), doc, out);
}

void PutSecretSettingsInForce(const SecretSettings& settings) {
  PutInForce(settings);
}

bool LoadSecretSettings(const std::string& system_xml_path) {
  SecretSettings settings;
  const bool read = ReadSecretSettings(system_xml_path, &settings);
  PutInForce(settings);
  return read;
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
  return DisplayFromDocument(doc.Parse(xml_text.data(), xml_text.size()), doc, file_name, settings,
                             warnings);
}

}  // namespace q2
