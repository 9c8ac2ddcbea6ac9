// The preview sound of the chart the select screen rests on: the chart's
// "#PREVIEW" file, or else its "#DEMOFILE" (between the "#DEMO" start and
// end, in ms, when they are given), played quietly and looped until the
// cursor moves. Main thread; the sound is decoded when it starts (a short
// clip, read once per rest).
#pragma once

#include <memory>
#include <string>

namespace q2 {

class BMSInfoData;
class OggDecoder;
class SoundBuffer;
class SoundDevice;

// The preview file of a chart, relative to its directory ("" when none):
// the "#PREVIEW" line of the chart file, else its demo file.
std::string ChartPreviewFile(const BMSInfoData& info);

class ChartPreview {
 public:
  ChartPreview();
  ~ChartPreview();
  ChartPreview(const ChartPreview&) = delete;
  ChartPreview& operator=(const ChartPreview&) = delete;

  // Plays the preview of `info` (stopping the one before); false when the
  // chart has none or it cannot be read. A null device plays nothing.
  bool Play(SoundDevice* device, const OggDecoder* ogg, const BMSInfoData& info);
  void Stop();
  bool playing() const;

  // Loudness of the preview against the chart's own level.
  static constexpr float kVolume = 0.35f;

 private:
  std::unique_ptr<SoundBuffer> sound_;
};

}  // namespace q2
