// q2tool render play --skin FILE -o OUT.png --chart FILE [--at MS]
//                   [--presses FILE] [--cover N] [--lift N] [--best-ex N]
// The play screen of a chart played by autoplay (or the presses file) up to
// MS (ms from the start of measure 0; default 0), drawn at that moment, with
// a lane cover and lift of N thousandths, the green number shown and the
// gap to a best EX score of N.
#include <cstdio>
#include <cstdlib>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "play/headless_play.h"
#include "play/key_script.h"
#include "play/play_option.h"
#include "skin/play_skin.h"
#include "tools/q2tool/render.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

int RenderPlay(RenderRequest& request) {
  if (!request.Has("--chart")) return 2;
  double at_ms = 0;
  if (request.Has("--at") && !ParseRenderMs(request.Get("--at"), &at_ms)) return 2;

  q2::PlayOption options;
  q2::BMSPlayData chart;
  if (!LoadRenderChart(request, options, &chart)) return 1;

  q2::PlaySkin skin(request.skin, request.work_dir, request.device);
  ReportSkinLoad(request.skin, skin.common());
  skin.ResetForPlay(chart.info.difficulty, options.game_level);

  q2::HeadlessPlayer player(chart, options, &skin);
  if (!QueueRenderPresses(request, chart, &player)) return 1;
  player.RunUntil(at_ms);

  q2::PlayScreenState state;
  state.chart = &chart;
  state.status = &player.status();
  state.play = &player.context();
  state.scroll_multiplier = options.ScrollSpeed();
  // The timing elements: the green number shows as just after a speed
  // change.
  state.timing.scroll_multiplier = state.scroll_multiplier;
  state.timing.lane_cover = request.Has("--cover") ? std::atoi(request.Get("--cover").c_str()) : 0;
  state.timing.lane_lift = request.Has("--lift") ? std::atoi(request.Get("--lift").c_str()) : 0;
  state.timing.best_ex_score =
      request.Has("--best-ex") ? std::atoll(request.Get("--best-ex").c_str()) : -1;
  state.timing.green_number_until_ms = player.ClockMs(at_ms) + 1000;
  skin.DrawPlayScreen(state, player.ClockMs(at_ms));
  return 0;
}

Q2TOOL_RENDER_SCREEN(play, "play",
                     "--chart FILE [--at MS] [--presses FILE] [--cover N] [--lift N] [--best-ex N]",
                     (std::vector<std::string>{"--chart", "--at", "--presses", "--cover", "--lift",
                                               "--best-ex"}),
                     RenderPlay);

}  // namespace
}  // namespace q2tool
