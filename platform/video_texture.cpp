/*
 * Keeps one streaming texture in step with a clip: asks the clip for the frame due, compares its
 * serial with the last one uploaded, and copies the pixels only when they differ. The texture is
 * reused while the frame size holds and rebuilt when it changes. A true result can also mean that
 * an earlier picture is still there to draw.
 */
#include <SDL.h>

#include <cstring>

#include "platform/graphics.h"
#include "platform/trace.h"
#include "platform/video_clip.h"

namespace q2 {

VideoTexture::VideoTexture() = default;
VideoTexture::~VideoTexture() = default;

bool VideoTexture::Update(GraphicsDevice* device, VideoClip& clip, double ms) {
  const VideoFrame* frame = clip.FrameAt(ms);
  if (!frame) return texture_ != nullptr;
  // The texture is tested too, because a failed rebuild below leaves none while serial_ keeps its
  // old value.
  if (frame->serial == serial_ && texture_) return true;
  if (!device || !device->renderer()) return false;
  if (!texture_ || texture_->width() != frame->width || texture_->height() != frame->height) {
    texture_.reset();
    SDL_Texture* sdl = SDL_CreateTexture(device->renderer(), SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, frame->width, frame->height);
    if (!sdl) {
      DebugTrace("VideoTexture: %dx%d: %s\n", frame->width, frame->height, SDL_GetError());
      return false;
    }
    SDL_SetTextureScaleMode(sdl, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
    texture_ = std::make_unique<Texture>(sdl, frame->width, frame->height);
  }
  texture_->set_opaque(!black_transparent_);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_->sdl(), nullptr, &pixels, &pitch) != 0) {
    DebugTrace("VideoTexture: %s\n", SDL_GetError());
    return serial_ != 0;
  }
  const size_t row_bytes = size_t(frame->width) * 4;
  for (int y = 0; y < frame->height; ++y) {
    // Rows are stepped by the locked pitch, which may exceed width * 4.
    uint32_t* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
    const uint32_t* from = frame->pixels + size_t(y) * frame->width;
    if (!black_transparent_) {
      std::memcpy(to, from, row_bytes);
      continue;
    }
    constexpr uint32_t kLimit = VideoTexture::kBlackLimit;
    for (int x = 0; x < frame->width; ++x) {
      const uint32_t p = from[x];
      const bool black =
          ((p >> 16) & 0xFF) < kLimit && ((p >> 8) & 0xFF) < kLimit && (p & 0xFF) < kLimit;
      to[x] = black ? 0 : p;
    }
  }
  SDL_UnlockTexture(texture_->sdl());
  // Recorded only after the copy, so a failed lock is tried again on the next call.
  serial_ = frame->serial;
  ++uploads_;
  return true;
}

}  // namespace q2
