// q2tool render play --skin FILE -o OUT.png --chart FILE [--at MS]
// The play screen of a chart played by autoplay up to MS (ms from the start
// of measure 0; default 0), drawn at that moment. The screen takes a frame
// after every timeline pass, as a display at the timeline's rate would, and
// the drawn frame at MS. The skin's lanes are laid out for the chart's game
// layout as the game lays them out.
#include <cstdio>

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
  if (!LoadRenderChart(request, options, &chart)) return 1;

  q2::PlaySkin skin(request.skin, request.work_dir, request.device);
  ReportSkinLoad(request.skin, skin.common());
  skin.FitLanesTo(chart.info.layout);
  skin.ResetForPlay(chart.info.difficulty, options.game_level);

  q2::HeadlessPlayer player(chart, options);
  const q2::ChartTimeMap times(chart);
  player.Queue(
      q2::AutoplayScript(chart, [&](double position) { return times.TimeMsAt(position); }));
  q2::PlayFrame frame;
  frame.scroll_multiplier = options.ScrollSpeed();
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

Q2TOOL_RENDER_SCREEN(play, "play", "--chart FILE [--at MS]",
                     (std::vector<std::string>{"--chart", "--at"}), RenderPlay);

}  // namespace
}  // namespace q2tool
