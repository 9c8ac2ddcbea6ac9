// The runtime tree's content as the content tool makes it: the demo charts
// load and have the features they are there to show, the package, mode,
// list and skin documents parse and name files that exist, the sounds and
// pictures decode. The tree is generated once into a scratch directory.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chart/bms_branch.h"
#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "library/package_file.h"
#include "platform/ogg_decoder.h"
#include "platform/sound.h"
#include "platform/text_encoding.h"
#include "platform/texture_image.h"
#include "tests/support/test_util.h"
#include "tests/tools/tool_json.h"

namespace {

namespace fs = std::filesystem;
using q2test::ReadFileBytes;
using q2test::RunQ2Tool;
using q2test::ScratchDir;

#ifdef Q2CONTENT_PATH
const char kContentTool[] = Q2CONTENT_PATH;
#else
const char kContentTool[] = Q2_BINARY_DIR "/q2content";
#endif

const char kPackage[] = "Paper Parade 3";

// Gives the tests one shared content tree. SetUpTestSuite fills it and records success in
// generated_, SetUp stops a test when that failed, and Path and PackagePath turn relative names
// into paths inside it. A test that adds files here must remove them again, since another test in
// the same process would see them.
class ContentTree : public ::testing::Test {
 protected:
  // The tree the content tool made once for this build, copied (each test
  // runs in a process of its own); made here when there is none.
  static void SetUpTestSuite() {
    tree_ = new ScratchDir;
    // A failed assertion returns from here at once and leaves generated_ false, so SetUp then
    // fails the tests instead of letting them run on an empty tree.
    ASSERT_TRUE(fs::exists(kContentTool)) << kContentTool << " is not built";
    generated_ = q2test::CopyContentTree(tree_->path());
    if (generated_) return;
    // The quotes keep a path with spaces in one piece for the shell; the tool takes the target
    // directory as its argument and reports success by status 0.
    const std::string command = std::string("'") + kContentTool + "' '" + tree_->path() + "'";
    generated_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  // A fatal failure in SetUp makes gtest skip the test body.
  void SetUp() override { ASSERT_TRUE(generated_) << "q2content failed"; }

  static std::string Path(const std::string& relative) { return tree_->Path(relative); }
  static std::string PackagePath(const std::string& relative) {
    return Path(std::string(kPackage) + "/" + relative);
  }

  static ScratchDir* tree_;
  static bool generated_;
};

ScratchDir* ContentTree::tree_ = nullptr;
bool ContentTree::generated_ = false;

TEST_F(ContentTree, RegeneratingTheTreeRewritesNothing) {
  // Same build, same bytes: a second run finds every file as it would write
  // it and leaves it alone.
  std::map<std::string, fs::file_time_type> before;
  // The write times are taken before the second run, so a file that it touches shows a different
  // time afterwards.
  for (const auto& entry : fs::recursive_directory_iterator(tree_->path()))
    if (entry.is_regular_file()) before[entry.path().string()] = entry.last_write_time();
  // Guards against a nearly empty tree, in which hardly anything could be rewritten.
  ASSERT_GT(before.size(), 100u);
  const std::string command = std::string("'") + kContentTool + "' '" + tree_->path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(tree_->path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const auto it = before.find(entry.path().string());
    ASSERT_NE(before.end(), it) << entry.path() << " is new";
    EXPECT_EQ(it->second, entry.last_write_time()) << entry.path() << " was rewritten";
  }
  // Every file found was already known, so equal counts mean that no file has disappeared either.
  EXPECT_EQ(before.size(), files);
}

// --- Charts -----------------------------------------------------------------------

enum Feature : unsigned {
  // Each flag is one bit, so a case can combine them with |. Apart from kStaticBranch, the loading
  // test also checks that a feature without its flag is absent, so giving a chart a new feature
  // means adding the flag to its case.
  kLongNoteChannel = 1 << 0,  // 5x/6x pairs
  kLongNoteObject = 1 << 1,   // #LNOBJ ends
  kMines = 1 << 2,
  kTempoChannels = 1 << 3,  // 03 and 08
  kStops = 1 << 4,
  kRandom = 1 << 5,
  kStaticBranch = 1 << 6,
  kShiftJisTitle = 1 << 7,
  kPacked = 1 << 8,
};

struct ChartCase {
  const char* path;  // in the package
  int difficulty;
  unsigned features;
};

// The difficulties together cover 1 to 5, which the loading test requires, and
// NoteDensityRisesWithDifficulty needs an entry with difficulty 1. Charts may share a difficulty,
// as the two at 2 and the two at 3 do.
const ChartCase kCharts[] = {
    {"charts/morning_tram/morning_tram.bms", 1, 0},
    {"charts/paper_lantern/paper_lantern.pms", 2, kLongNoteChannel | kShiftJisTitle},
    {"charts/signal_fire/signal_fire.bme", 3, kTempoChannels | kStops},
    {"charts/night_circuit/night_circuit.bme", 4, kLongNoteObject | kMines},
    {"charts/two_roads/two_roads.bms", 3, kRandom},
    {"charts/sealed_letter/sealed_letter.q2s", 2, kStaticBranch | kPacked},
    {"bonus/encore_lights/encore_lights.bme", 5, 0},
};

// The nine buttons: side-1 lanes 1..5, side-2 lanes 2..5.
bool IsButtonLane(int side, int lane) {
  // Lane 1 is a button on side 1 but not on side 2, so the ranges differ and 5 + 4 lanes make
  // nine.
  return (side == 1 && lane >= 1 && lane <= 5) || (side == 2 && lane >= 2 && lane <= 5);
}

// What LoadText learns from a chart. lnobj_ends counts a part of long_notes, and closest_in_lane
// keeps its huge start value when no lane holds two notes, so a lower bound on it then passes.
struct LoadedChart {
  std::unique_ptr<q2::BMSPlayData> data = std::make_unique<q2::BMSPlayData>();
  int notes = 0, long_notes = 0, lnobj_ends = 0, mines = 0;
  double seconds = 0;
  // The shortest time, in ticks, from the end of a note to the next note
  // of the same lane.
  double closest_in_lane = 1e9;
};

// Loads a branch-resolved chart text with the chart's folder as data folder.
bool LoadText(const std::string& text, const std::string& folder, LoadedChart* out) {
  // Load takes a file, so the resolved text is written out first. It lies outside the chart's
  // folder, which is why that folder is passed along for the sounds.
  ScratchDir scratch;
  const std::string file = scratch.Write("resolved.bms", text);
  if (!out->data->Load(file, folder, nullptr, nullptr, nullptr, 0)) return false;
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < q2::kLaneCount; ++lane) {
      const q2::PlayLane& objects = out->data->lane(side, lane);
      const q2::MineLane& mines = out->data->mine_lane(side, lane);
      // A note or mine outside the nine buttons counts as a failed load, so the callers' single
      // assertion covers this as well.
      if ((objects.count() > 0 || mines.count() > 0) && !IsButtonLane(side, lane)) return false;
      for (size_t i = 0; i < objects.objects.size(); ++i) {
        const q2::PlayObject& o = objects.objects[i];
        if (i > 0) {
          const q2::PlayObject& before = objects.objects[i - 1];
          // The gap runs from the later of the previous note's start and end. For a long note from
          // 1000 to 1500 followed by a note at 2000 it is 500, not 1000.
          out->closest_in_lane = std::min(
              out->closest_in_lane, o.position - std::max(before.position, before.end_position));
        }
        ++out->notes;
        if (o.is_long_note()) ++out->long_notes;
        // 1295 is ZZ in base 36, 35 * 36 + 35, the highest two-digit id; a note whose end carries
        // it is counted as closed by an #LNOBJ object.
        if (o.end_sound_id == 1295) ++out->lnobj_ends;
      }
      out->mines += mines.count();
    }
  }
  // The length is the time of the last note, converted from ticks to milliseconds and then to
  // seconds.
  out->seconds = q2::ChartTimeMap(*out->data).TimeMsAt(out->data->last_note_position) / 1000.0;
  return true;
}

