#include <SDL.h>

#include "platform/graphics.h"

namespace q2 {

Texture::Texture(SDL_Texture* texture, int width, int height)
    : texture_(texture), width_(width), height_(height) {}

Texture::~Texture() {
  if (texture_) SDL_DestroyTexture(texture_);
}

}  // namespace q2
