// The select, loading, result, total-result and menu skins: what they read
// and the pixels their draw routines put on the software renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chart/bms_info_data.h"
#include "library/bms_info_list.h"
#include "platform/font.h"
#include "play/bms_play_status.h"
#include "play/play_option.h"
#include "skin/loading_skin.h"
#include "skin/menu_skin.h"
#include "skin/result_skin.h"
#include "skin/select_skin.h"
#include "tests/skin/alloc_counter.h"
#include "tests/skin/skin_test_fixtures.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using namespace q2test;

// Animations 0..9 are the ten 10x10 cells of digits.png (cell d drawn in
// DigitColour(d)); number set 0 draws them as digits. Animation 10 is the
// whole of back.png (a 40x40 square of kBackColour).
constexpr uint32_t kBackColour = 0xFF30A040;

std::string Image(const std::string& name, int animation, int x, int y) {
  return "<" + name + "><animation_index>" + std::to_string(animation) +
         "</animation_index><position>" + std::to_string(x) + "," + std::to_string(y) +
         "</position></" + name + ">";
}
std::string Number(const std::string& name, int x, int y, int figure = 1, bool zero_fill = false) {
  return "<" + name + "><numberset_index>0</numberset_index><position>" + std::to_string(x) + "," +
         std::to_string(y) + "</position><figure>" + std::to_string(figure) +
         "</figure><zero_fill>" + (zero_fill ? "true" : "false") + "</zero_fill></" + name + ">";
}
std::string Sprite(const std::string& name, int texture, int x, int y) {
  return "<" + name + "><texture_index>" + std::to_string(texture) +
         "</texture_index><range>0,0,40,40</range><position>" + std::to_string(x) + "," +
         std::to_string(y) + "</position></" + name + ">";
}
// A list element of `count` rows of `item` images (animation `animation`)
// in a column at x, 20 px apart from y.
std::string ImageRows(const std::string& list, const std::string& item, int animation, int count,
                      int x, int y) {
  std::string xml = "<" + list + ">";
  for (int i = 0; i < count; ++i) xml += Image(item, animation, x, y + 20 * i);
  return xml + "</" + list + ">";
}
std::string NumberRows(const std::string& list, const std::string& item, int count, int x, int y,
                       int figure = 1) {
  std::string xml = "<" + list + ">";
  for (int i = 0; i < count; ++i) xml += Number(item, x, y + 20 * i, figure);
  return xml + "</" + list + ">";
}

class ScreenSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::CreateOffscreen();
    ASSERT_NE(device_, nullptr);
    dir_.Write("skin/.keep", "");
    ASSERT_TRUE(WritePng(DigitStrip(), dir_.Path("skin/digits.png")));
    ASSERT_TRUE(WritePng(Solid(40, 40, kBackColour), dir_.Path("skin/back.png")));
  }

  std::string SkinFile(const std::string& layout, const std::string& fonts = "") {
    const std::string xml =
        "<skin><textures><image>digits.png</image><image>back.png</image></textures>" + fonts +
        "<animation_objects>" + DigitAnimations(0) +
        "<animation><texture_index>1</texture_index><range_list><range>0,0,40,40</range>"
        "</range_list></animation></animation_objects><number_objects>" +
        DigitNumberSet(0) + "</number_objects><layout>" + layout + "</layout></skin>";
    return dir_.Write("skin/screen.xml", xml);
  }
  std::string Work() const { return dir_.Path("work"); }

  ArgbImage Canvas() {
    ArgbImage canvas;
    EXPECT_TRUE(device_->ReadPixels(&canvas));
    return canvas;
  }

  // Adds a chart to `list` with the given difficulty, play level and best
  // result (7 = never played).
  static ChartEntry& AddChart(BMSInfoList* list, int difficulty, int playlevel, int result = 7,
                              int playrank = 8) {
    list->entries.push_back(std::make_unique<ChartEntry>());
    ChartEntry& e = *list->entries.back();
    e.info.difficulty = difficulty;
    e.info.playlevel = playlevel;
    e.hiscore.result = result;
    e.hiscore.playrank = playrank;
    return e;
  }

  ScratchDir dir_;
  std::unique_ptr<GraphicsDevice> device_;
};