// "#WAVxx name" lines: id -> file name.
std::map<int, std::string> SoundFiles(const std::string& text) {
  // Splits the text at line feeds, so a carriage return would stay in the file name. For #WAV0A
  // k.ogg characters 4 and 5 give the id 10 in base 36 and the name starts at character 7. A later
  // line for the same id replaces the earlier one.
  std::map<int, std::string> files;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // At least nine characters: the #WAV mark, the id, a separator and a name of two or more.
    if (line.rfind("#WAV", 0) == 0 && line.size() > 8) {
      files[int(std::strtol(line.substr(4, 2).c_str(), nullptr, 36))] = line.substr(7);
    }
    start = end + 1;
  }
  return files;
}

// The chart text of a case: unpacked first when the chart is packed.
std::string ChartText(const std::string& path, const ScratchDir& work) {
  // The length test comes first because path.size() - 4 would wrap around for a shorter path.
  if (path.size() > 4 && path.substr(path.size() - 4) == ".q2s") {
    const std::string unpacked = q2::ExtractPackageFile(path, work.path());
    return ReadFileBytes(unpacked);
  }
  return ReadFileBytes(path);
}

// For every entry of kCharts: read the text, resolve it as for a player without a record, load it,
// then compare length, sounds and features with the table. Fatal assertions end the whole test, so
// later charts go unchecked after one.
TEST_F(ContentTree, EveryChartLoadsPlaysItsOwnSoundsAndShowsItsFeatures) {
  q2::OggDecoder ogg;
  ASSERT_TRUE(ogg.Init());
  std::set<int> difficulties;
  for (const ChartCase& c : kCharts) {
    SCOPED_TRACE(c.path);
    const std::string path = PackagePath(c.path);
    const std::string folder = fs::path(path).parent_path().string();
    ScratchDir work;
    const std::string text = ChartText(path, work);
    ASSERT_FALSE(text.empty()) << "chart missing or archive unreadable";
    // The packed chart is recognised by its first four bytes; the others must not start with them.
    EXPECT_EQ((c.features & kPacked) != 0, ReadFileBytes(path).rfind("RAVO", 0) == 0);

    q2::BranchConditions never_played;
    // Starts false, so the check below passes only if ResolveBranches sets it.
    bool complete = false;
    const std::string resolved = q2::ResolveBranches(text, never_played, &complete);
    EXPECT_TRUE(complete);
    LoadedChart chart;
    ASSERT_TRUE(LoadText(resolved, folder, &chart));
    EXPECT_EQ(c.difficulty, chart.data->info.difficulty);
    difficulties.insert(chart.data->info.difficulty);
    EXPECT_GE(chart.seconds, 30.0);
    EXPECT_LE(chart.seconds, 60.0);
    EXPECT_GT(chart.data->c01_bgm.count(), 0) << "no background sounds";
    // Fast repeats are spread over the buttons: one button is never hit
    // again sooner than three sixteenth notes after it was let go.
    EXPECT_GE(chart.closest_in_lane, q2::kTicksPerMeasure * 3 / 16.0);

    // Every note and background sound names a sound file that decodes.
    const std::map<int, std::string> sounds = SoundFiles(text);
    // A set, since one sound can serve many notes and needs decoding just once.
    std::set<int> used;
    for (int side = 1; side <= 2; ++side)
      for (int lane = 0; lane < q2::kLaneCount; ++lane)
        for (const q2::PlayObject& o : chart.data->lane(side, lane).objects)
          used.insert(o.sound_id);
    for (const q2::BgmEvent& e : chart.data->c01_bgm.items) used.insert(e.sound_id);
    for (int id : used) {
      // Fatal, because sounds.at(id) below throws for an id without a #WAV line.
      ASSERT_TRUE(sounds.count(id)) << "sound " << id << " has no #WAV";
      q2::DecodedSound decoded;
      EXPECT_TRUE(q2::DecodeSoundFile(folder + "/" + sounds.at(id), &ogg, &decoded))
          << sounds.at(id);
      EXPECT_LT(decoded.frames(), unsigned(q2::kSoundRate) * 4)
          << sounds.at(id) << " is not a short key sound";
    }

    // An #LNOBJ end makes a long note too, so channel pairs are present only if long notes
    // outnumber such ends: 12 long notes with 12 ends come from #LNOBJ alone.
    EXPECT_EQ((c.features & kLongNoteChannel) != 0, chart.long_notes > chart.lnobj_ends);
    EXPECT_EQ((c.features & kLongNoteObject) != 0, chart.lnobj_ends > 0);
    EXPECT_EQ((c.features & kMines) != 0, chart.mines > 0);
    EXPECT_EQ((c.features & kStops) != 0, chart.data->c09_stop.count() > 0);
    if (c.features & kTempoChannels) {
      EXPECT_NE(text.find("03:"), std::string::npos);
      EXPECT_NE(text.find("08:"), std::string::npos);
      // Channel 03 writes whole tempos in hex, so a fractional one has to come from a #BPM
      // definition used through channel 08.
      bool integral = false, fractional = false;
      for (const q2::BpmEvent& b : chart.data->bpm_data.items) {
        // Entries at or before position 0 hold the starting tempo and do not count as changes.
        if (b.position <= 0) continue;
        (b.bpm == double(int(b.bpm)) ? integral : fractional) = true;
      }
      EXPECT_TRUE(integral && fractional);
    } else {
      EXPECT_EQ(1, chart.data->bpm_data.count());
    }
    if (c.features & kShiftJisTitle) {
      // The loader leaves the title in the chart's own encoding, so the bytes must fail as UTF-8
      // and read correctly once converted from code page 932.
      EXPECT_FALSE(q2::IsValidUtf8(chart.data->info.title));
      EXPECT_EQ("紙灯籠", q2::Cp932ToUtf8(chart.data->info.title));
    } else {
      EXPECT_TRUE(q2::IsValidUtf8(text));
    }

    if (c.features & kRandom) {
      // Both tunes of the bridge come up, and each plays.
      std::set<std::string> versions;
      // The draws are not seeded here, so the loop repeats until two versions have appeared and
      // gives up after 64.
      for (int draw = 0; draw < 64 && versions.size() < 2; ++draw)
        versions.insert(q2::ResolveBranches(text, never_played));
      ASSERT_EQ(2u, versions.size());
      for (const std::string& v : versions) {
        LoadedChart other;
        ASSERT_TRUE(LoadText(v, folder, &other));
        EXPECT_GT(other.notes, 100);
      }
    } else {
      EXPECT_EQ(resolved, q2::ResolveBranches(text, never_played));
    }
    if (c.features & kStaticBranch) {
      // Clearing the chart opens the harder version of its bridge.
      q2::BranchConditions cleared;
      cleared.played = cleared.cleared = true;
      LoadedChart harder;
      ASSERT_TRUE(LoadText(q2::ResolveBranches(text, cleared), folder, &harder));
      EXPECT_GT(harder.notes, chart.notes);
    }
  }
  EXPECT_EQ((std::set<int>{1, 2, 3, 4, 5}), difficulties);
}

