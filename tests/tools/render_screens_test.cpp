// q2tool render select / result / menu / total / settings: frames of the screens
// around a play from small test skins, read back from the PNG.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/texture_image.h"
#include "tests/support/test_util.h"

namespace {

using namespace q2test;

// cells.png: ten 10x10 cells, cell d in Cell(d); animations 0..9 are the
// cells and number set 0 draws them as digits.
uint32_t Cell(int d) {
  return 0xFF000000u | uint32_t(30 + d * 20) << 8 | 0x0000C0u;
}

std::string SkinXml(const std::string& layout) {
  std::string xml = "<skin><textures><image>cells.png</image></textures><animation_objects>";
  for (int d = 0; d < 10; ++d) {
    xml += "<animation><range_list><range>" + std::to_string(d * 10) + ",0," +
           std::to_string(d * 10 + 10) + ",10</range></range_list></animation>";
  }
  xml += "</animation_objects><number_objects><numberset><animation_list>";
  for (int d = 0; d < 10; ++d)
    xml += "<animation_index>" + std::to_string(d) + "</animation_index>";
  return xml + "</animation_list></numberset></number_objects><layout>" + layout +
         "</layout></skin>";
}
std::string Image(const std::string& name, int animation, int x, int y) {
  return "<" + name + "><animation_index>" + std::to_string(animation) +
         "</animation_index><position>" + std::to_string(x) + "," + std::to_string(y) +
         "</position></" + name + ">";
}
std::string Number(const std::string& name, int x, int y, int figure = 1) {
  return "<" + name + "><numberset_index>0</numberset_index><position>" + std::to_string(x) + "," +
         std::to_string(y) + "</position><figure>" + std::to_string(figure) + "</figure></" + name +
         ">";
}

class RenderScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    q2::ArgbImage cells(100, 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 100; ++x) cells.at(x, y) = Cell(x / 10);
    }
    dir_.Write("skin/.keep", "");
    ASSERT_TRUE(q2::WritePng(cells, dir_.Path("skin/cells.png")));
  }

  q2::ArgbImage Render(const std::vector<std::string>& args, ToolResult* result = nullptr) {
    std::vector<std::string> all = {"render"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"-o", dir_.Path("out.png")});
    ToolResult r = RunQ2Tool(all);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (result) *result = r;
    q2::ArgbImage image;
    EXPECT_EQ(q2::DecodeImageBytes(ReadFileBytes(dir_.Path("out.png")), &image), 0);
    return image;
  }

  ScratchDir dir_;
};

TEST_F(RenderScreens, SelectListsTheSearchedChartsAroundTheCursor) {
  // Charts in name order a, b, c with play levels 1, 2, 3; the selected
  // level at x 300, one row above at 100 and one below at 200.
  dir_.Write("charts/a.bms", "#PLAYLEVEL 1\n#00111:01\n");
  dir_.Write("charts/b.bms", "#PLAYLEVEL 2\n#00111:01\n");
  dir_.Write("charts/sub/c.bms", "#PLAYLEVEL 3\n#00111:01\n");
  const std::string skin = dir_.Write(
      "skin/select.xml",
      SkinXml(Number("num_playlevel_list_selected", 300, 0) + "<num_playlevel_list1>" +
              Number("num_playlevel", 100, 0) + "</num_playlevel_list1><num_playlevel_list2>" +
              Number("num_playlevel", 200, 0) + "</num_playlevel_list2>"));
  // Subfolders come first: c, a, b.
  q2::ArgbImage image =
      Render({"select", "--skin", skin, "--search", dir_.Path("charts"), "--cursor", "1"});
  EXPECT_EQ(image.at(305, 5), Cell(1));
  EXPECT_EQ(image.at(105, 5), Cell(3));
  EXPECT_EQ(image.at(205, 5), Cell(2));
  // The cursor wraps.
  image = Render({"select", "--skin", skin, "--search", dir_.Path("charts"), "--cursor", "5"});
  EXPECT_EQ(image.at(305, 5), Cell(2));
}

