// Packed files read and written with the system's archive settings in force
// (Secrets(), library/system_settings.h). The archive layer itself takes its
// keys as arguments; these are the forms the game, the tool and the library
// use.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace q2 {

namespace ravo {

// The archive keys of the settings in force.
ArchiveKeys SystemArchiveKeys();

// The archive keys and pass word of the settings in force.
ArchiveSecrets SystemArchiveSecrets();

// PackArchive encrypted with the settings in force, or plain when `plain`.
bool PackArchive(const std::string& out_path, const std::vector<std::string>& inputs, bool plain,
                 std::string* error);

}  // namespace ravo

// ExtractPackageFile with the settings in force.
std::string ExtractPackageFile(const std::string& archive_path, const std::string& destination,
                               size_t* skipped = nullptr);

}  // namespace q2
