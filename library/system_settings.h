// The system's secret settings: the archive pass word and key text (package
// archives) and the two salts and the offset of the high-score seal. They are
// read from "quorel2_data/settings/system.xml" when that file exists:
//
//   <system>
//     <archive_pass_word>13 characters</archive_pass_word>
//     <archive_key_text>32 characters (the first 16 are the key)</archive_key_text>
//     <seal_salt_1>20 characters</seal_salt_1>
//     <seal_salt_2>27 characters</seal_salt_2>
//     <seal_offset>six decimal digits</seal_offset>
//     <archive_max_total_bytes>1073741824</archive_max_total_bytes>
//     <archive_max_ratio>1000</archive_max_ratio>
//   </system>
//
// Every element is optional; an absent or unusable one keeps the built-in
// value. Archives can only be read with the pass word and key they were
// written with, and seals only checked with the salts and offset they were
// made with, so changing a value makes existing archives and stored scores
// unreadable. These values are never traced, shown or written anywhere.
// The two archive bounds (not secret) cap what unpacking one archive may
// write: in bytes, and as a multiple of the archive's own size (0 = none).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q2 {

// The settings file, relative to the game's directory.
constexpr const char kSystemSettingsPath[] = "quorel2_data/settings/system.xml";

// A default-made value holds the built-in values.
struct SecretSettings {
  std::string archive_pass_word = "cfblhga5y3bhm";
  std::string archive_key_text = "qatjrfzx_rdapgwzyptsjb_sxxvcuixt";
  std::string seal_salt_1 = "th0ii1931ujzev0q4ew5";
  std::string seal_salt_2 = "lujintouioz_jqfsnoyjqqi_jco";
  std::string seal_offset = "239357";  // decimal digits, added to the score in the seal
  uint64_t archive_max_total_bytes = uint64_t{1} << 30;
  uint64_t archive_max_ratio = 1000;
};

// Into `*out`: the built-in values overlaid by the elements of
// `system_xml_path`. Returns false, with the built-in values in `*out`, when
// the file is missing, is not well-formed XML or its root is not `system`. An
// element that is empty, or a `seal_offset` that is not 1 to 9 decimal
// digits, or an `archive_key_text` shorter than the 16-byte key, keeps its
// built-in value; so does an archive bound that is not 1 to 19 decimal
// digits. Callers hand the value on to what needs it; nothing holds it for the
// process.
//
// Every value kept for being unusable, and a file that is there but is not
// XML with the root `system`, gives one warning line "file:line: ..." naming
// the accepted form, into `*warnings` when given (else nowhere).
bool ReadSecretSettings(const std::string& system_xml_path, SecretSettings* out,
                        std::vector<std::string>* warnings = nullptr);
// The same from the text of a system.xml already read; warnings name
// `file_name`.
bool ParseSecretSettings(std::string_view xml_text, SecretSettings* out,
                         const std::string& file_name = kSystemSettingsPath,
                         std::vector<std::string>* warnings = nullptr);

// The frame settings of the same file, which players tune:
//
//   <system>
//     <max_fps>144</max_fps>   frames drawn per second at most, 1 to 1000
//     <vsync>true</vsync>      present in step with the display
//     <bga>false</bga>         no background animation (default true)
//   </system>
//
// Without `max_fps` the game draws at the display's refresh rate (120 when
// that is unknown). `vsync` is "true" or "false" (off when absent); with it
// on, a frame waits for the display, and so may the input read between
// frames. `bga` ("true" or "false", default true) off: the play screen draws
// no BGA picture and no video is loaded.
constexpr int kMaxFrameRateSetting = 1000;

struct DisplaySettings {
  int max_fps = 0;  // 0: not set
  bool vsync = false;
  bool bga = true;
  // "select_flat_list": the select screen lists every chart at once instead
  // of the first-level folders.
  bool select_flat_list = false;
};

// Reads the frame settings of `system_xml_path` into `*settings`, whose
// values stay where the file has none. A `max_fps` that is not a whole number
// from 1 to 1000, or a `vsync` other than "true" or "false", is ignored, with
// a warning ("file:line: ...") appended to `*warnings` when given. False when the file is missing,
// is not well-formed XML or its root is not `system`.
bool LoadDisplaySettings(const std::string& system_xml_path, DisplaySettings* settings,
                         std::vector<std::string>* warnings = nullptr);
// The same from the text of a system.xml already read; warnings name
// `file_name`.
bool ParseDisplaySettings(std::string_view xml_text, const std::string& file_name,
                          DisplaySettings* settings, std::vector<std::string>* warnings = nullptr);

}  // namespace q2
