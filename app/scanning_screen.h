// The screen shown while a chart list is built in the background: "scanning"
// with the number of charts found and read so far and the folder being
// read, over a progress bar. Main thread; draws nothing without a device.
#pragma once

#include <cstdint>

namespace q2 {

class CDXGFont8;
class GraphicsDevice;
class ScanProgress;

void DrawScanningScreen(GraphicsDevice* device, CDXGFont8* font, const ScanProgress& progress,
                        uint32_t now_ms);

}  // namespace q2
