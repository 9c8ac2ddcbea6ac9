/*
 * Turns ArgbImage pixels into static SDL textures and refreshes them in place. Creation allocates
 * the texture, uploads the pixels, then sets the scale and blend modes; an update rewrites the
 * pixels of an existing texture of equal size. Both set the opaque flag from the pixels just
 * uploaded.
 */
#include <SDL.h>

#include "platform/graphics.h"
#include "platform/trace.h"

namespace q2 {

Texture::Texture(SDL_Texture* texture, int width, int height)
    : texture_(texture), width_(width), height_(height) {}

Texture::~Texture() {
  if (texture_) SDL_DestroyTexture(texture_);
}

std::unique_ptr<Texture> CreateTextureFromImage(GraphicsDevice* device, const ArgbImage& image) {
  // SDL is given only a pointer and a pitch, so a pixel count that disagrees with the size could
  // make it read out of bounds.
  if (!device || !device->renderer() || image.empty() ||
      image.pixels.size() != size_t(image.width) * image.height) {
    return nullptr;
  }
  SDL_Texture* sdl = SDL_CreateTexture(device->renderer(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  if (!sdl) {
    DebugTrace("CreateTextureFromImage: %dx%d: %s\n", image.width, image.height, SDL_GetError());
    return nullptr;
  }
  if (SDL_UpdateTexture(sdl, nullptr, image.pixels.data(), image.width * 4) != 0) {
    DebugTrace("CreateTextureFromImage: %s\n", SDL_GetError());
    // No Texture owns the handle yet, so it is freed here.
    SDL_DestroyTexture(sdl);
    return nullptr;
  }
  SDL_SetTextureScaleMode(sdl, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
  auto texture = std::make_unique<Texture>(sdl, image.width, image.height);
  texture->set_opaque(image.IsOpaque());
  return texture;
}

bool UpdateTextureFromImage(Texture* texture, const ArgbImage& image) {
  if (!texture || !texture->sdl() || image.width != texture->width() ||
      image.height != texture->height() ||
      image.pixels.size() != size_t(image.width) * image.height) {
    return false;
  }
  if (SDL_UpdateTexture(texture->sdl(), nullptr, image.pixels.data(), image.width * 4) != 0) {
    return false;
  }
  texture->set_opaque(image.IsOpaque());
  return true;
}

}  // namespace q2
