// Frame time of the play screen with a 256x256 video in its BGA area beside
// the same screen without it, with the process held to two cores: the dense
// play screen of bench_play_screen drawn at 60 frames a second in real time
// on the software renderer, the video (MPEG-1, 30 frames a second, made
// here with libavcodec) decoding on its own thread and uploaded into its
// streaming texture whenever its frame changes. Prints the work of a frame
// (mean, 95th percentile, worst), frames late for their 60 Hz tick, and the
// decoder thread's CPU time as a share of one core; then the same screens
// drawn back to back without pacing. Rounds alternate between the two.
//
//   bench_video_bga [seconds per round]
#include <SDL.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chart/bms_play_data.h"
#include "platform/graphics.h"
#include "platform/video_clip.h"
#include "platform/video_encode_fixtures.h"
#include "play/play_frame.h"
#include "skin/play_skin.h"
#include "skin/play_skin_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kVideoSide = 256;
constexpr int kVideoFps = 30;
constexpr double kTickMs = 1000.0 / 60;
const q2::Rect kBgaArea{384, 192, 640, 448};  // 256 x 256 on the canvas

constexpr int kSide1Lanes[] = {1, 2, 3, 4, 5};
constexpr int kSide2Lanes[] = {2, 3, 4, 5};
constexpr double kNoteStep = 160;
constexpr int kNotesPerLane = 2000;

void FillChart(q2::BMSPlayData* chart) {
  auto fill = [&](int side, int lane) {
    std::vector<q2::PlayObject>& objects = chart->lane(side, lane).objects;
    for (int i = 0; i < kNotesPerLane; ++i) {
      q2::PlayObject note;
      note.position = i * kNoteStep + lane * 13;
      if (i % 7 == 3) note.end_position = note.position + 2 * kNoteStep - 20;
      objects.push_back(note);
    }
  };
  for (int lane : kSide1Lanes) fill(1, lane);
  for (int lane : kSide2Lanes) fill(2, lane);
  chart->chart_end = kNotesPerLane * kNoteStep;
  chart->bpm_data.items.push_back(q2::BpmEvent{0, 120});
}

void MoveCursors(const q2::BMSPlayData& chart, q2::PlayFrame* frame, double position) {
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < q2::kLaneCount; ++lane) {
      const q2::PlayLane& objects = chart.lane(side, lane);
      q2::PlayLaneFrame& cursors = frame->lanes[size_t(side - 1)][size_t(lane)];
      while (cursors.target_index < objects.count() - 1 &&
             objects.objects[size_t(cursors.target_index)].end_position < position - 400 &&
             objects.objects[size_t(cursors.target_index)].position < position - 400) {
        ++cursors.target_index;
      }
    }
  }
}

struct Scene {
  q2::BMSPlayData chart;
  q2::PlayFrame frame;
  std::unique_ptr<q2::PlaySkin> skin;
};

void PrepareScene(Scene* scene, const std::string& skin_path, q2::GraphicsDevice* device) {
  FillChart(&scene->chart);
  q2::PlayFrame& frame = scene->frame;
  frame.chart = &scene->chart;
  frame.status.title = "VIDEO";
  frame.status.score = 123456;
  frame.status.combo = 321;
  frame.status.last_judge_display = 1;
  frame.status.gauge = 7300;
  frame.events.reserve(8);
  scene->skin = std::make_unique<q2::PlaySkin>(skin_path, "", device);
  scene->skin->SetLaneLists({1, 2, 3, 4, 5}, {2, 3, 4, 5});
  scene->skin->ResetForPlay(3, 0);
  scene->skin->InitBeatSync(0, 1);
}

void ResetCursors(Scene& scene) {
  for (auto& side : scene.frame.lanes) {
    for (q2::PlayLaneFrame& lane : side) lane = q2::PlayLaneFrame{};
  }
}

