// Graphics device, textures and sprite drawing on SDL2's renderer.
// The "device" is an SDL_Renderer on the game window with a 1024x768 logical
// canvas. Main thread only: the play threads never touch it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace q2 {

// Failure result of LoadTexture for every failure of its own.
constexpr int kD3DErrInvalidCall = static_cast<int>(0x8876086C);

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// A picture in video memory (ARGB8888). Owned by whoever loaded it; destroying
// it releases the SDL texture. Main thread only.
class Texture {
 public:
  Texture(SDL_Texture* texture, int width, int height);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  SDL_Texture* sdl() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  SDL_Texture* texture_;
  int width_;
  int height_;
};

// The renderer that every screen draws with. A device without a renderer
// (`renderer() == nullptr`) is the null device: every load through it fails
// and every draw does nothing.
class GraphicsDevice {
 public:
  explicit GraphicsDevice(SDL_Renderer* renderer = nullptr) : renderer_(renderer) {}
  virtual ~GraphicsDevice() = default;
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  SDL_Renderer* renderer_;
};

}  // namespace q2
