#include "app/scanning_screen.h"

#include <algorithm>
#include <string>

#include "library/library_scan.h"
#include "platform/font.h"
#include "platform/graphics.h"

namespace q2 {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFFA0A0A0;
constexpr uint32_t kBarBack = 0xFF303040;
constexpr uint32_t kBar = 0xFF50A0FF;

// The last `width` bytes of a long path, so that the folder's own name shows.
std::string Tail(const std::string& path, size_t width) {
  if (path.size() <= width) return path;
  size_t cut = path.size() - width;
  const size_t slash = path.find('/', cut);
  if (slash != std::string::npos && slash + 1 < path.size()) cut = slash;
  return "..." + path.substr(cut);
}

}  // namespace

void DrawScanningScreen(GraphicsDevice* device, CDXGFont8* font, const ScanProgress& progress,
                        uint32_t now_ms) {
  if (!device) return;
  const int64_t found = progress.found();
  const int64_t read = progress.read();
  device->Clear(0xFF000000);
  // The bar fills as the found charts are read; while the walk goes on it
  // is only as sure as the count so far.
  const Rect back{212, 400, 812, 416};
  device->FillRect(back, kBarBack);
  if (found > 0) {
    const int64_t filled = std::min<int64_t>(read, found) * back.width() / found;
    device->FillRect(Rect{back.left, back.top, back.left + static_cast<int>(filled), back.bottom},
                     kBar);
  }
  if (!font) return;
  const std::string dots(static_cast<size_t>(now_ms / 400 % 4), '.');
  font->Begin();
  font->Draw(1, 212, 300, 812, 340, kDtScreenFormat, kWhite, "scanning" + dots);
  font->DrawFormat(0, 212, 350, 812, 370, kDtScreenFormat, kWhite,
                   "charts found: %lld   read: %lld", static_cast<long long>(found),
                   static_cast<long long>(read));
  font->Draw(0, 212, 430, 1012, 450, kDtScreenFormat, kGrey, Tail(progress.folder(), 90));
  font->Draw(0, 212, 700, 812, 720, kDtScreenFormat, kGrey, "Esc: stop and go back");
  font->End();
}

}  // namespace q2
