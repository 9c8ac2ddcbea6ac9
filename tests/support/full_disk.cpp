/*
 * Passes SQLite's file calls through to the default file layer, except that writes and truncations
 * first go through a growth check. SetDiskFull installs the layer once and then only swaps the
 * shared prefix. The prefix is looked up again on every write and truncation, so a change also
 * reaches files that are already open through the layer. Open records the real file and the path
 * that the later calls depend on.
 */
#include "tests/support/full_disk.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace q2test {
namespace {

// Guards g_prefix only. The two VFS variables are set once in Install, before SQLite can call
// Open.
std::mutex g_mutex;
std::string g_prefix;
sqlite3_vfs* g_real = nullptr;
// SQLite keeps a pointer to a registered VFS, so this must live as long as the process.
sqlite3_vfs g_vfs;

bool UnderFullDisk(const char* path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The match is on plain characters, so a prefix that is a database path also covers its -journal
  // and -wal files. Files without a name never match.
  return path && !g_prefix.empty() && std::strncmp(path, g_prefix.c_str(), g_prefix.size()) == 0;
}

// The file as this layer holds it: the real file follows in the same block.
struct File {
  // Must stay the first member: SQLite only knows a sqlite3_file pointer, and the casts back to
  // File rely on both having the same address.
  sqlite3_file base;
  sqlite3_file* real;
  char* path;
};

sqlite3_file* Real(sqlite3_file* f) {
  return reinterpret_cast<File*>(f)->real;
}

// `new_end` is the size the file would need. With 4096 bytes present, 1024 bytes at offset 3072
// end at 4096 and pass; one byte further counts as growth. A size that cannot be read counts as
// growth too.
bool Grows(sqlite3_file* f, sqlite3_int64 new_end) {
  if (!UnderFullDisk(reinterpret_cast<File*>(f)->path)) return false;
  sqlite3_int64 size = 0;
  if (Real(f)->pMethods->xFileSize(Real(f), &size) != SQLITE_OK) return true;
  return new_end > size;
}

int Close(sqlite3_file* f) {
  const int rc = Real(f)->pMethods->xClose(Real(f));
  // Only the path copy is this layer's to free; SQLite releases the block that holds both files.
  sqlite3_free(reinterpret_cast<File*>(f)->path);
  return rc;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  // Checked before anything is passed on, so a refused write leaves the file untouched instead of
  // half written.
  if (Grows(f, offset + amount)) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Grows(f, size)) return SQLITE_FULL;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int delete_flag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), delete_flag);
}
// No memory-mapped reads: every page goes through Read and Write.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  // Success with a null page tells SQLite that nothing is mapped, and it falls back to xRead.
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) {
  return SQLITE_OK;
}

// The entries follow the field order of sqlite3_io_methods. Version 3 is what makes SQLite look at
// the shared-memory and fetch entries.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  File* file = reinterpret_cast<File*>(f);
  // The real file starts right behind this struct, in the extra room that Install asks for through
  // szOsFile.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->path = name ? sqlite3_mprintf("%s", name) : nullptr;
  // Null methods tell SQLite that there is nothing to close. After a failed open Close is
  // therefore not called, and the path has to be freed here.
  file->base.pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, file->real, flags, out_flags);
  if (rc == SQLITE_OK && file->real->pMethods) {
    file->base.pMethods = &kMethods;
  } else {
    sqlite3_free(file->path);
    file->path = nullptr;
  }
  return rc;
}

void Install() {
  // The default VFS is registered during initialization, so the lookup below depends on it.
  sqlite3_initialize();
  g_real = sqlite3_vfs_find(nullptr);
  // Copying the whole struct keeps the real functions for deleting, access checks and time; only
  // opening is replaced.
  g_vfs = *g_real;
  g_vfs.zName = "q2test-full-disk";
  g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
  g_vfs.pNext = nullptr;
  g_vfs.xOpen = Open;
  sqlite3_vfs_register(&g_vfs, 1);
}

}  // namespace

void SetDiskFull(const std::string& prefix) {
  static std::once_flag installed;
  std::call_once(installed, Install);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_prefix = prefix;
}

}  // namespace q2test