// Computes notes per second for every chart and compares neighbouring difficulties. The map is
// ordered by difficulty, so the loop climbs from the easiest: if level 2 has densities of 3 and 4,
// both charts of level 3 must exceed 4.
TEST_F(ContentTree, NoteDensityRisesWithDifficulty) {
  std::map<int, std::vector<double>> per_difficulty;  // notes per second
  for (const ChartCase& c : kCharts) {
    const std::string path = PackagePath(c.path);
    ScratchDir work;
    LoadedChart chart;
    ASSERT_TRUE(LoadText(q2::ResolveBranches(ChartText(path, work), q2::BranchConditions{}),
                         fs::path(path).parent_path().string(), &chart));
    per_difficulty[c.difficulty].push_back(chart.notes / chart.seconds);
  }
  double previous_max = 0;
  for (const auto& [difficulty, densities] : per_difficulty) {
    SCOPED_TRACE(difficulty);
    const double low = *std::min_element(densities.begin(), densities.end());
    EXPECT_GT(low, previous_max) << "a chart is denser than a harder one";
    previous_max = *std::max_element(densities.begin(), densities.end());
  }
  // Relies on kCharts having an entry of difficulty 1; front() of an empty vector would be
  // undefined.
  const double beginner = per_difficulty[1].front();
  EXPECT_GE(beginner, 0.8);
  EXPECT_LE(beginner, 2.5);
  EXPECT_LE(previous_max, 16.0);
}

