#include "library/package_file.h"

#include "archive/archive_writer.h"
#include "archive/zip_extend_archiver.h"
#include "library/system_settings.h"

namespace q2 {

namespace ravo {

ArchiveKeys SystemArchiveKeys() {
  const SecretSettings& secrets = Secrets();
  return MakeArchiveKeys(secrets.archive_key_text, secrets.archive_pass_word);
}

ArchiveSecrets SystemArchiveSecrets() {
  const SecretSettings& secrets = Secrets();
  ArchiveSecrets made = MakeArchiveSecrets(secrets.archive_key_text, secrets.archive_pass_word);
  made.max_total_bytes = secrets.archive_max_total_bytes;
  made.max_ratio = secrets.archive_max_ratio;
  return made;
}

bool PackArchive(const std::string& out_path, const std::vector<std::string>& inputs, bool plain,
                 std::string* error) {
  return PackArchive(out_path, inputs, plain ? ArchiveSecrets() : SystemArchiveSecrets(), error);
}

}  // namespace ravo

std::string ExtractPackageFile(const std::string& archive_path, const std::string& destination,
                               size_t* skipped) {
  return ExtractPackageFile(archive_path, destination, ravo::SystemArchiveSecrets(), skipped);
}

}  // namespace q2
