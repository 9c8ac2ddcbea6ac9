/*
 * Draws text with Win32-style format bits on top of SDL_ttf: a text is converted with DisplayText,
 * split into lines, rendered to one texture per line, and the block is then placed and clipped in
 * a rectangle. Layout is separate from placing, so DrawText can take a block from the cache while
 * PrepareText builds one outside it for DrawPrepared; both end in DrawBlock. Callers name a font
 * by index, which leads through slots_ to fonts_, so fonts must be added before use. Drawing also
 * needs a device with a renderer.
 */
#include "platform/font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/text_encoding.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// Lines wider than this are cut before rendering (far wider than the canvas,
// and within every renderer's texture limit).
constexpr int kMaxLineWidth = 4096;
// Used when AddFont is asked for height 0.
constexpr int kDefaultHeight = 12;

// Format bits that change how a text is laid out into lines (alignment and
// vertical placement only move the finished lines).
constexpr uint32_t kLayoutBits =
    kDtWordBreak | kDtSingleLine | kDtNoPrefix | kDtNoFullWidthCharBreak;

// The needles must be in lower case already, since only the text is lowered.
bool ContainsAny(std::string_view text, std::initializer_list<const char*> needles) {
  std::string lower(text);
  for (char& c : lower) c = char(std::tolower(uint8_t(c)));
  for (const char* needle : needles) {
    if (lower.find(needle) != std::string::npos) return true;
  }
  return false;
}

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Code points from U+2E80 on (CJK, kana, full-width forms) may break a line
// between them, as Win32's word break does for full-width characters.
bool IsWide(std::string_view utf8, size_t at) {
  // U+2E80 is E2 BA 80 in UTF-8, so a lead byte above E2 is past the limit and E2 itself needs a
  // second byte of at least BA.
  const uint8_t lead = uint8_t(utf8[at]);
  if (lead < 0xE2) return false;
  if (lead > 0xE2) return true;
  return at + 1 < utf8.size() && uint8_t(utf8[at + 1]) >= 0xBA;
}

