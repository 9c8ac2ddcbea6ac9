// q2tool render play --skin FILE -o OUT.png --chart FILE [--at MS]
//                   [--presses FILE] [--cover N] [--lift N] [--best-ex N]
// The play screen of a chart played by autoplay (or the presses file) up to
// MS (ms from the start of measure 0; default 0), drawn at that moment, with
// a lane cover and lift of N thousandths, the green number shown and the
// gap to a best EX score of N. The screen takes a frame after every
// timeline pass, as a display at the timeline's rate would, and the drawn
// frame at MS. The skin's lanes are laid out for the chart's game layout as
// the game lays them out.
#include <cstdio>
#include <cstdlib>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "play/headless_play.h"
#include "play/key_script.h"
#include "play/play_frame.h"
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
  if (!LoadRenderChart(request, options, &chart, true)) return 1;

  q2::PlaySkin skin(request.skin, request.work_dir, request.device);
  ReportSkinLoad(request.skin, skin.common());
  // One frame is drawn: the BGA's videos decode up to it on this thread.
  skin.set_bga_threaded(false);
  skin.FitLanesTo(chart.info.layout, &chart);
  skin.ResetForPlay(chart.info.difficulty, options.game_level);

  q2::HeadlessPlayer player(chart, options);
  if (!QueueRenderPresses(request, chart, &player)) return 1;
  q2::PlayFrame frame;
  frame.scroll_multiplier = options.ScrollSpeed();
  frame.lane_cover = request.Has("--cover") ? std::atoi(request.Get("--cover").c_str()) : 0;
  frame.lane_lift = request.Has("--lift") ? std::atoi(request.Get("--lift").c_str()) : 0;
  frame.best_ex_score =
      request.Has("--best-ex") ? std::atoll(request.Get("--best-ex").c_str()) : -1;
  // The green number shows, as just after a speed change.
  frame.green_number_until_ms = player.ClockMs(at_ms) + 1000;
  bool stepped = false;
  uint32_t last_step_ms = 0;
  player.SetPassHook([&](uint32_t clock_ms) {
    player.TakeFrame(clock_ms, clock_ms, &frame);
    skin.ApplyFrame(frame);
  });
  player.SetStepHook([&](uint32_t clock_ms) {
    stepped = true;
    last_step_ms = clock_ms;
  });
  player.RunUntil(at_ms);
  player.SetPassHook(nullptr);
  player.SetStepHook(nullptr);

  // The animations as the last millisecond run left them, the notes at MS.
  player.TakeFrame(last_step_ms, player.ClockMs(at_ms), &frame);
  if (stepped) skin.ApplyFrame(frame);
  skin.DrawPlayScreen(frame);
  return 0;
}

Q2TOOL_RENDER_SCREEN(play, "play",
                     "--chart FILE [--at MS] [--presses FILE] [--cover N] [--lift N] [--best-ex N]",
                     (std::vector<std::string>{"--chart", "--at", "--presses", "--cover", "--lift",
                                               "--best-ex"}),
                     RenderPlay);

}  // namespace
}  // namespace q2tool
