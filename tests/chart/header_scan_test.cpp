// The header-only scan of BMSInfoData: keywords, tempo range, long-note,
// mine and branch marks, where the chart is read from, and images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "archive/archive_writer.h"
#include "base/sha1.h"
#include "chart/bms_info_data.h"
#include "platform/graphics.h"
#include "tests/chart/load_chart_text.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// Scans `text` as a chart file of its own.
class HeaderScanTest : public ::testing::Test {
 protected:
  // The text goes to the same chart.bms each time, so a second call replaces the chart of the
  // first. The caller owns `info`, which lets a test scan twice into one object and see what the
  // second scan leaves of the first.
  bool Scan(const std::string& text, BMSInfoData* info) {
    std::string path = dir_.Write("chart.bms", text);
    return info->ScanHeader(path);
  }

  q2test::ScratchDir dir_;
};

// One chart text with the checks for its result. `check` is a function rather than a list of
// expected values because each case looks at different fields.
struct ScanCase {
  const char* name;
  std::string chart;
  std::function<void(const BMSInfoData&)> check;
};

TEST_F(HeaderScanTest, Keywords) {
  // A case can also rest on the order of its lines. In the last rank case #DEFEXRANK 0 comes after
  // #RANK 0 and must decide, giving 0.01 rather than 0, while a value of 500 is held at 2.0.
  const ScanCase cases[] = {
      {"texts, quoted blanks and runs of blanks",
       "#TITLE  \"My   Song\"\t(long)\n#subtitle sub\n#GENRE g\n#ARTIST a  b\n#COMMENT c\n"
       "#LANETYPE 9\n#BMSFMT_QRLSETSKIN skin.xml\n#DEMOFILE demo.ogg\n#STAGEFILE st.bmp\n"
       "#BANNER ba.png\n#BACKBMP bb.bmp\n",
       [](const BMSInfoData& i) {
         // The three blanks inside the quotes stay, the tab outside them becomes one space, and
         // the quote marks themselves are dropped.
         EXPECT_EQ(i.title, "My   Song (long)");
         EXPECT_EQ(i.subtitle, "sub");
         EXPECT_EQ(i.genre, "g");
         EXPECT_EQ(i.artist, "a b");
         EXPECT_EQ(i.comment, "c");
         EXPECT_EQ(i.lanetype, "9");
         EXPECT_EQ(i.skin_filename, "skin.xml");
         EXPECT_EQ(i.demo_filename, "demo.ogg");
         EXPECT_EQ(i.stagefile_filename, "st.bmp");
         EXPECT_EQ(i.banner_filename, "ba.png");
         EXPECT_EQ(i.backbmp_filename, "bb.bmp");
       }},
      {"subartists and category images fill in order, a fourth is ignored",
       "#SUBARTIST s1\n#SUBARTIST s2\n#SUBARTIST s3\n#SUBARTIST s4\n#CATEGORYIMAGE c1.bmp\n"
       "#CATEGORYIMAGE c2.bmp\n#CATEGORYIMAGE c3.bmp\n#CATEGORYIMAGE c4.bmp\n",
       [](const BMSInfoData& i) {
         EXPECT_EQ(i.subartist1, "s1");
         EXPECT_EQ(i.subartist2, "s2");
         // Still "s3": a fourth line must not overwrite the last slot.
         EXPECT_EQ(i.subartist3, "s3");
         EXPECT_EQ(i.categoryimage1_filename, "c1.bmp");
         EXPECT_EQ(i.categoryimage3_filename, "c3.bmp");
       }},
      {"playlevel 0", "#PLAYLEVEL 0\n",
       [](const BMSInfoData& i) {
         // 0 is a real level here and must stay apart from -1, which stands for no number.
         EXPECT_EQ(i.playlevel, 0);
         EXPECT_EQ(i.playlevel_text, "0");
       }},
      {"playlevel word", "#PLAYLEVEL hard one\n",
       [](const BMSInfoData& i) {
         // Text that is not a number leaves the level at -1, but the whole text, blank included,
         // is kept for display.
         EXPECT_EQ(i.playlevel, -1);
         EXPECT_EQ(i.playlevel_text, "hard one");
       }},
      {"playlevel number and no value", "#PLAYLEVEL 12\n#PLAYLEVEL\n",
       [](const BMSInfoData& i) { EXPECT_EQ(i.playlevel, 12); }},
      {"difficulty outside 1..5", "#DIFFICULTY 6\n",
       [](const BMSInfoData& i) { EXPECT_EQ(i.difficulty, 2); }},
      {"difficulty", "#DIFFICULTY 4\n", [](const BMSInfoData& i) { EXPECT_EQ(i.difficulty, 4); }},
      {"rank", "#RANK 3\n", [](const BMSInfoData& i) { EXPECT_DOUBLE_EQ(i.rank, 1.2); }},
      {"rank 7", "#RANK 7\n", [](const BMSInfoData& i) { EXPECT_DOUBLE_EQ(i.rank, 1.0); }},
      {"defexrank clamps", "#DEFEXRANK 500\n",
       [](const BMSInfoData& i) { EXPECT_DOUBLE_EQ(i.rank, 2.0); }},
      {"later rank line wins", "#DEFEXRANK 0\n#RANK 0\n#DEFEXRANK 0\n",
       [](const BMSInfoData& i) { EXPECT_DOUBLE_EQ(i.rank, 0.01); }},
      {"demo range", "#DEMO 10,20\n",
       [](const BMSInfoData& i) {
         EXPECT_EQ(i.demo_start, 10);
         EXPECT_EQ(i.demo_end, 20);
       }},
      {"demo start", "#DEMO 15\n",
       [](const BMSInfoData& i) {
         EXPECT_EQ(i.demo_start, 15);
         // With one number the end stays at -1, so a reader of demo_end must expect a missing end.
         EXPECT_EQ(i.demo_end, -1);
       }},
      {"defaults", "#WAV01 a.wav\n",
       [](const BMSInfoData& i) {
         EXPECT_DOUBLE_EQ(i.bpm_default, 130.0);
         // -1 in both fields means that the chart has no tempo range. A steady chart gives the
         // same pair, so bpm_default is the field to read then.
         EXPECT_DOUBLE_EQ(i.bpm_min, -1.0);
         EXPECT_DOUBLE_EQ(i.bpm_max, -1.0);
         EXPECT_EQ(i.playlevel, -1);
         EXPECT_EQ(i.difficulty, 2);
         EXPECT_FALSE(i.use_random || i.use_mine || i.use_longnote || i.bpm_question_mark);
       }},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case keeps values from one chart out of the next.
    BMSInfoData info;
    // A failed scan ends the whole test here, so the cases after it do not run; the trace above
    // names the case that stopped it.
    ASSERT_TRUE(Scan(c.chart, &info));
    c.check(info);
  }
}

