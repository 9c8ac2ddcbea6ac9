/*
 * Reads the settings of a "system" XML document into a GameSettings and writes chosen ones back,
 * guided by one table of element names, limits and flags. Values read from XML pass through
 * GameSettings::Set, which asks SettingAccepts, and saving asks the same function, so both
 * directions keep the same limits. Saving edits the document already on disk and replaces only the
 * listed settings, so other elements survive.
 */
#include "library/game_settings.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/atomic_file.h"
#include "platform/mixer.h"
#include "platform/xml_file.h"

namespace q2 {

namespace {

// GetSettingInfo uses the numeric value of a SettingId as the index here, so the rows must stand
// in the order of the enum. A new number also needs a case in Field, and a new boolean needs its
// own branch in Get and Set. The last three flags of a row are boolean, power_of_two and
// zero_unset.
constexpr std::array<SettingInfo, kSettingCount> kSettings = {{
    {SettingId::kJudgeOffset, "judge_offset_ms", -1000, 1000, 0, false, false, false},
    {SettingId::kVisualOffset, "visual_offset_ms", -1000, 1000, 0, false, false, false},
    {SettingId::kMasterVolume, "master_volume", 0, 100, 100, false, false, false},
    {SettingId::kKeySoundVolume, "key_sound_volume", 0, 100, 100, false, false, false},
    {SettingId::kBackgroundVolume, "background_volume", 0, 100, 100, false, false, false},
    {SettingId::kAudioBufferFrames, "audio_buffer_frames", 32, 512, 256, false, true, false},
    {SettingId::kWindowWidth, "window_width", 640, 7680, 1024, false, false, false},
    {SettingId::kWindowHeight, "window_height", 480, 4320, 768, false, false, false},
    {SettingId::kFullScreen, "fullscreen", 0, 1, 0, true, false, false},
    {SettingId::kMaxFps, "max_fps", 1, 1000, 0, false, false, true},
    {SettingId::kVsync, "vsync", 0, 1, 0, true, false, false},
    {SettingId::kBga, "bga", 0, 1, 1, true, false, false},
}};

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// Accepts the text only if the number uses all of it: "12" passes, while "12px", "1.5" and a value
// too large for int fail. `*value` may have been written even on failure ("12px" leaves 12), so
// callers must look at the result first.
bool ParseWhole(std::string_view text, int* value) {
  if (text.empty()) return false;
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed here.
  if (text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// The boolean settings are bool members and have no int to point to, so they give null. Get and
// Set dereference the result unchecked and must therefore handle those three first.
int* Field(GameSettings* s, SettingId id) {
  switch (id) {
    case SettingId::kJudgeOffset:
      return &s->judge_offset_ms;
    case SettingId::kVisualOffset:
      return &s->visual_offset_ms;
    case SettingId::kMasterVolume:
      return &s->master_volume;
    case SettingId::kKeySoundVolume:
      return &s->key_sound_volume;
    case SettingId::kBackgroundVolume:
      return &s->background_volume;
    case SettingId::kAudioBufferFrames:
      return &s->audio_buffer_frames;
    case SettingId::kWindowWidth:
      return &s->window_width;
    case SettingId::kWindowHeight:
      return &s->window_height;
    case SettingId::kMaxFps:
      return &s->max_fps;
    case SettingId::kFullScreen:
    case SettingId::kVsync:
    case SettingId::kBga:
      break;
  }
  return nullptr;
}

}  // namespace

const SettingInfo& GetSettingInfo(SettingId id) {
  return kSettings[static_cast<size_t>(id)];
}

const std::array<SettingInfo, kSettingCount>& AllSettingInfo() {
  return kSettings;
}

int GameSettings::Get(SettingId id) const {
  if (id == SettingId::kFullScreen) return fullscreen ? 1 : 0;
  if (id == SettingId::kVsync) return vsync ? 1 : 0;
  if (id == SettingId::kBga) return bga ? 1 : 0;
  // The const_cast only lets Field serve both Get and Set; nothing is written through the pointer
  // here.
  return *Field(const_cast<GameSettings*>(this), id);
}

bool GameSettings::Set(SettingId id, int value, std::string* refusal) {
  // The check comes before any assignment, so a refused value leaves the setting as it was.
  if (!SettingAccepts(id, value)) {
    if (refusal) {
      *refusal = std::string(GetSettingInfo(id).element) + " " + std::to_string(value) +
                 " is refused: " + SettingRangeText(id);
    }
    return false;
  }
  if (id == SettingId::kFullScreen) {
    fullscreen = value != 0;
  } else if (id == SettingId::kVsync) {
    vsync = value != 0;
  } else if (id == SettingId::kBga) {
    bga = value != 0;
  } else {
    *Field(this, id) = value;
  }
  return true;
}

bool SettingAccepts(SettingId id, int value) {
  const SettingInfo& info = GetSettingInfo(id);
  // The unset 0 must be let through before the range check, because it lies below the minimum:
  // max_fps starts at 1.
  if (info.zero_unset && value == 0) return true;
  if (value < info.min_value || value > info.max_value) return false;
  // A power of two has a single bit set, which value - 1 clears: 256 & 255 is 0, but 300 & 299 is
  // 296, so 300 is refused. The bit test alone would also pass 0; the range check above has
  // already refused it, as the minimum is 32.
  if (info.power_of_two && (value & (value - 1)) != 0) return false;
  return true;
}

// The text completes the refusals and the warnings of ReadSettings, for example "32 to 512, a
// power of two".
std::string SettingRangeText(SettingId id) {
  const SettingInfo& info = GetSettingInfo(id);
  if (info.boolean) return "true or false";
  std::string text = std::to_string(info.min_value) + " to " + std::to_string(info.max_value);
  if (info.power_of_two) text += ", a power of two";
  if (info.zero_unset) text += ", or 0 for the display's rate";
  return text;
}

std::string SettingValueText(SettingId id, int value) {
  if (GetSettingInfo(id).boolean) return value != 0 ? "true" : "false";
  return std::to_string(value);
}

namespace {

// Null for a document without a root element as well as for one with another root name.
const tinyxml2::XMLElement* SystemRoot(const tinyxml2::XMLDocument& doc) {
  const tinyxml2::XMLElement* root = doc.RootElement();
  return root && std::string_view(root->Name()) == "system" ? root : nullptr;
}

void ReadSettings(const tinyxml2::XMLElement* root, GameSettings* settings,
                  std::vector<std::string>* warnings, const std::string& file_name,
                  const std::vector<SettingId>* reported = nullptr) {
  for (const SettingInfo& info : kSettings) {
    const tinyxml2::XMLElement* element = root->FirstChildElement(info.element);
    // A missing element leaves the setting at the value the caller passed in. If an element is
    // repeated, the first one counts.
    if (!element) continue;
    // GetText gives null for an empty element, which is then read as empty text.
    const char* raw = element->GetText();
    const std::string_view text = Trimmed(raw ? raw : "");
    if (info.boolean) {
      // Text containing "true" in lower case switches the setting on and everything else, even
      // empty text, switches it off, so a boolean never causes a warning.
      settings->Set(info.id, text.find("true") != std::string_view::npos ? 1 : 0);
      continue;
    }
    int value = 0;
    if (ParseWhole(text, &value) && settings->Set(info.id, value)) {
      continue;
    }
    // `reported` limits which settings may warn; null lets all of them. The others are still read,
    // and refused values still ignored, only silently.
    const bool report =
        !reported || std::find(reported->begin(), reported->end(), info.id) != reported->end();
    if (warnings && report) {
      // Set has refused the value or was never called, so Get still gives the earlier value that
      // stays in force. The quoted text is cut to 40 bytes.
      warnings->push_back(file_name + ":" + std::to_string(element->GetLineNum()) + ": " +
                          info.element + " \"" + std::string(text.substr(0, 40)) +
                          "\" is not a whole number from " + SettingRangeText(info.id) +
                          "; it stays " + std::to_string(settings->Get(info.id)));
    }
  }
}

}  // namespace

// Unlike LoadGameSettings this does not reset `settings`: the elements present are laid over what
// it already holds. When the result is false, nothing in it has changed.
bool ParseGameSettings(const std::string& xml_text, GameSettings* settings,
                       std::vector<std::string>* warnings, const std::string& file_name,
                       const std::vector<SettingId>* reported) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml_text.data(), xml_text.size()) != tinyxml2::XML_SUCCESS) return false;
  const tinyxml2::XMLElement* root = SystemRoot(doc);
  if (!root) return false;
  ReadSettings(root, settings, warnings, file_name, reported);
  return true;
}