// A perfect autoplay result shows that a chart can be played from its file through to the
// judgement, which loading alone does not.
TEST_F(ContentTree, AutoplayPlaysEveryChartToAnAllCool) {
  for (const ChartCase& c : kCharts) {
    SCOPED_TRACE(c.path);
    std::string path = PackagePath(c.path);
    if (c.features & kPacked) {
      // Direct play does not unpack; play the chart text beside its sounds.
      ScratchDir work;
      const std::string text = ChartText(path, work);
      // sealed_letter.q2s becomes sealed_letter.unpacked.bms in the same folder, so the relative
      // sound names still resolve. The file is removed at the end of the round to leave the shared
      // tree as it was.
      path = fs::path(path).replace_extension(".unpacked.bms").string();
      q2test::ScratchDir unused;
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(nullptr, f);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    const q2test::ToolResult r = RunQ2Tool({"play", path, "--autoplay"});
    ASSERT_EQ(0, r.exit_code) << r.err;
    const q2tool::JsonValue report = q2test::ParseToolJson(r.out);
    EXPECT_EQ(q2test::Member(report, "result_name").text(), "allcool") << r.out;
    EXPECT_TRUE(q2test::Member(report, "mine_count").is_number()) << r.out;
    // The night_circuit chart contains mines and still has to report 0, so this is not the number
    // of mines in the chart.
    EXPECT_EQ(q2test::Member(report, "mine_count").number(), 0);
    if (c.features & kPacked) fs::remove(path);
  }
}

// --- Package, modes and lists ----------------------------------------------------

struct Xml {
  // The elements handed out belong to this document, so the Xml has to outlive every pointer taken
  // from it; a temporary would leave them dangling.
  tinyxml2::XMLDocument doc;
  explicit Xml(const std::string& path) {
    loaded = doc.LoadFile(path.c_str()) == tinyxml2::XML_SUCCESS;
  }
  // Null when the file did not load or has a different root, so one assertion on the pointer
  // covers both.
  const tinyxml2::XMLElement* Root(const char* name) const {
    return loaded ? doc.FirstChildElement(name) : nullptr;
  }
  bool loaded = false;
};

// A null element, a missing child and a child without text all give an empty string. PackagePath
// of that is the package folder, so a check for a regular file still fails.
std::string TextOf(const tinyxml2::XMLElement* e, const char* child) {
  const tinyxml2::XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
  return c && c->GetText() ? c->GetText() : "";
}

// The chart files a chart-list file names, relative to the list's folder.
std::vector<const tinyxml2::XMLElement*> ListEntries(const Xml& list) {
  std::vector<const tinyxml2::XMLElement*> out;
  const tinyxml2::XMLElement* root = list.Root("bmslist");
  // Without a root the loop does not run and the list comes back empty, which is also what a file
  // that failed to load gives.
  for (const auto* b = root ? root->FirstChildElement("bms") : nullptr; b;
       b = b->NextSiblingElement("bms"))
    out.push_back(b);
  return out;
}

TEST_F(ContentTree, EveryXmlFileParses) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(tree_->path())) {
    if (entry.path().extension() != ".xml") continue;
    ++files;
    Xml xml(entry.path().string());
    EXPECT_TRUE(xml.loaded) << entry.path() << ": " << xml.doc.ErrorStr();
  }
  EXPECT_GE(files, 20);
}

// The names in package.xml are relative to the package folder. Pictures are decoded and not just
// looked up, so a damaged file fails as well.
TEST_F(ContentTree, PackageNamesItsSkinModesAndPictures) {
  Xml package(PackagePath("package.xml"));
  const auto* root = package.Root("package");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ("Paper Parade 3", TextOf(root, "name"));
  for (const char* e : {"skin", "standard", "freemode"}) {
    EXPECT_TRUE(fs::is_regular_file(PackagePath(TextOf(root, e)))) << e;
  }
  for (const char* picture : {"banner.png", "background.png"}) {
    q2::ArgbImage image;
    EXPECT_TRUE(q2::DecodeImageWithSdl(ReadFileBytes(PackagePath(picture)), &image)) << picture;
  }
}

