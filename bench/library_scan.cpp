// Library scan timing on a generated library (default 5,000 charts of
// 20-200 KB in nested folders), each phase as a ratio to hashing the same
// files once with the same number of threads:
//
//   first scan        empty cache: every header read, every row inserted
//   rescan            nothing changed, new process (no remembered hashes)
//   rescan, warm      nothing changed, same process (remembered hashes)
//   10 % changed      rescan after 10 % of the files changed, new process
//   10 % changed, warm  the same in the same process
//
// usage: bench_library_scan [--charts N] [--threads T] [--dir PARENT]
// The library is written under PARENT (default: the system temporary
// directory) and removed afterwards.
#include "library/library_scan.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/sha1.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/database.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string ChartText(std::mt19937* random, int index, int variant, size_t size) {
  std::string text;
  text.reserve(size + 64);
  text += "#PLAYER 1\r\n#GENRE generated\r\n#TITLE chart " + std::to_string(index) + " v" +
          std::to_string(variant) + "\r\n#ARTIST bench\r\n#BPM 150\r\n#PLAYLEVEL " +
          std::to_string(index % 12 + 1) + "\r\n#RANK 2\r\n#TOTAL 300\r\n";
  for (int i = 1; i < 200; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "#WAV%02X key%03d.wav\r\n", i % 256, i);
    text += line;
  }
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int measure = 0;
  while (text.size() < size) {
    int channel = 11 + static_cast<int>((*random)() % 9);
    char head[16];
    std::snprintf(head, sizeof head, "#%03d%02d:", measure % 1000, channel);
    text += head;
    for (int slot = 0; slot < 32; ++slot) {
      unsigned r = (*random)();
      text += r % 3 ? '0' : kDigits[r % 36];
      text += r % 3 ? '0' : kDigits[(r / 36) % 36];
    }
    text += "\r\n";
    if ((*random)() % 4 == 0) ++measure;
  }
  return text;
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

Library Generate(const std::string& root, int charts, std::mt19937* random) {
  Library library;
  static const char* const kExtensions[] = {".bms", ".bme", ".bml", ".pms"};
  std::uniform_int_distribution<size_t> size_of(20 * 1024, 200 * 1024);
  for (int i = 0; i < charts; ++i) {
    // pack / song (/ difficulty folder for some) / chart
    std::string dir = root + "/pack" + std::to_string(i / 500) + "/song" + std::to_string(i / 4);
    if (i % 7 == 0) dir += "/extra";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/chart" + std::to_string(i) + kExtensions[i % 4];
    size_t size = size_of(*random);
    WriteFile(path, ChartText(random, i, 0, size));
    library.files.push_back(path);
    library.sizes.push_back(size);
  }
  return library;
}

double HashOnce(const Library& library) {
  auto start = Clock::now();
  std::vector<std::string> hashes(library.files.size());
  q2::ParallelFor(library.files.size(),
                  [&](size_t i) { hashes[i] = q2::Sha1OfFile(library.files[i]); });
  return Seconds(start);
}

struct ScanResult {
  double seconds;
  int entries;
};

ScanResult Scan(const std::string& library_root, const std::string& work, q2::DatabaseSet* dbs) {
  auto start = Clock::now();
  q2::BMSInfoList list;
  list.Search(library_root, work, dbs->bmsinfo_db, dbs->hiscore_db, q2::kPlayerKey);
  return ScanResult{Seconds(start), list.Count()};
}

void ChangeTenPercent(Library* library, int variant, std::mt19937* random) {
  for (size_t i = static_cast<size_t>(variant); i < library->files.size(); i += 10) {
    WriteFile(library->files[i],
              ChartText(random, static_cast<int>(i), variant, library->sizes[i]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int charts = 5000;
  int threads = 4;
  std::string parent = std::filesystem::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--charts") == 0) charts = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--threads") == 0) threads = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--dir") == 0) parent = argv[i + 1];
  }
  q2::SetLibraryScanThreads(threads);

  std::string pattern = parent + "/q2bench-scan-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    std::fprintf(stderr, "cannot create a directory under %s\n", parent.c_str());
    return 1;
  }
  const std::string root = buffer.data();
  const std::string library_root = root + "/library";
  const std::string work = root + "/work";
  std::filesystem::create_directories(work);

  std::mt19937 random(12345);
  std::printf("generating %d charts ...\n", charts);
  Library library = Generate(library_root, charts, &random);
  size_t total = 0;
  for (size_t s : library.sizes) total += s;
  std::printf("%zu files, %.1f MB, %d threads\n", library.files.size(), total / 1048576.0, threads);
  // Remembered hashes are only kept for files that settled before hashing.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));

  HashOnce(library);  // page cache warm-up
  const double hash = HashOnce(library);

  q2::DatabaseSet dbs;
  if (!dbs.Open(root)) {
    std::fprintf(stderr, "cannot open the databases\n");
    return 1;
  }
  q2::ForgetRememberedHashes();
  ScanResult first = Scan(library_root, work, &dbs);
  q2::ForgetRememberedHashes();
  ScanResult rescan = Scan(library_root, work, &dbs);
  ScanResult rescan_warm = Scan(library_root, work, &dbs);

  ChangeTenPercent(&library, 1, &random);
  ScanResult changed_warm = Scan(library_root, work, &dbs);
  ChangeTenPercent(&library, 2, &random);
  q2::ForgetRememberedHashes();
  ScanResult changed = Scan(library_root, work, &dbs);
  const double hash_after = HashOnce(library);

  std::printf("hash once            %8.3f s  1.00x\n", hash);
  auto line = [&](const char* name, const ScanResult& r) {
    std::printf("%-20s %8.3f s  %.2fx  (%d entries)\n", name, r.seconds, r.seconds / hash,
                r.entries);
  };
  line("first scan", first);
  line("rescan", rescan);
  line("rescan, warm", rescan_warm);
  line("10% changed", changed);
  line("10% changed, warm", changed_warm);
  std::printf("hash once again      %8.3f s  %.2fx\n", hash_after, hash_after / hash);

  dbs.Close();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
