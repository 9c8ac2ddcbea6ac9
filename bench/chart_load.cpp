// Chart loading speed.
//
// 1. Load of a generated chart of 200,000 objects without sounds: 100,000
//    background sounds (many at equal positions) and 100,000 notes over 18
//    lanes (no two notes of a lane at one position). Goal: <= 150 ms.
// 2. Key-sound loading of a chart with 1,000 generated Ogg Vorbis files:
//    the parallel load against the same load on one thread. Goal: a speedup
//    of at least 0.7 x the cores.
//
// 3. With --chart-dump TOOL...: the whole `TOOL chart-dump` command on the
//    chart of 1., for each q2tool given (say, this build's and an older
//    one's), against the Load of that chart in the same run. Goal: the
//    command <= 3 x the load.
//
// Usage: bench_chart_load [--objects-only | --sounds-only | --chart-dump TOOL...]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chart/bms_load_sounds.h"
#include "chart/bms_play_data.h"
#include "platform/ogg_decoder.h"
#include "platform/sound.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Owns a fresh temporary directory and deletes it with its contents on destruction. The path stays
// empty when the directory could not be made, and then nothing is deleted.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "q2bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable, terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~ScratchDirectory() {
    // With an error code remove_all reports failures there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fixed linear congruential generator, so every run loads the same chart.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    // The unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat after
    // short periods, so the result drops the lowest 8.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

std::string Base36(int id) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Valid for 0..1295: 37 gives "11" and 1295 gives "ZZ". A larger id would index past the digits.
  return {digits[id / 36], digits[id % 36]};
}

std::string MeasureText(int measure) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%03d", measure);
  return buffer;
}

// 1000 measures; per measure 8 background lines of 16 slots (so objects of
// different lines share positions) and one line per lane with notes on
// distinct slots of a 192 grid.
std::string GenerateObjectChart(int* bgm_count, int* note_count) {
  Lcg rng{12345};
  std::string text = "#TITLE load benchmark\n#BPM 150\n";
  constexpr int kMeasures = 1000, kBgmPerMeasure = 100, kLanes = 18, kNotes = 100000;
  *bgm_count = 0;
  *note_count = 0;
  for (int m = 0; m < kMeasures; ++m) {
    // Background: 100 objects over 8 lines x 16 slots.
    std::vector<std::string> lines(8, std::string(32, '0'));
    int placed = 0;
    // Taken slots are drawn again. The loop ends because 100 objects fit into the 8 x 16 = 128
    // slots.
    while (placed < kBgmPerMeasure) {
      std::string& line = lines[rng.Next() % 8];
      const int slot = static_cast<int>(rng.Next() % 16);
      // Both characters have to be checked, since an id such as "0A" or "10" contains one '0'
      // itself.
      if (line[static_cast<size_t>(slot) * 2] != '0' ||
          line[static_cast<size_t>(slot) * 2 + 1] != '0')
        continue;
      // The ids run from 1 to 1295, so "00", the mark of a free slot, is never placed.
      const std::string id = Base36(1 + static_cast<int>(rng.Next() % 1295));
      line[static_cast<size_t>(slot) * 2] = id[0];
      line[static_cast<size_t>(slot) * 2 + 1] = id[1];
      ++placed;
    }
    // Measure 7 gives "#00701:" followed by the 32 characters of the line. All eight lines use the
    // same channel and slot grid, which puts objects of different lines at equal positions.
    for (const std::string& line : lines) text += "#" + MeasureText(m) + "01:" + line + "\n";
    *bgm_count += placed;
    // Notes: 100 per measure spread over the lanes.
    for (int lane = 0; lane < kLanes; ++lane) {
      // 100 notes over 18 lanes are 5 each with 10 left over, so lanes 0 to 9 get 6 and lanes 10
      // to 17 get 5: 60 + 40 = 100.
      const int per_lane =
          kNotes / kMeasures / kLanes + (lane < (kNotes / kMeasures) % kLanes ? 1 : 0);
      std::string line(192 * 2, '0');
      int notes = 0;
      while (notes < per_lane) {
        const size_t slot = rng.Next() % 192;
        if (line[slot * 2] != '0' || line[slot * 2 + 1] != '0') continue;
        const std::string id = Base36(1 + static_cast<int>(rng.Next() % 1295));
        line[slot * 2] = id[0];
        line[slot * 2 + 1] = id[1];
        ++notes;
      }
      // Lanes 0 to 8 become channels 11 to 19 and lanes 9 to 17 become 21 to 29; lane 12 is
      // channel 24.
      const char* channel = lane < 9 ? "1" : "2";
      text += "#" + MeasureText(m) + channel + std::to_string(lane % 9 + 1) + ":" + line + "\n";
      *note_count += notes;
    }
  }
  return text;
}

