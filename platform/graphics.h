// Graphics device, textures and sprite drawing on SDL2's renderer.
// The "device" is an SDL_Renderer on the game window with a 1024x768 logical
// canvas (the picture scales with letterboxing when the window is resized or
// full screen). Main thread only: the play threads never touch it.
//
// Headless use (tests, `q2tool render`): GraphicsDevice::CreateOffscreen
// draws with SDL's software renderer into memory and needs no window and no
// video driver; ReadPixels gives the canvas back as ARGB pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/texture_image.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace q2 {

// Result codes of LoadTexture: 0 success, negative failure.
// kD3DErrInvalidCall: every failure of the loader's own (no device, no file,
// a bitmap header it refuses). kD3DXErrInvalidData: the image data could not
// be decoded or the texture not created.
constexpr int kD3DErrInvalidCall = static_cast<int>(0x8876086C);
constexpr int kD3DXErrInvalidData = static_cast<int>(0x88760B59);

// The logical canvas every screen draws on.
constexpr int kCanvasWidth = 1024;
constexpr int kCanvasHeight = 768;

// Opaque white: the sprite colour that leaves a picture unchanged.
constexpr uint32_t kColourWhite = 0xFFFFFFFF;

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

  // True when every texel is opaque: unmodulated draws then copy without
  // blending, which is much cheaper on the software renderer.
  bool opaque() const { return opaque_; }
  void set_opaque(bool opaque) { opaque_ = opaque; }

 private:
  friend class GraphicsDevice;
  SDL_Texture* texture_;
  int width_;
  int height_;
  bool opaque_ = false;
  // Modulation colour and blend mode last set on the SDL texture, so a draw
  // touches SDL's texture state only when it changes.
  uint32_t applied_colour_ = kColourWhite;
  int applied_blend_ = -1;
};

// The renderer that every screen draws with. A device without a renderer
// (`renderer() == nullptr`) is the null device: every load through it fails
// and every draw does nothing.
class GraphicsDevice {
 public:
  // `renderer` is borrowed (not destroyed by the device).
  explicit GraphicsDevice(SDL_Renderer* renderer = nullptr);
  virtual ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }

  // A device that draws into a width x height ARGB surface with SDL's
  // software renderer, with the 1024x768 logical canvas. Null on failure.
  static std::unique_ptr<GraphicsDevice> CreateOffscreen(int width = kCanvasWidth,
                                                         int height = kCanvasHeight);

  // Presents in step with the display (true) or at once (false, the
  // default). False when the renderer cannot change it.
  bool SetVSync(bool on);

  // Work to run while a long frame is drawn: called at the start of draw
  // calls and before the present, at most once every `interval_us` of real
  // time counted from BeginFrame (0: at every call). The main loop reads
  // input there, so that a slow frame does not hold key changes back. The
  // work must not draw. An empty function clears it.
  void SetDrawPause(std::function<void()> pause, int interval_us);

  // Frame: BeginFrame clears the target to opaque black; EndFrame presents.
  void BeginFrame();
  void EndFrame();
  // Fills the whole canvas with one colour (alpha ignored).
  void Clear(uint32_t argb);
  // Fills a canvas rectangle, blended by the colour's alpha.
  void FillRect(const Rect& rect, uint32_t argb);

  // Draws `source` of `texture` (null = the whole texture) with its top-left
  // corner at canvas position x, y, scaled by scale_x, scale_y (a negative
  // scale mirrors the picture, which then extends left of / above x, y),
  // modulated by the ARGB `colour`. Opaque white draws the picture unchanged
  // and without any colour or alpha modulation set on the texture.
  void DrawSprite(Texture& texture, const Rect* source, float x, float y,
                  uint32_t colour = kColourWhite, float scale_x = 1.0f, float scale_y = 1.0f);

  // Reads the drawn canvas back (at the output resolution) before EndFrame.
  // False on the null device or when SDL cannot read the target.
  bool ReadPixels(ArgbImage* image) const;

 private:
  friend bool InitDirect3D(SDL_Window* window, std::unique_ptr<GraphicsDevice>* device);
  void Pause();

  SDL_Renderer* renderer_;
  bool owns_renderer_ = false;
  SDL_Surface* surface_ = nullptr;  // offscreen target, owned
  std::function<void()> pause_;
  int64_t pause_interval_ns_ = 0;
  int64_t last_pause_ns_ = 0;
};

// The device start of the shell: an accelerated renderer on `window` (the
// software renderer under the headless "dummy" video driver; the
// SDL_RENDER_DRIVER variable overrides), vsync off, the 1024x768 logical
// canvas. The device owns the renderer. False, with `device` reset, when no
// renderer can be created.
bool InitDirect3D(SDL_Window* window, std::unique_ptr<GraphicsDevice>* device);

// The refresh rate (Hz) of the display that shows `window`; 0 when unknown.
int DisplayRefreshRate(SDL_Window* window);

// A texture from pixels, blending by alpha, nearest-texel sampling. Null on
// the null device or when SDL refuses (for example a side beyond the
// renderer's texture limit).
std::unique_ptr<Texture> CreateTextureFromImage(GraphicsDevice* device, const ArgbImage& image);

// Replaces the pixels of `texture` with `image` of the same size (a video
// frame). False when the sizes differ or SDL refuses.
bool UpdateTextureFromImage(Texture* texture, const ArgbImage& image);

// Texture loader flags.
constexpr int kTextureSquarePowerOfTwo = 1;  // square side: the smallest power of two >= image side
constexpr int kTexture32Bit = 2;             // full 8-bit channels (else 4 bits per channel)

// Loads an image file into a texture. `path` goes through ResolvePath (either
// separator, case-insensitive components) before it is opened. `width` and
// `height` 0 take the image size; other values (and flag bit 0) size the
// texture, with the image at its top-left corner, cropped or surrounded by
// transparent black (no scaling). On success `*texture` is set and
// `*image_rect` (when given) is 0,0 - image width,image height; returns 0.
// On failure returns a negative code and leaves `*texture` untouched.
// Bitmaps are read by the system's own code (platform/bmp.h), every other
// format by SDL2_image.
int LoadTexture(GraphicsDevice* device, std::string_view path, int width, int height, int flags,
                std::unique_ptr<Texture>* texture, Rect* image_rect);
// The call every caller of the system makes: image size, flags 2.
int LoadTexture(GraphicsDevice* device, std::string_view path, std::unique_ptr<Texture>* texture,
                Rect* image_rect = nullptr);

// Decodes an image file as LoadTexture does, without a device. Returns 0 or
// the negative result LoadTexture would return.
int LoadImageFile(std::string_view path, ArgbImage* image);
// The same from bytes in memory.
int DecodeImageBytes(std::string_view bytes, ArgbImage* image);

// PNG size probe: true, with `*rect` (when given) = 0,0 - width,height, when
// the file starts with the PNG signature followed by a 13-byte IHDR chunk.
bool ReadPngSize(std::string_view path, Rect* rect);

}  // namespace q2