TEST_F(HeaderScanTest, Tempo) {
  const ScanCase cases[] = {
      {"display tempo before #BPM keeps its value", "#DISPLAYBPM 150\n#BPM 120\n",
       [](const BMSInfoData& i) { EXPECT_DOUBLE_EQ(i.bpm_default, 150); }},
      {"a later display tempo overrides #BPM", "#BPM 120\n#DISPLAYBPM 150\n",
       [](const BMSInfoData& i) { EXPECT_DOUBLE_EQ(i.bpm_default, 150); }},
      {"display range", "#DISPLAYBPM 120,180\n",
       [](const BMSInfoData& i) {
         EXPECT_DOUBLE_EQ(i.bpm_min, 120);
         EXPECT_DOUBLE_EQ(i.bpm_max, 180);
         // A display range fills the two ends and leaves the default tempo alone.
         EXPECT_DOUBLE_EQ(i.bpm_default, 130);
       }},
      {"question marks", "#DISPLAYBPM ???\n",
       [](const BMSInfoData& i) {
         EXPECT_DOUBLE_EQ(i.bpm_default, 0);
         EXPECT_EQ(i.bpm_string, "???");
         EXPECT_TRUE(i.bpm_question_mark);
       }},
      {"a display range of one part is kept as text", "#DISPLAYBPM ,180\n",
       [](const BMSInfoData& i) { EXPECT_EQ(i.bpm_string, ",180"); }},
      {"#BPM of 0 gives 130", "#BPM 0\n",
       [](const BMSInfoData& i) { EXPECT_DOUBLE_EQ(i.bpm_default, 130); }},
      {"channel 03 data", "#00103:78B4\n",
       [](const BMSInfoData& i) {
         // Channel 03 holds pairs of hexadecimal digits: 78 is 7 * 16 + 8 = 120, and B4 is 11 * 16
         // + 4 = 180.
         EXPECT_DOUBLE_EQ(i.bpm_min, 120);
         EXPECT_DOUBLE_EQ(i.bpm_max, 180);
       }},
      {"channel 03 skips 00 and an odd last digit", "#00103:00F0007\n",
       [](const BMSInfoData& i) {
         // The data splits into 00, F0, 00 and a lone 7. Just F0 counts, which is 240, so both
         // ends of the range are the same. Were 00 taken as a tempo, the minimum would be 0.
         EXPECT_DOUBLE_EQ(i.bpm_min, 240);
         EXPECT_DOUBLE_EQ(i.bpm_max, 240);
       }},
      {"extended tempos widen the range", "#BPM01 90\n#EXBPM02 200.5\n#BPM 150\n",
       [](const BMSInfoData& i) {
         // The range comes from the two extended tempos. The start tempo of 150 lies between them
         // and moves neither end.
         EXPECT_DOUBLE_EQ(i.bpm_min, 90);
         EXPECT_DOUBLE_EQ(i.bpm_max, 200.5);
         EXPECT_DOUBLE_EQ(i.bpm_default, 150);
       }},
      {"the start tempo joins the range of a chart that speeds up",
       "#BPM 120\n#BPM01 180\n#00203:B4\n",
       [](const BMSInfoData& i) {
         // Both changes are 180 (B4), so without the start tempo the minimum would be 180 as well.
         EXPECT_DOUBLE_EQ(i.bpm_min, 120);
         EXPECT_DOUBLE_EQ(i.bpm_max, 180);
       }},
      {"the start tempo above every change is the top of the range", "#00103:78\n#BPM 200\n",
       [](const BMSInfoData& i) {
         // #BPM stands after the channel line here, so the start tempo has to be joined to the
         // range whatever the order of the lines.
         EXPECT_DOUBLE_EQ(i.bpm_min, 120);
         EXPECT_DOUBLE_EQ(i.bpm_max, 200);
       }},
      {"a steady tempo has no range", "#BPM 150\n",
       [](const BMSInfoData& i) {
         // The start tempo widens a range that tempo changes have opened, but does not open one by
         // itself.
         EXPECT_DOUBLE_EQ(i.bpm_min, -1.0);
         EXPECT_DOUBLE_EQ(i.bpm_max, -1.0);
       }},
      {"a display tempo blocks tempo lines but not channel 03",
       "#DISPLAYBPM\n#BPM 99\n#BPM01 90\n#00103:C8\n",
       [](const BMSInfoData& i) {
         // Even a #DISPLAYBPM without a value blocks the later #BPM 99 and #BPM01 90. C8 is 200
         // and forms the range alone; the default of 130 must not join it, or the minimum would be
         // 130.
         EXPECT_DOUBLE_EQ(i.bpm_default, 130);
         EXPECT_DOUBLE_EQ(i.bpm_min, 200);
         EXPECT_DOUBLE_EQ(i.bpm_max, 200);
       }},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    BMSInfoData info;
    ASSERT_TRUE(Scan(c.chart, &info));
    c.check(info);
  }
}

