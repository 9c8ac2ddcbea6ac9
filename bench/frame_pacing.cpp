// Frame pacing and input stamping of the real main loop on the real window
// path (SDL window, software renderer under the dummy video driver).
//
// While the loop draws the current scene at a frame cap, a second thread
// pushes key changes into SDL's event queue at random times (0.2 to 5 ms
// apart), as the window system delivers them (a change counts as arrived
// when the push has returned); the main loop hands them to
// the input devices (CDirectInput), which stamp each with the millisecond
// clock, and a third thread takes them out of the input queue as the play's
// input thread does. Per run it prints:
//   - the delay from each push to the moment the input layer saw and
//     stamped it (microseconds: p50, p99, max), and how far the stamp (ms)
//     lies after the push time read on the same clock;
//   - frames per second, the time a frame takes to draw (p50, max);
//   - the CPU the main thread and the whole process used, as a share of one
//     core.
// Runs are interleaved (cap at the display's rate, cap at 60, no cap) and
// repeated, so the figures compare side by side.
//
//   bench_frame_pacing [--seconds S] [--rounds N] [--sprites K] [--root DIR]
//
// --sprites K adds K translucent 128x128 pictures to every frame, as a busier
// screen would draw. --root is the directory holding quorel2_data (default:
// the staged runtime tree beside the program, build/.../dist).
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/main_loop.h"
#include "app/resources.h"
#include "app/start_up_scene.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input.h"

namespace {

using SteadyTime = std::chrono::steady_clock;

// The goal for the push-to-stamp delay.
constexpr double kLateUs = 1500;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyTime::now().time_since_epoch())
      .count();
}

int64_t CpuNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
  return values[index];
}

struct Options {
  double seconds = 4;
  int rounds = 2;
  int sprites = 0;
  std::string root;
};

struct RunResult {
  double frames_per_second = 0;
  double passes_per_second = 0;
  std::vector<double> delays_us;           // push to stamp, one per key change
  std::vector<double> stamp_late_ms;       // stamp minus push time on the ms clock
  std::vector<double> frame_us;            // time each paint took
  std::vector<double> sleep_overshoot_us;  // of a 1 ms sleep on another thread
  double main_cpu = 0;                     // share of one core
  double process_cpu = 0;
  size_t lost = 0;           // changes that did not come out of the input queue
  size_t late = 0;           // changes stamped more than kLateUs after their push
  size_t late_in_frame = 0;  // of those, pushed while a frame was drawn
};

// The key changes one run pushes, with the push times, shared with the main
// loop's listener and the consumer.
struct Pushes {
  explicit Pushes(size_t capacity) : push_ns(capacity), push_ms(capacity), seen_ns(capacity) {}
  std::vector<std::atomic<int64_t>> push_ns;
  std::vector<std::atomic<uint32_t>> push_ms;
  std::vector<int64_t> seen_ns;  // main thread only
  std::atomic<size_t> pushed{0};
  size_t seen = 0;  // main thread only
};