// One play-screen frame at `ms` of play; the video's frame for that time
// over the BGA area when there is a video.
void DrawFrame(Scene& scene, q2::GraphicsDevice& device, double ms, q2::VideoClip* clip,
               q2::VideoTexture* video) {
  q2::PlayFrame& f = scene.frame;
  f.now_ms = uint32_t(ms);
  f.position = ms * 1.3;
  MoveCursors(scene.chart, &f, f.position);
  f.events.clear();
  const int step = int(ms / 30);
  if (step % 4 == 0) {
    q2::PlayEvent event;
    event.ms = f.now_ms;
    event.type = q2::PlayEventType::kJudgement;
    event.side = 1;
    event.lane = static_cast<int8_t>(kSide1Lanes[(step / 4) % 5]);
    event.value = static_cast<int8_t>(step % 5);
    f.events.push_back(event);
  }
  scene.skin->ApplyFrame(f);
  device.BeginFrame();
  scene.skin->DrawPlayScreen(f);
  if (clip && video->Update(&device, *clip, ms)) {
    q2::Texture& texture = *video->texture();
    device.DrawSprite(texture, nullptr, float(kBgaArea.left), float(kBgaArea.top), q2::kColourWhite,
                      float(kBgaArea.width()) / float(texture.width()),
                      float(kBgaArea.height()) / float(texture.height()));
  }
  device.EndFrame();
}

double ThreadCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 +
         usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;
}

struct Round {
  std::vector<double> work_ms;  // per frame
  int late = 0;                 // frames whose work ran past their tick
  double wall_ms = 0;
  double main_cpu_ms = 0;
  double decoder_cpu_ms = 0;
  int64_t converted = 0, dropped = 0, uploads = 0;
};