// The library shows the tempo that plays: both read #BPM, #BPMxx and
// channel 03 with the one chart number reader, out-of-range texts included.
TEST_F(HeaderScanTest, TempoReadsAsItPlays) {
  // The text, and the largest tempo it gives the chart (none below 0: -1).
  const struct {
    const char* text;
    double tempo;
  } cases[] = {{"150.5", 150.5}, {"1e20", 0},   {"2e15", 0}, {"1e15", 1e15}, {"-5", -1},
               {"1e400", 0},     {"1e-400", 0}, {"abc", 0},  {"+90", 90}};
  for (const auto& [text, tempo] : cases) {
    SCOPED_TRACE(text);
    // The same text is used for the start tempo and for extended tempo 01, which channel 08 then
    // calls up, so one chart takes it through both kinds of tempo line. The note on channel 11
    // gives the chart something to play.
    const std::string chart =
        std::string("#BPM ") + text + "\n#BPM01 " + text + "\n#00108:01\n#00111:01\n#WAV01 a.wav\n";
    BMSInfoData info;
    ASSERT_TRUE(Scan(chart, &info));
    BMSPlayData data;
    ASSERT_TRUE(q2test::LoadChartText(dir_, chart, &data));
    // Compared with the loaded chart instead of a fixed number, so a change to how one side reads
    // tempos fails here unless the other side follows.
    EXPECT_DOUBLE_EQ(info.bpm_default, data.initial_bpm);
    EXPECT_DOUBLE_EQ(info.bpm_max, tempo);
  }
  // Channel 03 digits with a sign play (and show) as the signed number.
  BMSInfoData info;
  // The pair +F is read as a sign and one hexadecimal digit, giving 15, the same as 0F.
  ASSERT_TRUE(Scan("#00103:+F\n", &info));
  EXPECT_DOUBLE_EQ(info.bpm_max, 15);
}

