// The presses the play and result renders are played with.
#include <cstdio>
#include <string>
#include <vector>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "play/headless_play.h"
#include "play/key_script.h"
#include "tools/q2tool/render.h"

namespace q2tool {

// Fills the player's queue before the caller runs it, from the script file when one is given,
// otherwise from an autoplay of the chart. False means the script failed to load, and then nothing
// has been queued.
bool QueueRenderPresses(const RenderRequest& request, q2::BMSPlayData& chart,
                        q2::HeadlessPlayer* player) {
  if (request.Has("--presses")) {
    std::vector<q2::ScriptedKeyChange> presses;
    std::string error;
    if (!q2::LoadKeyScriptFile(request.Get("--presses"), &presses, &error)) {
      std::fprintf(stderr, "q2tool render: %s\n", error.c_str());
      return false;
    }
    player->Queue(presses);
    return true;
  }
  const q2::ChartTimeMap times(chart);
  // The lambda turns a chart position into milliseconds through the time map.
  player->Queue(
      q2::AutoplayScript(chart, [&](double position) { return times.TimeMsAt(position); }));
  return true;
}

}  // namespace q2tool
