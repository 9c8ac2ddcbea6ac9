/*
 * Draws the scanning screen once on an offscreen device and checks it by reading pixels back. A
 * ScanProgress with 10 of 40 charts read goes in; the bar is checked by colour, the texts by
 * counting white pixels.
 */
#include "app/scanning_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "library/library_scan.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/texture_image.h"

namespace q2 {
namespace {

// The right and bottom edges are exclusive, so an empty rectangle gives 0.
int WhitePixels(const ArgbImage& image, const Rect& r) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) count += image.at(x, y) == 0xFFFFFFFFu ? 1 : 0;
  }
  return count;
}

TEST(ScanningScreenTest, TheBarFillsAsTheFoundChartsAreReadAndTheCountsAreWritten) {
  auto device = GraphicsDevice::CreateOffscreen();
  ASSERT_NE(device, nullptr);
  CDXGFont8 font;
  // Without this font the text checks are skipped and the screen is drawn with a null font, so the
  // bar is still tested.
  const bool fonts = !ResolveFontFile("ＭＳ ゴシック").empty();
  if (fonts) {
    font.SetDevice(device.get());
    font.AddFont(12, kFwNormal, false, "ＭＳ ゴシック");
    font.AddFont(18, kFwNormal, false, "ＭＳ ゴシック");
  }
  ScanProgress progress;
  progress.AddFound(40);
  progress.AddRead(10);  // a quarter
  progress.SetFolder("/library/pack/song");
  device->BeginFrame();
  DrawScanningScreen(device.get(), fonts ? &font : nullptr, progress, 0);
  ArgbImage canvas;
  ASSERT_TRUE(device->ReadPixels(&canvas));
  // The two samples lie on either side of the edge of a bar that is one quarter full.
  EXPECT_EQ(canvas.at(212 + 100, 408), 0xFF50A0FFu);  // filled
  EXPECT_EQ(canvas.at(212 + 200, 408), 0xFF303040u);  // not yet
  if (fonts) {
    EXPECT_GT(WhitePixels(canvas, Rect{212, 300, 812, 340}), 0);  // "scanning"
    EXPECT_GT(WhitePixels(canvas, Rect{212, 350, 812, 370}), 0);  // the counts
  }
  font.Release();
}

}  // namespace
}  // namespace q2
