// The executable's resources: pictures made by the content tool and staged
// beside the executable in "quorel2_data/resource" (relative to the program
// directory, which is the current directory while the game runs):
//   100.png  the window icon
//   101.bmp  the 640x480 option-panel picture
//   102.bmp  the 1024x768 splash picture
#pragma once

#include <memory>
#include <string>

#include "platform/graphics.h"

namespace q2 {

constexpr int kResourceIcon = 100;
constexpr int kResourceOptionPanel = 101;
constexpr int kResourceSplash = 102;

// The file of resource `id` ("" for an unknown id).
std::string ResourcePath(int id);

// The resource as a texture, with the texture parameters of every caller
// (image size, 32-bit). LoadTexture's result codes.
int LoadResourceTexture(GraphicsDevice* device, int id, std::unique_ptr<Texture>* texture);

}  // namespace q2