TEST_F(ScreenSkinTest, SelectRowsWrapAroundTheListBothWays) {
  // Play-level rows: 3 above at x 100, 3 below at x 200, the selected row
  // at x 300. A chart's level is its index.
  const std::string path = SkinFile(Number("num_playlevel_list_selected", 300, 0) +
                                    NumberRows("num_playlevel_list1", "num_playlevel", 3, 100, 0) +
                                    NumberRows("num_playlevel_list2", "num_playlevel", 3, 200, 0));
  StandardBMSSelectSkin skin(path, Work(), device_.get());
  BMSInfoList list;
  for (int i = 0; i < 10; ++i) AddChart(&list, 2, i);
  list.cursor = 0;
  device_->BeginFrame();
  skin.DrawSelectScreen(list, -1);
  ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(305, 5), DigitColour(0));
  // List 1 counts down from the cursor (9, 8, 7), list 2 up (1, 2, 3).
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(canvas.at(105, 5 + 20 * row), DigitColour(9 - row)) << row;
    EXPECT_EQ(canvas.at(205, 5 + 20 * row), DigitColour(1 + row)) << row;
  }

  // Fewer charts than rows: charts repeat (cursor 0 of 2: 1, 0, 1 above).
  BMSInfoList two;
  AddChart(&two, 2, 0);
  AddChart(&two, 2, 1);
  device_->BeginFrame();
  skin.DrawSelectScreen(two, -1);
  canvas = Canvas();
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(canvas.at(105, 5 + 20 * row), DigitColour(row % 2 == 0 ? 1 : 0)) << row;
  }
}

TEST_F(ScreenSkinTest, ARowsTitleStopsAtItsRectangleAndThePanelsRunsOn) {
  if (ResolveFontFile(kSkinDefaultFontFamily).empty()) GTEST_SKIP() << "no font installed";
  // The selected row's title in 0..60 at y 0; the panel's title, drawn as
  // skins expect past its rectangle, in 0..60 at y 40.
  const std::string path = SkinFile(
      "<text_bmstitle_list_selected><font_index>0</font_index><position_range>0,0,60,30"
      "</position_range></text_bmstitle_list_selected><text_bmstitle><font_index>0</font_index>"
      "<position_range>0,40,60,70</position_range></text_bmstitle>",
      "<fonts><font><size>20</size></font></fonts>");
  StandardBMSSelectSkin skin(path, Work(), device_.get());
  BMSInfoList list;
  AddChart(&list, 2, 1).info.title = std::string(40, 'W');
  device_->BeginFrame();
  skin.DrawSelectScreen(list, -1);
  const ArgbImage canvas = Canvas();
  auto lit = [&](int x0, int x1, int y0, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) count += canvas.at(x, y) != 0xFF000000u;
    }
    return count;
  };
  EXPECT_GT(lit(0, 60, 0, 30), 0);
  EXPECT_EQ(lit(60, 400, 0, 30), 0);
  EXPECT_GT(lit(0, 60, 40, 70), 0);
  EXPECT_GT(lit(60, 400, 40, 70), 0);
}