TEST_F(HeaderScanTest, Marks) {
  struct MarkCase {
    const char* name;
    std::string chart;
    // Expected values of all three flags. Each case states them all, so it also shows that a mark
    // does not switch on the other two.
    bool random, mine, longnote;
  };
  // For 5x and 6x channels the channel number is enough, even with data of zeros. #LNOBJ instead
  // needs its text as a pair in a note channel, in either letter case: 01ZZ matches zz, while the
  // same pair in channel 31 does not count. A channel line needs five digits before the colon, so
  // #0151 marks nothing.
  const MarkCase cases[] = {
      {"5x channel of zeros", "#00151:0000\n", false, false, true},
      {"6x channel", "#0026A:01\n", false, false, true},
      {"lnobj text in a note channel", "#LNOBJ zz\n#00111:01ZZ\n", false, false, true},
      {"lnobj text absent", "#LNOBJ ZZ\n#00111:0102\n", false, false, false},
      {"lnobj after the branch line is still seen", "#RANDOM 2\n#lnobj ZZ\n#00121:ZZ00\n", true,
       false, true},
      {"lnobj text in another channel does not count", "#LNOBJ ZZ\n#00131:ZZ\n", false, false,
       false},
      {"mines", "#001D1:0101\n", false, true, false},
      {"side-2 mines", "#001E9:01\n", false, true, false},
      {"#RANDOM with its number", "#RANDOM 2\n#IF 1\n#ENDIF\n", true, false, false},
      {"#SETRANDOM", "#setrandom 1\n", true, false, false},
      {"#SWITCH", "#SWITCH 3\n", true, false, false},
      {"#STATICBRANCH", "#STATICBRANCH PLAY = TRUE\n", true, false, false},
      {"a word merely starting like a branch word", "#RANDOMIZE 2\n", false, false, false},
      {"short channel part is ignored", "#0151:0000000\n", false, false, false},
      {"channel line without data", "#00151:\n", false, false, false},
  };
  for (const MarkCase& c : cases) {
    BMSInfoData info;
    ASSERT_TRUE(Scan(c.chart, &info)) << c.name;
    EXPECT_EQ(info.use_random, c.random) << c.name;
    EXPECT_EQ(info.use_mine, c.mine) << c.name;
    EXPECT_EQ(info.use_longnote, c.longnote) << c.name;
  }
}

TEST_F(HeaderScanTest, HashDirectoryAndFileName) {
  std::string path = dir_.Write("Songs/a.bms", "#TITLE x\n");
  BMSInfoData info;
  ASSERT_TRUE(info.ScanHeader(path));
  EXPECT_EQ(info.bms_hash, Sha1OfFile(path));
  // A SHA-1 hash is 20 bytes, so 40 hexadecimal digits. The length check keeps the comparison
  // above from passing on two empty strings.
  EXPECT_EQ(info.bms_hash.size(), 40u);
  EXPECT_EQ(info.bms_directory, dir_.Path("Songs"));
  EXPECT_EQ(info.bms_filename, "a.bms");

  BMSInfoData missing;
  EXPECT_FALSE(missing.ScanHeader(dir_.Path("Songs/none.bms")));
  // The name is filled in even when the file cannot be read, while the hash stays empty, so a set
  // bms_filename does not mean that the scan worked.
  EXPECT_EQ(missing.bms_filename, "none.bms");
  EXPECT_EQ(missing.bms_hash, "");
  // A file that exists but has no content fails the scan too.
  EXPECT_FALSE(missing.ScanHeader(dir_.Write("empty.bms", "")));
}