// Folder view, orders and search, shown by the play-level column: the
// selected row's number at x 300, one row above at 100, one below at 200
// (a folder row shows its chart count there).
TEST_F(RenderScreens, SelectFoldersOrdersAndSearchArrangeTheRows) {
  dir_.Write("charts/x/a.bms", "#TITLE Alpha\n#PLAYLEVEL 3\n#00111:01\n");
  dir_.Write("charts/x/b.bms", "#TITLE Beta\n#PLAYLEVEL 1\n#00111:01\n");
  dir_.Write("charts/y/c.bms", "#TITLE Gamma\n#PLAYLEVEL 2\n#00111:01\n");
  dir_.Write("charts/z.bms", "#TITLE Delta\n#PLAYLEVEL 4\n#00111:01\n");
  const std::string skin = dir_.Write(
      "skin/select.xml",
      SkinXml(Number("num_playlevel_list_selected", 300, 0) + "<num_playlevel_list1>" +
              Number("num_playlevel", 100, 0) + "</num_playlevel_list1><num_playlevel_list2>" +
              Number("num_playlevel", 200, 0) + "</num_playlevel_list2>"));
  auto levels = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"select", "--skin", skin, "--search", dir_.Path("charts")};
    args.insert(args.end(), extra.begin(), extra.end());
    const q2::ArgbImage image = Render(args);
    return std::vector<uint32_t>{image.at(105, 5), image.at(305, 5), image.at(205, 5)};
  };
  using V = std::vector<uint32_t>;
  // Flat, in list order x/a, x/b, y/c, z: levels 3, 1, 2, 4.
  EXPECT_EQ(levels({}), (V{Cell(4), Cell(3), Cell(1)}));
  // Folders x (2 charts) and y (1), then the chart z (level 4).
  EXPECT_EQ(levels({"--view", "folders"}), (V{Cell(4), Cell(2), Cell(1)}));
  // Inside x: a (3), b (1).
  EXPECT_EQ(levels({"--view", "enter"}), (V{Cell(1), Cell(3), Cell(1)}));
  // By level: 1, 2, 3, 4, the cursor kept on a (3).
  EXPECT_EQ(levels({"--sort", "level"}), (V{Cell(2), Cell(3), Cell(4)}));
  // By title: Alpha, Beta, Delta, Gamma.
  EXPECT_EQ(levels({"--sort", "title", "--cursor", "2"}), (V{Cell(1), Cell(4), Cell(2)}));
  // Searching "ta": Beta and Delta (the only rows, so they repeat).
  EXPECT_EQ(levels({"--find", "ta"}), (V{Cell(4), Cell(1), Cell(4)}));
  EXPECT_EQ(levels({"--find", "ta", "--sort", "level", "--cursor", "1"}),
            (V{Cell(1), Cell(4), Cell(1)}));
  const ToolResult usage =
      RunQ2Tool({"render", "select", "--skin", skin, "--search", dir_.Path("charts"), "--sort",
                 "loudness", "-o", dir_.Path("out.png")});
  EXPECT_EQ(usage.exit_code, 2);
}

// A folder row shows its chart count in the row and none of a chart's
// panel: the panel's level (x 400) and tempo (x 500) stay empty until a
// chart is selected inside.
TEST_F(RenderScreens, AFolderRowShowsItsCountAndNoChartPanel) {
  dir_.Write("charts/x/a.bms", "#TITLE Alpha\n#PLAYLEVEL 3\n#BPM 7\n#00111:01\n");
  dir_.Write("charts/x/b.bms", "#TITLE Beta\n#PLAYLEVEL 1\n#BPM 7\n#00111:01\n");
  const std::string skin = dir_.Write(
      "skin/select.xml", SkinXml(Number("num_playlevel_list_selected", 300, 0) +
                                 Number("playlevel_num", 400, 0) + Number("bpm_default1", 500, 0)));
  auto at = [&](const char* view) {
    const q2::ArgbImage image =
        Render({"select", "--skin", skin, "--search", dir_.Path("charts"), "--view", view});
    return std::vector<uint32_t>{image.at(305, 5), image.at(405, 5), image.at(505, 5)};
  };
  using V = std::vector<uint32_t>;
  EXPECT_EQ(at("folders"), (V{Cell(2), 0xFF000000u, 0xFF000000u}));
  EXPECT_EQ(at("enter"), (V{Cell(3), Cell(3), Cell(7)}));
}

TEST_F(RenderScreens, SelectShowsTheBestResultsStoredUnderARoot) {
  // Chart b is played (allcool, rank ssss) under the root; a never is.
  dir_.Write("charts/a.bms", "#00111:01\n");
  const std::string played = dir_.Write("charts/b.bms", "#BPM 120\n#00111:01010101\n");
  ToolResult play = RunQ2Tool({"play", played, "--autoplay", "--root", dir_.Path("game")});
  ASSERT_EQ(play.exit_code, 0) << play.err;
  std::string layout;
  for (const char* r : {"allcool", "allgreat", "fullcombo", "hard", "clear", "easy", "failed"}) {
    layout += Image(std::string("hiscore_result_") + r, 4, 0, 0);
    layout += std::string("<hiscore_result_list1_") + r + ">" + Image("result_image", 5, 20, 0) +
              "</hiscore_result_list1_" + r + ">";
  }
  const std::string skin = dir_.Write("skin/select.xml", SkinXml(layout));
  const std::vector<std::string> args = {
      "select", "--skin",          skin,      "--search", dir_.Path("charts"),
      "--root", dir_.Path("game"), "--cursor"};
  std::vector<std::string> on_played = args, on_fresh = args;
  on_played.push_back("1");
  on_fresh.push_back("0");
  q2::ArgbImage image = Render(on_played);
  EXPECT_EQ(image.at(5, 5), Cell(4));       // the selected chart's result
  EXPECT_EQ(image.at(25, 5), 0xFF000000u);  // the row above: never played
  image = Render(on_fresh);
  EXPECT_EQ(image.at(5, 5), 0xFF000000u);
  EXPECT_EQ(image.at(25, 5), Cell(5));
  // Without the root the library is a fresh one: nothing played.
  image = Render({"select", "--skin", skin, "--search", dir_.Path("charts"), "--cursor", "1"});
  EXPECT_EQ(image.at(5, 5), 0xFF000000u);
}