TEST_F(ScreenSkinTest, SelectVariantRowsFollowEachRowsChart) {
  // Difficulty rows: beginner rows draw cell 1, hyper rows cell 3; the
  // hyper list is one row shorter. Result rows: "hard2" rows (cell 5) then
  // "hard" rows (cell 6) in one list for result 3; the panel's result 3
  // image is the later "hard" element (cell 8).
  const std::string path =
      SkinFile(ImageRows("difficulty_list1_beginner", "difficulty_image", 1, 4, 100, 0) +
               ImageRows("difficulty_list1_hyper", "difficulty_image", 3, 3, 100, 0) +
               ImageRows("hiscore_result_list1_allcool", "result_image", 2, 4, 400, 0) +
               ImageRows("hiscore_result_list1_hard2", "result_image", 5, 2, 400, 0) +
               "<hiscore_result_list1_hard>" + Image("result_image", 6, 400, 40) +
               Image("result_image", 6, 400, 60) + "</hiscore_result_list1_hard>" +
               Image("hiscore_result_hard2", 7, 600, 0) + Image("hiscore_result_hard", 8, 600, 0));
  StandardBMSSelectSkin skin(path, Work(), device_.get());
  ASSERT_EQ(skin.result_family(3).above.size(), 4u);
  EXPECT_EQ(skin.result_image(3).animation_index, 8);

  BMSInfoList list;
  AddChart(&list, 1, 0, 3);  // cursor: beginner, result 3
  AddChart(&list, 3, 0, 3);  // hyper, result 3
  AddChart(&list, 1, 0, 7);  // beginner, never played
  AddChart(&list, 3, 0, 3);
  AddChart(&list, 9, 0, 3);  // difficulty outside 1..5
  device_->BeginFrame();
  skin.DrawSelectScreen(list, -1);
  ArgbImage canvas = Canvas();
  // Rows above the cursor show charts 4, 3, 2, 1.
  EXPECT_EQ(canvas.at(105, 5), 0xFF000000u);      // difficulty 9: nothing
  EXPECT_EQ(canvas.at(105, 25), DigitColour(3));  // hyper row 1
  EXPECT_EQ(canvas.at(105, 45), DigitColour(1));  // beginner row 2
  EXPECT_EQ(canvas.at(105, 65), 0xFF000000u);     // hyper has no row 3
  EXPECT_EQ(canvas.at(405, 5), DigitColour(5));   // result 3 row 0: "hard2"
  EXPECT_EQ(canvas.at(405, 25), DigitColour(5));  // row 1: "hard2"
  EXPECT_EQ(canvas.at(405, 45), 0xFF000000u);     // chart 2 never played
  EXPECT_EQ(canvas.at(405, 65), DigitColour(6));  // row 3: "hard"
  EXPECT_EQ(canvas.at(605, 5), DigitColour(8));   // panel: the "hard" image

  // A never-played selected chart shows no result image.
  list.cursor = 2;
  device_->BeginFrame();
  skin.DrawSelectScreen(list, -1);
  EXPECT_EQ(Canvas().at(605, 5), 0xFF000000u);
}

TEST_F(ScreenSkinTest, SelectImageListsFillSlotsBeforeNamedElements) {
  // The list fills ranks 0, 1, 2; the element without an index leaves the
  // slot open for the next one; the named "hiscore_playrank_sss" then
  // replaces slot 1.
  const std::string path =
      SkinFile("<hiscore_playrank_image_list>" + Image("playrank_image", 1, 0, 0) +
               "<playrank_image><position>5,5</position></playrank_image>" +
               Image("playrank_image", 2, 0, 0) + Image("playrank_image", 3, 0, 0) +
               "</hiscore_playrank_image_list>" + Image("hiscore_playrank_sss", 9, 0, 0));
  StandardBMSSelectSkin skin(path, Work(), device_.get());
  EXPECT_EQ(skin.rank_image(0).animation_index, 1);
  EXPECT_EQ(skin.rank_image(1).animation_index, 9);
  EXPECT_EQ(skin.rank_image(2).animation_index, 3);
  EXPECT_EQ(skin.rank_image(3).animation_index, -1);
}