// `seconds` of frames at 60 Hz in real time (paced) or back to back.
Round Run(Scene& scene, q2::GraphicsDevice& device, const std::string* video_path, double seconds,
          bool paced) {
  Round round;
  std::unique_ptr<q2::VideoClip> clip;
  q2::VideoTexture video;
  if (video_path) {
    std::string error;
    clip = q2::VideoClip::Open(*video_path, &error);
    if (!clip || !clip->Start()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the ring fills, as at chart load
  }
  ResetCursors(scene);
  const double cpu_start = ThreadCpuMs();
  const auto start = Clock::now();
  const auto stop = start + std::chrono::microseconds(int64_t(seconds * 1e6));
  round.work_ms.reserve(size_t(seconds * 1000));
  for (int i = 0;; ++i) {
    const auto tick = start + std::chrono::microseconds(int64_t(i * kTickMs * 1000));
    if ((paced ? tick : Clock::now()) >= stop) break;
    if (paced) std::this_thread::sleep_until(tick);
    const auto begin = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(begin - start).count();
    DrawFrame(scene, device, ms, clip.get(), &video);
    const auto end = Clock::now();
    round.work_ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    if (paced && end > tick + std::chrono::microseconds(int64_t(kTickMs * 1000))) ++round.late;
  }
  round.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  round.main_cpu_ms = ThreadCpuMs() - cpu_start;
  if (clip) {
    round.decoder_cpu_ms = clip->decoder_cpu_ms();
    round.converted = clip->frames_converted();
    round.dropped = clip->frames_dropped();
    round.uploads = video.uploads();
  }
  return round;
}

void Print(const char* what, std::vector<Round>& rounds, bool paced) {
  std::vector<double> all;
  int late = 0;
  double wall = 0, main_cpu = 0, decoder_cpu = 0;
  int64_t converted = 0, dropped = 0, uploads = 0;
  for (Round& r : rounds) {
    all.insert(all.end(), r.work_ms.begin(), r.work_ms.end());
    late += r.late;
    wall += r.wall_ms;
    main_cpu += r.main_cpu_ms;
    decoder_cpu += r.decoder_cpu_ms;
    converted += r.converted;
    dropped += r.dropped;
    uploads += r.uploads;
  }
  std::sort(all.begin(), all.end());
  double sum = 0;
  for (double v : all) sum += v;
  const double mean = sum / double(all.size());
  std::printf("  %-22s %6.2f ms mean, %6.2f p95, %6.2f worst; ", what, mean,
              all[all.size() * 95 / 100], all.back());
  if (paced) {
    std::printf("%d of %zu late; ", late, all.size());
  } else {
    std::printf("%.0f fps; ", 1000.0 * double(all.size()) / wall);
  }
  std::printf("main thread %.0f %%", 100.0 * main_cpu / wall);
  if (converted > 0) {
    std::printf(
        "; decoder thread %.1f %% of a core (%.2f ms per video frame), %lld converted, "
        "%lld dropped, %lld uploads",
        100.0 * decoder_cpu / wall, decoder_cpu / double(converted + dropped), (long long)converted,
        (long long)dropped, (long long)uploads);
  }
  std::printf("\n");
}

// Holds the process (and the threads it starts) to two of the cores it may
// use. False when it has fewer than two.
bool UseTwoCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return false;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  return sched_setaffinity(0, sizeof two, &two) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 4.0;
  const bool two_cores = UseTwoCores();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("q2bench-video-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string skin_path = (dir / "play.xml").string();
  const std::string video_path = (dir / "bga.mpg").string();
  {
    FILE* f = std::fopen(skin_path.c_str(), "wb");
    if (!f) return 1;
    const std::string xml = q2test::PlaySkinXml(
        "<background><texture_index>1</texture_index><range>0,0,1024,768</range>"
        "<position>0,0</position></background>",
        "<image>background.png</image>");
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
    if (!q2::WritePng(q2test::PlaySkinPicture(), (dir / "play.png").string())) return 1;
    q2::ArgbImage background(q2::kCanvasWidth, q2::kCanvasHeight);
    for (int y = 0; y < background.height; ++y) {
      for (int x = 0; x < background.width; ++x) {
        background.at(x, y) = 0xFF000000u | uint32_t(x / 8) << 16 | uint32_t(y / 6) << 8 | 0x20;
      }
    }
    if (!q2::WritePng(background, (dir / "background.png").string())) return 1;
    // Moving bands and a moving square: every frame differs, as in a real
    // background video; a key frame every half second.
    q2test::VideoEncodeSpec spec;
    spec.width = kVideoSide;
    spec.height = kVideoSide;
    spec.fps = kVideoFps;
    spec.frames = int((seconds + 1) * kVideoFps);
    spec.gop = kVideoFps / 2;
    const bool made = q2test::EncodeVideoFile(video_path, spec, [](int f, int x, int y) {
      const int sx = (f * 5) % kVideoSide, sy = (f * 3) % kVideoSide;
      if (x >= sx && x < sx + 48 && y >= sy && y < sy + 48) return 0xFFFFFFu;
      return uint32_t(((x + f * 4) & 0xFF) << 16 | ((y * 2 + f) & 0xFF) << 8 | ((x ^ y) & 0xFF));
    });
    if (!made) {
      std::fprintf(stderr, "cannot make the video\n");
      return 1;
    }
  }
  auto device = q2::GraphicsDevice::CreateOffscreen();
  if (!device) {
    std::fprintf(stderr, "no software renderer\n");
    return 1;
  }
  Scene scene;
  PrepareScene(&scene, skin_path, device.get());
  std::printf(
      "play screen on the software renderer, %s, %.0f s per round, video %dx%d at %d fps "
      "(%ju bytes)\n",
      two_cores ? "held to 2 cores" : "NOT held to 2 cores (fewer available)", seconds, kVideoSide,
      kVideoSide, kVideoFps, uintmax_t(std::filesystem::file_size(video_path)));
  Run(scene, *device, nullptr, 0.5, false);  // warm up: texts rendered
  for (bool paced : {true, false}) {
    std::vector<Round> without, with;
    for (int r = 0; r < 2; ++r) {
      without.push_back(Run(scene, *device, nullptr, seconds, paced));
      with.push_back(Run(scene, *device, &video_path, seconds, paced));
    }
    std::printf(paced ? "paced at 60 Hz (work per frame):\n" : "back to back (frame time):\n");
    Print("without video", without, paced);
    Print("with a 256x256 video", with, paced);
  }
  scene.skin.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