// Win32 prefix processing without underlines: "&&" shows "&", a lone "&"
// is dropped.
std::string StripPrefixes(std::string_view text) {
  // For example, "A&&B&C" becomes "A&BC".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out.push_back('&');
        ++i;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

int MeasureWidth(TTF_Font* font, const std::string& utf8) {
  if (utf8.empty()) return 0;
  int w = 0, h = 0;
  // A text SDL_ttf cannot measure counts as zero wide, so it causes neither a wrap nor a cut.
  if (TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Splits one paragraph into lines of at most `width` pixels, breaking after
// blanks and, unless `no_wide_break`, between wide characters. A unit wider
// than the line stays whole on its own line, as Win32 does with long words.
void WrapParagraph(TTF_Font* font, const std::string& paragraph, int width, bool no_wide_break,
                   std::vector<std::string>* lines) {
  // Break units: each ends after a blank or before/after a wide character.
  std::vector<std::string> units;
  std::string unit;
  for (size_t i = 0; i < paragraph.size();) {
    // Clamped so that a sequence cut off at the end of the paragraph is not read past it.
    const size_t n = std::min(Utf8Length(uint8_t(paragraph[i])), paragraph.size() - i);
    const bool wide = !no_wide_break && IsWide(paragraph, i);
    // The text gathered so far ends here, and the wide character becomes a unit of its own: "ab漢字
    // c" gives "ab", "漢", "字", " " and "c".
    if (wide && !unit.empty()) {
      units.push_back(unit);
      unit.clear();
    }
    unit.append(paragraph, i, n);
    if (wide || paragraph[i] == ' ') {
      units.push_back(unit);
      unit.clear();
    }
    i += n;
  }
  if (!unit.empty()) units.push_back(unit);

  std::string line;
  for (const std::string& u : units) {
    std::string candidate = line + u;
    // Blanks at the end do not count towards the width, so a word that just fits is not pushed
    // down by the blank after it.
    std::string trimmed = candidate;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    // An empty line takes a unit of whatever width; without that test a too long first word would
    // put an empty line before itself.
    if (!line.empty() && MeasureWidth(font, trimmed) > width) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines->push_back(line);
      line = u;
    } else {
      line = candidate;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Runs for an empty paragraph too, which gives one empty line and so keeps the blank lines of
  // the text.
  lines->push_back(line);
}

// The cache key of a drawn text: font, colour, layout bits, wrap width and
// the raw text.
std::string CacheKey(int index, uint32_t colour, uint32_t format, int wrap_width,
                     std::string_view text) {
  // The numbers take a fixed 16 bytes ahead of the text, so no text can make two different
  // settings give the same key.
  std::string key;
  key.reserve(16 + text.size());
  // Placement bits are masked out, so centred and left-aligned draws of one text share an entry.
  for (uint32_t v : {uint32_t(index), colour, format & kLayoutBits, uint32_t(wrap_width)}) {
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  key.append(text);
  return key;
}

// One line of text as an ARGB picture in `colour`, the glyph coverage as alpha.
bool RenderLine(TTF_Font* font, const std::string& utf8, uint32_t colour, ArgbImage* image) {
  // Rendered in white because only the alpha of the result is used; the visible colour is put in
  // from `colour` below.
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
  if (!rendered) return false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!argb) return false;
  *image = ArgbImage(argb->w, argb->h);
  const uint32_t rgb = colour & 0x00FFFFFF;
  const uint32_t alpha = colour >> 24;
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    // Rows are stepped by the pitch in bytes, which can be larger than four times the width.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        size_t(y) * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      const uint32_t coverage = row[x] >> 24;
      // The added 127 rounds to the nearest value: alpha 255 keeps the coverage unchanged, and
      // coverage 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      image->at(x, y) = ((coverage * alpha + 127) / 255) << 24 | rgb;
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}

}  // namespace

std::string ResolveFontFile(std::string_view face) {
  static const char* const kGothic[] = {
      "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
      "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
      "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf",
      "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
      "/usr/share/fonts/truetype/takao-gothic/TakaoGothic.ttf",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  static const char* const kProportionalGothic[] = {
      "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
  };
  static const char* const kMincho[] = {
      "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
      "/usr/share/fonts/truetype/fonts-japanese-mincho.ttf",
      "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf",
  };
  static const char* const kProportionalMincho[] = {
      "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf",
  };
  const std::string name = DisplayText(face);
  const bool mincho = ContainsAny(name, {"明朝", "mincho", "serif"});
  // Both full-width letters are listed because ContainsAny lowers single bytes, which does not
  // turn one multi-byte letter into the other.
  const bool proportional = ContainsAny(name, {"Ｐ", "pgothic", "pmincho", "ｐ"});
  const auto present = [](const auto& paths) -> const char* {
    for (const char* path : paths) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return nullptr;
  };
  const char* found = nullptr;
  // Falls back step by step: a proportional mincho face tries its own list, then fixed mincho,
  // then the gothic list. A mincho face skips proportional gothic, and the result is empty when
  // none of the files tried is present.
  if (mincho && proportional) found = present(kProportionalMincho);
  if (!found && mincho) found = present(kMincho);
  if (!found && proportional && !mincho) found = present(kProportionalGothic);
  if (!found) found = present(kGothic);
  return found ? found : std::string();
}

std::string ResolveHangulFontFile() {
  static const char* const kHangul[] = {
      "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/truetype/unfonts-core/UnDotum.ttf",
      "/usr/share/fonts/truetype/baekmuk/gulim.ttf",
  };
  for (const char* path : kHangul) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

namespace {

// The first Hangul code point of `utf8` (0 when none).
uint32_t FirstHangul(std::string_view utf8) {
  // Moves on byte by byte; continuation bytes lie between 80 and BF, so they are not taken for a
  // lead byte.
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    const uint8_t lead = uint8_t(utf8[i]);
    if (lead < 0xE1 || lead > 0xED) continue;
    // Joins the 4, 6 and 6 payload bits of a three-byte sequence: EA B0 80 gives A000 + 0C00 + 0 =
    // U+AC00, the first Hangul syllable.
    const uint32_t cp = (uint32_t(lead & 0x0F) << 12) |
                        (uint32_t(uint8_t(utf8[i + 1]) & 0x3F) << 6) |
                        (uint32_t(uint8_t(utf8[i + 2]) & 0x3F));
    if ((cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) ||
        (cp >= 0x3130 && cp <= 0x318F)) {
      return cp;
    }
  }
  return 0;
}

}  // namespace

TTF_Font* CDXGFont8::FontFor(size_t index, std::string_view utf8) {
  Font& font = FontAt(int(index));
  const uint32_t hangul = FirstHangul(utf8);
  if (hangul == 0 || TTF_GlyphIsProvided32(font.ttf, hangul)) return font.ttf;
  // The face has no Hangul (the Japanese fonts): the whole text is drawn
  // with a Korean font of the same size and style.
  if (!font.hangul_tried) {
    // Set before the search, so that a missing or unreadable Korean font is looked for once per
    // font and not again on each draw.
    font.hangul_tried = true;
    const std::string file = ResolveHangulFontFile();
    if (!file.empty()) font.hangul = TTF_OpenFont(file.c_str(), font.point_size);
    if (font.hangul) {
      TTF_SetFontStyle(font.hangul, font.style);
      TTF_SetFontHinting(font.hangul, TTF_HINTING_NORMAL);
    }
  }
  return font.hangul ? font.hangul : font.ttf;
}

CDXGFont8::CDXGFont8() : text_buffer_(kTextBufferSize, '\0') {}

CDXGFont8::~CDXGFont8() {
  Release();
}

void CDXGFont8::SetDevice(GraphicsDevice* device) {
  // The cached textures were made with the old device, so they are dropped; setting the same
  // device again keeps them.
  if (device != device_) cache_.Clear();
  device_ = device;
}

int CDXGFont8::AddFont(int height, int width, int escapement, int orientation, int weight,
                       bool italic, bool underline, bool strike_out, int charset,
                       int output_precision, int clip_precision, int quality, int pitch_and_family,
                       std::string_view face) {
  // Started with the first font and paired with one TTF_Quit in Release. If a later step here
  // fails, SDL_ttf stays started for the next call.
  if (!ttf_started_) {
    if (TTF_Init() != 0) {
      DebugTrace("CDXGFont8::AddFont: %s\n", TTF_GetError());
      return 0;
    }
    ttf_started_ = true;
  }
  const std::string file = ResolveFontFile(face);
  if (file.empty()) {
    DebugTrace("CDXGFont8::AddFont: no font file for the face\n");
    return 0;
  }
  // Positive: cell (line) height; negative: character height = point size.
  const int wanted = height == 0 ? kDefaultHeight : (height < 0 ? -height : height);
  TTF_Font* ttf = TTF_OpenFont(file.c_str(), wanted);
  if (!ttf) {
    DebugTrace("CDXGFont8::AddFont: %s: %s\n", file.c_str(), TTF_GetError());
    return 0;
  }
  int point_size = wanted;
  // Height -16 opens at 16 points and stays there; height 16 also starts at 16 points but shrinks
  // until the line height is 16 or less, or the size reaches 1.
  if (height > 0) {
    // The largest size whose line height fits the asked cell height.
    while (point_size > 1 && TTF_FontHeight(ttf) > height) TTF_SetFontSize(ttf, --point_size);
  }
  int style = TTF_STYLE_NORMAL;
  if (weight >= kFwSemiBold) style |= TTF_STYLE_BOLD;
  if (italic) style |= TTF_STYLE_ITALIC;
  if (underline) style |= TTF_STYLE_UNDERLINE;
  if (strike_out) style |= TTF_STYLE_STRIKETHROUGH;
  TTF_SetFontStyle(ttf, style);
  TTF_SetFontHinting(ttf, TTF_HINTING_NORMAL);
  Font added;
  added.ttf = ttf;
  // Taken at the final size, so it may be less than the asked cell height; BuildBlock uses it as
  // the line spacing.
  added.height = TTF_FontHeight(ttf);
  added.point_size = point_size;
  added.style = style;
  fonts_.push_back(added);
  // The caller's index is a place in slots_, and the value there is a place in fonts_. Indices
  // therefore follow the order of the successful adding calls.
  slots_.push_back(fonts_.size() - 1);
  return 1;
}

int CDXGFont8::AddFont(int height, int weight, bool italic, std::string_view face) {
  return AddFont(height, 0, 0, 0, weight, italic, false, false, kShiftJisCharset, 0, 0, 0, 0, face);
}

int CDXGFont8::AddSameFont(int index) {
  if (index < 0 || index >= count()) return 0;
  // Copies the slot, not the font, so both indices share one opened font, and Release, which walks
  // fonts_, closes it once.
  slots_.push_back(slots_[size_t(index)]);
  return 1;
}

void CDXGFont8::Begin() {}
void CDXGFont8::End() {}

int CDXGFont8::FontHeight(int index) const {
  if (index < 0 || index >= count()) return 0;
  return FontAt(index).height;
}

int CDXGFont8::TextWidth(int index, std::string_view text) const {
  if (index < 0 || index >= count()) return 0;
  return MeasureWidth(FontAt(index).ttf, DisplayText(text));
}

int CDXGFont8::Draw(int index, int left, int top, int right, int bottom, uint32_t format,
                    uint32_t colour, std::string_view text) {
  return DrawText(index, Rect{left, top, right, bottom}, format, colour, text);
}

int CDXGFont8::DrawFormat(int index, int left, int top, int right, int bottom, uint32_t format,
                          uint32_t colour, const char* format_text, ...) {
  if (!format_text || text_buffer_.empty()) return 0;
  va_list args;
  va_start(args, format_text);
  int n = std::vsnprintf(text_buffer_.data(), text_buffer_.size(), format_text, args);
  va_end(args);
  if (n < 0) return 0;
  // vsnprintf returns the length the full text would have had, so it is clamped: a text longer
  // than the buffer is drawn cut off, not read past the end.
  const size_t length = std::min(size_t(n), text_buffer_.size() - 1);
  return DrawText(index, Rect{left, top, right, bottom}, format, colour,
                  std::string_view(text_buffer_.data(), length));
}

int CDXGFont8::DrawFormatInRect(int index, const Rect& rect, uint32_t format, uint32_t colour,
                                const char* format_text, ...) {
  if (!format_text || text_buffer_.empty()) return 0;
  va_list args;
  va_start(args, format_text);
  // Writes into the same buffer as DrawFormat, so a formatted text lasts only until the next
  // formatted draw.
  int n = std::vsnprintf(text_buffer_.data(), text_buffer_.size(), format_text, args);
  va_end(args);
  if (n < 0) return 0;
  const size_t length = std::min(size_t(n), text_buffer_.size() - 1);
  return DrawText(index, rect, format, colour, std::string_view(text_buffer_.data(), length));
}

RenderedTextCache::Block CDXGFont8::BuildBlock(int index, uint32_t format, uint32_t colour,
                                               int wrap_width, std::string_view text) {
  std::string utf8 = DisplayText(text);
  // Chosen once for the whole text, so its lines share a font even if just one of them has Hangul.
  TTF_Font* font = FontFor(size_t(index), utf8);
  if (!(format & kDtNoPrefix)) utf8 = StripPrefixes(utf8);

  std::vector<std::string> lines;
  if (format & kDtSingleLine) {
    utf8.erase(
        std::remove_if(utf8.begin(), utf8.end(), [](char c) { return c == '\r' || c == '\n'; }),
        utf8.end());
    lines.push_back(utf8);
  } else {
    size_t start = 0;
    // The test is <= so that a text ending in a newline yields a last empty line: "a\n" gives "a"
    // and "", two lines in the height.
    while (start <= utf8.size()) {
      size_t end = utf8.find('\n', start);
      if (end == std::string::npos) end = utf8.size();
      std::string paragraph = utf8.substr(start, end - start);
      if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
      if (format & kDtWordBreak) {
        WrapParagraph(font, paragraph, wrap_width, format & kDtNoFullWidthCharBreak, &lines);
      } else {
        lines.push_back(paragraph);
      }
      start = end + 1;
    }
  }

  RenderedTextCache::Block block;
  // The spacing is that of the asked font even when FontFor chose the Korean one, so the line
  // height stays the same whatever the text holds.
  block.line_height = FontAt(index).height;
  for (std::string& line : lines) {
    RenderedTextCache::Line rendered;
    if (MeasureWidth(font, line) > kMaxLineWidth) {
      int extent = 0, fitting = 0;
      if (TTF_MeasureUTF8(font, line.c_str(), kMaxLineWidth, &extent, &fitting) == 0) {
        // `fitting` counts characters: cut after that many code points.
        size_t at = 0;
        for (int c = 0; c < fitting && at < line.size(); ++c) at += Utf8Length(uint8_t(line[at]));
        // A broken sequence at the end can carry `at` past the text, hence the bound.
        line.resize(std::min(at, line.size()));
      }
    }
    ArgbImage picture;
    // An empty line, or one that fails to render, gets no texture but is still stored, so
    // DrawBlock leaves its height free.
    if (!line.empty() && RenderLine(font, line, colour, &picture)) {
      rendered.texture = CreateTextureFromImage(device_, picture);
      rendered.width = picture.width;
      block.bytes += picture.pixels.size() * 4;
    }
    block.width = std::max(block.width, rendered.width);
    block.lines.push_back(std::move(rendered));
  }
  return block;
}

const RenderedTextCache::Block* CDXGFont8::RenderBlock(int index, uint32_t format, uint32_t colour,
                                                       int wrap_width, std::string_view text) {
  // The key must be made from the same values as the lookup in DrawText, or the block would not be
  // found again.
  return cache_.Insert(CacheKey(index, colour, format, wrap_width, text),
                       BuildBlock(index, format, colour, wrap_width, text));
}

bool CDXGFont8::PrepareText(int index, const Rect& rect, uint32_t format, uint32_t colour,
                            std::string_view text, PreparedText* prepared) {
  prepared->block = RenderedTextCache::Block{};
  prepared->ready = false;
  if (index < 0 || index >= count() || !device_ || !device_->renderer()) return false;
  prepared->ready = true;
  // A text with nothing visible still counts as ready; DrawPrepared then returns 0, as the block
  // has no lines.
  if (text.empty() || (colour >> 24) == 0) return true;
  // Kept out of the cache: the block is held by `prepared`. Its wrapping is fixed by this
  // rectangle; one of another width given to DrawPrepared moves and clips the lines but does not
  // wrap them anew.
  prepared->block = BuildBlock(index, format, colour, WrapWidth(rect, format), text);
  return true;
}

int CDXGFont8::DrawPrepared(const PreparedText& prepared, const Rect& rect, uint32_t format) {
  if (!prepared.ready || !device_) return 0;
  rect_ = rect;
  return DrawBlock(prepared.block, rect, format);
}

int CDXGFont8::WrapWidth(const Rect& rect, uint32_t format) {
  const bool wraps = (format & kDtWordBreak) && !(format & kDtSingleLine);
  // The 0 for unwrapped text lets rectangles of different widths share a cache entry; wrapped text
  // always has a width of at least 1.
  return wraps ? std::max(rect.width(), 1) : 0;
}

int CDXGFont8::DrawText(int index, const Rect& rect, uint32_t format, uint32_t colour,
                        std::string_view text) {
  if (index < 0 || index >= count()) return 0;
  // Set before the early return, so rect_ holds this call's rectangle even when nothing is drawn.
  rect_ = rect;
  if (!device_ || !device_->renderer() || text.empty() || (colour >> 24) == 0) return 0;

  const int wrap_width = WrapWidth(rect, format);
  const RenderedTextCache::Block* block =
      cache_.Find(CacheKey(index, colour, format, wrap_width, text));
  if (!block) block = RenderBlock(index, format, colour, wrap_width, text);
  return DrawBlock(*block, rect, format);
}

int CDXGFont8::DrawBlock(const RenderedTextCache::Block& block, const Rect& rect, uint32_t format) {
  const int line_height = block.line_height;
  const int total_height = line_height * int(block.lines.size());
  // Only measures: rect_ keeps its top left corner and gets the size of the block, and no sprite
  // is drawn.
  if (format & kDtCalcRect) {
    rect_.right = rect.left + block.width;
    rect_.bottom = rect.top + total_height;
    return total_height;
  }
  int y = rect.top;
  // With top 10, height 40 and line height 16, centring gives y = 10 + 12 = 22. Without the
  // single-line bit the block starts at the top whatever the vertical bits say.
  if (format & kDtSingleLine) {
    if (format & kDtVCenter) {
      y = rect.top + (rect.height() - line_height) / 2;
    } else if (format & kDtBottom) {
      y = rect.bottom - line_height;
    }
  }
  const bool clip = !(format & kDtNoClip);
  for (const RenderedTextCache::Line& line : block.lines) {
    if (line.texture) {
      int x = rect.left;
      if (format & kDtCenter) {
        x = rect.left + (rect.width() - line.width) / 2;
      } else if (format & kDtRight) {
        x = rect.right - line.width;
      }
      Rect source{0, 0, line.texture->width(), line.texture->height()};
      int draw_x = x, draw_y = y;
      // An 80 pixel line centred between 100 and 160 has x = 90; the source then runs from 10 to
      // 70 and is drawn at 100, filling the rectangle exactly.
      if (clip) {
        // The part of the line inside the rectangle, at its own place.
        source.left = std::max(0, rect.left - x);
        source.top = std::max(0, rect.top - y);
        source.right = std::min(source.right, rect.right - x);
        source.bottom = std::min(source.bottom, rect.bottom - y);
        draw_x = x + source.left;
        draw_y = y + source.top;
      }
      // A line wholly outside the rectangle ends up with a width or height of zero or less and is
      // skipped.
      if (source.width() > 0 && source.height() > 0) {
        device_->DrawSprite(*line.texture, &source, float(draw_x), float(draw_y));
      }
    }
    y += line_height;
  }
  return total_height;
}

// The fonts must be closed while SDL_ttf is still running, so TTF_Quit comes last. Everything is
// left empty, so a second call, such as the destructor's, finds nothing to free, and AddFont can
// start SDL_ttf again.
void CDXGFont8::Release() {
  cache_.Clear();
  for (Font& font : fonts_) {
    if (font.ttf) TTF_CloseFont(font.ttf);
    if (font.hangul) TTF_CloseFont(font.hangul);
  }
  fonts_.clear();
  slots_.clear();
  if (ttf_started_) {
    TTF_Quit();
    ttf_started_ = false;
  }
}

}  // namespace q2