TEST_F(ScreenSkinTest, TempoPanelShowsRangeOrConstantTempoWithFractionDigits) {
  const std::string path =
      SkinFile(Number("bpm_default1", 100, 0, 3) + Number("bpm_default2", 200, 0, 2, true) +
               Image("bpm_dot1", 9, 300, 0) + Number("bpm_min1", 100, 100, 3) +
               Number("bpm_max1", 200, 100, 3) + Image("bpm_range_mark", 10, 300, 100));
  StandardLoadingSkin skin(path, Work(), device_.get());
  BMSInfoData chart;
  chart.bpm_default = 150.5;
  chart.bpm_min = 150;
  chart.bpm_max = 150;  // equal: the constant block
  device_->BeginFrame();
  skin.DrawLoadingScreen(chart, LoadingScreenPanel{});
  ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(105, 5), DigitColour(1));
  EXPECT_EQ(canvas.at(115, 5), DigitColour(5));
  EXPECT_EQ(canvas.at(125, 5), DigitColour(0));
  EXPECT_EQ(canvas.at(205, 5), DigitColour(5));
  EXPECT_EQ(canvas.at(215, 5), DigitColour(0));
  EXPECT_EQ(canvas.at(305, 5), DigitColour(9));
  EXPECT_EQ(canvas.at(305, 105), 0xFF000000u);

  chart.bpm_min = 90;
  chart.bpm_max = 180;
  device_->BeginFrame();
  skin.DrawLoadingScreen(chart, LoadingScreenPanel{});
  canvas = Canvas();
  EXPECT_EQ(canvas.at(105, 5), 0xFF000000u);
  EXPECT_EQ(canvas.at(105, 105), DigitColour(9));  // 90: two digits
  EXPECT_EQ(canvas.at(205, 105), DigitColour(1));
  EXPECT_EQ(canvas.at(325, 125), kBackColour);
}

TEST_F(ScreenSkinTest, OptionPanelCoversTheScreenAndMarksCursorAndLockedRows) {
  const std::string path = SkinFile(Sprite("background", 1, 0, 0));
  StandardLoadingSkin skin(path, Work(), device_.get());
  BMSInfoData chart;
  PlayOption options;
  CDXGFont8 font;
  font.SetDevice(device_.get());
  font.AddFont(12, kFwNormal, false, "ＭＳ ゴシック");
  font.AddFont(18, kFwNormal, false, "ＭＳ ゴシック");
  LoadingScreenPanel panel;
  panel.options = &options;
  panel.font = &font;

  // Closed: the skin shows; open without the panel picture: black.
  device_->BeginFrame();
  skin.DrawLoadingScreen(chart, panel);
  EXPECT_EQ(Canvas().at(20, 20), kBackColour);
  panel.option_panel_open = true;
  device_->BeginFrame();
  skin.DrawLoadingScreen(chart, panel);
  EXPECT_EQ(Canvas().at(20, 20), 0xFF000000u);

  // The picture: 640x480 scaled 1.6 to the whole canvas, at alpha 0xC0.
  std::unique_ptr<Texture> picture =
      CreateTextureFromImage(device_.get(), Solid(640, 480, 0xFFFF0000));
  ASSERT_NE(picture, nullptr);
  panel.option_panel_texture = picture.get();
  options.cursor = 1;
  options.scroll_speed_locked = true;
  device_->BeginFrame();
  skin.DrawLoadingScreen(chart, panel);
  ArgbImage canvas = Canvas();
  const uint32_t blended = canvas.at(20, 20);
  EXPECT_GT((blended >> 16) & 0xFF, 0xB0u);  // mostly the picture's red
  EXPECT_GT((blended >> 8) & 0xFF, 0x00u);   // over the green backdrop
  // The far corner (over black) is covered too.
  EXPECT_NEAR(double(canvas.at(1020, 764) >> 16 & 0xFF), 0xC0, 2);

  if (font.count() < 2) GTEST_SKIP() << "no CJK font installed";
  auto count_in = [&](int top, int bottom, auto is) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 10; x < 512; ++x) n += is(canvas.at(x, y)) ? 1 : 0;
    }
    return n;
  };
  auto yellow = [](uint32_t c) { return (c & 0xFFFFFF) == 0xFFFF00; };
  auto grey = [](uint32_t c) { return (c & 0xFFFFFF) == 0x606060; };
  EXPECT_EQ(count_in(120, 140, yellow), 0);  // row 0: locked, not selected
  EXPECT_GT(count_in(120, 140, grey), 0);
  EXPECT_GT(count_in(160, 180, yellow), 0);  // row 1: the cursor
  EXPECT_EQ(count_in(200, 220, yellow), 0);

  // The chart-load step: "LOADING..." in yellow at the bottom right.
  panel.option_panel_open = false;
  panel.chart_load_step = true;
  device_->BeginFrame();
  skin.DrawLoadingScreen(chart, panel);
  canvas = Canvas();
  int loading = 0;
  for (int y = 728; y < 748; ++y) {
    for (int x = 700; x < 1004; ++x) loading += yellow(canvas.at(x, y)) ? 1 : 0;
  }
  EXPECT_GT(loading, 0);
}