// Median Load time of `chart` over `runs` runs; the loaded counts out.
double MedianLoadMs(const std::string& chart, const std::string& dir, int runs, size_t* loaded_bgm,
                    size_t* loaded_notes, double* best_ms) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    // A new object per run makes each load start from empty data. It is built before the clock
    // starts and destroyed after the time is taken, so neither is measured.
    q2::BMSPlayData data;
    const Clock::time_point start = Clock::now();
    if (!data.Load(chart, dir, nullptr, nullptr, nullptr, 0)) {
      std::fprintf(stderr, "chart load failed\n");
      // A negative time marks failure, which BenchObjects checks for; *best_ms is left unset.
      return -1;
    }
    times.push_back(MsSince(start));
    *loaded_bgm = data.c01_bgm.items.size();
    *loaded_notes = 0;
    for (int lane = 0; lane < q2::kLaneCount; ++lane) {
      *loaded_notes +=
          data.playobj_data_p1[lane].objects.size() + data.playobj_data_p2[lane].objects.size();
    }
  }
  std::sort(times.begin(), times.end());
  *best_ms = times.front();
  // The middle element for an odd number of runs: with 9 it is times[4]. `runs` must be at least
  // 1, or front() above reads an empty vector.
  return times[times.size() / 2];
}

void BenchObjects() {
  ScratchDirectory dir;
  int bgm = 0, notes = 0;
  const std::string chart = dir.path() + "/objects.bms";
  WriteFile(chart, GenerateObjectChart(&bgm, &notes));
  constexpr int kRuns = 9;
  size_t loaded_bgm = 0, loaded_notes = 0;
  double best = 0;
  const double median = MedianLoadMs(chart, dir.path(), kRuns, &loaded_bgm, &loaded_notes, &best);
  if (median < 0) return;
  std::printf("objects: %d background sounds, %d notes (loaded %zu, %zu)\n", bgm, notes, loaded_bgm,
              loaded_notes);
  std::printf(
      "objects: Load median %.1f ms, best %.1f ms over %d runs; goal 150 ms (median / goal = "
      "%.2f)\n",
      median, best, kRuns, median / 150.0);
}

// Milliseconds of `tool chart-dump chart` with its output written to `out`;
// -1 when the command fails.
double TimeChartDump(const std::string& tool, const std::string& chart, const std::string& out) {
  // The clock starts before the fork, so the figure includes creating the process, loading the
  // program and its exit.
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // O_TRUNC empties the file first, so every tool and run can share one output path.
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit ends the child without flushing the stdio buffers copied from the parent, which would
    // print their text twice. The parent takes the 127 as a failure.
    if (fd < 0) _exit(127);
    dup2(fd, 1);
    close(fd);
    execl(tool.c_str(), tool.c_str(), "chart-dump", chart.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed, for instance because the tool does not exist.
    _exit(127);
  }
  int status = 0;
  // A tool killed by a signal counts as failed, like one with a nonzero exit status.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return MsSince(start);
}

