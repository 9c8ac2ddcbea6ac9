// The scratch tree the package, mode and chart-list fuzz targets read their
// inputs in: a package folder with two small charts, a chart list naming
// them, a work directory and the three databases. Made once per process
// and removed when the fuzzer stops; what an input writes is removed after
// it.
//
// Chart sources that an input names outside the tree (absolute paths, "..")
// are dropped before a list is built, so that an input cannot make the
// fuzzer search the whole machine; the readers themselves are exercised on
// the texts as written.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha1.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "play/bms_play_status.h"

namespace q2fuzz {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ModeTree {
 public:
  explicit ModeTree(const std::string& name)
      : root_(fs::temp_directory_path() / ("q2fuzz-" + name + "-" + std::to_string(::getpid()))) {
    fs::create_directories(root_ / "work");
    WriteFile(pkg() / "charts/a.bms", "#TITLE a\r\n#PLAYLEVEL 1\r\n#BPM 120\r\n#00111:01\r\n");
    WriteFile(pkg() / "charts/sub/b.bme",
              "#TITLE b\r\n#PLAYLEVEL 4\r\n#BPM 150\r\n#00112:0101\r\n");
    WriteFile(pkg() / "list.xml",
              "<bmslist><bms><file>charts/a.bms</file></bms>"
              "<bms><file>charts/sub/b.bme</file><condition target=\"charts/a.bms\">"
              "<target_result>clear</target_result></condition></bms></bmslist>");
    databases_.Open(root_.string());
    // A cleared best play of chart a, for the conditions that test it.
    q2::BMSPlayStatus play;
    play.result = 4;
    play.score = 150000;
    play.notes_count = 1;
    play.max_combo = 1;
    play.judge_count[0] = 1;
    play.play_rate = 10000;
    q2::BMSHiScore best;
    best.Save(play, databases_.hiscore_db, q2::SecretSettings(),
              q2::Sha1OfFile((pkg() / "charts/a.bms").string()), q2::kPlayerKey);
  }
  ~ModeTree() {
    databases_.Close();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root() const { return root_; }
  fs::path pkg() const { return root_ / "pkg"; }
  std::string work() const { return (root_ / "work").string(); }
  q2::DatabaseSet& dbs() { return databases_; }

  // Empties the work directory (archives an input named unpack there).
  void Clean() {
    std::error_code ec;
    fs::remove_all(root_ / "work", ec);
    fs::create_directories(root_ / "work", ec);
  }

 private:
  fs::path root_;
  q2::DatabaseSet databases_;
};

// Whether a chart source text stays inside the tree.
// The one tree of a target process. InitModeTree, called from the target's
// LLVMFuzzerInitialize, makes it under `name` and removes it at exit;
// TheModeTree is that tree.
inline ModeTree*& ModeTreeSlot() {
  static ModeTree* tree = nullptr;
  return tree;
}
inline int InitModeTree(const std::string& name) {
  ModeTreeSlot() = new ModeTree(name);
  std::atexit([] {
    delete ModeTreeSlot();
    ModeTreeSlot() = nullptr;
  });
  return 0;
}
inline ModeTree& TheModeTree() {
  return *ModeTreeSlot();
}

inline bool StaysInside(const std::string& text) {
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) return false;
  return text.find("..") == std::string::npos;
}

inline void ConfineSources(q2::BMSInfoList* list) {
  std::vector<std::string> dirs, files;
  for (const std::string& d : list->search_dirs) {
    if (StaysInside(d)) dirs.push_back(d);
  }
  for (const std::string& f : list->list_files) {
    if (StaysInside(f)) files.push_back(f);
  }
  list->search_dirs = dirs;
  list->list_files = files;
}

// Reads little values from the front of an input.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Int(int modulo) { return modulo > 0 ? Next() % modulo : 0; }
  std::string_view Rest() const {
    return std::string_view(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace q2fuzz
