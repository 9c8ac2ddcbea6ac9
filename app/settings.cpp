#include "app/settings.h"

#include "platform/file_read.h"

namespace q2 {

namespace {

// The timing offsets are read from files of at most this size.
constexpr size_t kMaxTimingSettingsBytes = 1 << 20;

void AppendLines(const std::string& text, std::vector<std::string>* lines) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines->push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

Settings ReadSettings(const std::string& system_xml_path) {
  Settings settings;
  std::string text;
  const FileReadStatus status = ReadRegularFile(system_xml_path, kMaxXmlFileBytes, &text);
  const bool read = status == FileReadStatus::kRead;
  // Without a usable file every part keeps its built-in values; a file that
  // is there but cannot be read is said (a missing one is no fault).
  if (!read && status != FileReadStatus::kNotFound) {
    settings.warnings.push_back(FileReadMessage(system_xml_path, status, kMaxXmlFileBytes) +
                                "; every setting keeps its default");
  }
  ParseSecretSettings(read ? text : std::string_view(), &settings.secrets, system_xml_path,
                      read ? &settings.warnings : nullptr);
  if (!read) return settings;
  if (text.size() > kMaxTimingSettingsBytes) {
    settings.warnings.push_back(system_xml_path + ": larger than 1 MiB; timing offsets stay 0");
  } else {
    std::string timing_warnings;
    ParsePlayerSettings(text, &settings.timing, &timing_warnings);
    AppendLines(timing_warnings, &settings.warnings);
  }
  ParseDisplaySettings(text, system_xml_path, &settings.display, &settings.warnings);
  // The values only the settings screen's reader knows warn here.
  static const std::vector<SettingId> kOwnWarnings = {
      SettingId::kMasterVolume,      SettingId::kKeySoundVolume, SettingId::kBackgroundVolume,
      SettingId::kAudioBufferFrames, SettingId::kWindowWidth,    SettingId::kWindowHeight};
  ParseGameSettings(text, &settings.game, &settings.warnings, system_xml_path, &kOwnWarnings);
  return settings;
}

}  // namespace q2
