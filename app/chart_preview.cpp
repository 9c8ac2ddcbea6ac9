/*
 * Picks a chart's preview clip, cuts it to the demo range where that applies, lowers its volume
 * and loops it. Play drops the old sound, asks ChartPreviewFile for a name, decodes that file and
 * hands the samples to a new buffer in sound_. An early return therefore leaves sound_ empty, and
 * playing() reports false.
 */
#include "app/chart_preview.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text_file_buffer.h"
#include "base/text_util.h"
#include "chart/bms_info_data.h"
#include "platform/paths.h"
#include "platform/sound.h"

namespace q2 {

namespace {

// The value of the chart's "#PREVIEW" line (letters in any case), or "".
std::string PreviewLine(const std::string& chart_path) {
  TextFileBuffer lines;
  if (!lines.Load(chart_path)) return "";
  std::string line;
  while (lines.ReadLine(&line)) {
    // Nine is the eight characters of the tag plus the blank that must follow, so line[8] below is
    // in range. A line "#PREVIEWS x" fails on its ninth character.
    if (line.size() < 9) continue;
    std::string head = line.substr(0, 8);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (head != "#PREVIEW" || (line[8] != ' ' && line[8] != '\t')) continue;
    std::string value = line.substr(9);
    const size_t begin = value.find_first_not_of(" \t");
    const size_t end = value.find_last_not_of(" \t");
    // The first matching line decides: if only blanks follow the tag, the result is empty and the
    // caller falls back to the demo file.
    return begin == std::string::npos ? "" : value.substr(begin, end - begin + 1);
  }
  return "";
}

}  // namespace

std::string ChartPreviewFile(const BMSInfoData& info) {
  // A packed chart is not unpacked for this: only its demo file counts.
  if (GetPathExtension(info.bms_filename) != "q2s") {
    std::string preview = PreviewLine(JoinPath(info.bms_directory, info.bms_filename));
    if (!preview.empty()) return preview;
  }
  return info.demo_filename;
}

ChartPreview::ChartPreview() = default;
ChartPreview::~ChartPreview() = default;

bool ChartPreview::Play(SoundDevice* device, const OggDecoder* ogg, const BMSInfoData& info) {
  Stop();
  if (!device) return false;
  const std::string file = ChartPreviewFile(info);
  if (file.empty()) return false;
  // The names inside a chart may use '\' and any letter case.
  std::string name = file;
  std::replace(name.begin(), name.end(), '\\', '/');
  DecodedSound sound;
  if (!DecodeSoundFile(ResolvePath(JoinPath(info.bms_directory, name)), ogg, &sound)) return false;
  // A "#PREVIEW" line naming the same file as the demo compares equal, so the demo range applies
  // to it too.
  const bool from_preview_line = file != info.demo_filename;
  if (!from_preview_line && info.demo_start >= 0) {
    // The demo part: start .. end ms (to the end when there is none).
    const size_t frames = sound.frames();
    // Counts frames, not samples: a start of 1500 ms gives kSoundRate * 3 / 2 frames. A start past
    // the end is held at the sound's length, which the last <= first test turns into no preview.
    const size_t first = std::min(frames, size_t(info.demo_start) * kSoundRate / 1000);
    size_t last = frames;
    if (info.demo_end > info.demo_start) {
      last = std::min(frames, size_t(info.demo_end) * kSoundRate / 1000);
    }
    if (last <= first) return false;
    sound.samples = std::vector<int16_t>(sound.samples.begin() + long(first) * kSoundChannels,
                                         sound.samples.begin() + long(last) * kSoundChannels);
  }
  for (int16_t& s : sound.samples) s = static_cast<int16_t>(float(s) * kVolume);
  sound_ = CreateSoundBuffer(device, std::move(sound));
  if (!sound_) return false;
  sound_->PlayLooping();
  return true;
}

void ChartPreview::Stop() {
  sound_.reset();
}

bool ChartPreview::playing() const {
  return sound_ && sound_->IsPlaying();
}

}  // namespace q2