TEST_F(HeaderScanTest, RescanStartsFromDefaults) {
  BMSInfoData info;
  ASSERT_TRUE(Scan("#SUBARTIST old\n#RANDOM 2\n#00151:01\n#BPM01 300\n#CATEGORYIMAGE a\n", &info));
  // Same object as before: the scan has to reset the fields and also the position at which
  // subartists are filled, otherwise "new" would land in the second slot.
  ASSERT_TRUE(Scan("#SUBARTIST new\n", &info));
  EXPECT_EQ(info.subartist1, "new");
  EXPECT_EQ(info.subartist2, "");
  EXPECT_EQ(info.categoryimage1_filename, "");
  EXPECT_FALSE(info.use_random);
  EXPECT_FALSE(info.use_longnote);
  EXPECT_DOUBLE_EQ(info.bpm_max, -1);
}

// Keeps the current directory of the test process.
class CurrentDirectory {
 public:
  // The old directory is saved in the initializer, before the body changes it. The directory
  // belongs to the whole process, so the destructor must put it back even when an ASSERT leaves
  // the test early.
  explicit CurrentDirectory(const std::string& enter) : saved_(fs::current_path()) {
    fs::current_path(enter);
  }
  ~CurrentDirectory() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

TEST_F(HeaderScanTest, LibraryAndDirectPlayForms) {
  dir_.Write("app/charts/Song/song.bms", "#TITLE in song\n");
  // A decoy: a scan that looked for the name in the current directory and ignored the given one
  // would find this title.
  dir_.Write("app/song.bms", "#TITLE unrelated\n");
  std::string expected_hash = Sha1OfFile(dir_.Path("app/charts/Song/song.bms"));
  {
    // Direct play: directory and file name from the program's directory.
    CurrentDirectory cwd(dir_.Path("app"));
    BMSInfoData info;
    // Directory and file name differ in letter case from what is on disk and must still be found.
    // The fields checked below keep the caller's spelling, not that of the disk.
    ASSERT_TRUE(info.ScanHeader("SONG.bms", "charts/song", nullptr, "", false));
    EXPECT_EQ(info.title, "in song");
    EXPECT_EQ(info.bms_hash, expected_hash);
    EXPECT_EQ(info.bms_directory, "charts/song");
    EXPECT_EQ(info.bms_filename, "SONG.bms");
    // The scan must leave the process in the directory where it started.
    EXPECT_EQ(fs::current_path(), fs::path(dir_.Path("app")));
  }
  {
    // Library scan: called from inside the chart's directory with the
    // directory as the list configured it (relative to elsewhere).
    CurrentDirectory cwd(dir_.Path("app/charts/Song"));
    BMSInfoData info;
    // From here "Song" leads nowhere, since the chart's directory has no such subdirectory. The
    // chart is read from the current directory and "Song" is merely recorded.
    ASSERT_TRUE(info.ScanHeader("song.bms", "Song", nullptr, "", true));
    EXPECT_EQ(info.title, "in song");
    EXPECT_EQ(info.bms_directory, "Song");
  }
}

TEST_F(HeaderScanTest, PackedChartIsUnpackedForTheScan) {
  ravo::ArchiveWriter writer;
  ASSERT_TRUE(writer.AddFile("inner.bms", "#TITLE packed\n#PLAYLEVEL 7\n"));
  std::string archive, error;
  ASSERT_TRUE(writer.Finish(&archive, &error)) << error;
  std::string path = dir_.Write("pkg/Song.q2s", archive);
  fs::create_directories(dir_.Path("work"));

  BMSInfoData info;
  // The chart inside the package is unpacked into the work directory and scanned there, so title
  // and level come from inner.bms, a name the caller never gives.
  ASSERT_TRUE(info.ScanHeader("Song.q2s", dir_.Path("pkg"), nullptr, dir_.Path("work"), true));
  EXPECT_EQ(info.title, "packed");
  EXPECT_EQ(info.playlevel, 7);
  EXPECT_EQ(info.bms_hash, Sha1OfFile(path));  // of the packed file
  // The unpacked chart is still in the work directory after the scan returns.
  EXPECT_TRUE(fs::exists(dir_.Path("work/inner.bms")));

  // Without the in-package flag the archive itself is the text: nothing of
  // the packed chart is seen.
  BMSInfoData plain;
  // The result is not checked, because this test does not settle whether archive bytes count as a
  // readable chart; it settles just that the packed title stays unseen.
  plain.ScanHeader("Song.q2s", dir_.Path("pkg"), nullptr, dir_.Path("work"), false);
  EXPECT_NE(plain.title, "packed");
}

// A 2x2 24-bit bitmap.
std::string TinyBitmap() {
  std::string pixels(16, '\x7f');  // two rows of 6 bytes, padded to 8
  // Appends the lowest byte first, as the bitmap format needs: 54 becomes 36 00 00 00 in
  // hexadecimal.
  auto put32 = [](std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string file = "BM";
  // The size of the whole file: 14 bytes of file header, 40 of info header and 16 of pixels make
  // 70. The 54 written below is where the pixels start.
  put32(&file, static_cast<uint32_t>(54 + pixels.size()));
  put32(&file, 0);
  put32(&file, 54);
  put32(&file, 40);
  put32(&file, 2);
  put32(&file, 2);
  // Two 16-bit fields, 1 plane and 24 bits per pixel. The length of 4 is needed because the text
  // holds zero bytes; without it the string would end after the first byte.
  file += std::string("\x01\x00\x18\x00", 4);
  put32(&file, 0);
  put32(&file, static_cast<uint32_t>(pixels.size()));
  for (int i = 0; i < 4; ++i) put32(&file, 0);
  return file + pixels;
}

TEST_F(HeaderScanTest, ImagesWithADevice) {
  std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateOffscreen(64, 64);
  ASSERT_TRUE(device);
  dir_.Write("Song/Stage.bmp", TinyBitmap());
  dir_.Write("Song/cat.bmp", TinyBitmap());
  dir_.Write("Song/s.bms",
             "#STAGEFILE stage.BMP\n#BANNER missing.bmp\n#CATEGORYIMAGE nope.bmp\n"
             "#CATEGORYIMAGE cat.bmp\n");
  BMSInfoData info;
  // With a device the scan loads the images as well. stage.BMP has to find Stage.bmp despite the
  // letter case, and images that are not there do not make the scan fail.
  ASSERT_TRUE(info.ScanHeader("s.bms", dir_.Path("Song"), device.get(), "", false));
  EXPECT_TRUE(info.stagefile_texture);
  EXPECT_FALSE(info.banner_texture);
  // A texture keeps the index of its file name: the missing first image leaves slot 0 empty, and
  // cat.bmp does not move up into it.
  EXPECT_FALSE(info.category_textures[0]);
  EXPECT_TRUE(info.category_textures[1]);

  // LoadImages fills only the missing slots, from the chart's directory.
  BMSInfoData later;
  // Filled by hand without a scan, since LoadImages needs no more than the directory and the file
  // names.
  later.bms_directory = dir_.Path("Song");
  later.stagefile_filename = "Stage.bmp";
  later.backbmp_filename = "missing.bmp";
  // Without a device nothing is loaded, and the slot stays open for the later call that has one.
  later.LoadImages(nullptr);
  EXPECT_FALSE(later.stagefile_texture);
  later.LoadImages(device.get());
  ASSERT_TRUE(later.stagefile_texture);
  Texture* first = later.stagefile_texture.get();
  later.LoadImages(device.get());
  // The same texture object shows that a filled slot is left alone, so pointers to it stay good
  // across a repeated call.
  EXPECT_EQ(later.stagefile_texture.get(), first);
  EXPECT_FALSE(later.backbmp_texture);

  BMSInfoData elsewhere;
  elsewhere.bms_directory = dir_.Path("no such dir");
  // This names an image that exists, so the empty slot below comes from the missing chart
  // directory and not from a missing file.
  elsewhere.stagefile_filename = dir_.Path("Song/Stage.bmp");
  elsewhere.LoadImages(device.get());
  EXPECT_FALSE(elsewhere.stagefile_texture);
}

}  // namespace
}  // namespace q2
