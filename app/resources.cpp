/*
 * Maps resource ids to fixed relative paths and loads them as textures; an unknown id gives an
 * empty path, which becomes kD3DErrInvalidCall before LoadTexture is reached.
 */
#include "app/resources.h"

namespace q2 {

std::string ResourcePath(int id) {
  switch (id) {
    case kResourceIcon:
      return "quorel2_data/resource/100.png";
    case kResourceOptionPanel:
      return "quorel2_data/resource/101.bmp";
    case kResourceSplash:
      return "quorel2_data/resource/102.bmp";
    default:
      return {};
  }
}

int LoadResourceTexture(GraphicsDevice* device, int id, std::unique_ptr<Texture>* texture) {
  const std::string path = ResourcePath(id);
  if (path.empty()) return kD3DErrInvalidCall;
  return LoadTexture(device, path, texture);
}

}  // namespace q2
