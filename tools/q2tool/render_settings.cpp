// q2tool render settings [--page keys|offsets|sound|display] [--cursor N]
//                        [--root DIR]
// The settings screen on one page (keys by default) with row N selected,
// showing the settings and key files of the runtime tree DIR (default: the
// tree the tool sits in). Nothing is written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "skin/settings_screen.h"
#include "skin/settings_skin.h"
#include "tools/q2tool/render.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

bool ParsePage(const std::string& name, q2::SettingsScreen::Page* page) {
  for (int i = 0; i < q2::SettingsScreen::kPageCount; ++i) {
    const auto candidate = static_cast<q2::SettingsScreen::Page>(i);
    std::string lower = q2::SettingsScreen::PageName(candidate);
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    if (name == lower) {
      *page = candidate;
      return true;
    }
  }
  return false;
}

std::string SettingsDirOf(const RenderRequest& request) {
  if (request.Has("--root")) return request.Get("--root") + "/quorel2_data/settings";
  return ToolRuntimeRoot() + "/quorel2_data/settings";
}

int RenderSettings(RenderRequest& request) {
  q2::SettingsScreen::Page page = q2::SettingsScreen::Page::kKeys;
  if (request.Has("--page") && !ParsePage(request.Get("--page"), &page)) return 2;
  long cursor = 0;
  if (request.Has("--cursor")) {
    char* end = nullptr;
    cursor = std::strtol(request.Get("--cursor").c_str(), &end, 10);
    if (*end != '\0' || cursor < 0 || cursor > 100) return 2;
  }
  const std::string settings_dir = SettingsDirOf(request);
  if (!std::filesystem::is_directory(settings_dir)) {
    std::fprintf(stderr, "q2tool render: warning: no settings under %s; the defaults are shown\n",
                 settings_dir.c_str());
  }
  q2::SettingsScreen screen(settings_dir, page);
  for (long i = 0; i < cursor; ++i) screen.Key(q2::SettingsScreen::kVkDown, false, 0);
  q2::SettingsSkin skin(request.skin, request.work_dir, request.device);
  ReportSkinLoad(request.skin, skin.common());
  skin.Draw(screen, 0);
  return 0;
}

Q2TOOL_RENDER_SCREEN(settings, "settings",
                     "[--page keys|offsets|sound|display] [--cursor N] [--root DIR]",
                     (std::vector<std::string>{"--page", "--cursor", "--root"}), RenderSettings);

}  // namespace
}  // namespace q2tool
