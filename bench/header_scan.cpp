// Header scan figures, one thread, each against libcrypto SHA-1 of the same
// bytes measured in the same run (the library's first scan hashes every
// chart and reads its header; the goal is a header scan no slower than the
// hash):
//
//   library charts   ~200 #WAV lines then note channels, 4-16 KB, as the
//                    library bench writes them
//   keyword-heavy    header lines of every kind, tempo definitions, branch
//                    words and a late #LNOBJ
//   odd lines        lower case, quotes, tabs, "#" inside lines, indented
//                    lines, CR-only and NUL line ends, long lines
//
// For each set: the SHA-1 time, the header scan as BMSInfoData reads a
// chart's text (ScanHeaderText), and the plain line-table pass it replaced
// (tools/fuzz/header_scan_reference.h, with the line table the library scan
// built for it), as ratios to the hash. Every record of both scans is
// compared; a difference is reported and fails the run.
//
// usage: bench_header_scan [--charts N] [--rounds R] [--scan-only]
// --scan-only runs the header scan alone (for a profiler) and prints its
// times; Q2_BENCH_SET=library|keywords|odd limits it to one set. Figures for a machine: run it
// under `taskset -c <one core>`.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha1.h"
#include "bench/bench_chart_text.h"
#include "chart/bms_info_data.h"
#include "tools/fuzz/header_scan_reference.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A chart of header lines: every keyword the scan reads, tempo changes,
// branches, definitions of other kinds, with notes between them.
std::string KeywordChart(std::mt19937* random, int index, size_t size) {
  static const char* const kLines[] = {
      "#TITLE a song title (long version)",
      "#SUBTITLE [ANOTHER]",
      "#ARTIST someone feat. other",
      "#SUBARTIST obj: x",
      "#GENRE techno",
      "#PLAYLEVEL 12",
      "#DIFFICULTY 4",
      "#RANK 2",
      "#DEFEXRANK 100",
      "#TOTAL 400",
      "#STAGEFILE stage.png",
      "#BANNER banner.png",
      "#BACKBMP back.bmp",
      "#COMMENT \"a comment with  blanks\"",
      "#DISPLAYBPM 120,180",
      "#BPM 150",
      "#BPM01 175.5",
      "#EXBPM02 90",
      "#STOP01 96",
      "#LNTYPE 1",
      "#DEMO 10,20",
      "#DEMOFILE preview.ogg",
      "#PLAYER 1",
      "#RANDOM 2",
      "#IF 1",
      "#ENDIF",
      "#ENDRANDOM",
      "#WAV01 kick.wav",
      "#BMP01 bga.png",
      "#00111:01000100",
      "#00103:7896",
      "#00151:0101",
      "#OPTION x",
      "#POORBGA 1",
      "#LANETYPE 9",
  };
  std::string text;
  while (text.size() < size) {
    text += kLines[(*random)() % (sizeof kLines / sizeof kLines[0])];
    text += "\r\n";
  }
  text += "#LNOBJ " + std::to_string(index % 90 + 10) + "\r\n";
  return text;
}

// Lines of odd forms, with line ends of every kind.
std::string OddChart(std::mt19937* random, size_t size) {
  static const char* const kLines[] = {
      "#title lower case",
      "#TiTlE mixed",
      "#TITLE\ttab\tseparated",
      "  #GENRE indented",
      "\t#00111:0101",
      "#ARTIST \"quoted #hash\" x",
      "#WAV01 a#b.wav",
      "#00112:01#02",
      "#wav0z key 1.ogg",
      "#bmp02 \"c  c.png\"",
      "#00103:78b4",
      "#001d1:01",
      "*comment line",
      "no hash line",
      "#",
      "#00151",
      "#0010:3:78",
      "#00111:0\t1",
      "#\x81\x40\x83\x65",
      "#TITLE \x83\x65\x83\x58\x83\x67",
      "#bpm02 200",
      "#lnobj zz",
      "#random 2",
      "#00113:0000000000000000000000000000000000000000000000000000000000000000000000ZZ",
  };
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\n", "\n\n"};
  std::string text;
  while (text.size() < size) {
    text += kLines[(*random)() % (sizeof kLines / sizeof kLines[0])];
    const unsigned end = (*random)() % 12;
    if (end == 0) {
      text += '\0';
    } else {
      text += kEnds[end % 5];
    }
  }
  return text;
}

struct Figures {
  double sha1 = 1e30;
  double scan = 1e30;
  double reference = 1e30;
  size_t bytes = 0;
  int differences = 0;
};