TEST_F(ScreenSkinTest, ResultBackdropImagesAndNumbers) {
  const std::string path =
      SkinFile(Sprite("background", 0, 0, 0) + "<result_background_list>" +
               Sprite("result_background", 1, 100, 0) + "</result_background_list>" +
               Image("playrank_image", 0, 0, 0) + "<playrank_image_list>" +
               Image("playrank_image", 1, 300, 0) + Image("playrank_image", 2, 300, 0) +
               "</playrank_image_list>" + "<result_image_list>" + Image("result_image", 3, 400, 0) +
               Image("result_image", 4, 400, 0) + Image("result_image", 5, 400, 0) +
               Image("result_image", 6, 400, 0) + Image("result_image", 7, 400, 0) +
               Image("result_image", 8, 400, 0) + Image("result_image", 9, 400, 0) +
               "</result_image_list>" + Number("num_playrate1", 500, 0, 2) +
               Number("num_playrate2", 600, 0, 2, true) + Number("num_judge_miss", 700, 0, 2) +
               "<failed_playrank_image_disp>true</failed_playrank_image_disp>");
  StandardResultSkin skin(path, Work(), device_.get());
  EXPECT_TRUE(skin.hides_failed_rank());
  BMSInfoData chart;
  BMSPlayStatus status;
  status.result = 0;
  status.playrank = 1;
  status.play_rate = 9876;
  status.judge_count[5] = 2;
  status.judge_count[6] = 1;
  device_->BeginFrame();
  skin.DrawResultScreen(status, chart);
  ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(105, 5), kBackColour);     // result backdrop 0
  EXPECT_EQ(canvas.at(305, 5), DigitColour(2));  // rank 1 image
  EXPECT_EQ(canvas.at(405, 5), DigitColour(3));  // result 0 image
  EXPECT_EQ(canvas.at(505, 5), DigitColour(9));  // 98.76: 98 and 76
  EXPECT_EQ(canvas.at(515, 5), DigitColour(8));
  EXPECT_EQ(canvas.at(605, 5), DigitColour(7));
  EXPECT_EQ(canvas.at(615, 5), DigitColour(6));
  EXPECT_EQ(canvas.at(705, 5), DigitColour(3));  // miss + poor

  // A failed play: result 6 has no backdrop of its own (nothing drawn), its
  // image shows and, with the flag, the rank image does not.
  status.result = 6;
  device_->BeginFrame();
  skin.DrawResultScreen(status, chart);
  canvas = Canvas();
  EXPECT_EQ(canvas.at(105, 5), 0xFF000000u);
  EXPECT_EQ(canvas.at(5, 5), 0xFF000000u);
  EXPECT_EQ(canvas.at(305, 5), 0xFF000000u);
  EXPECT_EQ(canvas.at(405, 5), DigitColour(9));
}

