// Frame rate of the play screen: a dense chart (300+ notes on screen over
// all nine lanes, long notes, mines, explosions, key beams, judgement,
// combo and score numbers, texts) over a full-canvas background picture,
// drawn frame after frame while the play
// position moves. Prints frames per second on the software renderer and,
// when an OpenGL renderer can be made (SDL's "offscreen" video driver, or
// the display), on OpenGL; and the share of a software frame spent in the
// system's own code (the same frames drawn through the null device, which
// skips only SDL's work), and the cost of taking the frame from the play,
// measured side by side in one run.
//
// Then, on two cores, the same screen with a 256 x 256 video in the BGA
// area (decoded on its own thread as the play shows it, the chart time
// running in real time) beside the screen without one: the frame times
// and the decoder thread's CPU.
//
//   bench_play_screen [frames]
#include <SDL.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "chart/bms_play_data.h"
#include "platform/graphics.h"
#include "platform/video_clip.h"
#include "platform/video_fixtures.h"
#include "play/bms_play_status.h"
#include "play/play_context.h"
#include "play/play_frame.h"
#include "skin/play_skin.h"
#include "skin/play_skin_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide1Lanes[] = {1, 2, 3, 4, 5};
constexpr int kSide2Lanes[] = {2, 3, 4, 5};
constexpr double kNoteStep = 160;  // ticks between notes of a lane
constexpr int kNotesPerLane = 2000;

// Nine lanes of notes 160 ticks apart (6000 visible ticks: about 37 per
// lane on screen), every seventh a long note, a mine lane on side 2.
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
  for (int i = 0; i < kNotesPerLane; ++i) {
    q2::MineObject mine;
    mine.position = i * 480 + 77;
    chart->mine_lane(2, 3).mines.push_back(mine);
  }
  chart->chart_end = kNotesPerLane * kNoteStep;
  chart->bpm_data.items.push_back(q2::BpmEvent{0, 120});
  chart->texts = {"", "曲の途中のテキスト"};
  chart->c99_text.items.push_back(q2::TextEvent{0, 1});
}

// Moves the frame's lane cursors as the play engine would: past notes go
// behind.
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
      const q2::MineLane& mines = chart.mine_lane(side, lane);
      while (cursors.mine_index < mines.count() &&
             mines.mines[size_t(cursors.mine_index)].position < position - 200) {
        ++cursors.mine_index;
      }
    }
  }
}

struct Scene {
  q2::BMSPlayData chart;
  q2::PlayFrame frame;
  std::unique_ptr<q2::PlaySkin> skin;
  int on_screen = 0;       // notes in the band in the first frame
  bool real_time = false;  // chart time follows the clock (the BGA's video)
  Clock::time_point started = Clock::now();
};

void PrepareScene(Scene* scene, const std::string& skin_path, q2::GraphicsDevice* device) {
  FillChart(&scene->chart);
  q2::PlayFrame& frame = scene->frame;
  frame.chart = &scene->chart;
  frame.text_cursor = 1;
  frame.status.title = "\x8B\xC8\x96\xBC";  // CP932 title
  frame.status.artist = "아티스트";
  frame.status.genre = "GENRE";
  frame.status.score = 123456;
  frame.status.max_combo = 321;
  frame.status.combo = 321;
  frame.status.last_judge_display = 1;
  frame.status.gauge = 7300;
  frame.events.reserve(8);
  scene->skin = std::make_unique<q2::PlaySkin>(skin_path, "", device);
  scene->skin->SetLaneLists({1, 2, 3, 4, 5}, {2, 3, 4, 5});
  scene->skin->ResetForPlay(3, 0);
  scene->skin->InitBeatSync(0, 1);
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < q2::kLaneCount; ++lane) {
      for (const q2::PlayObject& note : scene->chart.lane(side, lane).objects) {
        scene->on_screen += note.position >= 0 && note.position <= 5500;
      }
    }
  }
}

