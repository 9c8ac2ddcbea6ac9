// Fuzz target: the package archive reader. Each input unpacks into a fresh
// scratch directory, once through ExtractPackageFile (system keys) and once
// through a plain ZipExtendArchiver, with the process's current directory
// moved into the scratch tree; afterwards every path in the tree must lie
// under the destination (or be the archive itself, or the empty current
// directory). The scratch tree is removed after each input.
//
// The first byte selects the input form: even = the rest is the archive
// file; odd = the rest is a small program for ArchiveWriter (directories,
// files with any names, encrypted with the system keys or plain), whose
// archive is then mutated at positions the program names, so that the
// index and data of valid archives are fuzzed below their encryption.
//
// Seeds: run with Q2_FUZZ_SEEDS=<directory> to write archives made by the
// writer (plain and encrypted) and writer programs there (the program exits).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "archive/archive_writer.h"
#include "archive/zip_extend_archiver.h"
#include "library/package_file.h"
#include "library/system_settings.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Text(size_t limit) {
    size_t n = Byte() % (limit + 1);
    std::string out;
    while (n-- > 0 && !done()) out.push_back(char(Byte()));
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Builds the archive a writer program describes; false when the writer
// refuses it.
bool BuildArchive(const uint8_t* data, size_t size, std::string* archive) {
  Reader in(data, size);
  const bool encrypted = (in.Byte() & 1) != 0;
  q2::ravo::ArchiveWriter writer =
      encrypted ? q2::ravo::ArchiveWriter(q2::ravo::ArchiveKeysOf(q2::SecretSettings()),
                                          q2::SecretSettings().archive_pass_word)
                : q2::ravo::ArchiveWriter();
  struct Mutation {
    uint16_t position;
    uint8_t value;
  };
  std::vector<Mutation> mutations;
  int ops = 0;
  while (!in.done() && ops++ < 64) {
    switch (in.Byte() % 4) {
      case 0:
        writer.EnterDirectory(in.Text(24));
        break;
      case 1:
        writer.LeaveDirectory();
        break;
      case 2: {
        std::string name = in.Text(24);
        writer.AddFile(name, in.Text(200));
        break;
      }
      default: {
        uint16_t position = uint16_t(in.Byte() | (in.Byte() << 8));
        mutations.push_back({position, in.Byte()});
        break;
      }
    }
  }
  std::string error;
  if (!writer.Finish(archive, &error)) return false;
  for (const Mutation& m : mutations) {
    if (!archive->empty()) (*archive)[m.position % archive->size()] = char(m.value);
  }
  return true;
}

// Every path under `root` must be `root`/in.q2s, the empty current
// directory, the destination or inside it.
void CheckTree(const fs::path& root, const fs::path& destination, const fs::path& cwd) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (p == root / "in.q2s" || p == destination || p == cwd) continue;
    const std::string text = p.string();
    const std::string prefix = destination.string() + "/";
    if (text.compare(0, prefix.size(), prefix) == 0) {
      if (it->is_symlink()) __builtin_trap();  // members are plain files only
      continue;
    }
    __builtin_trap();  // written outside the destination
  }
}

fs::path Base() {
  static const fs::path base =
      fs::temp_directory_path() / ("q2fuzz_archive_" + std::to_string(getpid()));
  return base;
}

void WriteSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  int n = 0;
  auto put = [&](const std::string& bytes) {
    WriteFile(dir / ("seed_" + std::to_string(n++)), bytes);
  };
  for (bool encrypted : {false, true}) {
    q2::ravo::ArchiveWriter writer =
        encrypted ? q2::ravo::ArchiveWriter(q2::ravo::ArchiveKeysOf(q2::SecretSettings()),
                                            q2::SecretSettings().archive_pass_word)
                  : q2::ravo::ArchiveWriter();
    writer.EnterDirectory("wav");
    writer.AddFile("a.wav", std::string(300, 'a'));
    writer.EnterDirectory("sub");
    writer.AddFile("b.bmp", "BM0123456789");
    writer.LeaveDirectory();
    writer.LeaveDirectory();
    writer.AddFile("song.bms", "#TITLE x\n#00111:01\n");
    std::string archive, error;
    if (writer.Finish(&archive, &error)) put(std::string(1, '\0') + archive);
  }
  // Writer programs: plain and encrypted, a directory, files, a hostile name.
  const std::string program = std::string(
                                  "\x00\x03wav\x02\x05"
                                  "a.wav\x04"
                                  "abcd\x01",
                                  16) +
                              std::string(
                                  "\x02\x03"
                                  "../\x02xy\x02\x08"
                                  "main.bms\x03#A\n",
                                  19);
  put(std::string(1, '\x01') + std::string(1, '\x00') + program.substr(1));
  put(std::string(1, '\x01') + std::string(1, '\x01') + program.substr(1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("Q2_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  // The scratch tree of the last input goes when the fuzzer stops (the path
  // is made first, so that it outlives the handler).
  Base();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(Base(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string archive;
  if ((data[0] & 1) == 0) {
    archive.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else if (!BuildArchive(data + 1, size - 1, &archive)) {
    return 0;
  }
  const fs::path root = Base() / "case";
  const fs::path destination = root / "dest";
  const fs::path cwd = root / "cwd";
  std::error_code ec;
  fs::remove_all(Base(), ec);
  fs::create_directories(destination);
  fs::create_directories(cwd);
  WriteFile(root / "in.q2s", archive);
  const fs::path previous = fs::current_path();
  fs::current_path(cwd);

  const std::string result =
      q2::ExtractPackageFile((root / "in.q2s").string(), destination.string());
  if (result.compare(0, destination.string().size(), destination.string()) != 0) __builtin_trap();
  CheckTree(root, destination, cwd);
  if (!fs::is_empty(cwd)) __builtin_trap();

  fs::remove_all(destination, ec);
  fs::create_directories(destination);
  q2::ravo::ZipExtendArchiver plain;
  plain.Extract((root / "in.q2s").string(), 1 + data[0] % 64, destination.string());
  CheckTree(root, destination, cwd);
  if (!fs::is_empty(cwd)) __builtin_trap();
  // Base() itself may hold only the case directory.
  for (const auto& entry : fs::directory_iterator(Base())) {
    if (entry.path() != root) __builtin_trap();
  }

  fs::current_path(previous);
  fs::remove_all(Base(), ec);
  return 0;
}
