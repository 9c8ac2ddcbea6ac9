// Fuzz target: the settings files players edit by hand. The first byte
// selects the reader, the rest is the file: even = "system.xml" through both
// of its readers (the secret settings and the frame settings), odd = the key
// assignment ("9BUTTON.xml"). The file goes through a scratch directory,
// which is removed when the program stops.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/system_settings.h"
#include "play/play_key_assign.h"

namespace {

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("q2fuzz-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDirectory(), ec);
    });
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::filesystem::path file = ScratchDirectory() / "settings.xml";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  if (data[0] % 2 == 0) {
    // Read without putting in force: the settings in force are kept until
    // exit, which would grow with every input.
    q2::SecretSettings secrets;
    q2::ReadSecretSettings(file.string(), &secrets);
    // An unusable key text never replaces the 16-byte key, nor a bad
    // offset the built-in one.
    if (secrets.archive_key_text.size() < 16) __builtin_trap();
    if (secrets.seal_offset.empty() || secrets.seal_offset.size() > 9) __builtin_trap();

    q2::DisplaySettings display;
    std::vector<std::string> warnings;
    q2::LoadDisplaySettings(file.string(), &display, &warnings);
    if (display.max_fps < 0 || display.max_fps > q2::kMaxFrameRateSetting) __builtin_trap();
  } else {
    q2::PlayKeyAssign keys;
    keys.Load(file.string());
  }
  return 0;
}