TEST_F(ScreenSkinTest, TotalResultBackdropFallsBackToBackground) {
  const std::string path =
      SkinFile(Sprite("background", 1, 0, 0) + "<playrank_background_list>" +
               Sprite("playrank_background", 0, 100, 0) + "</playrank_background_list>" +
               Number("num_stage", 200, 0) + Number("num_maxcombo_rate1", 300, 0));
  TotalResultSkin skin(path, Work(), device_.get());
  TotalResultState course;
  course.current_stage = 2;
  course.playrank = 0;
  course.numbers.combo_rate = 55;
  device_->BeginFrame();
  skin.DrawTotalResultScreen(course);
  ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(105, 5), DigitColour(0));  // the rank 0 backdrop
  EXPECT_EQ(canvas.at(5, 5), 0xFF000000u);
  EXPECT_EQ(canvas.at(205, 5), DigitColour(3));  // stage index 2 shows 3
  EXPECT_EQ(canvas.at(305, 5), 0xFF000000u);     // combo rate never drawn
  course.playrank = 4;
  device_->BeginFrame();
  skin.DrawTotalResultScreen(course);
  EXPECT_EQ(Canvas().at(5, 5), kBackColour);
}

TEST_F(ScreenSkinTest, MenuDrawsTheCursorsSelectedEntryAndRestartsIt) {
  // Entry animation 11 has two frames (cells 1 and 2), 100 ms each.
  const std::string xml =
      "<skin><textures><image>digits.png</image></textures><animation_objects>" +
      DigitAnimations(0) +
      "<animation><range_list><range>10,0,20,10</range><range>20,0,30,10</range></range_list>"
      "<interval>100</interval></animation></animation_objects><layout>" +
      Image("menu_standard", 3, 0, 0) + Image("menu_standard_selected", 4, 0, 0) +
      Image("menu_free", 5, 20, 0) + Image("menu_free_selected", 10, 20, 0) +
      Image("menu_exit", 7, 40, 0) + "</layout></skin>";
  PackageMenuSkin skin(dir_.Write("skin/menu.xml", xml), Work(), device_.get());
  device_->BeginFrame();
  skin.DrawPackageMenu(1, "", "");
  ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(5, 5), DigitColour(3));
  EXPECT_EQ(canvas.at(25, 5), DigitColour(1));
  EXPECT_EQ(canvas.at(45, 5), DigitColour(7));

  // The free entry runs to its second frame; moving to exit leaves it there
  // and shows nothing for the missing "menu_exit_selected".
  skin.AdvanceMenuAnimations(1);
  EXPECT_EQ(skin.entry(PackageMenuSkin::kFreeSelected).state.frame, 1);
  skin.StartSelectedEntry(2, 500);
  device_->BeginFrame();
  skin.DrawPackageMenu(2, "", "");
  canvas = Canvas();
  EXPECT_EQ(canvas.at(25, 5), DigitColour(5));
  EXPECT_EQ(canvas.at(45, 5), 0xFF000000u);
  EXPECT_EQ(skin.entry(PackageMenuSkin::kFreeSelected).state.frame, 1);
  // Back to free: restarted at frame 0.
  skin.StartSelectedEntry(1, 600);
  EXPECT_EQ(skin.entry(PackageMenuSkin::kFreeSelected).state.frame, 0);
  EXPECT_EQ(skin.entry(PackageMenuSkin::kFreeSelected).state.next_ms, 700u);
}

