// Whole-file reads of outside files (charts, presses, conditions, chart
// lists, XML, settings, skins, images, sounds) with a stated size bound.
//
// Only a regular file is read: a FIFO, a device (/dev/zero), a socket or a
// directory fails at once, never blocks and never reads without end. The file
// is opened without blocking, so a FIFO named where a chart is expected does
// not hang the caller. Thread-safe (keeps no state).
#pragma once

#include <cstddef>
#include <string>

namespace q2 {

// Size bounds of the files the system reads whole, in bytes.
inline constexpr size_t kMaxChartFileBytes = 256u << 20;
inline constexpr size_t kMaxPressesFileBytes = 64u << 20;
inline constexpr size_t kMaxConditionsFileBytes = 1u << 20;
inline constexpr size_t kMaxListFileBytes = 16u << 20;
inline constexpr size_t kMaxXmlFileBytes = 16u << 20;
inline constexpr size_t kMaxImageFileBytes = 256u << 20;
inline constexpr size_t kMaxSoundFileBytes = 512u << 20;

enum class FileReadStatus {
  kRead,
  kNotFound,    // no such file (or a path component is missing)
  kNotRegular,  // a FIFO, device, socket or directory
  kTooLarge,    // more than the bound
  kFailed,      // open or read failed otherwise (permissions, I/O error)
};

// Reads all of `path` into `bytes` when it is a regular file of at most
// `limit` bytes; `bytes` is empty on any failure.
FileReadStatus ReadRegularFile(const std::string& path, size_t limit, std::string* bytes);

// A one-line text for a failed read: "cannot read <path>: not a regular
// file", "cannot read <path>: larger than 16 MiB", ...
std::string FileReadMessage(const std::string& path, FileReadStatus status, size_t limit);

// True when `path` names a regular file (following links); a FIFO or device
// is not one. Never blocks.
bool IsRegularFile(const std::string& path);

}  // namespace q2
