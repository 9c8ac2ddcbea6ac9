// Packed files read and written with the system's archive settings
// (SecretSettings, library/system_settings.h), passed as values. The archive
// layer itself takes its keys as arguments; these are the forms the game, the
// tool and the library use.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/zip_extend_archiver.h"
#include "library/system_settings.h"

namespace q2 {

// The work directory packed skins and mode files are unpacked into, with the
// secret settings that read them. Made from a bare path, it reads with the
// built-in values.
struct WorkFolder {
  WorkFolder(const std::string& folder_path) : path(folder_path) {}  // NOLINT: implicit
  WorkFolder(const char* folder_path) : path(folder_path) {}         // NOLINT: implicit
  WorkFolder(const std::string& folder_path, const SecretSettings& folder_secrets)
      : path(folder_path), secrets(folder_secrets) {}

  std::string path;
  SecretSettings secrets;
};

namespace ravo {

// The archive keys of `secrets`.
ArchiveKeys ArchiveKeysOf(const SecretSettings& secrets);

// The archive keys, pass word and bounds of `secrets`.
ArchiveSecrets ArchiveSecretsOf(const SecretSettings& secrets);

}  // namespace ravo

// ExtractPackageFile into `work.path` with the archive settings of
// `work.secrets`.
std::string ExtractPackageFile(const std::string& archive_path, const WorkFolder& work,
                               size_t* skipped = nullptr);

}  // namespace q2