// Walks the stages in order and gathers three properties that at least one stage has to show: a
// jump ahead, a forced option and, after the first stage, a single chart. Checks on a stage's own
// data run inside the loop, the three flags are judged after it.
TEST_F(ContentTree, CourseHasAJumpAForcedOptionASingleChartStageAndAFinalStage) {
  Xml standard(PackagePath("standard.xml"));
  const auto* root = standard.Root("standard");
  ASSERT_NE(nullptr, root);
  for (const char* skin :
       {"skin_bmsplay", "skin_bmsloading", "skin_bmsresult", "skin_bmsselect", "skin_totalresult"})
    EXPECT_TRUE(fs::is_regular_file(PackagePath(TextOf(root, skin)))) << skin;
  std::vector<const tinyxml2::XMLElement*> stages;
  for (const auto* s = root->FirstChildElement("stage"); s; s = s->NextSiblingElement("stage"))
    stages.push_back(s);
  ASSERT_GE(stages.size(), 4u);

  bool jump = false, forced = false, single_later = false;
  // An option is compared as a whole string, so a spelling not listed here fails.
  const std::set<std::string> options = {"shuffle:none",        "shuffle:mirror",
                                         "shuffle:line-random", "gamelevel:normal",
                                         "gamelevel:easy",      "gamelevel:hard"};
  for (size_t i = 0; i < stages.size(); ++i) {
    SCOPED_TRACE("stage " + std::to_string(i + 1));
    const auto* stage = stages[i];
    for (const auto* c = stage->FirstChildElement("condition"); c;
         c = c->NextSiblingElement("condition")) {
      EXPECT_NE(nullptr, c->FirstChildElement()) << "a condition without checks is dropped";
      // A condition without a stage attribute reads as -1 and can never count as a jump.
      const int target = c->IntAttribute("stage", -1);
      EXPECT_LE(target, int(stages.size()));
      // Stage numbers start at 1 and i at 0, so the next stage is i + 2. From the first stage, a
      // target of 2 is the normal course and 3 a jump; the condition must also test a result.
      if (target > int(i) + 2 && c->FirstChildElement("result")) jump = true;
    }
    for (const auto* o = stage->FirstChildElement("playoption"); o;
         o = o->NextSiblingElement("playoption")) {
      EXPECT_TRUE(options.count(o->GetText() ? o->GetText() : "")) << "unknown play option";
      forced = true;
    }
    const auto* list = stage->FirstChildElement("list");
    ASSERT_NE(nullptr, list);
    int charts = 0;
    for (const auto* f = list->FirstChildElement("list_file"); f;
         f = f->NextSiblingElement("list_file")) {
      Xml file(PackagePath(f->GetText()));
      ASSERT_NE(nullptr, file.Root("bmslist")) << f->GetText();
      for (const auto* bms : ListEntries(file)) {
        EXPECT_TRUE(fs::is_regular_file(PackagePath(TextOf(bms, "file")))) << TextOf(bms, "file");
        ++charts;
      }
    }
    EXPECT_GT(charts, 0);
    // A search_dir could add charts that the list files do not name, so the stage counts as single
    // only without one. The first stage is left out.
    if (i > 0 && charts == 1 && !list->FirstChildElement("search_dir")) single_later = true;
    // Holds both ways: the last stage must have the mark, and no earlier one may.
    EXPECT_EQ(i + 1 == stages.size(), stage->FirstChildElement("finalstage") != nullptr);
  }
  EXPECT_TRUE(jump) << "no stage jumps ahead on a good result";
  EXPECT_TRUE(forced) << "no stage forces a shuffle or a game level";
  EXPECT_TRUE(single_later) << "no later stage with a single chart";
}

// Checks the free mode's list from its documents first, then through the tool's scan. The bonus
// chart has to lie outside the searched folder, because the search would otherwise list it without
// regard to its condition.
TEST_F(ContentTree, FreeModeSearchesTheChartFolderAndUnlocksOneChartByAList) {
  Xml free_mode(PackagePath("freemode.xml"));
  const auto* root = free_mode.Root("freemode");
  ASSERT_NE(nullptr, root);
  for (const char* skin : {"skin_bmsplay", "skin_bmsloading", "skin_bmsresult", "skin_bmsselect"})
    EXPECT_TRUE(fs::is_regular_file(PackagePath(TextOf(root, skin)))) << skin;
  const auto* list = root->FirstChildElement("list");
  ASSERT_NE(nullptr, list);
  const std::string search = TextOf(list, "search_dir");
  ASSERT_TRUE(fs::is_directory(PackagePath(search)));
  Xml unlock(PackagePath(TextOf(list, "list_file")));
  const auto entries = ListEntries(unlock);
  ASSERT_EQ(1u, entries.size());
  const std::string bonus = TextOf(entries[0], "file");
  EXPECT_TRUE(fs::is_regular_file(PackagePath(bonus)));
  // rfind with position 0 returns 0 exactly when the path starts with the search folder. The added
  // slash keeps a folder such as charts2 from matching charts.
  EXPECT_NE(0u, bonus.rfind(search + "/", 0)) << "the search would list the locked chart";
  const auto* condition = entries[0]->FirstChildElement("condition");
  ASSERT_NE(nullptr, condition);
  ASSERT_NE(nullptr, condition->Attribute("target"));
  EXPECT_TRUE(fs::is_regular_file(PackagePath(condition->Attribute("target"))));

  // As the library builds the mode's list: nine charts, the bonus still locked.
  ScratchDir root_dir;
  // The fresh root has no record of the target chart, so the unlock condition is unmet. Both
  // sources of the mode's list are passed, the list file and the search folder.
  const q2test::ToolResult r =
      RunQ2Tool({"scan", "--root", root_dir.path(), "--list-file",
                 PackagePath(TextOf(list, "list_file")), "--search", PackagePath(search)});
  ASSERT_EQ(0, r.exit_code) << r.err;
  EXPECT_EQ(q2test::Member(q2test::ParseToolJson(r.out), "count").number(), 9)
      << r.out.substr(0, 200);
  // The count alone could be right by coincidence, so the title is ruled out as well.
  EXPECT_EQ(r.out.find("Encore Lights"), std::string::npos);
}

