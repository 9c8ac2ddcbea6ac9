/*
 * Creates the SDL renderer, on a window or on a memory surface, and draws frames through it on a
 * 1024x768 logical canvas. A frame runs from BeginFrame through clears, fills and sprites to
 * EndFrame, which presents it. Clear, FillRect, DrawSprite and EndFrame first give the draw pause
 * a chance to run, timed from last_pause_ns_, and do so even without a renderer. Each texture
 * remembers the colour and blend mode last set on it, so a draw that needs the same state skips
 * the SDL calls.
 */
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/graphics.h"
#include "platform/trace.h"

namespace q2 {

namespace {

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

GraphicsDevice::GraphicsDevice(SDL_Renderer* renderer) : renderer_(renderer) {}

GraphicsDevice::~GraphicsDevice() {
  // The software renderer draws into surface_, so it has to go before the surface. A borrowed
  // renderer is left alone.
  if (owns_renderer_ && renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateOffscreen(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    DebugTrace("CreateOffscreen: %s\n", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  // Canvas coordinates are scaled to the surface: at 2048x1536 one canvas unit covers two pixels
  // each way.
  SDL_RenderSetLogicalSize(renderer, kCanvasWidth, kCanvasHeight);
  auto device = std::make_unique<GraphicsDevice>(renderer);
  device->owns_renderer_ = true;
  device->surface_ = surface;
  return device;
}

bool InitDirect3D(SDL_Window* window, std::unique_ptr<GraphicsDevice>* device) {
  // An old device goes first, since SDL allows a window only one renderer at a time. This also
  // leaves the pointer null on each failure below.
  device->reset();
  if (!window) return false;
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool headless = driver && std::strcmp(driver, "dummy") == 0;
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  Uint32 flags = SDL_RENDERER_ACCELERATED;
  if (forced && *forced) {
    flags = 0;  // the named driver, whatever it is
  } else if (headless) {
    flags = SDL_RENDERER_SOFTWARE;
  }
  // The software renderer draws each call at once instead of all of them in
  // the present, so that the draw pause (the main loop's input reading) runs
  // while the frame is drawn; batching saves it nothing.
  if (flags == SDL_RENDERER_SOFTWARE) SDL_SetHint(SDL_HINT_RENDER_BATCHING, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
  // A named driver has flags 0, so its failure also ends in this software attempt.
  if (!renderer && flags != SDL_RENDERER_SOFTWARE) {
    DebugTrace("InitDirect3D: no accelerated renderer (%s), using software\n", SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    DebugTrace("InitDirect3D: %s\n", SDL_GetError());
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) DebugTrace("InitDirect3D: %s\n", info.name);
  SDL_RenderSetLogicalSize(renderer, kCanvasWidth, kCanvasHeight);
  auto made = std::make_unique<GraphicsDevice>(renderer);
  made->owns_renderer_ = true;
  *device = std::move(made);
  return true;
}

bool GraphicsDevice::SetVSync(bool on) {
  if (!renderer_) return false;
  if (SDL_RenderSetVSync(renderer_, on ? 1 : 0) != 0) {
    DebugTrace("SetVSync: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

int DisplayRefreshRate(SDL_Window* window) {
  if (!window) return 0;
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode mode;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void GraphicsDevice::SetDrawPause(std::function<void()> pause, int interval_us) {
  pause_ = std::move(pause);
  // Widened before the multiplication: 3,000,000 us is 3,000,000,000 ns, too large for a 32-bit
  // int. A negative interval counts as 0.
  pause_interval_ns_ = int64_t(std::max(interval_us, 0)) * 1000;
}

void GraphicsDevice::Pause() {
  if (!pause_) return;
  const int64_t now = SteadyNs();
  if (now - last_pause_ns_ < pause_interval_ns_) return;
  // Stamped before the call, so the time the work takes counts towards the next interval. With
  // interval 0 the test above never returns early, as the steady clock does not go back.
  last_pause_ns_ = now;
  pause_();
}

void GraphicsDevice::BeginFrame() {
  // Set before Clear, which calls Pause itself and would otherwise measure from the previous
  // frame.
  last_pause_ns_ = SteadyNs();
  Clear(0xFF000000);
}

void GraphicsDevice::EndFrame() {
  // The present may wait for the display with vsync on, so the work gets its last turn before it.
  Pause();
  if (renderer_) SDL_RenderPresent(renderer_);
}

void GraphicsDevice::Clear(uint32_t argb) {
  Pause();
  if (!renderer_) return;
  SDL_SetRenderDrawColor(renderer_, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), 0xFF);
  SDL_RenderClear(renderer_);
}

void GraphicsDevice::FillRect(const Rect& rect, uint32_t argb) {
  Pause();
  if (!renderer_ || rect.width() <= 0 || rect.height() <= 0) return;
  const Uint8 alpha = Uint8(argb >> 24);
  // A fully opaque fill gives the same result without blending, so the blend is left out.
  SDL_SetRenderDrawBlendMode(renderer_, alpha == 0xFF ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), alpha);
  SDL_Rect r{rect.left, rect.top, rect.width(), rect.height()};
  SDL_RenderFillRect(renderer_, &r);
}

void GraphicsDevice::DrawSprite(Texture& texture, const Rect* source, float x, float y,
                                uint32_t colour, float scale_x, float scale_y) {
  Pause();
  if (!renderer_ || !texture.sdl()) return;
  const Uint8 alpha = Uint8(colour >> 24);
  if (alpha == 0 || scale_x == 0.0f || scale_y == 0.0f) return;

  // Clip the source rectangle to the texture; the visible part keeps its
  // place on the canvas (SDL would stretch it over the whole destination).
  Rect wanted = source ? *source : Rect{0, 0, texture.width(), texture.height()};
  const int left = std::max(wanted.left, 0);
  const int top = std::max(wanted.top, 0);
  const int right = std::min(wanted.right, texture.width());
  const int bottom = std::min(wanted.bottom, texture.height());
  if (right <= left || bottom <= top) return;
  SDL_Rect src{left, top, right - left, bottom - top};

  // Position of the source's corner `wanted.left/top` is x, y; mirrored axes
  // extend to the other side.
  const float offset_x = float(left - wanted.left) * scale_x;
  // A source of -10..50 across, drawn at x 100 with scale 2 from a 64-wide texture, is clipped to
  // 0..50: offset_x is 20, so the visible part starts at 120 and is 100 wide.
  const float offset_y = float(top - wanted.top) * scale_y;
  const float w = float(src.w) * scale_x;
  const float h = float(src.h) * scale_y;
  // The rectangle needs positive sizes, so a mirrored axis moves the corner instead: 64 texels at
  // scale -1 and x 100 give w -64, hence a rectangle from 36 to 100, flipped below.
  SDL_FRect dst{x + offset_x + std::min(w, 0.0f), y + offset_y + std::min(h, 0.0f), std::fabs(w),
                std::fabs(h)};
  int flip = SDL_FLIP_NONE;
  if (scale_x < 0) flip |= SDL_FLIP_HORIZONTAL;
  if (scale_y < 0) flip |= SDL_FLIP_VERTICAL;

  // Modulation only changes when the colour does; opaque white therefore
  // never sets one, and resets a texture that an earlier draw modulated.
  if (colour != texture.applied_colour_) {
    SDL_SetTextureColorMod(texture.sdl(), Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour));
    SDL_SetTextureAlphaMod(texture.sdl(), alpha);
    texture.applied_colour_ = colour;
  }
  const int blend = (texture.opaque() && alpha == 0xFF) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  // applied_blend_ starts at -1, which is neither mode, so the first draw sets one.
  if (blend != texture.applied_blend_) {
    SDL_SetTextureBlendMode(texture.sdl(), SDL_BlendMode(blend));
    texture.applied_blend_ = blend;
  }
  if (flip == SDL_FLIP_NONE) {
    SDL_RenderCopyF(renderer_, texture.sdl(), &src, &dst);
  } else {
    SDL_RenderCopyExF(renderer_, texture.sdl(), &src, &dst, 0.0, nullptr, SDL_RendererFlip(flip));
  }
}

bool GraphicsDevice::ReadPixels(ArgbImage* image) const {
  *image = ArgbImage();
  if (!renderer_) return false;
  SDL_Rect viewport;
  SDL_RenderGetViewport(renderer_, &viewport);
  float scale_x = 1, scale_y = 1;
  SDL_RenderGetScale(renderer_, &scale_x, &scale_y);
  // The viewport is in canvas units and the scale turns it into output pixels: 1024 units at scale
  // 2 read back as 2048 pixels.
  const int width = int(std::floor(float(viewport.w) * scale_x));
  const int height = int(std::floor(float(viewport.h) * scale_y));
  if (width <= 0 || height <= 0) return false;
  // An explicit rectangle bounds what SDL writes to our buffer (it reads
  // the intersection with the viewport).
  SDL_Rect area{int(std::floor(float(viewport.x) * scale_x)),
                int(std::floor(float(viewport.y) * scale_y)), width, height};
  ArgbImage out(width, height);
  if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_ARGB8888, out.pixels.data(),
                           width * 4) != 0) {
    DebugTrace("ReadPixels: %s\n", SDL_GetError());
    return false;
  }
  *image = std::move(out);
  return true;
}

}  // namespace q2