void BenchChartDump(const std::vector<std::string>& tools) {
  ScratchDirectory dir;
  int bgm = 0, notes = 0;
  const std::string chart = dir.path() + "/objects.bms";
  WriteFile(chart, GenerateObjectChart(&bgm, &notes));
  const std::string out = dir.path() + "/dump.json";
  constexpr int kRuns = 5;
  // Interleaved, so that a noisy stretch of the machine falls on every tool.
  std::vector<std::vector<double>> times(tools.size());
  std::vector<double> loads;
  size_t loaded_bgm = 0, loaded_notes = 0;
  for (int run = 0; run < kRuns; ++run) {
    double best = 0;
    // One load per round, so the returned median is simply that load's time. The median over the
    // rounds is taken after the loop.
    loads.push_back(MedianLoadMs(chart, dir.path(), 1, &loaded_bgm, &loaded_notes, &best));
    for (size_t t = 0; t < tools.size(); ++t) {
      const double ms = TimeChartDump(tools[t], chart, out);
      if (ms < 0) {
        std::fprintf(stderr, "%s chart-dump failed\n", tools[t].c_str());
        // One failing tool ends the whole comparison, and no medians are printed for the others.
        return;
      }
      times[t].push_back(ms);
    }
  }
  std::sort(loads.begin(), loads.end());
  const double load = loads[loads.size() / 2];
  std::printf("chart-dump: %d objects; Load median %.1f ms over %d runs\n", bgm + notes, load,
              kRuns);
  for (size_t t = 0; t < tools.size(); ++t) {
    std::sort(times[t].begin(), times[t].end());
    const double median = times[t][times[t].size() / 2];
    std::printf("chart-dump: %s median %.1f ms = %.2f x the load (goal <= 3)\n", tools[t].c_str(),
                median, median / load);
  }
}

// One Ogg Vorbis file of `seconds` of a stereo tone at `frequency`.
bool EncodeTone(const std::string& path, double frequency, double seconds, int serial) {
  constexpr int kRate = 44100;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.2f) != 0) {
    // The info structure has to be cleared even after a failed setup.
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The serial number identifies the logical stream; BenchSounds gives each file its own.
  ogg_stream_init(&os, serial);
  std::string bytes;
  ogg_page page;
  ogg_packet packet;
  // Appends the current page, header before body. The data belongs to the stream state, so it is
  // copied before the next page is requested.
  auto write_page = [&] {
    bytes.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    bytes.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
  };
  {
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    // A decoder needs these three packets first and in this order.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    // The flush below forces the headers out even though they do not fill a page, so that audio
    // begins on a new page.
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &page) != 0) write_page();
  }
  const int total = static_cast<int>(seconds * kRate);
  int done = 0;
  bool end = false;
  while (!end) {
    // Half a second is 22050 samples: 21 chunks of 1024, then one of 546. After that the chunk is
    // 0 and the end is signalled.
    const int chunk = std::min(1024, total - done);
    if (chunk > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, chunk);
      for (int i = 0; i < chunk; ++i) {
        // Using done + i rather than i keeps the phase continuous from chunk to chunk.
        const float v =
            0.3f * static_cast<float>(std::sin(2 * M_PI * frequency * (done + i) / kRate));
        buffer[0][i] = v;
        buffer[1][i] = v * 0.8f;
      }
      done += chunk;
      vorbis_analysis_wrote(&vd, chunk);
    } else {
      // Zero samples tell the encoder that the input is over, so it can mark the last packet as
      // the end of the stream.
      vorbis_analysis_wrote(&vd, 0);
    }
    // One chunk can complete no block or several, so each level is drained until it has nothing
    // more to give.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // No packet is taken here, because the bitrate manager below hands the packets out.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          write_page();
          if (ogg_page_eos(&page)) end = true;
        }
      }
    }
    // If the input is over and draining brought no end-of-stream page, write what is left and
    // stop, so the outer loop is sure to end.
    if (chunk <= 0 && !end) {
      while (ogg_stream_flush(&os, &page) != 0) write_page();
      end = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  // The info structure goes last, since the encoder state set up from it refers to it.
  vorbis_info_clear(&vi);
  WriteFile(path, bytes);
  return true;
}

