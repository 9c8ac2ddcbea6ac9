/*
 * Builds the list of charts the select screen moves through, each with its header and high score.
 * Configure collects the sources, and Build works through them from the base directory: list files
 * by LoadChartList, then directories by Search. Both first gather ChartSource records, have them
 * resolved in one batch, and then match each result to its source by index, where a null result is
 * a chart to skip. They append to the shared entries and folders, and an entry refers to its
 * folder by index, so the two vectors have to be cleared together.
 */
#include "library/bms_info_list.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "library/chart_walk.h"
#include "library/library_scan.h"
#include "library/package_file.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/xml_file.h"

namespace q2 {

namespace {

// Joins the list's own scan settings with the databases and paths of one call, so that the three
// ways of adding charts scan alike.
ChartScanDatabases ScanDatabases(Database* bmsinfo_db, Database* hiscore_db,
                                 const std::string& player_key, const std::string& work_dir,
                                 int64_t now, const BMSInfoList& list) {
  ChartScanDatabases dbs;
  dbs.progress = list.progress;
  dbs.threads = list.scan_threads;
  dbs.bulk_rows_from = list.scan_bulk_rows_from;
  dbs.now = now;
  dbs.bmsinfo_db = bmsinfo_db;
  dbs.hiscore_db = hiscore_db;
  dbs.player_key = player_key;
  dbs.work_dir = work_dir;
  dbs.secrets = list.secrets;
  return dbs;
}

}  // namespace

// Appends to the present sources, so configuring the same list twice doubles them.
void BMSInfoList::Configure(const tinyxml2::XMLElement* list, const std::string& app_dir,
                            const std::string& package_dir) {
  if (!list) return;
  bool app_current = false;
  for (const tinyxml2::XMLElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* name = e->Name();
    const char* text = e->GetText();
    if (std::strcmp(name, "list_file") == 0) {
      if (text && *text) list_files.emplace_back(text);
    } else if (std::strcmp(name, "search_dir") == 0) {
      search_dirs.emplace_back(text && *text ? std::string(text) : package_dir);
    } else if (std::strcmp(name, "search_app_current") == 0) {
      // Only noted here, so the program's directory is added once and last, wherever the element
      // stands and however often it occurs.
      app_current = true;
    }
  }
  if (app_current) search_dirs.push_back(app_dir);
}

void BMSInfoList::Build(const std::string& base_dir, const std::string& work_dir,
                        Database* bmsinfo_db, Database* hiscore_db, const std::string& player_key,
                        const CourseStatus* course, const SystemCondition* counters, int64_t now) {
  cursor = 0;
  SmartChangeDirectory guard;
  // Relative list files and search directories are taken from here.
  if (!ChangeDirectoryStepwise(base_dir)) return;
  for (const std::string& path : list_files) {
    // Cancelling is checked between sources; entries already added stay in the list.
    if (progress && progress->cancelled()) break;
    LoadChartList(path, work_dir, bmsinfo_db, hiscore_db, player_key, course, counters, now);
  }
  for (const std::string& directory : search_dirs) {
    if (progress && progress->cancelled()) break;
    Search(directory, work_dir, bmsinfo_db, hiscore_db, player_key, now);
  }
  cursor = 0;
}

void BMSInfoList::Search(const std::string& directory, const std::string& work_dir,
                         Database* bmsinfo_db, Database* hiscore_db, const std::string& player_key,
                         int64_t now) {
  std::string absolute;
  {
    // The directory is entered only to learn its absolute path. The inner scope restores the
    // previous one before the walk starts.
    SmartChangeDirectory guard;
    if (!ChangeDirectoryStepwise(directory)) return;
    absolute = CurrentDirectory();
  }
  if (absolute.empty()) return;
  // Every chart records the absolute directory it was found in, so that it
  // can be loaded later from wherever the program then is.
  std::vector<ChartSource> sources;
  // The walk fills `sources` while the call runs, so the vector is passed by reference and may be
  // read by index only after the call returns.
  auto results = ResolveWalkedCharts(
      [&] { WalkChartFolder(absolute, LibraryScanThreads(scan_threads), progress, &sources); },
      sources, ScanDatabases(bmsinfo_db, hiscore_db, player_key, work_dir, now, *this));
  // First-level folders: the subdirectories of the search directory.
  std::string last_name;
  int32_t last_folder = -1;
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i]) continue;
    const std::string& dir = sources[i].directory_path;
    // A longer path with this prefix lies below the search directory. Charts directly in it keep
    // folder -1.
    if (dir.size() > absolute.size() && dir.compare(0, absolute.size(), absolute) == 0) {
      // Skips the separator, which is already counted when the search directory is the root. For
      // "/songs" and "/songs/rock/a", begin is 7 and the name is "rock". Without a further slash,
      // substr stops at the end of the text.
      const size_t begin = absolute.back() == '/' ? absolute.size() : absolute.size() + 1;
      const std::string name = dir.substr(begin, dir.find('/', begin) - begin);
      // Only the previous name is compared, so this relies on the walk delivering the charts of
      // one first-level folder in a row; otherwise a folder would be listed twice.
      if (last_folder < 0 || name != last_name) {
        folders.push_back(ChartFolder{name});
        last_name = name;
        last_folder = static_cast<int32_t>(folders.size() - 1);
      }
      results[i]->folder = last_folder;
    }
    entries.push_back(std::move(results[i]));
  }
}

