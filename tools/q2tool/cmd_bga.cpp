// q2tool bga CHART --at MS -o OUT.png [--poor]: draws the BGA area of a chart
// alone at chart time MS (ms from the start of measure 0, on the clock the
// notes use), headless with the software renderer: the base and layer
// pictures and, with --poor, the poor picture as the chart's #POORBGA
// places it. The picture is 256 x 256 pixels; no picture is black.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chart/bms_play_data.h"
#include "platform/graphics.h"
#include "play/bga_player.h"
#include "play/play_option.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

constexpr int kSide = 256;

int RunBga(const std::vector<std::string>& args) {
  std::string file, output;
  double at_ms = 0;
  bool have_time = false, poor = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--at" && i + 1 < args.size()) {
      const std::string& value = args[++i];
      char* end = nullptr;
      errno = 0;
      at_ms = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(at_ms)) {
        return UsageError("bga");
      }
      have_time = true;
    } else if (arg == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (arg == "--poor") {
      poor = true;
    } else if ((arg.size() > 1 && arg[0] == '-') || !file.empty()) {
      return UsageError("bga");
    } else {
      file = arg;
    }
  }
  if (file.empty() || output.empty() || !have_time) return UsageError("bga");

  std::unique_ptr<q2::GraphicsDevice> device =
      q2::GraphicsDevice::CreateOffscreen(q2::kCanvasWidth, q2::kCanvasHeight);
  if (!device) {
    std::fprintf(stderr, "q2tool bga: no software renderer\n");
    return 1;
  }
  q2::BMSPlayData chart;
  if (!PrepareChart("bga", file, true, 0, q2::PlayOption(), &chart, nullptr, nullptr,
                    device.get())) {
    return 1;
  }
  q2::BgaPlayer player;
  player.Attach(&chart, false);
  player.Update(at_ms, poor, device.get());
  device->BeginFrame();
  player.Draw(device.get(), q2::Rect{0, 0, kSide, kSide});
  q2::ArgbImage canvas;
  if (!device->ReadPixels(&canvas)) {
    std::fprintf(stderr, "q2tool bga: cannot read the picture back\n");
    return 1;
  }
  device->EndFrame();
  q2::ArgbImage area(kSide, kSide);
  for (int y = 0; y < kSide && y < canvas.height; ++y) {
    for (int x = 0; x < kSide && x < canvas.width; ++x)
      area.at(x, y) = canvas.at(x, y) | 0xFF000000u;
  }
  if (!q2::WritePng(area, output)) {
    std::fprintf(stderr, "q2tool bga: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

Q2TOOL_COMMAND(bga, "bga", "CHART --at MS -o OUT.png [--poor]",
               "draw a chart's BGA area alone at chart time MS as a 256x256 PNG", RunBga);

}  // namespace q2tool
