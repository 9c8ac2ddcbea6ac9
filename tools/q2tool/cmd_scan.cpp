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
#include "platform/text_encoding.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/json_writer.h"

namespace q2tool {
namespace {

// A private work directory for unpacked charts and lists, removed with
// everything in it (the game's own work directory is left alone).
class ScanWorkDirectory {
 public:
  ScanWorkDirectory() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "q2tool-scan-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~ScanWorkDirectory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void WriteInfo(const q2::BMSInfoData& d, JsonWriter* json) {
  using q2::DisplayText;
  json->Key("info").BeginObject();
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
  json->EndObject();
}

}  // namespace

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

  // The seal settings of that runtime tree, as its game reads them.
  q2::LoadSecretSettings(root + "/quorel2_data/settings/system.xml");
  q2::DatabaseSet dbs;
  if (!dbs.Open(root)) {
    std::fprintf(stderr, "q2tool scan: cannot open the databases under %s/quorel2_data/data\n",
                 root.c_str());
    return 1;
  }
  ScanWorkDirectory work;
  if (work.path().empty()) {
    std::fprintf(stderr, "q2tool scan: cannot create a work directory\n");
    return 1;
  }
  q2::SystemCondition counters;
  counters.Load(dbs.system_db);

  q2::BMSInfoList list;
  list.search_dirs = search_dirs;
  list.list_files = list_files;
  list.Build("", work.path(), dbs.bmsinfo_db, dbs.hiscore_db, q2::kPlayerKey, nullptr, &counters);

  JsonWriter json;
  json.BeginObject();
  json.Field("count", list.Count());
  json.Key("entries").BeginArray();
  for (const auto& entry : list.entries) {
    json.BeginObject();
    WriteInfo(entry->info, &json);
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
