// What every skin shares: the loading sequence of a skin file (packed skins
// unpacked first), its textures, its own text renderer with the fonts of the
// file, its animations and number sets, and the draw routines of the
// placed-object kinds.
//
// A skin class owns one SkinCommon, calls Load from its constructor, reads
// its own "layout" elements from the returned root while the document is
// alive, and draws through the routines here. A skin that failed to load is
// empty: no textures, fonts, animations or number sets, and every draw
// routine then draws nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/package_file.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "skin/skin_objects.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace q2 {

// A font of the skin file's "fonts" list.
struct SkinFontDescription {
  std::string family;  // at most 255 bytes
  int size = 12;
  int weight = 400;
  bool italic = false;
  int line = 0;
};

// Bounds of one skin, far above any real skin: entries of the "textures"
// and "fonts" lists past them are skipped with a warning, and so is a texture
// that would take the decoded pixels of all the skin's textures past
// kMaxSkinTexturePixels (256 MiB as 32-bit pixels). A file listed again is
// decoded once and shared; so is a font described again.
inline constexpr size_t kMaxSkinTextures = 1024;
inline constexpr size_t kMaxSkinFonts = 256;
inline constexpr uint64_t kMaxSkinTexturePixels = uint64_t(64) << 20;

// The face used when a font names no family.
extern const char* const kSkinDefaultFontFamily;

struct SkinLoadOptions {
  const char* class_name = "Skin";  // in trace lines: "<class>::LoadTexture(...)"
  bool read_number_sets = true;     // skins that have numbers
  bool read_beat_sync = false;      // the play skin's "beatsync"
  // Decoded pixels of all the skin's textures at most (tests set less).
  uint64_t max_texture_pixels = kMaxSkinTexturePixels;
};

class SkinCommon {
 public:
  // `device` is borrowed and must outlive the skin (null: the null device,
  // nothing loads or draws).
  explicit SkinCommon(GraphicsDevice* device);
  ~SkinCommon();
  SkinCommon(const SkinCommon&) = delete;
  SkinCommon& operator=(const SkinCommon&) = delete;

  // The common loading sequence: a "q2x" skin path is unpacked into
  // `work_dir` first; the file is parsed into `document`; with the current
  // directory in the skin path's folder (restored on return) the textures
  // are loaded, then the fonts, the animations and the number sets are
  // read. Returns the root "skin" element for the skin's own elements (valid
  // while `document` lives), or null for an empty skin.
  const tinyxml2::XMLElement* Load(const std::string& skin_path, const WorkFolder& work_dir,
                                   const SkinLoadOptions& options, tinyxml2::XMLDocument* document);

  // Loads one texture file and appends it: returns the new list size, or -1
  // with nothing appended (also when it would pass kMaxSkinTexturePixels).
  int LoadTexture(GraphicsDevice* device, std::string_view path);

  // Animation rule on the animation `animation_index` (nothing for an index
  // outside the list).
  void Start(int animation_index, SkinAnimationState* state, uint32_t now_ms,
             double beat_divisor) const;
  bool Advance(int animation_index, SkinAnimationState* state, uint32_t now_ms, double beat_divisor,
               SkinLastFrame last = SkinLastFrame::kStay) const;
  // Frames of animation `animation_index`; 0 outside the list.
  int FrameCount(int animation_index) const;
  const SkinAnimation* animation(int index) const;
  // The rectangle of frame `frame` of animation `index`, or null when either
  // is outside its list or the texture index is outside the textures.
  const Rect* FrameRect(int index, int frame) const;

  // Starts / advances every digit animation (0..9) of a number object.
  void StartNumber(SkinNumberObject* number, uint32_t now_ms, double beat_divisor) const;
  void AdvanceNumber(SkinNumberObject* number, uint32_t now_ms, double beat_divisor,
                     int min_frames = 1) const;