bool LoadGameSettings(const std::string& path, GameSettings* settings,
                      std::vector<std::string>* warnings) {
  *settings = GameSettings();
  tinyxml2::XMLDocument doc;
  const tinyxml2::XMLError status = LoadXmlFile(&doc, path);
  // A missing file is no error: the defaults set above stand. After any other failure `settings`
  // holds the defaults too, but the result is false.
  if (status == tinyxml2::XML_ERROR_FILE_NOT_FOUND) return true;
  if (status != tinyxml2::XML_SUCCESS) return false;
  const tinyxml2::XMLElement* root = SystemRoot(doc);
  if (!root) return false;
  ReadSettings(root, settings, warnings, path);
  return true;
}

bool SaveGameSettings(const std::string& path, const GameSettings& settings,
                      const std::vector<SettingId>& ids, std::string* error) {
  // All values are checked before the file is read or written, so one refused value means that
  // none of them is saved.
  for (SettingId id : ids) {
    if (!SettingAccepts(id, settings.Get(id))) {
      if (error) {
        *error = std::string(GetSettingInfo(id).element) + " " + std::to_string(settings.Get(id)) +
                 " is refused: " + SettingRangeText(id);
      }
      return false;
    }
  }
  tinyxml2::XMLDocument doc;
  const tinyxml2::XMLError status = LoadXmlFile(&doc, path);
  tinyxml2::XMLElement* root = nullptr;
  if (status == tinyxml2::XML_ERROR_FILE_NOT_FOUND) {
    // Clear drops the error state left by the failed load before the new document is built.
    doc.Clear();
    doc.InsertEndChild(doc.NewDeclaration());
    root = doc.NewElement("system");
    doc.InsertEndChild(root);
  } else if (status == tinyxml2::XML_SUCCESS) {
    root = const_cast<tinyxml2::XMLElement*>(SystemRoot(doc));
  }
  // Root is still null when the file could not be read or parsed, or has another root. Stopping
  // here keeps the save from replacing such a file.
  if (!root) {
    if (error) {
      *error =
          path + ": not XML with the root \"system\"; it is kept as it is and nothing is saved";
    }
    return false;
  }
  for (SettingId id : ids) {
    const SettingInfo& info = GetSettingInfo(id);
    const int value = settings.Get(id);
    tinyxml2::XMLElement* element = root->FirstChildElement(info.element);
    // An unset value is stored by leaving its element out, not by writing 0.
    if (info.zero_unset && value == 0) {
      if (element) root->DeleteChild(element);
      continue;
    }
    if (!element) element = root->InsertNewChildElement(info.element);
    // SetText replaces only a leading text node, so comments or nested elements would otherwise
    // stay beside the new value.
    element->DeleteChildren();
    element->SetText(SettingValueText(id, value).c_str());
  }
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  // CStrSize counts the terminating null character, which must not go into the file.
  std::string_view bytes(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
  return WriteFileAtomically(path, bytes, error);
}

void ApplyVolumes(const GameSettings& settings, Mixer* mixer) {
  // Without a mixer there is nothing to apply, and the settings keep their values.
  if (!mixer) return;
  mixer->SetMasterVolume(settings.master_volume);
  mixer->SetGroupVolume(SoundGroup::kKey, settings.key_sound_volume);
  mixer->SetGroupVolume(SoundGroup::kBackground, settings.background_volume);
}

}  // namespace q2