bool BMSInfoList::AddChart(const std::string& file_name, const std::string& directory,
                           const std::string& work_dir, Database* bmsinfo_db, Database* hiscore_db,
                           const std::string& player_key, int64_t now) {
  // The given text is what gets recorded, while the current directory says where the file is now.
  // The entry belongs to no folder.
  std::vector<ChartSource> sources{ChartSource{directory, CurrentDirectory(), file_name}};
  auto results = ResolveCharts(
      sources, ScanDatabases(bmsinfo_db, hiscore_db, player_key, work_dir, now, *this));
  if (!results[0]) return false;
  entries.push_back(std::move(results[0]));
  return true;
}

void BMSInfoList::LoadChartList(const std::string& path, const std::string& work_dir,
                                Database* bmsinfo_db, Database* hiscore_db,
                                const std::string& player_key, const CourseStatus* course,
                                const SystemCondition* counters, int64_t now) {
  std::string file = path;
  if (GetPathExtension(file) == "q2x") {
    // From here `file` is the unpacked list, so its chart paths are taken from where it was
    // unpacked. `path` keeps the original name for the folder title.
    file = ExtractPackageFile(ResolvePath(file), work_dir, ravo::ArchiveSecretsOf(secrets));
  }
  tinyxml2::XMLDocument document;
  std::string reason;
  const tinyxml2::XMLError error = LoadXmlFile(&document, ResolvePath(file), &reason);
  if (error != tinyxml2::XML_SUCCESS) {
    // A list that is there but refused (too large, not a regular file, not
    // XML) is said; a missing one is an empty list, as it always was.
    if (error != tinyxml2::XML_ERROR_FILE_NOT_FOUND) {
      std::fprintf(stderr, "%s; the chart list is empty\n", reason.c_str());
    }
    return;
  }
  const tinyxml2::XMLElement* root = document.RootElement();
  if (!root || std::strcmp(root->Name(), "bmslist") != 0) return;

  SmartChangeDirectory guard;
  size_t slash = file.find_last_of("\\/");
  // A list directly under the root keeps "/" as its directory, since cutting before the slash
  // would leave nothing. A bare file name stays in the current directory.
  if (slash != std::string::npos &&
      !ChangeDirectoryStepwise(slash == 0 ? file.substr(0, 1) : file.substr(0, slash))) {
    return;
  }
  const std::string list_dir = CurrentDirectory();
  if (list_dir.empty()) return;

  // The charts the list names, with their `bms` elements, in document order.
  std::vector<ChartSource> sources;
  std::vector<const tinyxml2::XMLElement*> elements;
  for (const tinyxml2::XMLElement* bms = root->FirstChildElement("bms"); bms;
       bms = bms->NextSiblingElement("bms")) {
    const tinyxml2::XMLElement* file_element = bms->FirstChildElement("file");
    const char* text = file_element ? file_element->GetText() : nullptr;
    if (!text || !*text) continue;
    // The text is always joined to the list's directory, even when it starts with a slash, and
    // both kinds of separator split it. The last piece is the chart's file name.
    std::vector<std::string> pieces = SplitText(list_dir + "/" + text, "\\/");
    if (pieces.empty()) continue;
    std::string chart_dir(1, '/');
    chart_dir += JoinTokens(pieces, 0, static_cast<int>(pieces.size()) - 2, "/");
    // Restores the directory at the end of each turn, so one chart's directory does not affect the
    // next.
    SmartChangeDirectory chart_guard;
    if (!ChangeDirectoryStepwise(chart_dir)) continue;
    const std::string directory = CurrentDirectory();
    // The file as it is named on disk (letter case, Shift-JIS names).
    std::string name = ResolvePath(pieces.back());
    // Without a slash the search gives npos, and npos + 1 is 0, so the whole name is kept.
    name = name.substr(name.find_last_of('/') + 1);
    sources.push_back(ChartSource{directory, directory, name});
    // Pushed together with its source, so that the same index finds the chart's conditions later.
    // The pointers stay valid while `document` lives.
    elements.push_back(bms);
  }

  if (progress) {
    progress->SetFolder(list_dir);
    // These charts are named, not found by a walk, so their number is reported here.
    progress->AddFound(static_cast<int64_t>(sources.size()));
  }
  auto results = ResolveCharts(
      sources, ScanDatabases(bmsinfo_db, hiscore_db, player_key, work_dir, now, *this));
  // The list file is one folder of its own, named by its file name.
  int32_t folder = -1;
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i]) continue;
    // Created at the first chart that resolves, so a list without a readable chart adds no folder.
    if (folder < 0) {
      std::string name = path.substr(path.find_last_of("\\/") + 1);
      const size_t dot = name.rfind('.');
      // "lists/best.xml" becomes "best"; a name whose only dot comes first is kept whole.
      if (dot != std::string::npos && dot > 0) name.resize(dot);
      folders.push_back(ChartFolder{name});
      folder = static_cast<int32_t>(folders.size() - 1);
    }
    results[i]->folder = folder;
    const tinyxml2::XMLElement* condition = elements[i]->FirstChildElement("condition");
    // One condition that holds is enough, and a chart without conditions is listed at once. A
    // chart whose conditions all fail is dropped with its result.
    bool listed = !condition;
    for (; condition && !listed; condition = condition->NextSiblingElement("condition")) {
      listed = UnlockConditionHolds(*condition, results[i]->hiscore, list_dir, hiscore_db, secrets,
                                    player_key, course, counters, LocalTimeAt(now), &target_hashes);
    }
    if (listed) entries.push_back(std::move(results[i]));
  }
}

// Destroys the entries, so pointers from Current or Move become invalid. The configured sources
// stay, ready for another Build.
void BMSInfoList::Clear() {
  entries.clear();
  folders.clear();
  cursor = 0;
}

ChartEntry* BMSInfoList::Current() {
  if (entries.empty()) return nullptr;
  // The cursor is a public field, so a value outside the list is brought back to the first entry.
  if (cursor < 0 || cursor >= Count()) cursor = 0;
  return entries[static_cast<size_t>(cursor)].get();
}

ChartEntry* BMSInfoList::Move(int delta) {
  const int n = Count();
  if (n == 0) return nullptr;
  if (cursor < 0 || cursor >= n) cursor = 0;
  if (delta >= 0 && delta < n) {
    // Both cursor and delta are below n, so one subtraction is enough: with 5 entries, cursor 3
    // and delta 4 give 7, then 2.
    cursor += delta;
    if (cursor >= n) cursor -= n;
  } else if (delta >= n) {
    cursor = cursor + 1 >= n ? 0 : cursor + 1;
  } else {
    cursor = cursor - 1 < 0 ? n - 1 : cursor - 1;
  }
  return Current();
}

}  // namespace q2