TEST_F(RenderScreens, ResultShowsTheAutoplayOfTheChart) {
  const std::string chart = dir_.Write("chart/test.bms", "#BPM 240\n#00111:0101\n#00112:01\n");
  std::string layout = "<result_image_list>";
  for (int r = 0; r < 7; ++r) layout += Image("result_image", r, 0, 0);
  layout += "</result_image_list>" + Number("num_notes", 100, 0, 2) +
            Number("num_judge_perfect", 200, 0, 2) + Number("num_maxcombo", 300, 0, 2);
  const std::string skin = dir_.Write("skin/result.xml", SkinXml(layout));
  const q2::ArgbImage image = Render({"result", "--skin", skin, "--chart", chart});
  EXPECT_EQ(image.at(5, 5), Cell(0));    // every note perfect: result 0
  EXPECT_EQ(image.at(105, 5), Cell(3));  // 3 notes
  EXPECT_EQ(image.at(205, 5), Cell(3));  // 3 perfect
  EXPECT_EQ(image.at(305, 5), Cell(3));  // max combo 3
}

TEST_F(RenderScreens, MenuCursorSelectsOneEntry) {
  const std::string skin = dir_.Write(
      "skin/menu.xml",
      SkinXml(Image("menu_standard", 1, 0, 0) + Image("menu_standard_selected", 2, 0, 0) +
              Image("menu_free", 3, 20, 0) + Image("menu_free_selected", 4, 20, 0) +
              Image("menu_exit", 5, 40, 0) + Image("menu_exit_selected", 6, 40, 0)));
  q2::ArgbImage image = Render({"menu", "--skin", skin, "--cursor", "2"});
  EXPECT_EQ(image.at(5, 5), Cell(1));
  EXPECT_EQ(image.at(25, 5), Cell(3));
  EXPECT_EQ(image.at(45, 5), Cell(6));
  image = Render({"menu", "--skin", skin, "--cursor", "0"});
  EXPECT_EQ(image.at(5, 5), Cell(2));
  EXPECT_EQ(image.at(45, 5), Cell(5));
  EXPECT_EQ(RunQ2Tool({"render", "menu", "--skin", skin, "-o", dir_.Path("x.png")}).exit_code, 2);
}

TEST_F(RenderScreens, SettingsCursorMarksTheSelectedRowOnEveryPage) {
  std::string rows = "<row_label_list>";
  for (int r = 0; r < 4; ++r) {
    rows += "<row><position_range>0," + std::to_string(r * 20) + ",100," +
            std::to_string(r * 20 + 18) + "</position_range></row>";
  }
  rows += "</row_label_list>";
  const std::string skin =
      dir_.Write("skin/settings.xml", SkinXml(rows + Image("row_cursor", 1, 0, 0)));
  dir_.Write("root/quorel2_data/settings/system.xml", "<system/>");
  const std::string root = dir_.Path("root");
  for (const char* page : {"keys", "offsets", "sound", "display"}) {
    const q2::ArgbImage image =
        Render({"settings", "--skin", skin, "--page", page, "--cursor", "2", "--root", root});
    EXPECT_EQ(image.at(5, 45), Cell(1)) << page;
    EXPECT_NE(image.at(5, 5), Cell(1)) << page;
  }
  EXPECT_EQ(RunQ2Tool({"render", "settings", "--skin", skin, "--page", "colours", "-o",
                       dir_.Path("x.png")})
                .exit_code,
            2);
  // Rendering writes nothing into the tree.
  EXPECT_EQ(ReadFileBytes(dir_.Path("root/quorel2_data/settings/system.xml")), "<system/>");
}

TEST_F(RenderScreens, BrokenSkinsDrawTheEmptySkinWithAWarning) {
  const std::string broken = dir_.Write("skin/broken.xml", "<skin><layout>");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"total", "--skin", broken},
        std::vector<std::string>{"menu", "--skin", broken, "--cursor", "1"}}) {
    ToolResult result;
    const q2::ArgbImage image = Render(args, &result);
    EXPECT_NE(result.err.find("warning"), std::string::npos) << args[0];
    ASSERT_FALSE(image.empty());
    for (uint32_t pixel : image.pixels) ASSERT_EQ(pixel, 0xFF000000u) << args[0];
  }
}

}  // namespace