void PrepareRecord(q2::BMSInfoData* info) {
  info->ResetFields();
  info->bms_filename = "chart.bms";
}

// The best of `rounds` runs of each over all `charts`.
Figures Measure(const std::vector<std::string>& charts, int rounds, bool scan_only) {
  Figures figures;
  for (const std::string& chart : charts) figures.bytes += chart.size();
  q2::BMSInfoData info;
  size_t sink = 0;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    if (!scan_only) {
      for (const std::string& chart : charts) sink += q2::Sha1OfText(chart).size();
    }
    figures.sha1 = std::min(figures.sha1, Seconds(start));

    start = Clock::now();
    for (const std::string& chart : charts) {
      PrepareRecord(&info);
      info.ScanHeaderText(chart);
      sink += info.title.size();
    }
    figures.scan = std::min(figures.scan, Seconds(start));
    if (scan_only) continue;

    start = Clock::now();
    for (const std::string& chart : charts) {
      PrepareRecord(&info);
      std::vector<std::string_view> lines;
      lines.reserve(chart.size() / 24 + 16);
      q2::header_scan_reference::SplitLines(chart, &lines);
      q2::header_scan_reference::ScanLines(&info, lines);
      sink += info.title.size();
    }
    figures.reference = std::min(figures.reference, Seconds(start));
  }
  for (const std::string& chart : charts) {
    if (scan_only) break;
    q2::BMSInfoData expected, actual;
    PrepareRecord(&expected);
    PrepareRecord(&actual);
    q2::header_scan_reference::ScanText(&expected, chart);
    actual.ScanHeaderText(chart);
    if (q2::header_scan_reference::DescribeRecord(expected) !=
        q2::header_scan_reference::DescribeRecord(actual)) {
      ++figures.differences;
    }
  }
  if (sink == 0) std::printf("(nothing read)\n");
  return figures;
}

void Report(const char* name, size_t count, const Figures& f) {
  std::printf(
      "%-15s %6zu charts %7.1f MB  sha1 %7.1f ms  scan %7.1f ms (%.2f x sha1)  "
      "line-table pass %7.1f ms (%.2f x sha1)  speedup %.2f x%s\n",
      name, count, static_cast<double>(f.bytes) / 1e6, f.sha1 * 1e3, f.scan * 1e3, f.scan / f.sha1,
      f.reference * 1e3, f.reference / f.sha1, f.reference / f.scan,
      f.differences ? "  RECORDS DIFFER" : "");
  if (f.differences) std::printf("  %d charts read differently\n", f.differences);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 2000;
  int rounds = 5;
  bool scan_only = false;
  bool bad = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scan-only") == 0) {
      scan_only = true;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--charts") == 0) {
      count = std::atoi(argv[++i]);
    } else if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::atoi(argv[++i]);
    } else {
      bad = true;
    }
  }
  if (bad || count < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: bench_header_scan [--charts N] [--rounds R] [--scan-only]\n");
    return 2;
  }
  std::mt19937 random(1);
  auto size = [&] { return static_cast<size_t>(4096 + random() % (12 * 1024)); };
  std::vector<std::string> library, keywords, odd;
  for (int i = 0; i < count; ++i)
    library.push_back(q2bench::LibraryChartText(&random, i, 0, size()));
  for (int i = 0; i < count / 4 + 1; ++i) keywords.push_back(KeywordChart(&random, i, size()));
  for (int i = 0; i < count / 4 + 1; ++i) odd.push_back(OddChart(&random, size()));

  if (scan_only) {
    // Each set alone, so that a profile of one run shows one shape of text.
    const char* only = std::getenv("Q2_BENCH_SET");
    const std::string set = only ? only : "";
    for (auto [name, charts] : {std::pair{"library", &library}, std::pair{"keywords", &keywords},
                                std::pair{"odd", &odd}}) {
      if (!set.empty() && set != name) continue;
      std::printf("scan only, %s: %.2f ms\n", name, Measure(*charts, rounds, true).scan * 1e3);
    }
    return 0;
  }
  const Figures library_figures = Measure(library, rounds, false);
  const Figures keyword_figures = Measure(keywords, rounds, false);
  const Figures odd_figures = Measure(odd, rounds, false);
  Report("library charts", library.size(), library_figures);
  Report("keyword-heavy", keywords.size(), keyword_figures);
  Report("odd lines", odd.size(), odd_figures);
  const bool differ =
      library_figures.differences || keyword_figures.differences || odd_figures.differences;
  return differ ? 1 : 0;
}