TEST_F(ContentTree, SystemSoundsAreOggFilesOfTheirKind) {
  q2::OggDecoder ogg;
  ASSERT_TRUE(ogg.Init());
  const char* const effects[] = {"cursor",          "decide",          "cancel",
                                 "standard_decide", "freeplay_decide", "result_clear",
                                 "result_failed"};
  const char* const tunes[] = {"package_menu", "standard_select", "freeplay_select"};
  // Returns the length in seconds and checks on the way that the file is an Ogg stream, whose
  // pages start with OggS, and that it decodes. EXPECT is used because the lambda returns a value.
  auto seconds = [&](const std::string& name) {
    const std::string bytes = ReadFileBytes(PackagePath("sound/" + name + ".ogg"));
    EXPECT_EQ(0u, bytes.rfind("OggS", 0)) << name;
    q2::DecodedSound sound;
    EXPECT_TRUE(
        ogg.DecodeToMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &sound))
        << name;
    return sound.frames() / double(q2::kSoundRate);
  };
  // Effects stay below 3 seconds and tunes lie between 8 and 40, so a file swapped between the two
  // groups fails.
  for (const char* e : effects) EXPECT_LT(seconds(e), 3.0) << e;
  for (const char* t : tunes) {
    const double s = seconds(t);
    EXPECT_GT(s, 8.0) << t;
    EXPECT_LT(s, 40.0) << t;
  }
}

// --- Skins --------------------------------------------------------------------------

struct SkinCase {
  // A borrowed pointer: the string behind it must outlive the case, which matters for the paths
  // put together at run time in EverySkinParsesAndRefersOnlyToWhatItHas.
  const char* path;                   // in the tree
  std::vector<const char*> required;  // paths of layout elements, "a/b" for nested ones
};

// Indices of the skin's lists and the sizes of its textures.
struct SkinLists {
  // Kept as images because the animation frames are measured against their width and height; for
  // the other lists a count is enough.
  std::vector<q2::ArgbImage> textures;
  int animations = 0, numbersets = 0, fonts = 0;
};

// Visits every element below e and checks the index elements among them against the list sizes.
// The text in where grows with each level, so a failure names the path of the element, such as
// layout/banner/animation_index.
void CheckIndices(const tinyxml2::XMLElement* e, const SkinLists& lists, const std::string& where) {
  for (const auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::string name = c->Name();
    const std::string at = where + "/" + name;
    const int value = c->GetText() ? std::atoi(c->GetText()) : 0;
    // A prefix match, so numbered names such as animation_index2 are covered too; the other index
    // names must match exactly.
    if (name.rfind("animation_index", 0) == 0) {
      EXPECT_TRUE(value >= 0 && value < lists.animations) << at << " = " << value;
    } else if (name == "numberset_index") {
      EXPECT_TRUE(value >= 0 && value < lists.numbersets) << at;
    } else if (name == "font_index") {
      EXPECT_TRUE(value >= 0 && value < lists.fonts) << at;
    } else if (name == "texture_index") {
      EXPECT_TRUE(value >= 0 && value < int(lists.textures.size())) << at;
    }
    CheckIndices(c, lists, at);
  }
}

