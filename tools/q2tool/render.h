// The shared part of "q2tool render SCREEN --skin FILE -o OUT.png [...]":
// each screen registers a function that draws one frame of it on a
// headless device from its options; cmd_render.cpp parses the common
// options, makes the device and writes the PNG.
//
//   static int RenderResult(RenderRequest& request);
//   Q2TOOL_RENDER_SCREEN(result, "result", "--chart FILE", RenderResult);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "skin/skin_common.h"

namespace q2 {
class HeadlessPlayer;
class BMSPlayData;
class GraphicsDevice;
class PlayOption;
}  // namespace q2

namespace q2tool {

struct RenderRequest {
  std::string screen;
  std::string skin;    // the skin file (may be packed)
  std::string output;  // the PNG to write
  // The screen's own options, "--name" -> value, as given.
  std::map<std::string, std::string> options;
  q2::GraphicsDevice* device = nullptr;  // cleared to black, inside the frame
  std::string work_dir;                  // a work directory of the tool's own
  // The secret settings packed skins are read with (never traced).
  q2::SecretSettings secrets;

  // work_dir with `secrets`, for the skins.
  q2::WorkFolder work_folder() const { return q2::WorkFolder(work_dir, secrets); }

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  const std::string& Get(const std::string& name) const;
};

// Draws the frame; returns 0, or 1 after one line on standard error when
// the screen's input cannot be used (2: a usage error).
using RenderScreenFunction = int (*)(RenderRequest& request);

struct RenderScreen {
  const char* name;
  const char* usage;                 // the screen's own options
  std::vector<std::string> options;  // the names it accepts ("--chart", ...)
  RenderScreenFunction run;
};

bool RegisterRenderScreen(const RenderScreen& screen);

// Writes "q2tool render: warning: ..." lines for a skin that did not load
// (it is drawn as the empty skin) and for the notes of its reading.
void ReportSkinLoad(const std::string& skin_path, const q2::SkinCommon& skin);

// Loads the "--chart" of `request` as a play with `options` (random lanes
// seeded with 0) and its images from the chart's folder onto the device
// (with `with_bga` also its BGA pictures and videos); false after one line
// on standard error when the chart cannot be read.
bool LoadRenderChart(const RenderRequest& request, const q2::PlayOption& options,
                     q2::BMSPlayData* chart, bool with_bga = false);

// Reads a millisecond count option; false for a malformed value.
bool ParseRenderMs(const std::string& text, double* ms);

// Queues the presses of the screen's "--presses FILE" on `player`, or an
// autoplay of `chart` without it; false (with a message on standard error)
// when the file cannot be read.
bool QueueRenderPresses(const RenderRequest& request, q2::BMSPlayData& chart,
                        q2::HeadlessPlayer* player);

}  // namespace q2tool

#define Q2TOOL_RENDER_SCREEN(ident, name, usage, options, fn) \
  static const bool q2tool_render_##ident =                   \
      ::q2tool::RegisterRenderScreen(::q2tool::RenderScreen{name, usage, options, fn})
