// Library scan figures on a generated library (default 20,000 charts of
// 4-16 KB in song folders of 10 charts), each as a ratio measured in the
// same run on the same threads:
//
//   sha1               libcrypto SHA-1 of every file, read whole, on the
//                      scan's threads; on one thread; and `openssl sha1`
//                      over the files (when it is installed)
//   first scan         empty cache: every file hashed, every header read
//   enter, unchanged   the walk and the cached rows (stat cache hits)
//   10 % changed       after 10 % of the files were rewritten
//   memory             resident memory of one list of every chart above the
//                      process before it, per listed chart
//   sort, search       every order and a typed search over the whole list
//
// usage: bench_library_scan [--charts N] [--threads T] [--dir PARENT]
//                           [--min-kb A] [--max-kb B] [--library DIR]
//                           [--stop-after first|enter]
// The library is written under PARENT (default: the system temporary
// directory) and removed afterwards. With --library it is written into DIR
// and kept there for later runs of the same size (the files the rescan
// changed are written back first); the databases are made anew each run. Figures for a machine: run
// it under `taskset -c 0,1` with --threads 2.
#include "library/library_scan.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/sha1.h"
#include "base/worker_pool.h"
#include "bench/bench_chart_text.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/chart_list_view.h"
#include "library/database.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct Library {
  std::vector<std::string> files;
  std::vector<size_t> sizes;
};

// Song folders of 10 charts, 200 songs to a pack folder.
Library Generate(const std::string& root, int charts, size_t min_bytes, size_t max_bytes,
                 std::mt19937* random) {
  Library library;
  static const char* const kExtensions[] = {".bms", ".bme", ".bml", ".pms"};
  std::uniform_int_distribution<size_t> size_of(min_bytes, max_bytes);
  for (int i = 0; i < charts; ++i) {
    std::string dir = root + "/pack" + std::to_string(i / 2000) + "/song" + std::to_string(i / 10);
    if (i % 10 == 0) std::filesystem::create_directories(dir);
    std::string path = dir + "/chart" + std::to_string(i) + kExtensions[i % 4];
    size_t size = size_of(*random);
    WriteFile(path, q2bench::LibraryChartText(random, i, 0, size));
    library.files.push_back(path);
    library.sizes.push_back(size);
  }
  return library;
}

// The library kept in `root` by an earlier run with the same `key`, from its
// manifest ("<key>" then one "<size> <path>" line per chart); false when
// there is none.
bool ReadManifest(const std::string& root, const std::string& key, Library* library) {
  FILE* f = std::fopen((root + "/bench-manifest.txt").c_str(), "r");
  if (!f) return false;
  char line[8192];
  bool ok = std::fgets(line, sizeof line, f) && key + "\n" == line;
  while (ok && std::fgets(line, sizeof line, f)) {
    char* space = std::strchr(line, ' ');
    if (!space) break;
    std::string path(space + 1);
    if (!path.empty() && path.back() == '\n') path.pop_back();
    library->sizes.push_back(std::strtoull(line, nullptr, 10));
    library->files.push_back(path);
  }
  std::fclose(f);
  return ok && !library->files.empty();
}

void WriteManifest(const std::string& root, const std::string& key, const Library& library) {
  std::string text = key + "\n";
  for (size_t i = 0; i < library.files.size(); ++i) {
    text += std::to_string(library.sizes[i]) + " " + library.files[i] + "\n";
  }
  WriteFile(root + "/bench-manifest.txt", text);
}

double HashOnce(const Library& library, int threads) {
  auto start = Clock::now();
  std::vector<std::string> hashes(library.files.size());
  q2::ParallelFor(library.files.size(), static_cast<size_t>(q2::LibraryScanThreads(threads)),
                  [&](size_t i) { hashes[i] = q2::Sha1OfFile(library.files[i]); });
  return Seconds(start);
}

