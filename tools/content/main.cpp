// q2content DIST_DIR: makes every content file of the runtime tree (data root
// folders, settings, pictures, skins, sounds, the default package) under
// DIST_DIR. All content is generated here from code; nothing is copied in.
// With Q2CONTENT_TIMES set in the environment, each generator's time goes to
// standard error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/content/generator.h"

namespace q2content {

static std::vector<Generator>& Registry() {
  static std::vector<Generator> generators;
  return generators;
}

bool RegisterGenerator(const Generator& generator) {
  Registry().push_back(generator);
  return true;
}

const std::vector<Generator>& Generators() {
  return Registry();
}

bool WriteContentFile(const std::string& dist_dir, const std::string& relative,
                      const std::string& bytes) {
  std::filesystem::path path = std::filesystem::path(dist_dir) / relative;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == bytes) return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The folders of the data root exist even when nothing is written to them.
static bool MakeDataRoot(const std::string& dist_dir) {
  std::error_code ec;
  for (const char* dir : {"quorel2_data/data", "quorel2_data/work", "quorel2_data/skin",
                          "quorel2_data/settings/input", "quorel2_data/dll"}) {
    std::filesystem::create_directories(std::filesystem::path(dist_dir) / dir, ec);
    if (ec) return false;
  }
  return true;
}
Q2CONTENT_GENERATOR(data_root, MakeDataRoot);

}  // namespace q2content

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: q2content DIST_DIR\n");
    return 2;
  }
  std::string dist_dir = argv[1];
  // The generators write disjoint files, so they run side by side.
  const auto& generators = q2content::Generators();
  std::vector<char> ok(generators.size(), 0);
  std::vector<double> ms(generators.size(), 0);
  {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < generators.size(); ++i) {
      threads.emplace_back([&, i] {
        const auto start = std::chrono::steady_clock::now();
        ok[i] = generators[i].run(dist_dir);
        ms[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
      });
    }
    for (std::thread& t : threads) t.join();
  }
  int failures = 0;
  for (size_t i = 0; i < generators.size(); ++i) {
    if (std::getenv("Q2CONTENT_TIMES"))
      std::fprintf(stderr, "%s: %.0f ms\n", generators[i].name, ms[i]);
    if (!ok[i]) {
      std::fprintf(stderr, "q2content: %s failed\n", generators[i].name);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