RunResult RunOnce(q2::GraphicsDevice& device, q2::Texture* extra, int sprites, double max_fps,
                  double seconds) {
  q2::MainLoop loop;
  q2::StartUpScreen splash;
  loop.SetFrameRateCap(max_fps);

  const size_t capacity = size_t(seconds * 1000 / 0.2) + 16;
  Pushes pushes(capacity);
  q2::CDirectInput input;
  input.Init();

  loop.SetEventListener([&](const SDL_Event& event) {
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && !event.key.repeat &&
        pushes.seen < capacity) {
      pushes.seen_ns[pushes.seen++] = NowNs();
    }
    input.OnSdlEvent(event);
  });

  std::vector<double> frame_us;
  std::vector<int64_t> frame_start_ns;
  frame_us.reserve(size_t(seconds * 2000) + 16);
  frame_start_ns.reserve(size_t(seconds * 2000) + 16);
  // The first frame loads the splash picture; pushing starts after it.
  std::atomic<bool> first_frame_done{false};
  loop.SetPaintHandler([&](q2::GraphicsDevice& d) {
    if (!first_frame_done) {
      splash.Paint(d, nullptr);
      first_frame_done = true;
      return;
    }
    const int64_t start = NowNs();
    frame_start_ns.push_back(start);
    if (sprites == 0 || !extra) {
      splash.Paint(d, nullptr);  // what the game draws now
    } else {
      d.BeginFrame();
      for (int i = 0; i < sprites; ++i) {
        d.DrawSprite(*extra, nullptr, float((i * 37) % 900), float((i * 53) % 640));
      }
      d.EndFrame();
    }
    frame_us.push_back(double(NowNs() - start) / 1000);
  });

  // The consumer: takes the stamped changes out as the play's input thread.
  std::atomic<bool> consuming{true};
  std::vector<uint32_t> stamps;
  stamps.reserve(capacity);
  std::thread consumer([&] {
    q2::InputChange change;
    for (;;) {
      const bool more = consuming.load();
      while (input.NextChange(&change)) stamps.push_back(change.ms);
      if (!more) break;
      q2::SleepMs(1);
    }
  });

  // How late a 1 ms sleep of a thread wakes on this machine now: the
  // scheduling delay that any thread waiting for input also meets.
  std::atomic<bool> probing{true};
  std::vector<double> overshoot_us;
  overshoot_us.reserve(capacity);
  std::thread probe([&] {
    while (probing.load()) {
      const int64_t before = NowNs();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      overshoot_us.push_back(double(NowNs() - before - 1000000) / 1000);
    }
  });

  // The window system: key changes at random times, then the quit request.
  std::thread pusher([&] {
    while (!first_frame_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> gap_us(200, 5000);
    const int64_t end = NowNs() + int64_t(seconds * 1e9);
    bool down = true;
    for (size_t i = 0; i < capacity && NowNs() < end; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(gap_us(random)));
      SDL_Event event{};
      event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.scancode = SDL_SCANCODE_A;
      event.key.keysym.sym = SDLK_F13;  // no virtual key: the game's handler ignores it
      down = !down;
      // The change counts as arrived once it is in SDL's queue: a push held
      // up on a busy machine is not the loop's delay.
      pushes.push_ms[i] = q2::TimeGetTime();
      pushes.push_ns[i] = NowNs();
      SDL_PushEvent(&event);
      pushes.push_ns[i] = NowNs();
      pushes.pushed = i + 1;
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });

  const int64_t wall_start = NowNs();
  const int64_t main_start = CpuNs(CLOCK_THREAD_CPUTIME_ID);
  const int64_t process_start = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
  loop.Run(device, q2::ProcessClock());
  const double main_cpu_ns = double(CpuNs(CLOCK_THREAD_CPUTIME_ID) - main_start);
  pusher.join();
  // Events left in SDL's queue after the quit are not part of the run.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  consuming = false;
  consumer.join();
  probing = false;
  probe.join();
  const double wall_ns = double(NowNs() - wall_start);
  const double process_cpu_ns = double(CpuNs(CLOCK_PROCESS_CPUTIME_ID) - process_start);

  RunResult result;
  result.frames_per_second = double(loop.stats().frames) / (wall_ns / 1e9);
  result.passes_per_second = double(loop.stats().passes) / (wall_ns / 1e9);
  result.main_cpu = main_cpu_ns / wall_ns;
  result.process_cpu = process_cpu_ns / wall_ns;
  result.frame_us = std::move(frame_us);
  result.sleep_overshoot_us = std::move(overshoot_us);
  const size_t seen = std::min(pushes.seen, pushes.pushed.load());
  for (size_t i = 0; i < seen; ++i) {
    const int64_t pushed_at = pushes.push_ns[i].load();
    // Seen while the push was returning: no delay.
    const double delay_us = std::max(0.0, double(pushes.seen_ns[i] - pushed_at) / 1000);
    result.delays_us.push_back(delay_us);
    if (delay_us <= kLateUs) continue;
    ++result.late;
    // Did it arrive while a frame was being drawn?
    auto next = std::upper_bound(frame_start_ns.begin(), frame_start_ns.end(), pushed_at);
    if (next != frame_start_ns.begin()) {
      const size_t frame = size_t(next - frame_start_ns.begin()) - 1;
      if (double(pushed_at - frame_start_ns[frame]) / 1000 < result.frame_us[frame]) {
        ++result.late_in_frame;
      }
    }
  }
  const size_t stamped = std::min(stamps.size(), seen);
  for (size_t i = 0; i < stamped; ++i) {
    result.stamp_late_ms.push_back(double(int32_t(stamps[i] - pushes.push_ms[i].load())));
  }
  result.lost = seen - stamped;

  return result;
}

struct Config {
  std::string name;
  double max_fps;
  RunResult total;
};

void Append(RunResult* total, const RunResult& run, int rounds) {
  total->frames_per_second += run.frames_per_second / rounds;
  total->passes_per_second += run.passes_per_second / rounds;
  total->main_cpu += run.main_cpu / rounds;
  total->process_cpu += run.process_cpu / rounds;
  total->lost += run.lost;
  total->late += run.late;
  total->late_in_frame += run.late_in_frame;
  for (auto [to, from] : {std::pair{&total->delays_us, &run.delays_us},
                          {&total->stamp_late_ms, &run.stamp_late_ms},
                          {&total->frame_us, &run.frame_us},
                          {&total->sleep_overshoot_us, &run.sleep_overshoot_us}}) {
    to->insert(to->end(), from->begin(), from->end());
  }
}