// Seconds `openssl sha1` takes over every file, run in batches of 1,000
// files one process after another (as `xargs openssl sha1` runs it), its
// output dropped; a negative figure when it cannot be run.
double OpensslOnce(const Library& library) {
  constexpr size_t kBatch = 1000;
  auto start = Clock::now();
  for (size_t first = 0; first < library.files.size(); first += kBatch) {
    std::vector<char*> argv = {const_cast<char*>("openssl"), const_cast<char*>("sha1")};
    for (size_t i = first; i < std::min(first + kBatch, library.files.size()); ++i) {
      argv.push_back(const_cast<char*>(library.files[i].c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return -1;
    }
  }
  return Seconds(start);
}

// Resident memory of the process in bytes.
int64_t ResidentBytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  int64_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atoll(line + 6);
  }
  std::fclose(f);
  return kb * 1024;
}

// CPU seconds (user and system) of the whole process so far.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ScanResult {
  double seconds = 0;
  double cpu = 0;
  int entries = 0;
};

ScanResult Scan(const std::string& library_root, const std::string& work, q2::DatabaseSet* dbs,
                int threads, q2::BMSInfoList* list) {
  list->Clear();  // the list of the scan before goes first, as the game lets it go
  auto start = Clock::now();
  const double cpu = CpuSeconds();
  list->scan_threads = threads;
  list->Search(library_root, work, dbs->bmsinfo_db, dbs->hiscore_db, q2::kPlayerKey);
  return ScanResult{Seconds(start), CpuSeconds() - cpu, list->Count()};
}

void ChangeTenPercent(Library* library, int variant, std::mt19937* random) {
  for (size_t i = static_cast<size_t>(variant); i < library->files.size(); i += 10) {
    WriteFile(library->files[i],
              q2bench::LibraryChartText(random, static_cast<int>(i), variant, library->sizes[i]));
  }
}

// The index built once after a list build, then every order and a search
// typed letter by letter, as the select screen does them.
void BenchSortAndSearch(const q2::BMSInfoList& list) {
  auto start = Clock::now();
  q2::ChartListIndex index;
  index.Build(list);
  std::printf("%-22s %8.2f ms  (%zu charts, once per list)\n", "sort and search index",
              Seconds(start) * 1000, index.size());
  const std::vector<uint32_t> all = index.All();
  std::vector<uint32_t> out;
  double worst = 0;
  for (int o = 0; o < q2::kChartOrderCount; ++o) {
    start = Clock::now();
    index.Sort(static_cast<q2::ChartOrder>(o), all, &out);
    const double ms = Seconds(start) * 1000;
    worst = std::max(worst, ms);
    std::printf("  sort %-16s %8.2f ms\n", q2::ChartOrderName(static_cast<q2::ChartOrder>(o)), ms);
  }
  std::printf("%-22s %8.2f ms  %5.2fx of a 16.7 ms frame\n", "sort, slowest", worst, worst / 16.7);
  worst = 0;
  const std::string query = "chart 1234";
  size_t found = 0;
  for (size_t length = 1; length <= query.size(); ++length) {
    start = Clock::now();
    index.Search(query.substr(0, length), all, &out);
    worst = std::max(worst, Seconds(start) * 1000);
    found = out.size();
  }
  std::printf("%-22s %8.2f ms  %5.2fx of a 16.7 ms frame (\"%s\": %zu found)\n", "search, slowest",
              worst, worst / 16.7, query.c_str(), found);
}

// Sets every file's modification time into the past (a library that has
// been lying on disk), so that its hashes may be kept.
void AgeFiles(const Library& library) {
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& path : library.files) std::filesystem::last_write_time(path, when);
}

