/*
 * Turns the archive texts and bounds of a SecretSettings into the values the archive layer takes
 * as arguments, and unpacks a package with them.
 */
#include "library/package_file.h"

#include "archive/zip_extend_archiver.h"
#include "library/system_settings.h"

namespace q2 {

namespace ravo {

ArchiveKeys ArchiveKeysOf(const SecretSettings& secrets) {
  return MakeArchiveKeys(secrets.archive_key_text, secrets.archive_pass_word);
}

ArchiveSecrets ArchiveSecretsOf(const SecretSettings& secrets) {
  ArchiveSecrets made = MakeArchiveSecrets(secrets.archive_key_text, secrets.archive_pass_word);
  // MakeArchiveSecrets is given only the two texts, so the unpacking bounds of the settings are
  // put in here.
  made.max_total_bytes = secrets.archive_max_total_bytes;
  made.max_ratio = secrets.archive_max_ratio;
  return made;
}

}  // namespace ravo

std::string ExtractPackageFile(const std::string& archive_path, const WorkFolder& work,
                               size_t* skipped) {
  return ExtractPackageFile(archive_path, work.path, ravo::ArchiveSecretsOf(work.secrets), skipped);
}

}  // namespace q2
