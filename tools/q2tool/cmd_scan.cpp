// q2tool scan --root DIR [--search D]... [--list-file F]...: builds one chart
// list as a mode does, against the databases of the runtime tree DIR
// ("DIR/quorel2_data/data", created when missing), and writes its entries
// in list order as JSON: every header field and the player's high score.
// List files come first, then the search directories, each in the order
// given; relative paths are taken from the current directory.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/bms_info_list.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "library/system_settings.h"
#include "platform/clock.h"
#include "platform/file_read.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/json_writer.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {}  // namespace

// Shared with "q2tool play --root": the record as stored.
void WriteHiScore(const q2::BMSHiScore& h, JsonWriter* json) {
  json->Key("hiscore").BeginObject();
  json->Field("bms_hash", h.bms_hash);
  json->Field("player_key", h.player_key);
  json->Field("result", h.result);
  json->Field("playrank", h.playrank);
  for (int i = 0; i < 7; ++i) json->Field("play_count" + std::to_string(i + 1), h.play_count[i]);
  json->Field("score", h.score);
  json->Field("play_rate", h.play_rate);
  json->Field("ex_score", h.ex_score);
  json->Field("notes_count", h.notes_count);
  json->Field("max_combo", h.max_combo);
  for (int i = 0; i < 7; ++i) json->Field("judge_count" + std::to_string(i + 1), h.judge_count[i]);
  for (int i = 0; i < 3; ++i)
    json->Field("timing_count" + std::to_string(i + 1), h.timing_count[i]);
  json->Field("mine_count", h.mine_count);
  json->Field("combo_rate", h.combo_rate);
  json->Key("judge_rate").BeginArray();
  for (double rate : h.judge_rate) json->Double(rate);
  json->EndArray();
  json->EndObject();
}

namespace {

int RunScan(const std::vector<std::string>& args) {
  std::string root;
  std::vector<std::string> search_dirs, list_files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (i + 1 >= args.size()) return UsageError("scan");
    if (arg == "--root") {
      root = args[++i];
    } else if (arg == "--search") {
      search_dirs.push_back(args[++i]);
    } else if (arg == "--list-file") {
      list_files.push_back(args[++i]);
    } else {
      return UsageError("scan");
    }
  }
  if (root.empty()) return UsageError("scan");

  // A path that names nothing is worth a word: the list would just be
  // shorter, and that looks like a scan that found nothing.
  for (const std::string& directory : search_dirs) {
    std::error_code ec;
    if (!std::filesystem::is_directory(q2::ResolvePath(directory), ec)) {
      std::fprintf(stderr, "q2tool scan: warning: --search %s: no such directory\n",
                   directory.c_str());
    }
  }
  for (const std::string& path : list_files) {
    const std::string resolved = q2::ResolvePath(path);
    std::error_code ec;
    if (!std::filesystem::exists(resolved, ec)) {
      std::fprintf(stderr, "q2tool scan: warning: --list-file %s: no such file\n", path.c_str());
    } else if (!q2::IsRegularFile(resolved)) {
      std::fprintf(stderr, "q2tool scan: warning: --list-file %s: not a regular file\n",
                   path.c_str());
    }
  }

  // The scan writes the tree's header cache: under the game's lock.
  q2::InstanceLock lock;
  if (!LockRootForWriting(root, "scan", &lock)) return 1;

  // The seal settings of that runtime tree, as its game reads them.
  q2::SecretSettings secrets;
  q2::ReadSecretSettings(root + "/quorel2_data/settings/system.xml", &secrets);
  q2::DatabaseSet dbs;
  if (!dbs.Open(root)) {
    std::fprintf(stderr, "q2tool scan: cannot open the databases under %s/quorel2_data/data\n",
                 root.c_str());
    return 1;
  }
  TempDirectory work("q2tool-scan");
  if (work.path().empty()) {
    std::fprintf(stderr, "q2tool scan: cannot create a work directory\n");
    return 1;
  }
  const int64_t now = q2::WallClockSeconds();
  q2::SystemCondition counters(now);
  counters.Load(dbs.system_db);

  q2::BMSInfoList list;
  list.search_dirs = search_dirs;
  list.list_files = list_files;
  list.secrets = secrets;
  list.Build("", work.path(), dbs.bmsinfo_db, dbs.hiscore_db, q2::kPlayerKey, nullptr, &counters,
             now);

  JsonWriter json;
  json.BeginObject();
  json.Field("count", list.Count());
  json.Key("entries").BeginArray();
  for (const auto& entry : list.entries) {
    json.BeginObject();
    json.Key("info");
    WriteInfoRecord(entry->info, &json);
    WriteHiScore(entry->hiscore, &json);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  std::printf("%s\n", json.text().c_str());
  return 0;
}

}  // namespace

Q2TOOL_COMMAND(scan, "scan", "--root DIR [--search D]... [--list-file F]...",
               "build a chart list against the databases under DIR and print it as JSON", RunScan);

}  // namespace q2tool
