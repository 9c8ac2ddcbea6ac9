// Pieces shared by q2tool's commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/system_settings.h"
#include "tools/q2tool/json_writer.h"

namespace q2 {
class InstanceLock;
class BMSInfoData;
class BMSPlayData;
class GraphicsDevice;
class OggDecoder;
class PlayOption;
class SoundDevice;
}  // namespace q2

namespace q2tool {

// A decimal number 0..2^32-1 with nothing else in the text.
bool ParseUnsigned(const std::string& text, uint32_t* value);

// The bytes of `path` when it is a regular file of at most `limit` bytes
// (platform/file_read.h); otherwise false with a one-line `error` naming the
// path, at once (a FIFO or /dev/zero is refused unread).
bool ReadWholeFile(const std::string& path, size_t limit, std::string* bytes,
                   std::string* error = nullptr);

// Takes the runtime tree's single-instance lock (the game's) for a command
// that writes under `root`: refuses at once while the game runs there, waits
// up to kRootLockWaitMs for another tool command, then refuses. False with
// a message on standard error ("q2tool <command>: ...") when refused.
inline constexpr int kRootLockWaitMs = 5000;
bool LockRootForWriting(const std::string& root, const char* command, q2::InstanceLock* lock);

// A private directory under the system's temporary directory, removed with
// everything in it when the object goes away. `path()` is empty when it could
// not be made.
class TempDirectory {
 public:
  explicit TempDirectory(const char* prefix);
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  // "<path>/quorel2_data/work", created on first use; empty on failure. A
  // work directory of the tool's own, so the game's is never touched.
  const std::string& work();

 private:
  std::string path_;
  std::string work_;
};

// The runtime tree the tool belongs to: its own folder, or for an installed
// tool the player's data folder (platform/data_home.h); empty when unknown.
std::string ToolRuntimeRoot();
// The secret settings of the runtime tree the tool sits in, as the game
// beside it reads them (built-in values when there is no settings file).
q2::SecretSettings SettingsBesideTool();

// Seeds the process generator (with `*seed`, or the clock when `seeded` is
// false), resolves the chart's branches with default conditions into a
// work directory of the tool's own and loads the result headless with
// `option` (its key sounds too when `sounds` is given, decoding Ogg Vorbis
// files with `ogg`; its BGA pictures and videos when `graphics` is given).
// False, after one line on standard error naming `command`, when the chart
// cannot be read or loaded.
bool PrepareChart(const char* command, const std::string& file, bool seeded, uint32_t seed,
                  const q2::PlayOption& option, q2::BMSPlayData* data,
                  q2::SoundDevice* sounds = nullptr, q2::OggDecoder* ogg = nullptr,
                  q2::GraphicsDevice* graphics = nullptr);

// Every field of a chart's header record as one JSON object (texts as
// UTF-8): the record the library stores.
void WriteInfoRecord(const q2::BMSInfoData& info, JsonWriter* json);

}  // namespace q2tool
