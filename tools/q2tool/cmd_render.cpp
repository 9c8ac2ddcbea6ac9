// q2tool render SCREEN --skin FILE -o OUT.png [screen options]
// Draws one frame of a screen with the software renderer, without a window,
// and writes it as a PNG. A skin that does not load is drawn as the empty
// skin, with a warning on standard error. The screens register themselves
// (render.h); their own options follow the common ones.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/bms_play_data.h"
#include "platform/graphics.h"
#include "play/play_option.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/render.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {

namespace {

// Draws one frame of a registered screen into an offscreen device and saves it as a PNG. Screens
// add themselves through RegisterRenderScreen to the list held here; RunRender looks one up by
// name, fills a RenderRequest from the command line and calls the screen's run function with it.
// The remaining functions are helpers for option lookup, skin warnings, chart loading and time
// parsing. Registration has to be over before RunRender starts, since it keeps a pointer into the
// list.
std::vector<RenderScreen>& Screens() {
  // Built on the first call, so a screen can register during static initialisation, whatever order
  // the files are initialised in.
  static std::vector<RenderScreen> screens;
  return screens;
}

int RenderUsage() {
  std::fprintf(stderr, "usage: q2tool render SCREEN --skin FILE -o OUT.png [...]\nscreens:\n");
  for (const RenderScreen& screen : Screens()) {
    std::fprintf(stderr, "  %s %s\n", screen.name, screen.usage);
  }
  return 2;
}

int RunRender(const std::vector<std::string>& args) {
  if (args.empty()) return RenderUsage();
  const RenderScreen* screen = nullptr;
  for (const RenderScreen& s : Screens()) {
    if (args[0] == s.name) screen = &s;
  }
  if (!screen) return RenderUsage();
  RenderRequest request;
  request.screen = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Every option takes a value, so a trailing word without one is a usage error.
    if (i + 1 >= args.size()) return RenderUsage();
    const std::string& value = args[++i];
    if (arg == "--skin") {
      request.skin = value;
    } else if (arg == "-o") {
      request.output = value;
    } else {
      bool known = false;
      for (const std::string& option : screen->options) known = known || option == arg;
      // A screen option must be one the screen lists and may be given once, whereas a repeated
      // --skin or -o simply takes the last value.
      if (!known || request.Has(arg)) return RenderUsage();
      request.options[arg] = value;
    }
  }
  if (request.skin.empty() || request.output.empty()) return RenderUsage();

  request.secrets = SettingsBesideTool();
  // Declared before the device, so it is destroyed after it.
  TempDirectory scratch("q2tool-render");
  if (scratch.work().empty()) {
    std::fprintf(stderr, "q2tool render: cannot create a work directory\n");
    return 1;
  }
  request.work_dir = scratch.work();
  std::unique_ptr<q2::GraphicsDevice> device = q2::GraphicsDevice::CreateOffscreen();
  if (!device) {
    std::fprintf(stderr, "q2tool render: no software renderer\n");
    return 1;
  }
  request.device = device.get();
  device->BeginFrame();
  const int drawn = screen->run(request);
  // The screen's non-zero code becomes the exit code, and no PNG is written.
  if (drawn != 0) return drawn;
  q2::ArgbImage canvas;
  if (!device->ReadPixels(&canvas)) {
    std::fprintf(stderr, "q2tool render: cannot read the canvas back\n");
    return 1;
  }
  device->EndFrame();
  if (!q2::WritePng(canvas, request.output)) {
    std::fprintf(stderr, "q2tool render: cannot write %s\n", request.output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

const std::string& RenderRequest::Get(const std::string& name) const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kEmpty;
  const auto it = options.find(name);
  return it == options.end() ? kEmpty : it->second;
}

bool RegisterRenderScreen(const RenderScreen& screen) {
  Screens().push_back(screen);
  return true;
}

void ReportSkinLoad(const std::string& skin_path, const q2::SkinCommon& skin) {
  if (!skin.loaded()) {
    std::fprintf(stderr, "q2tool render: warning: %s did not load; drawing the empty skin\n",
                 skin_path.c_str());
  }
  for (const q2::SkinWarning& warning : skin.warnings()) {
    std::fprintf(stderr, "q2tool render: warning: %s:%d: %s\n", skin.parsed_path().c_str(),
                 warning.line, warning.message.c_str());
  }
}

bool LoadRenderChart(const RenderRequest& request, const q2::PlayOption& options,
                     q2::BMSPlayData* chart, bool with_bga) {
  chart->bga_enabled = with_bga;
  // The seed is fixed at 0 so that random choices do not change the picture from run to run.
  if (!PrepareChart("render", request.Get("--chart"), true, 0, options, chart, nullptr, nullptr,
                    request.device)) {
    return false;
  }
  std::error_code ec;
  // Must be set before LoadImages. For "songs/x.bms" run from /home it becomes /home/songs.
  chart->info.bms_directory =
      std::filesystem::absolute(request.Get("--chart"), ec).parent_path().string();
  chart->info.LoadImages(request.device);
  return true;
}

bool ParseRenderMs(const std::string& text, double* ms) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Rejects trailing characters ("12ms"), overflow, and the "nan" and "inf" that strtod accepts.
  // On failure *ms is left untouched.
  if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < -1e9 || value > 1e9) {
    return false;
  }
  *ms = value;
  return true;
}

Q2TOOL_COMMAND(render, "render", "SCREEN --skin FILE -o OUT.png [...]",
               "draw one frame of a screen headless (software renderer) into a PNG", RunRender);

}  // namespace q2tool