// Follows the path one element name at a time, taking the first child of that name at each level,
// and returns null as soon as one is missing. For judgelist/judge it steps to judgelist and then
// to its first judge, from which callers go on through the siblings.
const tinyxml2::XMLElement* Find(const tinyxml2::XMLElement* e, const std::string& path) {
  size_t start = 0;
  while (e && start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    e = e->FirstChildElement(part.c_str());
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return e;
}

// Works in two halves: the setup pairs each skin file with the elements its screen needs, then one
// loop checks every file. Within the loop the order matters: frames are checked against the
// textures and the layout against the list sizes, so the lists have to be read first.
TEST_F(ContentTree, EverySkinParsesAndRefersOnlyToWhatItHas) {
  const std::vector<const char*> play = {"background",
                                         "mainframe/object_end",
                                         "stagefile",
                                         "banner",
                                         "judgebar",
                                         "difficulty_image_beginner",
                                         "difficulty_image_append",
                                         "effect_fullcombo",
                                         "effect_allgreat",
                                         "effect_allcool",
                                         "gauge_play",
                                         "gauge_easy",
                                         "gauge_hard",
                                         "gauge_expert",
                                         "gauge_progress",
                                         "gauge_score_playing",
                                         "gauge_score_mybest",
                                         "judgelist/judge",
                                         "num_combo_list/num_combo",
                                         "num_score",
                                         "num_bpm1",
                                         "num_bpm2",
                                         "num_play_gauge1",
                                         "num_play_gauge2",
                                         "num_maxcombo",
                                         "num_judge_count_perfect",
                                         "num_judge_count_miss",
                                         "text_name_player",
                                         "text_name_target",
                                         "text_bmstitle",
                                         "text_bmsartist",
                                         "text_bmsplaylevel",
                                         "text_songtext",
                                         "line_background_list/line_background",
                                         "explosion_list/perfect/explosion",
                                         "explosion_list/safe/explosion",
                                         "explosion_list/perfect_longnote/explosion",
                                         "explosion_list/safe_longnote/explosion",
                                         "explosion_list/mine/explosion",
                                         "playnotes/normalnotes/playobject",
                                         "playnotes/longnotes/longnote",
                                         "playnotes/minenotes/playobject",
                                         "timing_display",
                                         "text_green_number",
                                         "text_ex_score",
                                         "text_play_rate",
                                         "text_best_gap",
                                         "text_finish_prompt",
                                         "lane_cover/position_range"};
  const std::vector<const char*> loading = {
      "background",        "stagefile",      "difficulty_image_hyper",
      "bpm_default1",      "bpm_default2",   "bpm_min1",
      "bpm_max2",          "bpm_range_mark", "bpm_dot1",
      "bpm_unknown_mark1", "bpm_text",       "text_bmstitle",
      "text_bmssubtitle",  "text_bmsartist", "text_bmsgenre",
      "playlevel_num",     "playlevel_text"};
  const std::vector<const char*> result = {"background",
                                           "stagefile",
                                           "text_bmstitle",
                                           "num_score",
                                           "num_exscore",
                                           "num_maxcombo",
                                           "num_notes",
                                           "num_playrate1",
                                           "num_playrate2",
                                           "num_judge_perfect",
                                           "num_judge_miss",
                                           "num_judge_perfect_rate1",
                                           "num_judge_safe_rate2",
                                           "playrank_image_list/playrank_image",
                                           "result_image_list/result_image",
                                           "failed_playrank_image_disp",
                                           "text_fast",
                                           "text_slow",
                                           "text_offset_mean",
                                           "text_offset_sd",
                                           "offset_histogram/position_range",
                                           "gauge_graph/position_range",
                                           "text_best_score",
                                           "text_best_score_diff",
                                           "text_best_ex_score",
                                           "text_best_ex_score_diff"};
  std::vector<const char*> select = {"background",
                                     "mainframe",
                                     "stagefile",
                                     "banner",
                                     "difficulty_image_normal",
                                     "icon_use_random",
                                     "icon_use_longnote",
                                     "icon_use_mine",
                                     "bpm_default1",
                                     "bpm_max1",
                                     "text_bmstitle",
                                     "text_bmscomment",
                                     "playlevel_num",
                                     "num_hiscore_score",
                                     "num_hiscore_playrate1",
                                     "num_hiscore_playrate2",
                                     "num_hiscore_exscore",
                                     "num_hiscore_maxcombo",
                                     "hiscore_result_image_list/result_image",
                                     "hiscore_playrank_image_list/playrank_image",
                                     "text_bmstitle_list_selected",
                                     "text_bmstitle_list1/text_bmstitle",
                                     "text_bmstitle_list2/text_bmstitle",
                                     "difficulty_list_selected_beginner",
                                     "difficulty_list1_append/difficulty_image",
                                     "difficulty_list2_hyper/difficulty_image",
                                     "hiscore_result_list_selected_clear",
                                     "hiscore_result_list1_failed/result_image",
                                     "num_playlevel_list_selected",
                                     "num_playlevel_list1/num_playlevel"};
  // The course's select skin needs everything the free mode's does and the stage number as well.
  std::vector<const char*> course_select = select;
  course_select.push_back("num_stage");
  const std::vector<const char*> total = {"background",     "num_stage",
                                          "num_score",      "num_playrate1",
                                          "num_judge_miss", "playrank_image_list/playrank_image"};
  const std::vector<const char*> menu = {
      "background",         "menu_standard", "menu_standard_selected", "menu_free",
      "menu_free_selected", "menu_exit",     "menu_exit_selected",     "text_help"};
  const std::string package = std::string(kPackage) + "/skin/";
  const SkinCase skins[] = {
      {"quorel2_data/skin/playview.xml", play},
      {"quorel2_data/skin/standard_loading.xml", loading},
      {"quorel2_data/skin/standard_result.xml", result},
  };
  std::vector<SkinCase> all(std::begin(skins), std::end(skins));
  // The package's skins, named by its definition and its modes.
  Xml package_xml(PackagePath("package.xml")), standard(PackagePath("standard.xml")),
      free_mode(PackagePath("freemode.xml"));
  const auto* s = standard.Root("standard");
  const auto* f = free_mode.Root("freemode");
  ASSERT_TRUE(s && f && package_xml.Root("package"));
  // named and kinds run in parallel: entry i of one belongs to entry i of the other, from menu for
  // the package skin to select for the free mode. A new skin goes into both at the same place.
  std::vector<std::string> named = {TextOf(package_xml.Root("package"), "skin"),
                                    TextOf(s, "skin_bmsplay"),
                                    TextOf(s, "skin_bmsloading"),
                                    TextOf(s, "skin_bmsresult"),
                                    TextOf(s, "skin_bmsselect"),
                                    TextOf(s, "skin_totalresult"),
                                    TextOf(f, "skin_bmsselect")};
  const std::vector<const std::vector<const char*>*> kinds = {
      &menu, &play, &loading, &result, &course_select, &total, &select};
  // This pass has to finish before the next one stores c_str() pointers, and named must stay
  // unchanged afterwards, because changing a string could invalidate its pointer.
  for (std::string& n : named) n = std::string(kPackage) + "/" + n;
  for (size_t i = 0; i < named.size(); ++i) all.push_back({named[i].c_str(), *kinds[i]});

  for (const SkinCase& skin : all) {
    SCOPED_TRACE(skin.path);
    const std::string path = Path(skin.path);
    Xml xml(path);
    const auto* root = xml.Root("skin");
    ASSERT_NE(nullptr, root);
    SkinLists lists;
    const fs::path folder = fs::path(path).parent_path();
    // Textures are relative to the skin file's own folder, and the order of the elements gives
    // their index.
    for (const auto* image = Find(root, "textures/image"); image;
         image = image->NextSiblingElement("image")) {
      q2::ArgbImage texture;
      ASSERT_TRUE(
          q2::DecodeImageWithSdl(ReadFileBytes((folder / image->GetText()).string()), &texture))
          << image->GetText();
      lists.textures.push_back(std::move(texture));
    }
    for (const auto* font = Find(root, "fonts/font"); font; font = font->NextSiblingElement("font"))
      ++lists.fonts;
    for (const auto* n = Find(root, "number_objects/numberset"); n;
         n = n->NextSiblingElement("numberset")) {
      int digits = 0;
      for (const auto* a = Find(n, "animation_list/animation_index"); a;
           a = a->NextSiblingElement("animation_index"))
        ++digits;
      EXPECT_EQ(10, digits);
      ++lists.numbersets;
    }
    for (const auto* a = Find(root, "animation_objects/animation"); a;
         a = a->NextSiblingElement("animation")) {
      const int texture = std::atoi(TextOf(a, "texture_index").c_str());
      // Fatal, because the index is used on lists.textures for each frame below.
      ASSERT_TRUE(texture >= 0 && texture < int(lists.textures.size()));
      int frames = 0;
      for (const auto* r = Find(a, "range_list/range"); r; r = r->NextSiblingElement("range")) {
        int l = 0, t = 0, rr = 0, b = 0;
        ASSERT_EQ(4, std::sscanf(r->GetText(), "%d,%d,%d,%d", &l, &t, &rr, &b));
        const q2::ArgbImage& tex = lists.textures[size_t(texture)];
        // Right and bottom are exclusive: in a 64 by 32 texture the range 0,0,64,32 is the full
        // image and passes. Left and top must be strictly smaller, so an empty frame fails.
        EXPECT_TRUE(l >= 0 && t >= 0 && rr > l && b > t && rr <= tex.width && b <= tex.height)
            << "animation " << lists.animations << " frame " << r->GetText();
        ++frames;
      }
      EXPECT_GT(frames, 0);
      // Raised after the checks, so until here it is the index of the current animation, as the
      // failure message prints it.
      ++lists.animations;
    }
    const auto* layout = root->FirstChildElement("layout");
    ASSERT_NE(nullptr, layout);
    CheckIndices(layout, lists, "layout");
    for (const char* element : skin.required) EXPECT_NE(nullptr, Find(layout, element)) << element;

    if (std::string(skin.path).find("play") != std::string::npos) {
      // Every lane-addressed list covers the nine buttons exactly.
      const std::set<std::string> buttons = {"11", "12", "13", "14", "15", "22", "23", "24", "25"};
      for (const char* list : {"line_background_list", "playnotes/normalnotes",
                               "playnotes/longnotes", "playnotes/minenotes", "explosion_list/great",
                               "explosion_list/good_longnote", "explosion_list/mine"}) {
        // A set ignores repeated lines. An element without the attribute adds an empty entry,
        // which then makes the comparison fail.
        std::set<std::string> lines;
        for (const auto* e = Find(layout, list)->FirstChildElement(); e;
             e = e->NextSiblingElement())
          lines.insert(e->Attribute("line") ? e->Attribute("line") : "");
        EXPECT_EQ(buttons, lines) << list;
      }
      int judges = 0;
      for (const auto* j = Find(layout, "judgelist/judge"); j; j = j->NextSiblingElement("judge"))
        ++judges;
      EXPECT_EQ(7, judges);
    }
  }
}

}  // namespace
