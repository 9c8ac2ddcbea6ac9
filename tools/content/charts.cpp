// The demo charts of the default package, each in its own folder with its
// key sounds, background sounds, banner and stage picture:
//   Paper Parade 3/charts/<song>/   the free mode's chart folder
//   Paper Parade 3/bonus/<song>/    the chart the free mode unlocks
// "Sealed Letter" is shipped packed: its .q2s archive holds the chart text,
// its sounds lie beside it.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_writer.h"
#include "library/package_file.h"
#include "library/system_settings.h"
#include "tools/content/canvas.h"
#include "tools/content/generator.h"
#include "tools/content/music.h"
#include "tools/content/package_layout.h"

namespace q2content {
namespace {

constexpr uint32_t kDifficultyColours[5] = {0x40C060, 0x3A8BFF, 0xFFB020, 0xFF4050, 0xB040FF};

std::string Stem(const std::string& file_name) {
  return file_name.substr(0, file_name.rfind('.'));
}

ArgbImage MakeBanner(TextPainter& text, const SongSpec& song) {
  ArgbImage banner(300, 80);
  const Colour accent = Hex(kDifficultyColours[song.difficulty - 1]);
  VerticalGradient(&banner, Mix(accent, Hex(0x101020), 0.55), Hex(0x0C0E18));
  FillRect(&banner, 0, 0, 6, 80, accent, 1.0);
  FillRect(&banner, 6, 74, 300, 80, accent, 0.35);
  text.Draw(&banner, song.title.c_str(), 30, true, 20, 10, Hex(0xFFFFFF), 1.0, 0);
  text.Draw(&banner, song.genre.c_str(), 16, false, 22, 48, Mix(accent, Hex(0xFFFFFF), 0.6), 1.0,
            0);
  return banner;
}

ArgbImage MakeStagefile(TextPainter& text, const SongSpec& song) {
  ArgbImage stage(640, 480);
  const Colour accent = Hex(kDifficultyColours[song.difficulty - 1]);
  VerticalGradient(&stage, Mix(accent, Hex(0x000000), 0.6), Hex(0x06070C));
  // Lane stripes fading into the picture, like a playfield seen from afar.
  for (int i = 0; i < 9; ++i) {
    FillRect(&stage, 40 + i * 64, 300, 40 + i * 64 + 2, 480, accent, 0.25);
  }
  FillRect(&stage, 0, 296, 640, 300, accent, 0.8);
  text.Draw(&stage, song.title.c_str(), 64, true, 320, 150, Hex(0xFFFFFF), 1.0, 1);
  if (!song.subtitle.empty())
    text.Draw(&stage, song.subtitle.c_str(), 24, false, 320, 228, Hex(0xE0E0F0), 0.9, 1);
  text.Draw(&stage, song.artist.c_str(), 22, false, 320, 330, Mix(accent, Hex(0xFFFFFF), 0.7), 1.0,
            1);
  return stage;
}

bool WriteSong(const std::string& dist_dir, const std::string& base, const SongSpec& song,
               TextPainter& text) {
  const BuiltChart chart = BuildChart(song);
  const std::string folder = std::string(kPackageDir) + "/" + base + "/" + song.folder + "/";
  bool ok = true;
  for (const auto& [name, bytes] : chart.files) {
    if (bytes.empty()) return false;
    ok = ok && WriteContentFile(dist_dir, folder + name, bytes);
  }
  if (song.packed) {
    const q2::ravo::ArchiveSecrets secrets = q2::ravo::ArchiveSecretsOf(q2::SecretSettings());
    if (!secrets.keys) return false;
    q2::ravo::ArchiveWriter writer(*secrets.keys, secrets.pass_word);
    if (!writer.AddFile(Stem(song.file_name) + ".bms", chart.chart_text)) return false;
    std::string archive, error;
    if (!writer.Finish(&archive, &error)) return false;
    ok = ok && WriteContentFile(dist_dir, folder + song.file_name, archive);
  } else {
    ok = ok && WriteContentFile(dist_dir, folder + song.file_name, chart.chart_text);
  }
  const std::string banner = q2::EncodePng(MakeBanner(text, song));
  const std::string stage = q2::EncodePng(MakeStagefile(text, song));
  return ok && !banner.empty() && !stage.empty() &&
         WriteContentFile(dist_dir, folder + "banner.png", banner) &&
         WriteContentFile(dist_dir, folder + "stagefile.png", stage);
}

bool MakeCharts(const std::string& dist_dir) {
  TextPainter text;
  std::vector<std::pair<const char*, SongSpec>> songs;
  for (const SongSpec& song : DemoSongs()) songs.emplace_back(kChartDir, song);
  songs.emplace_back(kBonusDir, BonusSong());
  // One thread per song: composing and encoding are independent.
  std::vector<char> ok(songs.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < songs.size(); ++i) {
    threads.emplace_back(
        [&, i] { ok[i] = WriteSong(dist_dir, songs[i].first, songs[i].second, text); });
  }
  for (std::thread& t : threads) t.join();
  return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

}  // namespace

Q2CONTENT_GENERATOR(charts, MakeCharts);

}  // namespace q2content
