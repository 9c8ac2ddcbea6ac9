// q2tool render select / loading / result / total / menu: the screens
// around a play, each drawn once at time 0 (every animation on its first
// frame).
//
//   select  --search DIR [--cursor N] [--root DIR] [--view flat|folders|enter]
//           [--sort ORDER] [--find TEXT]
//           the charts under DIR, the cursor on chart N (wrapping), with
//           the best results stored under the runtime tree --root (its
//           library is updated as the game's scan does); without it a
//           fresh library of the tool's own (no best results). --view
//           folders lists the first-level folders, enter enters the first
//           of them (the cursor then moves by N in it); flat (the default)
//           every chart; --sort
//           list|title|level|clear|score|added|played orders the rows;
//           --find shows the charts whose texts contain TEXT
//   loading --chart FILE [--panel options|loading]
//           the loading screen of the chart; with --panel the play option
//           panel over it, or the chart-load step ("LOADING...")
//   result  --chart FILE [--presses FILE] [--best-score N] [--best-ex N]
//           the result after an autoplay of it (or a play of the presses
//           file), compared with a previous best of that score and EX score
//   total                               the total result of a sample course
//   menu    --cursor N                  the package menu, item N selected
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/resources.h"
#include "chart/bms_info_data.h"
#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/chart_list_view.h"
#include "library/database.h"
#include "library/select_view.h"
#include "library/system_settings.h"
#include "platform/font.h"
#include "play/headless_play.h"
#include "play/key_script.h"
#include "play/play_option.h"
#include "skin/loading_skin.h"
#include "skin/menu_skin.h"
#include "skin/result_skin.h"
#include "skin/select_skin.h"
#include "tools/q2tool/render.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

std::string ToLower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A whole number option; false when malformed.
bool ParseCursor(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  *value = v;
  return true;
}

// The runtime root of the tool's own work directory
// ("<root>/quorel2_data/work").
std::string ScratchRoot(const std::string& work_dir) {
  return std::filesystem::path(work_dir).parent_path().parent_path().string();
}

int RenderSelect(RenderRequest& request) {
  if (!request.Has("--search")) return 2;
  long cursor = 0;
  if (request.Has("--cursor") && !ParseCursor(request.Get("--cursor"), &cursor)) return 2;
  std::string root = ScratchRoot(request.work_dir);
  if (request.Has("--root")) {
    root = request.Get("--root");
    request.secrets = q2::SecretSettings();
    q2::ReadSecretSettings(root + "/quorel2_data/settings/system.xml", &request.secrets);
  }
  q2::DatabaseSet dbs;
  if (!dbs.Open(root)) {
    std::fprintf(stderr, "q2tool render: cannot make a chart library\n");
    return 1;
  }
  q2::BMSInfoList list;
  list.secrets = request.secrets;
  std::error_code ec;
  const std::string dir = std::filesystem::absolute(request.Get("--search"), ec).string();
  list.Search(dir, request.work_dir, dbs.bmsinfo_db, dbs.hiscore_db, q2::kPlayerKey);
  if (list.Count() == 0) {
    std::fprintf(stderr, "q2tool render: warning: no charts under %s\n",
                 request.Get("--search").c_str());
  } else {
  }
  const std::string mode = request.Has("--view") ? request.Get("--view") : "flat";
  if (mode != "flat" && mode != "folders" && mode != "enter") return 2;
  q2::SelectView view;
  view.Attach(&list, mode == "flat");
  if (request.Has("--sort")) {
    int order = 0;
    while (order < q2::kChartOrderCount &&
           ToLower(q2::ChartOrderName(q2::ChartOrder(order))) != request.Get("--sort")) {
      ++order;
    }
    if (order == q2::kChartOrderCount) return 2;
    view.SetOrder(q2::ChartOrder(order));
  }
  if (request.Has("--find")) view.SetQuery(request.Get("--find"));
  if (mode == "enter") view.EnterFolder();
  if (view.Count() > 0) {
    view.Move(int(cursor % view.Count()));
    if (!view.CurrentIsFolder()) list.Current()->info.LoadImages(request.device);
  }
  q2::StandardBMSSelectSkin skin(request.skin, request.work_folder(), request.device);
  ReportSkinLoad(request.skin, skin.common());
  skin.DrawSelectScreen(view, -1);
  return 0;
}

// The shared text renderer of the screens: the small and the large face.
void AddSharedFonts(q2::CDXGFont8* font, q2::GraphicsDevice* device) {
  font->SetDevice(device);
  font->AddFont(12, q2::kFwNormal, false, "ＭＳ ゴシック");
  font->AddFont(18, q2::kFwNormal, false, "ＭＳ ゴシック");
}