// Closes the databases and removes the run's directory (a library kept with
// --library lies elsewhere).
int Finish(q2::DatabaseSet* dbs, const std::string& root) {
  dbs->Close();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int charts = 20000;
  int threads = 2;
  size_t min_kb = 4, max_kb = 16;
  std::string parent = std::filesystem::temp_directory_path().string();
  std::string kept;
  std::string stop_after;  // "first" or "enter": that scan is the last (for profiling)
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--library") == 0) kept = argv[i + 1];
    if (std::strcmp(argv[i], "--stop-after") == 0) stop_after = argv[i + 1];
    if (std::strcmp(argv[i], "--charts") == 0) charts = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--threads") == 0) threads = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--dir") == 0) parent = argv[i + 1];
    if (std::strcmp(argv[i], "--min-kb") == 0) min_kb = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--max-kb") == 0) max_kb = std::strtoul(argv[i + 1], nullptr, 10);
  }
  max_kb = std::max(max_kb, min_kb);

  std::string pattern = parent + "/q2bench-scan-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    std::fprintf(stderr, "cannot create a directory under %s\n", parent.c_str());
    return 1;
  }
  const std::string root = buffer.data();
  const std::string library_root = kept.empty() ? root + "/library" : kept;
  const std::string work = root + "/work";
  std::filesystem::create_directories(work);

  std::mt19937 random(12345);
  const std::string key = std::to_string(charts) + " charts of " + std::to_string(min_kb) + "-" +
                          std::to_string(max_kb) + " KB";
  Library library;
  if (kept.empty() || !ReadManifest(kept, key, &library)) {
    if (!kept.empty()) std::filesystem::remove_all(kept);
    std::printf("generating %d charts ...\n", charts);
    std::fflush(stdout);
    library = Generate(library_root, charts, min_kb * 1024, max_kb * 1024, &random);
    AgeFiles(library);
    if (!kept.empty()) WriteManifest(kept, key, library);
  }
  size_t total = 0;
  for (size_t s : library.sizes) total += s;
  std::printf("%zu charts, %.1f MB, %d threads\n", library.files.size(), total / 1048576.0,
              threads);

  HashOnce(library, threads);  // page cache warm-up
  const double hash_cpu_before = CpuSeconds();
  const double hash = HashOnce(library, threads);
  const double hash_cpu = CpuSeconds() - hash_cpu_before;
  // One thread over the files, as `openssl sha1 FILE...` hashes them.
  const double hash_one = HashOnce(library, 1);
  const double openssl = OpensslOnce(library);

  q2::DatabaseSet dbs;
  if (!dbs.Open(root)) {
    std::fprintf(stderr, "cannot open the databases\n");
    return 1;
  }
  auto line = [&](const char* name, const ScanResult& r) {
    std::printf("%-22s %8.3f s  %5.2fx sha1  %5.2fx sha1 on one thread", name, r.seconds,
                r.seconds / hash, r.seconds / hash_one);
    if (openssl > 0) std::printf("  %5.2fx openssl", r.seconds / openssl);
    std::printf("  (%d charts, %.2f s of CPU)\n", r.entries, r.cpu);
  };
  std::printf("%-22s %8.3f s  %5.2fx sha1  (%d threads, %.2f s of CPU)\n", "sha1 (libcrypto)", hash,
              1.0, threads, hash_cpu);
  std::printf("%-22s %8.3f s  %5.2fx sha1\n", "sha1 on one thread", hash_one, hash_one / hash);
  if (openssl > 0) {
    std::printf("%-22s %8.3f s  %5.2fx sha1\n", "openssl sha1 FILE...", openssl, openssl / hash);
  } else {
    std::printf("%-22s (could not be run)\n", "openssl sha1 FILE...");
  }

  const int64_t baseline = ResidentBytes();
  int64_t held = 0;
  {
    q2::BMSInfoList list;
    line("first scan", Scan(library_root, work, &dbs, threads, &list));
  }
  if (stop_after == "first") return Finish(&dbs, root);
  {
    q2::BMSInfoList list;
    const ScanResult enter = Scan(library_root, work, &dbs, threads, &list);
    line("enter, unchanged", enter);
    if (stop_after == "enter") return Finish(&dbs, root);
    held = ResidentBytes();
    std::printf("%-22s %8.2f KB per chart above the process before the list (%.1f MB)\n", "memory",
                (held - baseline) / 1024.0 / std::max(enter.entries, 1),
                (held - baseline) / 1048576.0);
    BenchSortAndSearch(list);
    ChangeTenPercent(&library, 1, &random);
    AgeFiles(library);
    line("10% changed", Scan(library_root, work, &dbs, threads, &list));
    line("enter, unchanged", Scan(library_root, work, &dbs, threads, &list));
  }
  const double hash_after = HashOnce(library, threads);
  std::printf("%-22s %8.3f s  %5.2fx sha1\n", "sha1 again", hash_after, hash_after / hash);

  return Finish(&dbs, root);
}
