// Fuzz target: the settings files players edit by hand. The first byte
// selects the reader, the rest is the file: even = "system.xml" as the game
// reads it, once for all of its parts (ReadSettings: timing offsets, frame
// settings, secret settings), odd = the key assignment ("9BUTTON.xml"). The file goes through a
// scratch directory, which is removed when the program stops.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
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
    const q2::Settings settings = q2::ReadSettings(file.string());
    // An unusable key text never replaces the 16-byte key, nor a bad
    // offset the built-in one.
    if (settings.secrets.archive_key_text.size() < 16) __builtin_trap();
    if (settings.secrets.seal_offset.empty() || settings.secrets.seal_offset.size() > 9) {
      __builtin_trap();
    }
    const int max_fps = settings.display.max_fps;
    if (max_fps < 0 || max_fps > q2::kMaxFrameRateSetting) __builtin_trap();
    const int32_t limit = q2::PlayerSettings::kMaxOffsetMs;
    for (const int32_t offset :
         {settings.timing.judge_offset_ms, settings.timing.visual_offset_ms}) {
      if (offset < -limit || offset > limit) __builtin_trap();
    }
  } else {
    q2::PlayKeyAssign keys;
    keys.Load(file.string());
  }
  return 0;
}
