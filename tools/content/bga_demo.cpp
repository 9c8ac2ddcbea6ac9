// The BGA demonstration charts under "Paper Parade 3/demo" (played directly,
// not listed by the free mode): a chart text whose background animation
// uses pictures on the base and the layer, a crop, a poor picture and a
// video, and a bmson chart with pictures and one phrase sliced by its notes.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/texture_image.h"
#include "platform/video_fixtures.h"
#include "tools/content/audio.h"
#include "tools/content/generator.h"
#include "tools/content/package_layout.h"

namespace q2content {
namespace {

constexpr int kSide = 256;

uint32_t Hue(double h) {
  auto channel = [h](double offset) {
    const double v = 0.5 + 0.5 * std::cos(2 * M_PI * (h + offset));
    return static_cast<uint32_t>(std::lround(40 + 200 * v));
  };
  return 0xFF000000u | channel(0) << 16 | channel(1.0 / 3) << 8 | channel(2.0 / 3);
}

// Rings around the centre, in the hue of picture `n`, with `n` dots.
q2::ArgbImage RingPicture(int n) {
  q2::ArgbImage image(kSide, kSide, 0xFF101018);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double r = std::hypot(x - 127.5, y - 127.5);
      if (static_cast<int>(r / 16) % 2 == 0) image.at(x, y) = Hue(n * 0.23 + r / 400);
    }
  }
  for (int d = 0; d < n; ++d) {
    for (int y = 16; y < 32; ++y) {
      for (int x = 16 + d * 24; x < 32 + d * 24; ++x) image.at(x, y) = 0xFFFFFFFF;
    }
  }
  return image;
}

// Black (transparent on the layer) with a white diagonal band.
q2::ArgbImage LayerPicture() {
  q2::ArgbImage image(kSide, kSide, 0xFF000000);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (std::abs(x - y) < 12) image.at(x, y) = 0xFFFFFFFF;
    }
  }
  return image;
}

// A red cross on dark grey.
q2::ArgbImage PoorPicture() {
  q2::ArgbImage image(kSide, kSide, 0xFF202020);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (std::abs(x - y) < 16 || std::abs(x + y - kSide) < 16) image.at(x, y) = 0xFFE02020;
    }
  }
  return image;
}

std::string Measure(int measure, const char* channel, const std::string& data) {
  char head[16];
  std::snprintf(head, sizeof head, "#%03d%s:", measure, channel);
  return head + data + "\n";
}

// 120 BPM, two seconds a measure: a picture a measure, the layer over the
// third, a crop in the fourth, the video from the fifth to the seventh.
std::string DemoChart() {
  std::string text =
      "#PLAYER 1\n#GENRE DEMO\n#TITLE BGA demo\n#ARTIST Quorel 2\n#BPM 120\n#PLAYLEVEL 1\n"
      "#RANK 3\n#TOTAL 200\n#DIFFICULTY 1\n#POORBGA 0\n#BACKBMP back.png\n#WAV01 click.wav\n"
      "#BMP01 ring_1.png\n#BMP02 ring_2.png\n#BMP03 ring_3.png\n#BMP04 ring_4.png\n"
      "#BMP05 layer.png\n#BMP06 poor.png\n#BMP07 movie.mpg\n#BGA08 02 64 64 192 192 64 64\n\n";
  const char* const base[] = {"01", "02", "03", "08", "07", "", "", "04"};
  const char* const lanes[] = {"11", "12", "13", "14", "15"};
  text += Measure(1, "06", "06");
  text += Measure(3, "07", "05");
  for (int m = 0; m < 8; ++m) {
    if (*base[m]) text += Measure(m + 1, "04", base[m]);
    for (int beat = 0; beat < 4; ++beat) {
      std::string slots(8, '0');
      slots[size_t(beat) * 2] = '0';
      slots[size_t(beat) * 2 + 1] = '1';
      text += Measure(m + 1, lanes[(m * 4 + beat) % 5], slots);
    }
  }
  return text;
}