// One frame at `frame`: events, animation tick, cursors, draw.
void Frame(Scene& scene, q2::GraphicsDevice& device, int frame, bool present) {
  q2::PlayFrame& f = scene.frame;
  f.now_ms = uint32_t(frame) * 7;
  f.position = frame * 9.0;
  if (scene.real_time) {
    f.chart_ms = std::chrono::duration<double, std::milli>(Clock::now() - scene.started).count();
  }
  MoveCursors(scene.chart, &f, f.position);
  f.events.clear();
  if (frame % 4 == 0) {
    auto add = [&](q2::PlayEventType type, int side, int lane, int value) {
      q2::PlayEvent event;
      event.ms = f.now_ms;
      event.type = type;
      event.side = static_cast<int8_t>(side);
      event.lane = static_cast<int8_t>(lane);
      event.value = static_cast<int8_t>(value);
      f.events.push_back(event);
    };
    const int lane = kSide1Lanes[(frame / 4) % 5];
    add(q2::PlayEventType::kJudgement, 1, lane, frame % 5);
    add(q2::PlayEventType::kKeyBeam, 1, lane, (frame / 4) % 2 == 0);
    add(q2::PlayEventType::kJudgement, 2, kSide2Lanes[(frame / 4) % 4], 0);
  }
  scene.skin->ApplyFrame(f);
  if (present) device.BeginFrame();
  scene.skin->DrawPlayScreen(f);
  if (present) device.EndFrame();
}

void ResetCursors(Scene& scene) {
  for (auto& side : scene.frame.lanes) {
    for (q2::PlayLaneFrame& lane : side) lane = q2::PlayLaneFrame{};
  }
}

