// The start-up sequence that scene 0 runs inside its first paint, and the
// process-wide objects it creates. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "chart/bms_branch.h"
#include "library/system_condition.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/ogg_decoder.h"

namespace q2 {

// Made by StartUp and released in the shutdown order.
extern std::unique_ptr<Texture> g_option_panel_texture;  // resource 101, or none
extern OggDecoder g_ogg_decoder;
extern CDirectInput g_direct_input;
extern SystemCondition g_system_condition;
extern BranchConditions g_branch_conditions;
// Absolute path of "quorel2_data/work" (temporary files; emptied after use).
extern std::string g_work_dir;

// In order: the option-panel texture; the shared fonts (heights 12 and 18,
// face "ＭＳ ゴシック"); the sound device; the work directory; the secret
// settings; the Ogg decoder and the input system; the input devices with
// their neutral axes; the databases; the system counters (this launch
// counted); the key assignment; the local time of the branch conditions.
// Each part it makes is released by the shutdown order. False when the
// sound device, the decoder, the input system or the databases cannot start.
bool StartUp();

// Installs scene 0's start-up sequence (StartUp, then the scene machine's
// part) and feeds every SDL event to the input devices.
void InstallStartUp();

}  // namespace q2