  // Draw routines. `base` is the screen's base offset (null for none); it is
  // added to objects with enable_base_offset. Every index is checked here;
  // whatever is outside its list draws nothing. They allocate nothing
  // (DrawTextObject only when its text changes).
  void DrawAnimationFrame(int animation_index, int frame, float x, float y) const;
  void DrawImageObject(const SkinImageObject& object, const SkinPoint* base) const;
  void DrawPairObject(const SkinPairObject& object, const SkinPoint* base) const;
  void DrawSprite(const SkinSprite& sprite, const SkinPoint* base = nullptr) const;
  // A picture of a chart image: drawn only when present and `image` is set.
  void DrawPicture(const SkinPicture& picture, Texture* image) const;
  void DrawNumber(const SkinNumberObject& number, const SkinPoint* base, int64_t value) const;
  void DrawBar(const SkinBarObject& bar, const SkinPoint* base, double value, double maximum) const;
  // Draws printf(format, value) (safe formats only, see skin_objects.h) with
  // the skin's fonts; brackets of the renderer are the caller's. Texts run
  // past their rectangle, as skins expect, unless `clip` (the rows of a
  // list, which sit beside other rows' objects).
  void DrawTextObject(SkinTextObject* text, const SkinPoint* base, std::string_view value,
                      bool clip = false);

  GraphicsDevice* device() const { return device_; }
  // Draws through another device from now on (textures stay those loaded
  // on the first one). The frame-rate benchmark draws through the null
  // device to measure the skin's own share of a frame.
  void SetDrawDevice(GraphicsDevice* device) {
    device_ = device;
    fonts_.SetDevice(device);
  }
  CDXGFont8& fonts() { return fonts_; }
  const std::vector<std::shared_ptr<Texture>>& textures() const { return textures_; }
  const std::vector<SkinAnimation>& animations() const { return animations_; }
  const std::vector<SkinNumberSet>& number_sets() const { return number_sets_; }
  const std::vector<SkinFontDescription>& font_descriptions() const { return font_list_; }
  // Notes on what was read with a fallback, with their lines.
  const SkinWarnings& warnings() const { return warnings_; }
  SkinWarnings& warnings() { return warnings_; }
  // The file that was parsed (the unpacked one for a packed skin).
  const std::string& parsed_path() const { return parsed_path_; }
  bool loaded() const { return loaded_; }

  // For tests and tools: lists filled without a file.
  std::vector<SkinAnimation>& mutable_animations() { return animations_; }
  std::vector<SkinNumberSet>& mutable_number_sets() { return number_sets_; }
  std::vector<std::shared_ptr<Texture>>& mutable_textures() { return textures_; }

 private:
  void LoadTextures(const std::vector<std::string>& paths);
  void LoadFonts();
  // A warning kept and written to stderr with the skin file and line.
  void Warn(int line, const std::string& message);

  GraphicsDevice* device_;
  std::vector<std::shared_ptr<Texture>> textures_;
  CDXGFont8 fonts_;
  std::vector<SkinFontDescription> font_list_;
  std::vector<SkinAnimation> animations_;
  std::vector<SkinNumberSet> number_sets_;
  SkinWarnings warnings_;
  uint64_t texture_pixels_ = 0;
  uint64_t max_texture_pixels_ = kMaxSkinTexturePixels;
  std::string parsed_path_;
  std::string class_name_ = "Skin";
  bool loaded_ = false;
  // Formatted text of the text object being drawn (capacity kept).
  std::string text_scratch_;
};

// Reads only the common lists of a skin text (no files, no device): for the
// fuzz target and the tests. Returns false when the text is not XML with a
// "skin" root.
bool ParseSkinCommonText(std::string_view xml, const SkinLoadOptions& options,
                         std::vector<std::string>* texture_paths,
                         std::vector<SkinFontDescription>* fonts,
                         std::vector<SkinAnimation>* animations,
                         std::vector<SkinNumberSet>* number_sets, SkinWarnings* warnings);

}  // namespace q2