double TimeFrames(Scene& scene, q2::GraphicsDevice& device, int frames, bool present) {
  ResetCursors(scene);
  scene.started = Clock::now();
  const auto start = Clock::now();
  for (int f = 0; f < frames; ++f) Frame(scene, device, f, present);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

// The screen with and without a 256 x 256 video BGA, on two cores.
void VideoRound(const std::filesystem::path& dir, int frames) {
  cpu_set_t all;
  CPU_ZERO(&all);
  if (sched_getaffinity(0, sizeof all, &all) != 0) return;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  // Ten seconds at 25 frames a second, every frame another colour.
  std::vector<uint32_t> colours;
  for (int i = 0; i < 250; ++i) colours.push_back(uint32_t(i * 0x010305) & 0xFFFFFF);
  const std::string video = (dir / "movie.mpg").string();
  if (!q2test::WriteSolidColourVideo(video, colours, 256, 25)) {
    std::printf("video BGA: cannot make the video\n");
    return;
  }
  const std::string skin_path = (dir / "play_bga.xml").string();
  {
    FILE* f = std::fopen(skin_path.c_str(), "wb");
    if (!f) return;
    const std::string xml = q2test::PlaySkinXml(
        "<background><texture_index>1</texture_index><range>0,0,1024,768</range>"
        "<position>0,0</position></background><bga><range>700,300,956,556</range></bga>",
        "<image>background.png</image>");
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
  }
  if (sched_setaffinity(0, sizeof two, &two) != 0) {
    std::printf("video BGA: cannot keep to two cores\n");
    return;
  }
  auto device = q2::GraphicsDevice::CreateOffscreen();
  if (!device) return;
  Scene plain, with_video;
  PrepareScene(&plain, skin_path, device.get());
  PrepareScene(&with_video, skin_path, device.get());
  plain.real_time = with_video.real_time = true;
  q2::BMSPlayData& chart = with_video.chart;
  chart.bga.pictures.resize(2);
  chart.bga.pictures[1].file = video;
  chart.bga.base.push_back(q2::BgaEvent{0, 1});
  chart.bga_media.Start(chart.bga, true);
  chart.bga_media.Finish(device.get());
  if (chart.bga_media.loaded_videos() != 1) {
    std::printf("video BGA: the video does not open\n");
    sched_setaffinity(0, sizeof all, &all);
    return;
  }
  const int rounds = 5;
  double plain_ms = 0, video_ms = 0, wall_ms = 0;
  TimeFrames(plain, *device, frames / 4, true);
  for (int r = 0; r < rounds; ++r) {
    plain_ms += TimeFrames(plain, *device, frames, true);
    // Each round plays the video from its start: the player lets go of
    // it first, then it is opened again.
    with_video.skin->ResetForPlay(3, 0);
    if (r > 0) {
      chart.bga_media.Start(chart.bga, true);
      chart.bga_media.Finish(device.get());
    }
    const auto start = Clock::now();
    video_ms += TimeFrames(with_video, *device, frames, true);
    wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  const q2::BgaResource* resource = chart.bga_media.resource(1);
  const double cpu_ms = with_video.skin->bga_player().decoder_cpu_ms();
  const double last_round_ms = wall_ms;
  std::printf("two cores, 256x256 video BGA: %.2f ms per frame against %.2f without (%.2fx)\n",
              video_ms / rounds, plain_ms / rounds, (video_ms / rounds) / (plain_ms / rounds));
  if (resource && resource->video) {
    std::printf(
        "video decoder thread: %.1f ms CPU over the last %.0f ms round (%.1f %% of a core), "
        "%lld frames converted, %lld dropped\n",
        cpu_ms, last_round_ms, 100.0 * cpu_ms / last_round_ms,
        static_cast<long long>(resource->video->frames_converted()),
        static_cast<long long>(resource->video->frames_dropped()));
  }
  with_video.skin.reset();
  plain.skin.reset();
  sched_setaffinity(0, sizeof all, &all);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("q2bench-play-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string skin_path = (dir / "play.xml").string();
  {
    FILE* f = std::fopen(skin_path.c_str(), "wb");
    if (!f) return 1;
    // As a real skin: a full-canvas background picture under everything.
    const std::string xml = q2test::PlaySkinXml(
        "<background><texture_index>1</texture_index><range>0,0,1024,768</range>"
        "<position>0,0</position></background>"
        "<text_bmsgenre><position_range>700,190,1000,220</position_range></text_bmsgenre>"
        "<difficulty_image_hyper><animation_index>9</animation_index><position>0,40</position>"
        "<enable_base_offset>true</enable_base_offset></difficulty_image_hyper>",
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
  }

  auto software = q2::GraphicsDevice::CreateOffscreen();
  if (!software) {
    std::fprintf(stderr, "no software renderer\n");
    return 1;
  }
  Scene scene;
  PrepareScene(&scene, skin_path, software.get());
  std::printf("play screen: %d notes on screen, 9 lanes, %d frames per round\n", scene.on_screen,
              frames);

  q2::GraphicsDevice null_device;
  TimeFrames(scene, *software, frames / 4, true);  // warm up: texts rendered
  double software_ms = 0, own_ms = 0;
  const int rounds = 5;
  for (int r = 0; r < rounds; ++r) {
    software_ms += TimeFrames(scene, *software, frames, true);
    scene.skin->common().SetDrawDevice(&null_device);
    own_ms += TimeFrames(scene, null_device, frames, false);
    scene.skin->common().SetDrawDevice(software.get());
  }
  software_ms /= rounds;
  own_ms /= rounds;
  std::printf("software renderer: %.2f ms per frame, %.0f fps\n", software_ms,
              1000.0 / software_ms);
  std::printf("own code (null device): %.3f ms per frame, %.1f %% of a software frame\n", own_ms,
              100.0 * own_ms / software_ms);

  // Taking the frame from the play of this chart (every judged state, the
  // status, the lane cursors), as the main thread does under the play lock.
  {
    q2::BMSPlayStatus status;
    q2::PlayContext play;
    play.Reset(&scene.chart, &status);
    q2::PlayFrame taken;
    play.TakeFrame(0, 0, &taken);
    const int takes = frames * rounds;
    const auto start = Clock::now();
    for (int i = 0; i < takes; ++i) play.TakeFrame(uint32_t(i), uint32_t(i), &taken);
    const double take_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / takes;
    std::printf("taking a frame (%zu judged states): %.4f ms, %.2f %% of a software frame\n",
                taken.judged.size(), take_ms, 100.0 * take_ms / software_ms);
  }

  // OpenGL: a hidden window on the display, or SDL's offscreen EGL driver.
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, q2::kCanvasWidth, q2::kCanvasHeight,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    std::unique_ptr<q2::GraphicsDevice> gl;
    SDL_RendererInfo info{};
    if (window && q2::InitDirect3D(window, &gl) &&
        SDL_GetRendererInfo(gl->renderer(), &info) == 0 && std::string(info.name) != "software") {
      Scene gl_scene;
      PrepareScene(&gl_scene, skin_path, gl.get());
      TimeFrames(gl_scene, *gl, frames / 4, true);
      double gl_ms = 0;
      for (int r = 0; r < rounds; ++r) gl_ms += TimeFrames(gl_scene, *gl, frames, true);
      gl_ms /= rounds;
      std::printf("%s renderer: %.2f ms per frame, %.0f fps (%.1fx the software rate)\n", info.name,
                  gl_ms, 1000.0 / gl_ms, software_ms / gl_ms);
      gl_scene.skin.reset();
    } else {
      std::printf("OpenGL renderer: not available (%s)\n", SDL_GetError());
    }
    gl.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else {
    std::printf("OpenGL renderer: not available (%s)\n", SDL_GetError());
  }
  scene.skin.reset();
  VideoRound(dir, frames);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