// Returns the best of three loads, which leaves out runs slowed by other work on the machine. The
// thread setting stays in force after the return.
double LoadSoundsMs(const std::string& chart, const std::string& dir, q2::SoundDevice* device,
                    q2::OggDecoder* ogg, int threads, int* loaded) {
  q2::SetChartSoundThreadCount(threads);
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    q2::BMSPlayData data;
    const Clock::time_point start = Clock::now();
    data.Load(chart, dir, nullptr, device, ogg, 0);
    best = std::min(best, MsSince(start));
    *loaded = 0;
    // The count restarts with each run, so the caller gets that of the last one.
    for (int id = 0; id < data.id_capacity; ++id) *loaded += data.sound(id) ? 1 : 0;
  }
  return best;
}

void BenchSounds() {
  constexpr int kSounds = 1000;
  constexpr double kSeconds = 0.5;
  ScratchDirectory dir;
  // hardware_concurrency may return 0 when the number is unknown; at least 1 keeps an encoder
  // running and the division in the report valid.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

  // Encode the tones on all cores (setup, not measured).
  std::atomic<int> next{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> encoders;
  for (unsigned t = 0; t < cores; ++t) {
    encoders.emplace_back([&] {
      // Each fetch hands an index to exactly one thread. Every thread ends on its first index past
      // the last sound.
      for (int i = next++; i < kSounds; i = next++) {
        const std::string path = dir.path() + "/tone" + std::to_string(i) + ".ogg";
        // The pitches run from 220 to 1219 Hz, one per file.
        if (!EncodeTone(path, 220.0 + i, kSeconds, i + 1)) ++failed;
      }
    });
  }
  for (std::thread& t : encoders) t.join();
  // Checked after all joins, so the count is final. A missing tone would make the measured load
  // smaller.
  if (failed > 0) {
    std::fprintf(stderr, "encoding failed\n");
    return;
  }
  std::string text = "#TITLE sound benchmark\n";
  for (int i = 0; i < kSounds; ++i) {
    // Ids start at 1, so "tone0.ogg" is "01" and the last, 1000 = 27 x 36 + 28, is "RS".
    text += "#WAV" + Base36(1 + i) + " tone" + std::to_string(i) + ".ogg\n";
  }
  const std::string chart = dir.path() + "/sounds.bms";
  WriteFile(chart, text);

  std::unique_ptr<q2::SoundDevice> device = q2::SoundDevice::CreateSilent();
  q2::OggDecoder ogg;
  ogg.Init();
  int loaded_one = 0, loaded_all = 0;
  // Both measurements use the same chart, device and decoder; only the thread setting differs.
  const double one = LoadSoundsMs(chart, dir.path(), device.get(), &ogg, 1, &loaded_one);
  const double all = LoadSoundsMs(chart, dir.path(), device.get(), &ogg, 0, &loaded_all);
  q2::SetChartSoundThreadCount(0);
  // For example, 800 ms against 200 ms is a speedup of 4, which on 8 cores is 0.50 x the cores and
  // below the goal of 0.70.
  const double speedup = one / all;
  std::printf("sounds: %d Ogg files of %.1f s; loaded %d (1 thread) and %d (%u threads)\n", kSounds,
              kSeconds, loaded_one, loaded_all, cores);
  std::printf(
      "sounds: 1 thread %.0f ms, %u threads %.0f ms: speedup %.2f = %.2f x cores (goal 0.70)\n",
      one, cores, all, speedup, speedup / cores);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--chart-dump") == 0) {
    BenchChartDump(std::vector<std::string>(argv + 2, argv + argc));
    return 0;
  }
  // Each option switches off the other benchmark, so both run when there is no argument.
  const bool objects = argc < 2 || std::strcmp(argv[1], "--sounds-only") != 0;
  const bool sounds = argc < 2 || std::strcmp(argv[1], "--objects-only") != 0;
  if (objects) BenchObjects();
  if (sounds) BenchSounds();
  return 0;
}