// Four measures at 120 BPM; one phrase of eight bell notes, a quarter note
// each, sliced by eight notes that continue it.
std::string DemoBmson() {
  std::string notes;
  for (int i = 0; i < 8; ++i) {
    if (i) notes += ",";
    notes += "{\"x\":" + std::to_string(1 + i % 5) + ",\"y\":" + std::to_string(960 + i * 240) +
             ",\"l\":0,\"c\":" + (i == 0 ? "false" : "true") + "}";
  }
  std::string clicks;
  for (int i = 0; i < 8; ++i) {
    if (i) clicks += ",";
    clicks += "{\"x\":0,\"y\":" + std::to_string(960 + i * 240) + ",\"l\":0,\"c\":false}";
  }
  return "{\n\"version\":\"1.0.0\",\n\"info\":{\"title\":\"bmson demo\",\"artist\":\"Quorel 2\","
         "\"genre\":\"DEMO\",\"chart_name\":\"NORMAL\",\"level\":1,\"init_bpm\":120,"
         "\"judge_rank\":100,\"total\":100,\"mode_hint\":\"beat-7k\",\"resolution\":240},\n"
         "\"lines\":[{\"y\":0},{\"y\":960},{\"y\":1920},{\"y\":2880},{\"y\":3840}],\n"
         "\"bpm_events\":[],\"stop_events\":[],\n\"sound_channels\":[\n"
         "{\"name\":\"phrase.wav\",\"notes\":[" +
         notes + "]},\n{\"name\":\"click.wav\",\"notes\":[" + clicks +
         "]}],\n"
         "\"bga\":{\"bga_header\":[{\"id\":1,\"name\":\"ring_1.png\"},{\"id\":2,\"name\":"
         "\"ring_2.png\"},{\"id\":3,\"name\":\"ring_3.png\"},{\"id\":4,\"name\":\"layer.png\"}],"
         "\"bga_events\":[{\"y\":0,\"id\":1},{\"y\":960,\"id\":2},{\"y\":1920,\"id\":3}],"
         "\"layer_events\":[{\"y\":2880,\"id\":4}],\"poor_events\":[]}\n}\n";
}

bool MakeBgaDemo(const std::string& dist_dir) {
  const std::string folder = std::string(kPackageDir) + "/demo/bga/";
  bool ok = true;
  for (int n = 1; n <= 4; ++n) {
    ok = ok && WriteContentFile(dist_dir, folder + "ring_" + std::to_string(n) + ".png",
                                q2::EncodePng(RingPicture(n)));
  }
  q2::ArgbImage back(640, 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) back.at(x, y) = Hue((x + y) / 1120.0 + 0.5);
  }
  ok = ok && WriteContentFile(dist_dir, folder + "back.png", q2::EncodePng(back)) &&
       WriteContentFile(dist_dir, folder + "layer.png", q2::EncodePng(LayerPicture())) &&
       WriteContentFile(dist_dir, folder + "poor.png", q2::EncodePng(PoorPicture()));
  Samples click = RenderHat(0.7, false);
  Normalise(&click, 0.5);
  Samples phrase;
  const int melody[] = {72, 76, 79, 84, 79, 76, 74, 71};
  for (int i = 0; i < 8; ++i) MixInto(&phrase, RenderBell(melody[i], 0.6, 0.7), size_t(i) * 22050);
  Normalise(&phrase, 0.6);
  ok = ok && WriteContentFile(dist_dir, folder + "click.wav", EncodeWav(click)) &&
       WriteContentFile(dist_dir, folder + "phrase.wav", EncodeWav(phrase)) &&
       WriteContentFile(dist_dir, folder + "bga_demo.bms", DemoChart()) &&
       WriteContentFile(dist_dir, folder + "bmson_demo.bmson", DemoBmson());
  // Six seconds at 25 frames a second, the hue turning.
  std::vector<uint32_t> colours;
  for (int i = 0; i < 150; ++i) colours.push_back(Hue(i / 150.0) & 0xFFFFFF);
  // Encoded through a scratch file, so that an unchanged video is not
  // written again.
  std::error_code ec;
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path(ec) /
      ("q2content-movie-" + std::to_string(static_cast<long>(getpid())) + ".mpg");
  if (!ok || ec || !q2test::WriteSolidColourVideo(scratch.string(), colours, kSide, 25)) {
    return false;
  }
  std::ifstream in(scratch, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(scratch, ec);
  return !bytes.empty() && WriteContentFile(dist_dir, folder + "movie.mpg", bytes);
}

}  // namespace

Q2CONTENT_GENERATOR(bga_demo, MakeBgaDemo);

}  // namespace q2content
