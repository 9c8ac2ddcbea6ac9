/*
 * Parses numbers, reads files, locks a runtime tree, makes temporary directories, finds the tool's
 * settings, loads charts and writes chart records for the commands. Failures come back as false or
 * an empty string, and the lock and chart helpers also print a line to standard error. Chart
 * loading runs from a seed through branch resolution in a temporary directory to the final load,
 * with one random generator passed along. The settings lookup depends on first finding the runtime
 * root.
 */
#include "tools/q2tool/tool_common.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/text_util.h"
#include "chart/bms_branch.h"
#include "chart/bms_info_data.h"
#include "chart/bms_play_data.h"
#include "chart/game_layout.h"
#include "library/system_settings.h"
#include "platform/data_home.h"
#include "platform/file_read.h"
#include "platform/instance_lock.h"
#include "platform/random.h"
#include "platform/text_encoding.h"
#include "play/play_option.h"

namespace q2tool {

// Leaves *value untouched on failure. Signs, spaces and empty text are refused, and so is anything
// over ten characters, even if the extra ones are leading zeros.
bool ParseUnsigned(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  // Ten digits reach at most 9999999999, which fits in 64 bits, so the sum cannot wrap before the
  // range check. 4294967295 passes and 4294967296 is refused.
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

bool ReadWholeFile(const std::string& path, size_t limit, std::string* bytes, std::string* error) {
  const q2::FileReadStatus status = q2::ReadRegularFile(path, limit, bytes);
  if (status == q2::FileReadStatus::kRead) return true;
  // Callers may pass a null error when they need no message.
  if (error) *error = q2::FileReadMessage(path, status, limit);
  return false;
}

bool LockRootForWriting(const std::string& root, const char* command, q2::InstanceLock* lock) {
  const std::string data_root = root + "/quorel2_data";
  switch (lock->Acquire(data_root, "tool", kRootLockWaitMs)) {
    case q2::InstanceLock::Result::kAcquired:
    case q2::InstanceLock::Result::kSkipped:
      return true;  // a read-only tree: nothing to guard
    case q2::InstanceLock::Result::kHeldByGame:
      std::fprintf(stderr,
                   "q2tool %s: the game is running on %s; nothing was written (quit the game "
                   "first)\n",
                   command, root.c_str());
      return false;
    case q2::InstanceLock::Result::kBusy:
      // Leaves the switch for the message below, reached when another tool command still held the
      // lock after the full wait.
      break;
  }
  std::fprintf(stderr,
               "q2tool %s: %s is busy (another q2tool command has held %s/%s for %d s); nothing "
               "was written\n",
               command, root.c_str(), data_root.c_str(), q2::InstanceLock::kFileName,
               kRootLockWaitMs / 1000);
  return false;
}

TempDirectory::TempDirectory(const char* prefix) {
  std::error_code ec;
  std::string pattern =
      (std::filesystem::temp_directory_path(ec) / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated copy
  // of the pattern. If it fails, path_ stays empty, which the other members test for.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempDirectory::~TempDirectory() {
  std::error_code ec;
  // An empty path means nothing was created. The error_code overload reports a failed removal
  // through ec instead of throwing a filesystem error out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

const std::string& TempDirectory::work() {
  if (work_.empty() && !path_.empty()) {
    std::error_code ec;
    std::filesystem::path work = std::filesystem::path(path_) / "quorel2_data" / "work";
    std::filesystem::create_directories(work, ec);
    // work_ is set only on success, so a failed attempt is tried again on the next call.
    if (!ec) work_ = work.string();
  }
  return work_;
}

std::string ToolRuntimeRoot() {
  std::error_code ec;
  // On Linux this link names the running executable, so the result does not depend on the current
  // directory or on how the tool was started.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::string module_dir = exe.parent_path().string();
  if (!q2::InstalledShareDir(module_dir).empty()) return q2::PlayerDataHome();
  return module_dir;
}

q2::SecretSettings SettingsBesideTool() {
  q2::SecretSettings secrets;
  const std::string root = ToolRuntimeRoot();
  // With an empty root the path would begin at the file system's root directory, so the read is
  // skipped and the default-constructed settings are returned.
  if (!root.empty()) q2::ReadSecretSettings(root + "/quorel2_data/settings/system.xml", &secrets);
  return secrets;
}

bool PrepareChart(const char* command, const std::string& file, bool seeded, uint32_t seed,
                  const q2::PlayOption& option, q2::BMSPlayData* data, q2::SoundDevice* sounds,
                  q2::OggDecoder* ogg, q2::GraphicsDevice* graphics) {
  if (!seeded) {
    // The given seed is ignored here; the clock count is cut to its low 32 bits.
    seed = static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }
  // Branch choices, the resolved copy's name and the shuffle draw from one
  // generator of their own, in that order.
  q2::SeededRandom random(seed);

  std::error_code ec;
  // Made absolute so that a bare name such as song.bms still has a parent folder to hand to Load
  // below.
  const std::filesystem::path chart = std::filesystem::absolute(file, ec);
  if (ec || !q2::FileExists(chart.string())) {
    std::fprintf(stderr, "q2tool %s: cannot read %s\n", command, file.c_str());
    return false;
  }
  // Lives until this function returns, so the resolved copy must be loaded before then; its
  // directory is deleted on success and failure alike.
  TempDirectory scratch("q2tool-chart");
  if (scratch.work().empty()) {
    std::fprintf(stderr, "q2tool %s: cannot create a work directory\n", command);
    return false;
  }
  const std::string resolved =
      q2::BMSBranchParseMain("", chart.string(), q2::BranchConditions(), scratch.work(), random);
  if (resolved.empty()) {
    std::fprintf(stderr, "q2tool %s: cannot read %s\n", command, file.c_str());
    return false;
  }
  // The folder and the nine-button test come from the original chart path, because the resolved
  // copy has another name and location. The generator continues from the state branch resolution
  // left it in, so the order of these two calls affects what a given seed produces.
  if (!data->Load(resolved, chart.parent_path().string(), graphics, sounds, ogg, option.shuffle,
                  random, q2::IsNineButtonFileName(chart.string()))) {
    std::fprintf(stderr, "q2tool %s: cannot load %s\n", command, file.c_str());
    return false;
  }
  return true;
}

// Texts pass through DisplayText before they are written, while the hash, numbers and flags go in
// as they are. The layout is written by name rather than as its enum value.
void WriteInfoRecord(const q2::BMSInfoData& d, JsonWriter* json) {
  using q2::DisplayText;
  json->BeginObject();
  json->Field("bms_hash", d.bms_hash);
  json->Field("bms_directory", DisplayText(d.bms_directory));
  json->Field("bms_filename", DisplayText(d.bms_filename));
  json->Field("lanetype", DisplayText(d.lanetype));
  json->Field("skin_filename", DisplayText(d.skin_filename));
  json->Field("title", DisplayText(d.title));
  json->Field("subtitle", DisplayText(d.subtitle));
  json->Field("genre", DisplayText(d.genre));
  json->Field("artist", DisplayText(d.artist));
  json->Field("subartist1", DisplayText(d.subartist1));
  json->Field("subartist2", DisplayText(d.subartist2));
  json->Field("subartist3", DisplayText(d.subartist3));
  json->Field("playlevel", d.playlevel);
  json->Field("playlevel_text", DisplayText(d.playlevel_text));
  json->Field("comment", DisplayText(d.comment));
  json->Field("stagefile_filename", DisplayText(d.stagefile_filename));
  json->Field("banner_filename", DisplayText(d.banner_filename));
  json->Field("backbmp_filename", DisplayText(d.backbmp_filename));
  json->Field("categoryimage1_filename", DisplayText(d.categoryimage1_filename));
  json->Field("categoryimage2_filename", DisplayText(d.categoryimage2_filename));
  json->Field("categoryimage3_filename", DisplayText(d.categoryimage3_filename));
  json->Field("difficulty", d.difficulty);
  json->Field("bpm_default", d.bpm_default);
  json->Field("bpm_min", d.bpm_min);
  json->Field("bpm_max", d.bpm_max);
  json->Field("bpm_question_mark", d.bpm_question_mark);
  json->Field("bpm_string", DisplayText(d.bpm_string));
  json->Field("rank", d.rank);
  json->Field("use_random", d.use_random);
  json->Field("use_mine", d.use_mine);
  json->Field("use_longnote", d.use_longnote);
  json->Field("demo_start", d.demo_start);
  json->Field("demo_end", d.demo_end);
  json->Field("demo_filename", DisplayText(d.demo_filename));
  json->Field("layout", q2::GameLayoutName(d.layout));
  json->EndObject();
}

}  // namespace q2tool
