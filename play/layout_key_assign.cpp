/*
 * Fills a fresh assignment for each layout and stores it even after a failed read, so no earlier
 * codes remain.
 */
#include "play/layout_key_assign.h"

namespace q2 {

int LayoutKeyAssign::Load(const std::string& input_dir) {
  std::string dir = input_dir;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  int read = 0;
  for (GameLayout layout : AllGameLayouts()) {
    PlayKeyAssign keys;
    if (keys.Load(dir + GameLayoutKeyFile(layout))) ++read;
    For(layout) = keys;
  }
  return read;
}

}  // namespace q2