int RenderLoading(RenderRequest& request) {
  if (!request.Has("--chart")) return 2;
  const std::string& panel_mode = request.Get("--panel");
  if (request.Has("--panel") && panel_mode != "options" && panel_mode != "loading") return 2;
  std::error_code ec;
  const std::string chart_path = std::filesystem::absolute(request.Get("--chart"), ec).string();
  q2::BMSInfoData info;
  if (!info.ScanHeader(chart_path)) {
    std::fprintf(stderr, "q2tool render: cannot read %s\n", request.Get("--chart").c_str());
    return 1;
  }
  info.LoadImages(request.device);

  q2::CDXGFont8 font;
  AddSharedFonts(&font, request.device);
  std::unique_ptr<q2::Texture> option_panel_texture;
  if (q2::LoadResourceTexture(request.device, q2::kResourceOptionPanel, &option_panel_texture) !=
      0) {
    option_panel_texture.reset();
  }
  q2::PlayOption options;
  q2::LoadingScreenPanel panel;
  panel.option_panel_open = panel_mode == "options";
  panel.chart_load_step = panel_mode == "loading";
  panel.options = &options;
  panel.option_panel_texture = option_panel_texture.get();
  panel.font = &font;

  q2::StandardLoadingSkin skin(request.skin, request.work_folder(), request.device);
  ReportSkinLoad(request.skin, skin.common());
  skin.SetDifficultyIndex(info.difficulty - 1);
  skin.DrawLoadingScreen(info, panel);
  return 0;
}

int RenderResult(RenderRequest& request) {
  if (!request.Has("--chart")) return 2;
  q2::PlayOption options;
  q2::BMSPlayData chart;
  if (!LoadRenderChart(request, options, &chart)) return 1;

  q2::HeadlessPlayer player(chart, options);
  if (!QueueRenderPresses(request, chart, &player)) return 1;
  player.RunToEnd();
  player.Finish();
  if (request.Has("--best-score") || request.Has("--best-ex")) {
    q2::BMSPlayStatus::PreviousBest& best = player.status().previous_best;
    best.present = true;
    best.score = std::atoll(request.Get("--best-score").c_str());
    best.ex_score = std::atoll(request.Get("--best-ex").c_str());
  }

  q2::StandardResultSkin skin(request.skin, request.work_folder(), request.device);
  ReportSkinLoad(request.skin, skin.common());
  skin.SetDifficultyIndex(chart.info.difficulty - 1);
  skin.DrawResultScreen(player.status(), chart.info);
  return 0;
}

int RenderTotal(RenderRequest& request) {
  // A sample course of three stages of 1000 notes each.
  q2::TotalResultState course;
  course.current_stage = 2;
  course.playrank = 3;
  q2::ResultNumbers& n = course.numbers;
  n.notes_count = 3000;
  n.judge_count = {2100, 500, 250, 80, 30, 25, 15};
  n.score = 2841650;
  n.ex_score = 2 * n.judge_count[0] + n.judge_count[1];
  n.max_combo = 612;
  n.play_rate = 8512;
  n.combo_rate = 61.2;
  for (size_t i = 0; i < n.judge_rate.size(); ++i) {
    n.judge_rate[i] = 100.0 * n.judge_count[i] / n.notes_count;
  }
  q2::TotalResultSkin skin(request.skin, request.work_folder(), request.device);
  ReportSkinLoad(request.skin, skin.common());
  skin.DrawTotalResultScreen(course);
  return 0;
}

int RenderMenu(RenderRequest& request) {
  long cursor = 0;
  if (!request.Has("--cursor") || !ParseCursor(request.Get("--cursor"), &cursor)) return 2;
  q2::PackageMenuSkin skin(request.skin, request.work_folder(), request.device);
  ReportSkinLoad(request.skin, skin.common());
  skin.StartSelectedEntry(int(cursor), 0);
  skin.DrawPackageMenu(int(cursor), "スタンダードモードで遊びます。", "フリーモードで遊びます。");
  return 0;
}

Q2TOOL_RENDER_SCREEN(select, "select",
                     "--search DIR [--cursor N] [--root DIR] [--view flat|folders|enter] "
                     "[--sort ORDER] [--find TEXT]",
                     (std::vector<std::string>{"--search", "--cursor", "--root", "--view", "--sort",
                                               "--find"}),
                     RenderSelect);
Q2TOOL_RENDER_SCREEN(loading, "loading", "--chart FILE [--panel options|loading]",
                     (std::vector<std::string>{"--chart", "--panel"}), RenderLoading);
Q2TOOL_RENDER_SCREEN(
    result, "result", "--chart FILE [--presses FILE] [--best-score N] [--best-ex N]",
    (std::vector<std::string>{"--chart", "--presses", "--best-score", "--best-ex"}), RenderResult);
Q2TOOL_RENDER_SCREEN(total, "total", "", (std::vector<std::string>{}), RenderTotal);
Q2TOOL_RENDER_SCREEN(menu, "menu", "--cursor N", (std::vector<std::string>{"--cursor"}),
                     RenderMenu);

}  // namespace
}  // namespace q2tool
