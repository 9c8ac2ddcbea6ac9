// The package, modes, sounds and skins of modes/ and skin/ behind the scene
// machine's interfaces (app/scene_content.h): what the game plays with.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/scene_content.h"
#include "library/package_file.h"

namespace q2 {

class OggDecoder;
class SoundDevice;

class PackageContentFactory final : public SceneContentFactory {
 public:
  // Sounds are loaded on `sound` (none when null) with `ogg`.
  PackageContentFactory(SoundDevice* sound, const OggDecoder* ogg) : sound_(sound), ogg_(ogg) {}

  std::unique_ptr<ScenePackage> LoadPackage(const std::string& package_path,
                                            const std::string& start_dir,
                                            const WorkFolder& work_dir,
                                            GraphicsDevice* device) override;
  std::unique_ptr<ModeSkins> MakeDirectPlaySkins(const std::string& loading_skin,
                                                 const std::string& result_skin,
                                                 const std::string& play_skin,
                                                 const WorkFolder& work_dir,
                                                 GraphicsDevice* device) override;

 private:
  SoundDevice* sound_;
  const OggDecoder* ogg_;
};

}  // namespace q2
