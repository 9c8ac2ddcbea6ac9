#include "library/chart_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/text_util.h"
#include "platform/threads.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// Extensions of chart files, in the order a folder's files are listed.
const char* const kChartExtensions[] = {"bms", "bme", "bml", "pms", "q2s", "bmson"};

// Whether the process may read the file `name` of the folder `fd`, whose
// status is `st`, as access(R_OK) answers: for a file of the process's own
// user its owner bits say it (an access list keeps them as the owner's
// entry), which spares a second look-up of the name; anything else asks.
// (The super-user may read its own file without the bit: such a file is
// then taken as changed and read again, which gives the same row.)
// `user` is getuid().
bool MayRead(const struct stat& st, uid_t user, int fd, const char* name) {
  if (st.st_uid == user) return (st.st_mode & S_IRUSR) != 0;
  return faccessat(fd, name, R_OK, 0) == 0;
}

struct FolderKey {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderKey&) const = default;
};

struct FolderKeyHash {
  size_t operator()(const FolderKey& key) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(key.inode) * 31 +
                                 static_cast<uint64_t>(key.device));
  }
};

struct Subfolder {
  std::string name;
  FolderKey key;
  bool operator<(const Subfolder& o) const { return name < o.name; }
};

struct FoundChart {
  int extension;
  std::string name;
  FileIdentity identity;
  bool readable;
  bool operator<(const FoundChart& o) const {
    return extension != o.extension ? extension < o.extension : name < o.name;
  }
};

// One folder (by device and inode) as a reader found it.
struct Folder {
  std::string path;  // the path it was first offered by
  bool opened = false;
  std::vector<Subfolder> subfolders;  // sorted
  std::vector<FoundChart> charts;     // sorted
};

// Reads every folder offered to it, and the folders found in those, on a
// few threads; each folder once, whichever path reaches it first.
class FolderReaders {
 public:
  FolderReaders(ScanProgress* progress) : progress_(progress), user_(getuid()) {}

  void Offer(const FolderKey& key, std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [it, added] = folders_.try_emplace(key);
    if (!added) return;
    it->second = std::make_unique<Folder>();
    it->second->path = std::move(path);
    queue_.push_back(it->second.get());
    changed_.notify_one();
  }

  // Returns once every folder offered is read (or the walk is cancelled).
  void Run(int threads) {
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
      try {
        helpers.push_back(StartThread([this] { ReadUntilDone(); }));
      } catch (const std::system_error&) {
        break;  // the threads running do it all
      }
    }
    ReadUntilDone();
    for (std::thread& helper : helpers) helper.join();
  }

  // After Run.
  const Folder* Find(const FolderKey& key) const {
    auto it = folders_.find(key);
    return it == folders_.end() ? nullptr : it->second.get();
  }

 private:
  bool Cancelled() const { return progress_ && progress_->cancelled(); }

  void ReadUntilDone() {
    for (;;) {
      Folder* folder = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || busy_ == 0; });
        if (queue_.empty()) return;  // nothing left, and nobody reading
        folder = queue_.back();
        queue_.pop_back();
        ++busy_;
      }
      if (!Cancelled()) Read(folder);
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0 && queue_.empty()) changed_.notify_all();
    }
  }

  void Read(Folder* folder) {
    DIR* dir = opendir(folder->path.c_str());
    if (!dir) return;
    folder->opened = true;
    if (progress_) progress_->SetFolder(folder->path);
    const int fd = dirfd(dir);
    while (dirent* e = readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      // Only folders and chart files are looked at closer; the many other
      // files of a song folder (sounds, images) are passed by their type.
      const int extension = ChartExtensionIndex(name);
      if (e->d_type == DT_REG && extension < 0) continue;
      if (e->d_type != DT_REG && e->d_type != DT_DIR && e->d_type != DT_LNK &&
          e->d_type != DT_UNKNOWN) {
        continue;
      }
      struct stat st;
      if (fstatat(fd, e->d_name, &st, 0) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (name[0] == '.') continue;
        const FolderKey key{st.st_dev, st.st_ino};
        folder->subfolders.push_back(Subfolder{std::string(name), key});
        Offer(key, JoinPath(folder->path, name));
      } else if (S_ISREG(st.st_mode) && extension >= 0) {
        FileIdentity identity;
        identity.size = static_cast<int64_t>(st.st_size);
        identity.modified_ns =
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        identity.inode = static_cast<int64_t>(st.st_ino);
        identity.device = static_cast<int64_t>(st.st_dev);
        folder->charts.push_back(
            FoundChart{extension, std::string(name), identity, MayRead(st, user_, fd, e->d_name)});
      }
    }
    closedir(dir);
    std::sort(folder->subfolders.begin(), folder->subfolders.end());
    std::sort(folder->charts.begin(), folder->charts.end());
    if (progress_) progress_->AddFound(static_cast<int64_t>(folder->charts.size()));
  }

  ScanProgress* const progress_;
  const uid_t user_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<FolderKey, std::unique_ptr<Folder>, FolderKeyHash> folders_;
  std::vector<Folder*> queue_;  // offered, not yet taken by a reader
  int busy_ = 0;                // readers reading a folder
};

// The charts of the folder `key`, reached by `path`, and of its subfolders,
// in list order, as one thread walking depth first lists them.
void ListFolder(const FolderReaders& readers, const std::string& path, const FolderKey& key,
                std::unordered_set<FolderKey, FolderKeyHash>* visited,
                std::vector<ChartSource>* out) {
  if (!visited->insert(key).second) return;
  const Folder* folder = readers.Find(key);
  if (!folder || !folder->opened) return;
  DebugTrace("BMSInfoList::Search(%s)\n", path.c_str());
  for (const Subfolder& subfolder : folder->subfolders) {
    ListFolder(readers, JoinPath(path, subfolder.name), subfolder.key, visited, out);
  }
  for (const FoundChart& chart : folder->charts) {
    out->push_back(ChartSource{path, path, chart.name, true, chart.identity, chart.readable});
  }
}

}  // namespace

int ChartExtensionIndex(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return -1;
  const std::string_view extension = name.substr(dot + 1);
  for (int i = 0; i < static_cast<int>(std::size(kChartExtensions)); ++i) {
    const std::string_view wanted = kChartExtensions[i];
    if (extension.size() != wanted.size()) continue;
    size_t k = 0;
    while (k < wanted.size() &&
           std::tolower(static_cast<unsigned char>(extension[k])) == wanted[k]) {
      ++k;
    }
    if (k == wanted.size()) return i;
  }
  return -1;
}

void WalkChartFolder(const std::string& directory, int threads, ScanProgress* progress,
                     std::vector<ChartSource>* out) {
  if (progress && progress->cancelled()) return;
  struct stat st;
  if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  const FolderKey root{st.st_dev, st.st_ino};
  FolderReaders readers(progress);
  readers.Offer(root, directory);
  readers.Run(std::max(threads, 1));
  std::unordered_set<FolderKey, FolderKeyHash> visited;
  ListFolder(readers, directory, root, &visited, out);
}

}  // namespace q2