std::string DefaultRoot(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = argv0;
  return (exe.parent_path() / "dist").string();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.root = DefaultRoot(argv[0]);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds") {
      options.seconds = std::max(0.5, std::atof(argv[i + 1]));
    } else if (flag == "--rounds") {
      options.rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (flag == "--sprites") {
      options.sprites = std::max(0, std::atoi(argv[i + 1]));
    } else if (flag == "--root") {
      options.root = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--rounds N] [--sprites K] [--root DIR]\n",
                   argv[0]);
      return 2;
    }
  }
  if (chdir(options.root.c_str()) != 0) {
    std::fprintf(stderr, "note: %s not found; the splash picture may be missing\n",
                 options.root.c_str());
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("Quorel 2 beta", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       q2::kCanvasWidth, q2::kCanvasHeight, SDL_WINDOW_SHOWN);
  std::unique_ptr<q2::GraphicsDevice> device;
  if (!window || !q2::InitDirect3D(window, &device)) {
    std::fprintf(stderr, "no window or renderer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(device->renderer(), &info);

  std::unique_ptr<q2::Texture> extra;
  if (options.sprites > 0) {
    q2::ArgbImage image(128, 128);
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) {
        image.at(x, y) = uint32_t((x + y) & 0xFF) << 24 | uint32_t(x * 2) << 16 | 0x4080;
      }
    }
    extra = q2::CreateTextureFromImage(device.get(), image);
  }
  std::unique_ptr<q2::Texture> splash_probe;
  const bool splash =
      q2::LoadResourceTexture(device.get(), q2::kResourceSplash, &splash_probe) == 0;
  splash_probe.reset();

  const int refresh = q2::DisplayRefreshRate(window);
  const double display_cap = q2::FrameRateCapFor(0, refresh);
  std::vector<Config> configs = {
      {"cap " + std::to_string(int(display_cap)) + " (display default)", display_cap, {}},
      {"cap 60", 60, {}},
      {"no cap (a frame every pass)", 0, {}},
  };
  std::printf("video driver %s, renderer %s, display refresh %d Hz; frame: %s\n",
              SDL_GetCurrentVideoDriver(), info.name ? info.name : "?", refresh,
              options.sprites > 0 ? (std::to_string(options.sprites) + " sprites").c_str()
                                  : (splash ? "the start-up scene (1024x768 splash)"
                                            : "the start-up scene (no splash picture found)"));
  std::printf("%d rounds of %.1f s per configuration, interleaved\n\n", options.rounds,
              options.seconds);
  for (int round = 0; round < options.rounds; ++round) {
    for (Config& config : configs) {
      Append(&config.total,
             RunOnce(*device, extra.get(), options.sprites, config.max_fps, options.seconds),
             options.rounds);
    }
  }

  std::printf("%-32s %7s %7s | %28s | %15s | %13s | %9s\n", "", "fps", "passes",
              "push->stamp us p50/p99/max", "stamp-push ms", "frame us", "CPU main/");
  std::printf("%-32s %7s %7s | %28s | %15s | %13s | %9s\n", "", "", "/s", "", "p99/max", "p50/max",
              "process");
  for (const Config& config : configs) {
    const RunResult& r = config.total;
    std::printf(
        "%-32s %7.1f %7.0f | %8.0f %8.0f %10.0f | %7.0f %7.0f | %6.0f %6.0f | %3.0f%% %3.0f%%"
        "   (%zu changes",
        config.name.c_str(), r.frames_per_second, r.passes_per_second, Percentile(r.delays_us, 0.5),
        Percentile(r.delays_us, 0.99), Percentile(r.delays_us, 1.0),
        Percentile(r.stamp_late_ms, 0.99), Percentile(r.stamp_late_ms, 1.0),
        Percentile(r.frame_us, 0.5), Percentile(r.frame_us, 1.0), 100 * r.main_cpu,
        100 * r.process_cpu, r.delays_us.size());
    if (r.late) {
      std::printf(", %zu over %.1f ms, %zu of them pushed during a frame", r.late, kLateUs / 1000,
                  r.late_in_frame);
    }
    if (r.lost) std::printf(", %zu not stamped", r.lost);
    std::printf(")\n");
    std::printf("%-32s a 1 ms sleep on another thread woke late by p99 %.0f us, max %.0f us\n", "",
                Percentile(r.sleep_overshoot_us, 0.99), Percentile(r.sleep_overshoot_us, 1.0));
  }
  device.reset();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
