// Fuzz target: the presses-file parser of headless play.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "play/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<q2::ScriptedKeyChange> changes;
  std::string error;
  if (ParseKeyScript(text, &changes, &error)) {
    for (size_t i = 1; i < changes.size(); ++i) {
      // The contract: in time order, lanes and sides in range.
      if (changes[i].chart_ms < changes[i - 1].chart_ms) __builtin_trap();
    }
    for (const q2::ScriptedKeyChange& c : changes) {
      if ((c.side != 1 && c.side != 2) || c.lane < 0 || c.lane > 35) __builtin_trap();
    }
  } else if (error.empty() || !changes.empty()) {
    __builtin_trap();
  }
  return 0;
}
