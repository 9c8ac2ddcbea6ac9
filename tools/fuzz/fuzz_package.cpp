// Fuzz target: the package XML with its modes. The input is up to three
// files separated by NUL bytes: "package.xml", then "standard.xml" and
// "free.xml" beside it (which a package names to be read). The package is
// loaded, its menu moved both ways, and its modes started and left. The
// menu cursor must always be on an item that exists (settings included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/smart_change_directory.h"
#include "modes/package.h"
#include "tools/fuzz/mode_fuzz_tree.h"

namespace {

void CheckCursor(const q2::Package& package) {
  const int c = package.menu_cursor;
  if (c < 0 || c > q2::kMenuSettings) std::abort();
  if (c == q2::kMenuStandard && !package.standard) std::abort();
  if (c == q2::kMenuFreeMode && !package.free_mode) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return q2fuzz::InitModeTree("package");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  q2fuzz::ModeTree& tree = q2fuzz::TheModeTree();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const char* const kNames[] = {"package.xml", "standard.xml", "free.xml"};
  for (const char* name : kNames) {
    const size_t nul = rest.find('\0');
    q2fuzz::WriteFile(tree.pkg() / name, rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  q2::SmartChangeDirectory guard;
  if (!q2::ChangeDirectoryStepwise(tree.root().string())) return 0;
  q2::Package package;
  package.Load("pkg/package.xml", tree.root().string(), tree.work(), nullptr);
  CheckCursor(package);
  for (int i = 0; i < 4; ++i) {
    package.MenuNext();
    CheckCursor(package);
  }
  for (int i = 0; i < 4; ++i) {
    package.MenuPrevious();
    CheckCursor(package);
  }
  if (package.standard) {
    package.standard->Start(nullptr, tree.work());
    package.standard->GetCourseStatus();
    package.standard->Advance(nullptr);
    package.standard->ComputeTotals();
    package.standard->End();
  }
  if (package.free_mode) {
    package.free_mode->Start(nullptr, tree.work());
    package.free_mode->End();
  }
  package.Release();
  tree.Clean();
  return 0;
}
