// `CDXGFont8`: the game's text renderer. An ordered set of fonts addressed by
// index, drawing texts into rectangles with the Win32 DrawText format flags
// the screens use. Fonts are SDL_ttf faces; every face name (the screens ask
// for "ＭＳ ゴシック") resolves to an installed CJK font file. A font's
// height is its pixel line height.
//
// Texts are raw chart and skin bytes (UTF-8, or else CP932) and are
// converted for display with DisplayText. Rendered lines are cached as
// textures (key: font, text, colour and layout), so drawing the same text
// every frame rasterises it once; the cache is bounded and drops the least
// recently used entries.
//
// Main thread only. The textures belong to the device given to SetDevice:
// Release (or destroy) the font before that device goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_cache.h"
#include "platform/graphics.h"

typedef struct _TTF_Font TTF_Font;

namespace q2 {

// DrawText format flags (Win32 values).
constexpr uint32_t kDtLeft = 0x0;
constexpr uint32_t kDtCenter = 0x1;
constexpr uint32_t kDtRight = 0x2;
constexpr uint32_t kDtVCenter = 0x4;
constexpr uint32_t kDtBottom = 0x8;
constexpr uint32_t kDtWordBreak = 0x10;
constexpr uint32_t kDtSingleLine = 0x20;
constexpr uint32_t kDtNoClip = 0x100;
constexpr uint32_t kDtCalcRect = 0x400;
constexpr uint32_t kDtNoPrefix = 0x800;
constexpr uint32_t kDtNoFullWidthCharBreak = 0x80000;
// What every screen passes: vertically centred, single line, word break, no
// clipping, no prefix processing, no full-width character break (or-ed with
// an alignment).
constexpr uint32_t kDtScreenFormat = 0x80934;

// Font weights (Win32 values): 400 normal; 600 and above draw bold.
constexpr int kFwNormal = 400;
constexpr int kFwSemiBold = 600;
constexpr int kShiftJisCharset = 128;

// The font file a face name is drawn with: a fixed list of well-known paths
// of installed CJK fonts (Mincho faces prefer a Mincho font, proportional
// "Ｐ" faces a proportional one). "" when none of them is installed.
std::string ResolveFontFile(std::string_view face);
// An installed font file with Hangul, for Korean texts; "" when none is.
std::string ResolveHangulFontFile();

// A text laid out and rendered once by CDXGFont8::PrepareText, to be drawn
// again and again without a cache lookup (owned by the caller; it belongs to
// the font's device and must go before that device).
struct PreparedText {
  RenderedTextCache::Block block;
  bool ready = false;  // prepared with a valid font on a real device
};

class CDXGFont8 {
 public:
  // Size of the buffer of DrawFormat: longer results are cut to 999 bytes.
  static constexpr size_t kTextBufferSize = 1000;

  CDXGFont8();
  virtual ~CDXGFont8();
  CDXGFont8(const CDXGFont8&) = delete;
  CDXGFont8& operator=(const CDXGFont8&) = delete;

  // The device the text textures are made on (not owned). Changing it drops
  // the cached textures.
  void SetDevice(GraphicsDevice* device);
  GraphicsDevice* device() const { return device_; }

  // Adds a font from a Windows font description; returns 1, or 0 when no
  // font file can be opened (nothing is added, later indexes shift down).
  // Used here: height (> 0 cell height in pixels, < 0 character height, 0 the
  // default 12), weight, italic, underline, strike-out and the face name.
  // Width, escapement, orientation, character set, precisions, quality and
  // pitch are accepted and not used (SDL_ttf renders every script of the
  // font, anti-aliased, unrotated).
  int AddFont(int height, int width, int escapement, int orientation, int weight, bool italic,
              bool underline, bool strike_out, int charset, int output_precision,
              int clip_precision, int quality, int pitch_and_family, std::string_view face);
  // The description the screens and skins use: size, weight, italic, face.
  int AddFont(int height, int weight, bool italic, std::string_view face);
  // Adds an index that draws with the font at `index` (no face is opened
  // again); returns 1, or 0 for an index outside the list.
  int AddSameFont(int index);

  // Bracket each frame's text (kept for the callers' structure; drawing
  // needs no batch).
  void Begin();
  void End();

  // Draws `text` (raw bytes) with font `index` into the rectangle with the
  // format flags and ARGB colour. An index outside 0..count-1 draws nothing.
  // Returns the height of the drawn text in pixels (0 when nothing is drawn);
  // with kDtCalcRect nothing is drawn and rect() becomes the text's extent.
  int Draw(int index, int left, int top, int right, int bottom, uint32_t format, uint32_t colour,
           std::string_view text);
  // As Draw, with the text made by a bounded printf (at most 999 bytes).
  int DrawFormat(int index, int left, int top, int right, int bottom, uint32_t format,
                 uint32_t colour, const char* format_text, ...)
      __attribute__((format(printf, 9, 10)));
  int DrawFormatInRect(int index, const Rect& rect, uint32_t format, uint32_t colour,
                       const char* format_text, ...) __attribute__((format(printf, 6, 7)));

  // Lays out and renders `text` as Draw would into `rect` with these flags
  // and colour, into `prepared` (not into the shared cache). False, with
  // nothing to draw, for an index outside the list or without a device.
  bool PrepareText(int index, const Rect& rect, uint32_t format, uint32_t colour,
                   std::string_view text, PreparedText* prepared);
  // Draws a prepared text into `rect` (of the same width as when prepared)
  // with the alignment and vertical placement bits of `format`. Allocates
  // nothing. Returns the height drawn.
  int DrawPrepared(const PreparedText& prepared, const Rect& rect, uint32_t format);

  // Releases every font and cached texture; the object stays usable.
  void Release();

  int count() const { return static_cast<int>(slots_.size()); }
  // The rectangle of the last draw call.
  const Rect& rect() const { return rect_; }
  // Pixel line height of font `index`, 0 for an index outside the list.
  int FontHeight(int index) const;
  // Width in pixels of `text` (raw bytes) on one line with font `index`.
  int TextWidth(int index, std::string_view text) const;

  const RenderedTextCache& cache() const { return cache_; }

 private:
  struct Font {
    TTF_Font* ttf = nullptr;
    int height = 0;
    int point_size = 0;
    int style = 0;
    // The same size in a Korean font, for texts with Hangul the face lacks
    // (opened on first need).
    TTF_Font* hangul = nullptr;
    bool hangul_tried = false;
  };
  // The opened font behind index `index` (checked by the caller).
  Font& FontAt(int index) { return fonts_[slots_[size_t(index)]]; }
  const Font& FontAt(int index) const { return fonts_[slots_[size_t(index)]]; }
  int DrawText(int index, const Rect& rect, uint32_t format, uint32_t colour,
               std::string_view text);
  const RenderedTextCache::Block* RenderBlock(int index, uint32_t format, uint32_t colour,
                                              int wrap_width, std::string_view text);
  TTF_Font* FontFor(size_t index, std::string_view utf8);
  RenderedTextCache::Block BuildBlock(int index, uint32_t format, uint32_t colour, int wrap_width,
                                      std::string_view text);
  int DrawBlock(const RenderedTextCache::Block& block, const Rect& rect, uint32_t format);
  static int WrapWidth(const Rect& rect, uint32_t format);

  GraphicsDevice* device_ = nullptr;
  std::vector<Font> fonts_;
  // Index -> entry of fonts_ (several indexes may share one opened font).
  std::vector<size_t> slots_;
  Rect rect_;
  std::vector<char> text_buffer_;
  RenderedTextCache cache_;
  bool ttf_started_ = false;
};

}  // namespace q2
