// The default package "Paper Parade 3": its definition, the standard course
// and the free mode with their chart lists, its two pictures and its system
// sounds (seven effects and three looping tunes, Ogg Vorbis).
//
//   package.xml          name, menu skin, the two modes
//   standard.xml         the course: five stages
//   freemode.xml         every chart of "charts", plus the unlockable one
//   course_stage*.xml    the course's chart lists
//   bonus_list.xml       the chart-list file with the unlock condition
//   banner.png, background.png
//   sound/*.ogg
#include <string>
#include <vector>

#include "tools/content/audio.h"
#include "tools/content/canvas.h"
#include "tools/content/generator.h"
#include "tools/content/music.h"
#include "tools/content/package_layout.h"

namespace q2content {
namespace {

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Joins base, folder and file name with slashes, relative to the package directory. Course lists,
// the bonus entry and the unlock target all go through here, so one chart is spelled the same way
// everywhere.
std::string ChartPath(const char* base, const SongSpec& song) {
  return std::string(base) + "/" + song.folder + "/" + song.file_name;
}

// An unknown folder yields the first song instead of an error, so renaming a demo song's folder
// means changing the stage lists and BonusList too. The list must not be empty, because front() is
// called on it, and the returned reference is valid only while the vector is.
const SongSpec& Song(const std::vector<SongSpec>& songs, const std::string& folder) {
  for (const SongSpec& s : songs)
    if (s.folder == folder) return s;
  return songs.front();
}

std::string PackageXml() {
  return std::string(kXmlHead) +
         "<package>\n"
         "  <name>Paper Parade 3</name>\n"
         "  <skin>skin/menu.xml</skin>\n"
         "  <standard>standard.xml</standard>\n"
         "  <freemode>freemode.xml</freemode>\n"
         "</package>\n";
}

// The play skin without a layout attribute is play.xml; the other four follow the layout names and
// file suffixes that PlayFields gives its keys fields. With total_result set, the mode gets the
// course's select screen and a total result screen.
std::string ModeSkins(bool total_result) {
  std::string xml =
      "  <skin_bmsplay>skin/play.xml</skin_bmsplay>\n"
      "  <skin_bmsplay layout=\"5k\">skin/play_5k.xml</skin_bmsplay>\n"
      "  <skin_bmsplay layout=\"7k\">skin/play_7k.xml</skin_bmsplay>\n"
      "  <skin_bmsplay layout=\"10k\">skin/play_10k.xml</skin_bmsplay>\n"
      "  <skin_bmsplay layout=\"14k\">skin/play_14k.xml</skin_bmsplay>\n"
      "  <skin_bmsloading>skin/loading.xml</skin_bmsloading>\n"
      "  <skin_bmsresult>skin/result.xml</skin_bmsresult>\n"
      "  <skin_bmsselect>skin/" +
      std::string(total_result ? "select_course.xml" : "select.xml") + "</skin_bmsselect>\n";
  if (total_result) xml += "  <skin_totalresult>skin/totalresult.xml</skin_totalresult>\n";
  return xml;
}

// The course. Stage 1 jumps straight to stage 3 on a clear with a play
// rate of 85 % or more, and goes on to stage 2 after any other clear; a
// failed stage ends the course. Stage 2 is played mirrored, stage 3 on the
// easy gauge, stage 4 has a single chart (no select screen) and stage 5 is
// the final stage.
std::string StandardXml() {
  std::string xml = std::string(kXmlHead) + "<standard>\n";
  xml += "  <comment>Course: five stages in a row. Clear each one to go on.</comment>\n";
  xml += ModeSkins(true);
  // Options and conditions arrive as ready XML and may be empty. The list name is derived from n,
  // so stage 2 refers to course_stage2.xml, which MakePackage writes from the second entry of its
  // stage table.
  auto stage = [](int n, const std::string& options, const std::string& conditions,
                  bool final_stage) {
    std::string s = "  <stage>\n";
    s += options;
    s += conditions;
    s += "    <list><list_file>course_stage" + std::to_string(n) + ".xml</list_file></list>\n";
    if (final_stage) s += "    <finalstage/>\n";
    s += "  </stage>\n";
    return s;
  };
  const std::string go_on = "    <condition><result>easyclear</result></condition>\n";
  xml += stage(
      1, "",
      "    <condition stage=\"3\"><result>clear</result><playrate>85</playrate></condition>\n" +
          go_on,
      false);
  xml += stage(2, "    <playoption>shuffle:mirror</playoption>\n", go_on, false);
  xml += stage(3, "    <playoption>gamelevel:easy</playoption>\n", go_on, false);
  xml += stage(4, "", go_on, false);
  xml += stage(5, "", "", true);
  xml += "</standard>\n";
  return xml;
}

// The bonus chart comes in through bonus_list.xml because it lies under kBonusDir, outside the
// searched kChartDir. Moving it into the searched folder would put it within reach of the search,
// apart from its unlock condition.
std::string FreeModeXml() {
  return std::string(kXmlHead) + "<freemode>\n" +
         "  <comment>Free play: pick any chart, as often as you like.</comment>\n" +
         ModeSkins(false) +
         "  <list>\n"
         "    <list_file>bonus_list.xml</list_file>\n"
         "    <search_dir>" +
         kChartDir +
         "</search_dir>\n"
         "  </list>\n"
         "</freemode>\n";
}

// A chart-list file; a chart may carry one unlock condition (the inner XML
// of its `condition`, empty for none).
struct ListedChart {
  std::string file;
  std::string condition;
};

// Both fields are pasted in without escaping. The condition relies on this, being XML itself,
// while a path must not contain characters that XML reserves, such as an ampersand.
std::string ChartList(const std::vector<ListedChart>& charts) {
  std::string xml = std::string(kXmlHead) + "<bmslist>\n";
  for (const ListedChart& c : charts) {
    xml += "  <bms><file>" + c.file + "</file>";
    if (!c.condition.empty()) xml += "<condition>" + c.condition + "</condition>";
    xml += "</bms>\n";
  }
  xml += "</bmslist>\n";
  return xml;
}

// The bonus chart shows once "Morning Tram" has been cleared, or after ten
// plays of anything.
std::string BonusList(const std::vector<SongSpec>& songs) {
  // The two condition elements are alternatives, which is why they stand apart instead of sharing
  // one element.
  return std::string(kXmlHead) + "<bmslist>\n" + "  <bms>\n" + "    <file>" +
         ChartPath(kBonusDir, BonusSong()) + "</file>\n" + "    <condition target=\"" +
         ChartPath(kChartDir, Song(songs, "morning_tram")) +
         "\"><target_result>easyclear</target_result></condition>\n" +
         "    <condition><total_playcount>10</total_playcount></condition>\n" + "  </bms>\n" +
         "</bmslist>\n";
}

// --- Pictures -----------------------------------------------------------------

ArgbImage MakePackageBanner(TextPainter& text) {
  ArgbImage banner(512, 128);
  VerticalGradient(&banner, Hex(0x2B2F6B), Hex(0x121430));
  const uint32_t lanes[9] = {0xF4F4F4, 0xFFD23C, 0x3CC864, 0x3C8CFF, 0xFF3C50,
                             0x3C8CFF, 0x3CC864, 0xFFD23C, 0xF4F4F4};
  // Bars are 14 wide at a pitch of 18, and odd ones lose 20 at both ends: bar 0 covers y 30 to 98,
  // bar 1 covers y 50 to 78. The last bar ends at x 182, short of the title at 200.
  for (int i = 0; i < 9; ++i)
    RoundedRect(&banner, 24 + i * 18, 30 + (i % 2) * 20, 38 + i * 18, 98 - (i % 2) * 20, 5,
                Hex(lanes[i]), Mix(Hex(lanes[i]), Hex(0x000000), 0.3), 0.95);
  text.Draw(&banner, "Paper Parade 3", 48, true, 200, 28, Hex(0xFFFFFF), 1.0, 0);
  text.Draw(&banner, "default package", 20, false, 204, 84, Hex(0xB8C0FF), 1.0, 0);
  return banner;
}

ArgbImage MakePackageBackground() {
  ArgbImage bg(1024, 768);
  VerticalGradient(&bg, Hex(0x1A1D46), Hex(0x07080F));
  // Paper streamers: soft diagonal bands.
  const uint32_t colours[4] = {0xFF3C50, 0xFFD23C, 0x3C8CFF, 0x3CC864};
  for (int band = 0; band < 4; ++band) {
    for (int y = 0; y < 768; ++y) {
      // One-pixel rows, each shifted by 0.35, make the slant: band 0 runs from x 120 at the top to
      // about 388 at the bottom.
      const double x0 = 120 + band * 230 + y * 0.35;
      FillRect(&bg, x0, y, x0 + 26, y + 1, Hex(colours[band]), 0.08);
    }
  }
  return bg;
}

// --- Sounds ---------------------------------------------------------------------

Samples Arpeggio(const std::vector<int>& notes, double spacing, double length, Lead lead) {
  Samples mix;
  for (size_t i = 0; i < notes.size(); ++i) {
    Samples n = lead == Lead::kBell    ? RenderBell(notes[i], length, 0.8)
                : lead == Lead::kPluck ? RenderPluck(notes[i], length, 0.9)
                                       : RenderPiano(notes[i], length, 0.8);
    // The offset is seconds turned into samples: with a spacing of 0.05 the fifth note enters
    // after 0.2 s. The calls below pass a length greater than the spacing, so the notes overlap.
    MixInto(&mix, n, size_t(i * spacing * kSampleRate));
  }
  return mix;
}

std::vector<std::pair<std::string, Samples>> Effects() {
  std::vector<std::pair<std::string, Samples>> out;
  Samples cursor = RenderBell(88, 0.09, 0.5);
  out.emplace_back("cursor.ogg", cursor);
  out.emplace_back("decide.ogg", Arpeggio({76, 83}, 0.06, 0.35, Lead::kBell));
  out.emplace_back("cancel.ogg", Arpeggio({79, 72}, 0.07, 0.3, Lead::kPiano));
  Samples standard = Arpeggio({72, 76, 79, 84, 88}, 0.05, 0.6, Lead::kBell);
  MixInto(&standard, RenderCrash(0.25), 0);
  out.emplace_back("standard_decide.ogg", standard);
  out.emplace_back("freeplay_decide.ogg", Arpeggio({65, 69, 72, 77, 81}, 0.05, 0.6, Lead::kPluck));
  Samples clear = Arpeggio({72, 76, 79, 84}, 0.12, 1.2, Lead::kPiano);
  // Four notes 0.12 s apart start at 0, 0.12, 0.24 and 0.36, so pad and crash enter on the next
  // beat, 0.48. A new spacing needs new offsets.
  MixInto(&clear, RenderPad({60, 64, 67, 72}, 1.6, 0.9), size_t(0.48 * kSampleRate), 0.5);
  MixInto(&clear, RenderCrash(0.4), size_t(0.48 * kSampleRate));
  out.emplace_back("result_clear.ogg", clear);
  Samples failed = Arpeggio({67, 63, 60, 55}, 0.18, 1.0, Lead::kPiano);
  // Here 0.54 is three spacings of 0.18, so the pad enters together with the last note.
  MixInto(&failed, RenderPad({48, 51, 55}, 1.5, 0.8), size_t(0.54 * kSampleRate), 0.5);
  out.emplace_back("result_failed.ogg", failed);
  // Levelling waits until all layers are mixed, so an effect with pad and crash gets the same
  // target as a single bell. The binding is a reference, so the changes land in out itself.
  for (auto& [name, samples] : out) {
    Normalise(&samples, 0.6);
    FadeEdges(&samples, 0.001, 0.02);
  }
  return out;
}

// Describes a menu tune as a song of one eight-measure section. Fields left alone, such as title
// and file name, keep their defaults, since the tune is mixed to sound and not written as a chart.
// A progression of four roots is played twice.
SongSpec Tune(uint32_t seed, double bpm, int root, bool minor, Lead lead, Groove groove,
              std::vector<int> progression, int density, bool drums) {
  SongSpec s;
  s.bpm = bpm;
  s.root = root;
  s.minor = minor;
  s.lead = lead;
  s.groove = groove;
  Section section;
  section.measures = 8;
  section.progression = std::move(progression);
  section.density = density;
  section.drums = drums;
  section.seed = seed;
  s.sections = {section};
  return s;
}

// Returns true when every step succeeded. The steps are chained through ok, so after the first
// failure no further file is written, although pictures and sounds are still rendered; files
// already written stay. The charts and skins that the XML names are not produced here.
bool MakePackage(const std::string& dist_dir) {
  const std::string dir = std::string(kPackageDir) + "/";
  const std::vector<SongSpec> songs = DemoSongs();
  auto path = [&](const char* folder) { return ChartPath(kChartDir, Song(songs, folder)); };
  bool ok = WriteContentFile(dist_dir, dir + "package.xml", PackageXml()) &&
            WriteContentFile(dist_dir, dir + "standard.xml", StandardXml()) &&
            WriteContentFile(dist_dir, dir + "freemode.xml", FreeModeXml()) &&
            WriteContentFile(dist_dir, dir + "bonus_list.xml", BonusList(songs));
  // The final stage offers "Encore Lights" only after stage 4 was played
  // at a play rate of 90 % or more.
  const std::vector<std::vector<ListedChart>> stages = {
      {{path("morning_tram"), ""}, {path("sealed_letter"), ""}},
      {{path("paper_lantern"), ""}, {path("two_roads"), ""}, {path("rail_lights"), ""}},
      {{path("signal_fire"), ""}, {path("two_roads"), ""}},
      {{path("night_circuit"), ""}},
      {{path("signal_fire"), ""},
       {ChartPath(kBonusDir, BonusSong()), "<stage_playrate>90</stage_playrate>"}},
  };
  // StandardXml refers to stages 1 to 5, so this table and its stage calls must keep the same
  // length and order.
  for (size_t i = 0; i < stages.size(); ++i) {
    ok = ok && WriteContentFile(dist_dir, dir + "course_stage" + std::to_string(i + 1) + ".xml",
                                ChartList(stages[i]));
  }

  TextPainter text;
  const std::string banner = q2::EncodePng(MakePackageBanner(text));
  const std::string background = q2::EncodePng(MakePackageBackground());
  // An empty string from an encoder counts as failure and is checked ahead of writing, so no empty
  // picture is written.
  ok = ok && !banner.empty() && !background.empty() &&
       WriteContentFile(dist_dir, dir + "banner.png", banner) &&
       WriteContentFile(dist_dir, dir + "background.png", background);

  for (const auto& [name, samples] : Effects()) {
    const std::string ogg = EncodeOgg(samples, 0.2f);
    ok = ok && !ogg.empty() && WriteContentFile(dist_dir, dir + "sound/" + name, ogg);
  }
  const std::pair<const char*, SongSpec> tunes[] = {
      {"package_menu.ogg",
       Tune(901, 92, 60, false, Lead::kPiano, Groove::kHalfTime, {0, 5, 3, 4}, 0, true)},
      {"standard_select.ogg",
       Tune(902, 124, 62, false, Lead::kBell, Groove::kFourOnFloor, {0, 4, 5, 3}, 1, true)},
      {"freeplay_select.ogg",
       Tune(903, 104, 57, true, Lead::kPluck, Groove::kShuffle, {0, 5, 2, 6}, 1, true)},
  };
  for (const auto& [name, song] : tunes) {
    // The tail is folded onto the start, so the tunes skip the FadeEdges step that the effects
    // get: a fade would leave a dip at the loop point.
    Samples mix = MixSong(song, true);
    Normalise(&mix, 0.55);
    const std::string ogg = EncodeOgg(mix, 0.1f);
    ok = ok && !ogg.empty() && WriteContentFile(dist_dir, dir + "sound/" + name, ogg);
  }
  return ok;
}

}  // namespace

Q2CONTENT_GENERATOR(package, MakePackage);

}  // namespace q2content
