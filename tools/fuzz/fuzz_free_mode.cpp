// Fuzz target: the free mode XML. The input is the XML; the mode is read,
// started, its list built (sources inside the scratch tree), the cursor
// moved, and the mode left and entered again: the second build must list
// the same charts as the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/smart_change_directory.h"
#include "library/bms_hi_score.h"
#include "modes/free_mode.h"
#include "tools/fuzz/mode_fuzz_tree.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return q2fuzz::InitModeTree("free");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ModeTree& tree = q2fuzz::TheModeTree();
  q2fuzz::WriteFile(tree.pkg() / "free.xml",
                    std::string_view(reinterpret_cast<const char*>(data), size));
  q2::SmartChangeDirectory guard;
  if (!q2::ChangeDirectoryStepwise(tree.pkg().string())) return 0;
  q2::FreeMode mode("free.xml", tree.root().string(), tree.work(), tree.pkg().string());
  q2fuzz::ConfineSources(&mode.list);
  int counts[2] = {0, 0};
  for (int& count : counts) {
    mode.Start(nullptr, tree.work());
    mode.list.Build(mode.freemode_dir, tree.work(), tree.dbs().bmsinfo_db, tree.dbs().hiscore_db,
                    q2::kPlayerKey, nullptr, nullptr);
    count = mode.list.Count();
    mode.list.Move(-1);
    mode.list.Move(count + 1);
    mode.End();
    tree.Clean();
  }
  if (counts[0] != counts[1]) std::abort();
  return 0;
}