TEST_F(ScreenSkinTest, MissingSkinsDrawNothingAndFramesAllocateNothing) {
  const std::string missing = dir_.Path("skin/none.xml");
  StandardBMSSelectSkin select(missing, Work(), device_.get());
  StandardLoadingSkin loading(missing, Work(), device_.get());
  StandardResultSkin result(missing, Work(), device_.get());
  TotalResultSkin total(missing, Work(), device_.get());
  PackageMenuSkin menu(missing, Work(), device_.get());
  EXPECT_FALSE(select.common().loaded());
  BMSInfoList list;
  AddChart(&list, 2, 3);
  BMSInfoData chart;
  BMSPlayStatus status;
  device_->BeginFrame();
  select.DrawSelectScreen(list, 0);
  loading.DrawLoadingScreen(chart, LoadingScreenPanel{});
  result.DrawResultScreen(status, chart);
  total.DrawTotalResultScreen(TotalResultState{});
  menu.DrawPackageMenu(0, "", "");
  ArgbImage canvas = Canvas();
  for (int y = 0; y < canvas.height; y += 37) {
    for (int x = 0; x < canvas.width; x += 41) ASSERT_EQ(canvas.at(x, y), 0xFF000000u);
  }

  // A full select frame: after the first, the frames allocate nothing.
  std::string layout = Sprite("background", 1, 0, 0) + Number("playlevel_num", 0, 100, 2);
  for (const char* d : {"beginner", "normal", "hyper", "extra", "append"}) {
    layout += ImageRows(std::string("difficulty_list1_") + d, "difficulty_image", 2, 8, 100, 0);
    layout += ImageRows(std::string("difficulty_list2_") + d, "difficulty_image", 3, 8, 120, 0);
  }
  layout += NumberRows("num_playlevel_list1", "num_playlevel", 8, 200, 0, 2);
  layout += NumberRows("num_hiscore_playrate_list1_1", "num_hiscore_playrate", 8, 300, 0, 3);
  layout += NumberRows("num_hiscore_playrate_list1_2", "num_hiscore_playrate", 8, 340, 0, 2);
  StandardBMSSelectSkin skin(SkinFile(layout), Work(), device_.get());
  for (int i = 0; i < 20; ++i) AddChart(&list, 1 + i % 5, i, i % 8, i % 9).hiscore.play_rate = i;
  device_->BeginFrame();
  skin.DrawSelectScreen(list, 0);
  uint64_t before = 0;
  {
    CountAllocations counting;
    before = AllocationCount();
    for (uint32_t t = 0; t < 10; ++t) {
      skin.AdvanceSelectAnimations(t * 16);
      skin.DrawSelectScreen(list, 0);
    }
    EXPECT_EQ(AllocationCount(), before);
  }

  // The loading screen with the option panel (the shared font's texts
  // included), the result and the menu: nothing after the first frame.
  const std::string fonts = "<fonts><font><size>12</size></font></fonts>";
  const std::string texts = Sprite("background", 1, 0, 0) +
                            "<text_bmstitle><font_index>0</font_index>"
                            "<position_range>0,0,400,20</position_range></text_bmstitle>" +
                            Number("num_score", 0, 100, 7) + Image("menu_free_selected", 3, 0, 0);
  StandardLoadingSkin loading_skin(SkinFile(texts, fonts), Work(), device_.get());
  StandardResultSkin result_skin(SkinFile(texts, fonts), Work(), device_.get());
  PackageMenuSkin menu_skin(
      SkinFile(texts + "<text_help><font_index>0</font_index></text_help>", fonts), Work(),
      device_.get());
  CDXGFont8 font;
  font.SetDevice(device_.get());
  font.AddFont(12, kFwNormal, false, "ＭＳ ゴシック");
  font.AddFont(18, kFwNormal, false, "ＭＳ ゴシック");
  PlayOption options;
  LoadingScreenPanel panel;
  panel.option_panel_open = true;
  panel.options = &options;
  panel.font = &font;
  chart.title = "a title";
  status.score = 4321;
  auto frame = [&](uint32_t now) {
    loading_skin.Update(now);
    loading_skin.DrawLoadingScreen(chart, panel);
    result_skin.Update(now, status);
    result_skin.DrawResultScreen(status, chart);
    menu_skin.AdvanceMenuAnimations(now);
    menu_skin.DrawPackageMenu(1, "", "free mode");
  };
  frame(0);
  {
    CountAllocations counting;
    before = AllocationCount();
    for (uint32_t t = 1; t < 10; ++t) frame(t * 16);
    EXPECT_EQ(AllocationCount(), before);
  }
}

}  // namespace
}  // namespace q2
