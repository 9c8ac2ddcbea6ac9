/*
 * Loads the parts a skin file declares for common use (textures, fonts, animations, number sets)
 * and draws the objects that refer to them by index. Load comes first: it reads the lists, fills
 * textures_ and fonts_, and hands the root element back so that the caller can read its own
 * objects. Start and Advance then move animation states held in those objects, and the Draw
 * methods turn a state's frame into a rectangle of a texture; an index out of range draws nothing.
 * Decoded textures are also offered to other skins through a process-wide table of weak
 * references.
 */
#include "skin/skin_common.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "library/package_file.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/xml_file.h"

namespace q2 {

// LoadFonts puts this in place of an empty family before it compares descriptions, so an entry
// without a family and one naming this family share a font.
const char* const kSkinDefaultFontFamily = "ＭＳ ゴシック";

namespace {

constexpr size_t kFontFamilyLimit = 255;
// More digits than any 64-bit value has; a larger "figure" only adds zeros
// and is cut here so that a hostile skin cannot make a frame endless.
constexpr int kMaxDigits = 64;
// The longest text a text object draws (as the renderer's printf buffer).
constexpr size_t kTextLimit = CDXGFont8::kTextBufferSize - 1;

// Textures decoded by any skin still alive, by device and file (device,
// inode, size and modification time): the skins of a mode (its play skins
// for each layout, its select, loading and result skins) name the same
// picture files, which are then decoded and held once. A file changed on
// disk has another key and is decoded anew. Any thread; the entries expire
// with the last skin holding the texture.
class SharedTextures {
 public:
  using Key = std::tuple<const GraphicsDevice*, unsigned long long, unsigned long long, long long,
                         long long, long long>;

  // The device pointer is only compared as part of the key, not followed. The nanoseconds tell
  // apart two writes of the same size within one second, where the file system records them.
  static Key KeyOf(const GraphicsDevice* device, const struct stat& info) {
    return Key(device, static_cast<unsigned long long>(info.st_dev),
               static_cast<unsigned long long>(info.st_ino), static_cast<long long>(info.st_size),
               static_cast<long long>(info.st_mtim.tv_sec),
               static_cast<long long>(info.st_mtim.tv_nsec));
  }

  // lock() either yields a strong reference or null in one step, so the texture cannot vanish
  // between the test and its use by the caller. A dead entry is removed on the way.
  std::shared_ptr<Texture> Find(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = textures_.find(key);
    if (it == textures_.end()) return nullptr;
    std::shared_ptr<Texture> texture = it->second.lock();
    if (!texture) textures_.erase(it);
    return texture;
  }

  void Add(const Key& key, const std::shared_ptr<Texture>& texture) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Expired entries go when the map has grown past the live ones.
    if (textures_.size() >= 2 * live_bound_) {
      for (auto it = textures_.begin(); it != textures_.end();) {
        it = it->second.expired() ? textures_.erase(it) : std::next(it);
      }
      // The next sweep waits until the map has doubled, which keeps the cost per Add low. The
      // first comes at 128 entries; if 100 are still alive the next comes at 200, if 10 are alive
      // it comes at 128 again.
      live_bound_ = std::max<size_t>(64, textures_.size());
    }
    // An entry under the same key is replaced. When two skins decode one file at the same time the
    // later texture is the one found from then on, and the earlier lives on with its skin.
    textures_[key] = texture;
  }

 private:
  std::mutex mutex_;
  // Weak, so that the table itself does not keep a texture in memory.
  std::map<Key, std::weak_ptr<Texture>> textures_;
  size_t live_bound_ = 64;
};

SharedTextures& Shared() {
  // Created on first use, which the language makes thread-safe, and not destroyed, so the table
  // can still be reached while other static objects are torn down at exit.
  static SharedTextures* shared = new SharedTextures();
  return *shared;
}

// Works on the parsed XML alone, without device or files, so that Load and ParseSkinCommonText
// share it. Entries are appended in file order, and that order gives animations and number sets
// the index by which other elements name them.
void ReadCommonLists(const tinyxml2::XMLElement* root, const SkinLoadOptions& options,
                     std::vector<std::string>* texture_paths,
                     std::vector<SkinFontDescription>* fonts,
                     std::vector<SkinAnimation>* animations,
                     std::vector<SkinNumberSet>* number_sets, SkinWarnings* warnings) {
  if (const tinyxml2::XMLElement* list = root->FirstChildElement("textures")) {
    for (const tinyxml2::XMLElement* image = list->FirstChildElement("image"); image;
         image = image->NextSiblingElement("image")) {
      const char* text = image->GetText();
      // GetText gives null for an element without text, and a string must not be built from null.
      texture_paths->push_back(text ? text : "");
    }
  }
  if (const tinyxml2::XMLElement* list = root->FirstChildElement("fonts")) {
    for (const tinyxml2::XMLElement* font = list->FirstChildElement("font"); font;
         font = font->NextSiblingElement("font")) {
      SkinFontDescription description;
      description.line = font->GetLineNum();
      // Family, size and weight are set only when present; otherwise the description keeps its
      // default.
      if (HasChild(font, "family")) {
        description.family = ParseSkinText(ChildText(font, "family"), kFontFamilyLimit);
      }
      if (HasChild(font, "size")) description.size = ReadInt(font->FirstChildElement("size"));
      if (HasChild(font, "weight")) description.weight = ReadInt(font->FirstChildElement("weight"));
      description.italic = ReadFlag(font->FirstChildElement("italic"));
      fonts->push_back(std::move(description));
    }
  }
  if (const tinyxml2::XMLElement* list = root->FirstChildElement("animation_objects")) {
    for (const tinyxml2::XMLElement* element = list->FirstChildElement("animation"); element;
         element = element->NextSiblingElement("animation")) {
      // The entry is added before it is read, so it keeps its place in the list even if reading it
      // gives warnings, and the indices of later animations do not shift.
      animations->emplace_back();
      ReadAnimation(element, options.read_beat_sync, &animations->back(), warnings);
    }
  }
  // Number sets come last because ReadNumberSet is given the finished animation list.
  if (!options.read_number_sets) return;
  if (const tinyxml2::XMLElement* list = root->FirstChildElement("number_objects")) {
    for (const tinyxml2::XMLElement* element = list->FirstChildElement("numberset"); element;
         element = element->NextSiblingElement("numberset")) {
      number_sets->emplace_back();
      ReadNumberSet(element, *animations, &number_sets->back(), warnings);
    }
  }
}

// The folder part of a skin path ("" when it has none).
std::string FolderOf(const std::string& path) {
  // Both separators count and the last one is kept: "a\b/c.xml" gives "a\b/".
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

SkinCommon::SkinCommon(GraphicsDevice* device) : device_(device) {
  // The scratch string gets room for the longest text DrawTextObject formats, so it need not grow
  // while drawing.
  fonts_.SetDevice(device_);
  text_scratch_.reserve(kTextLimit + 1);
}

SkinCommon::~SkinCommon() {
  // Text renderings and fonts go before the textures, all before the device.
  fonts_.Release();
  // This drops the skin's own references; a texture that another skin also holds stays alive.
  textures_.clear();
}

// The returned root points into *document, so the caller must keep the document as long as it
// reads from the root. Null means the XML was unreadable or had no skin root, and loaded_ is then
// false. Textures or fonts that fail leave a warning and do not make the load fail.
const tinyxml2::XMLElement* SkinCommon::Load(const std::string& skin_path,
                                             const WorkFolder& work_dir,
                                             const SkinLoadOptions& options,
                                             tinyxml2::XMLDocument* document) {
  loaded_ = false;
  class_name_ = options.class_name;
  max_texture_pixels_ = options.max_texture_pixels;
  parsed_path_ = skin_path;
  if (GetPathExtension(skin_path) == "q2x") parsed_path_ = ExtractPackageFile(skin_path, work_dir);
  fonts_.SetDevice(device_);

  std::string reason;
  if (LoadXmlFile(document, ResolvePath(parsed_path_), &reason) != tinyxml2::XML_SUCCESS) {
    std::fprintf(stderr, "%s; the skin is empty\n", reason.c_str());
    warnings_.push_back(
        {document->ErrorLineNum(), "the skin file cannot be read as XML: " + reason});
    return nullptr;
  }
  // Texture paths are relative to the skin file's folder.
  SmartChangeDirectory restore;
  // The folder comes from skin_path, not from parsed_path_, so the textures of a package are
  // looked up beside the package itself and not beside the extracted file. A path without a folder
  // needs no change of directory.
  const std::string folder = FolderOf(skin_path);
  if (!folder.empty() && !ChangeDirectoryStepwise(folder)) {
    warnings_.push_back({0, "the skin's folder cannot be entered"});
  }
  const tinyxml2::XMLElement* root = document->FirstChildElement("skin");
  if (!root) {
    warnings_.push_back({1, "no \"skin\" root element"});
    return nullptr;
  }
  if (DebugTraceEnabled()) {
    tinyxml2::XMLPrinter printer;
    document->Print(&printer);
    DebugTrace("%s\n", printer.CStr());
  }

  std::vector<std::string> texture_paths;
  ReadCommonLists(root, options, &texture_paths, &font_list_, &animations_, &number_sets_,
                  &warnings_);
  LoadTextures(texture_paths);
  LoadFonts();
  loaded_ = true;
  return root;
}

void SkinCommon::Warn(int line, const std::string& message) {
  std::fprintf(stderr, "%s:%d: %s\n", parsed_path_.c_str(), line, message.c_str());
  warnings_.push_back({line, message});
}

// Each entry tries the cheapest source first: a texture this skin already has, then one decoded by
// another living skin, then decoding the file.
void SkinCommon::LoadTextures(const std::vector<std::string>& paths) {
  // One decoded texture per distinct file (by device and inode, else by the
  // resolved path), shared by every entry that names it.
  std::map<std::tuple<unsigned long long, unsigned long long, std::string>,
           std::shared_ptr<Texture>>
      loaded;
  for (size_t i = 0; i < paths.size(); ++i) {
    // The limit counts list entries, not textures loaded, and is met once, so there is a single
    // warning for the whole rest of the list.
    if (i == kMaxSkinTextures) {
      Warn(0, "more than " + std::to_string(kMaxSkinTextures) + " textures; the other " +
                  std::to_string(paths.size() - i) + " are skipped");
      break;
    }
    const std::string resolved = ResolvePath(paths[i]);
    struct stat info;
    const bool found = stat(resolved.c_str(), &info) == 0;
    const auto key =
        found ? std::make_tuple(static_cast<unsigned long long>(info.st_dev),
                                static_cast<unsigned long long>(info.st_ino), std::string())
              : std::make_tuple(0ull, 0ull, resolved);
    // A repeated file gets another slot with the same texture and adds nothing to texture_pixels_,
    // since no further picture is held.
    if (const auto it = loaded.find(key); it != loaded.end() && it->second) {
      textures_.push_back(it->second);
      continue;
    }
    // A regular file another skin has decoded: its texture, within this
    // skin's pixel bound as if decoded here.
    const bool shareable = found && device_ && S_ISREG(info.st_mode);
    if (shareable) {
      if (std::shared_ptr<Texture> texture = Shared().Find(SharedTextures::KeyOf(device_, info))) {
        const uint64_t pixels = uint64_t(texture->width()) * uint64_t(texture->height());
        // Checked although the texture is already decoded: otherwise what a skin shows would
        // depend on which other skins happen to be alive.
        if (texture_pixels_ + pixels > max_texture_pixels_) {
          Warn(0, "texture " + paths[i] + " skipped: the skin's textures would pass " +
                      std::to_string(max_texture_pixels_) + " pixels");
          // loaded is not filled here, so a later entry naming the same file is checked, and
          // warned about, again.
          continue;
        }
        texture_pixels_ += pixels;
        textures_.push_back(texture);
        loaded[key] = std::move(texture);
        continue;
      }
    }
    // A positive result means the texture was just appended, so textures_.back() is the one to
    // remember and share.
    if (LoadTexture(device_, paths[i]) > 0) {
      loaded[key] = textures_.back();
      if (shareable) Shared().Add(SharedTextures::KeyOf(device_, info), textures_.back());
    }
  }
}

void SkinCommon::LoadFonts() {
  // Entries with the same description share one font of the renderer.
  std::map<std::tuple<std::string, int, int, bool>, int> added;
  for (size_t i = 0; i < font_list_.size(); ++i) {
    const SkinFontDescription& font = font_list_[i];
    if (i == kMaxSkinFonts) {
      Warn(font.line, "more than " + std::to_string(kMaxSkinFonts) + " fonts; the other " +
                          std::to_string(font_list_.size() - i) + " are skipped");
      break;
    }
    // The conditional makes a temporary string in both cases; binding it to a const reference
    // keeps it alive to the end of this pass of the loop.
    const std::string& face =
        font.family.empty() ? std::string(kSkinDefaultFontFamily) : font.family;
    const auto key = std::make_tuple(face, font.size, font.weight, font.italic);
    if (const auto it = added.find(key); it != added.end()) {
      fonts_.AddSameFont(it->second);
      continue;
    }
    if (!fonts_.AddFont(font.size, font.weight, font.italic, face)) {
      warnings_.push_back({font.line, "the font cannot be created"});
      // The description is not remembered, so a later entry with the same one tries again and
      // leaves its own warning.
      continue;
    }
    added[key] = fonts_.count() - 1;
  }
}

// Returns the number of textures after the new one was added (1 for the first), not its index, and
// -1 on failure.
int SkinCommon::LoadTexture(GraphicsDevice* device, std::string_view path) {
  std::unique_ptr<Texture> texture;
  // The q2:: is needed: inside the class the plain name finds this member and hides the free
  // function that decodes the file.
  if (!device || q2::LoadTexture(device, path, &texture) < 0 || !texture) {
    DebugTrace("%s::LoadTexture(%.*s): failed\n", class_name_.c_str(), int(path.size()),
               path.data());
    warnings_.push_back({0, "texture cannot be loaded: " + std::string(path)});
    return -1;
  }
  // Widened before multiplying, because 65536 by 65536 would wrap to 0 in 32 bits. The size is
  // known only after decoding, so a texture over the bound is decoded first and freed on return.
  const uint64_t pixels = uint64_t(texture->width()) * uint64_t(texture->height());
  if (texture_pixels_ + pixels > max_texture_pixels_) {
    Warn(0, "texture " + std::string(path) + " skipped: the skin's textures would pass " +
                std::to_string(max_texture_pixels_) + " pixels");
    return -1;
  }
  // Counted only once accepted, so a skipped texture uses up nothing. With a bound of 1,000,000
  // and 900,000 in use, one of 200,000 is skipped and a later one of 100,000 still fits exactly.
  texture_pixels_ += pixels;
  DebugTrace("%s::LoadTexture(%.*s): succeeded\n", class_name_.c_str(), int(path.size()),
             path.data());
  textures_.push_back(std::move(texture));
  return static_cast<int>(textures_.size());
}

// Null for an index out of range, so callers can pass the negative index of an object the skin
// left out. The pointer goes into animations_ and holds only until that list changes.
const SkinAnimation* SkinCommon::animation(int index) const {
  if (index < 0 || index >= int(animations_.size())) return nullptr;
  return &animations_[size_t(index)];
}

int SkinCommon::FrameCount(int index) const {
  const SkinAnimation* a = animation(index);
  return a ? a->frame_count() : 0;
}

const Rect* SkinCommon::FrameRect(int index, int frame) const {
  const SkinAnimation* a = animation(index);
  if (!a || frame < 0 || frame >= a->frame_count()) return nullptr;
  return &a->frames[size_t(frame)];
}

// The state belongs to the caller's object, not to the animation, so several objects can show one
// animation at different frames.
void SkinCommon::Start(int index, SkinAnimationState* state, uint32_t now_ms,
                       double beat_divisor) const {
  if (const SkinAnimation* a = animation(index)) StartAnimation(*a, state, now_ms, beat_divisor);
}

// False for an unknown index, otherwise what AdvanceAnimation reports.
bool SkinCommon::Advance(int index, SkinAnimationState* state, uint32_t now_ms, double beat_divisor,
                         SkinLastFrame last) const {
  const SkinAnimation* a = animation(index);
  return a && AdvanceAnimation(*a, state, now_ms, beat_divisor, last);
}

void SkinCommon::StartNumber(SkinNumberObject* number, uint32_t now_ms, double beat_divisor) const {
  if (number->numberset_index < 0 || number->numberset_index >= int(number_sets_.size())) return;
  const SkinNumberSet& set = number_sets_[size_t(number->numberset_index)];
  // The ten digits have an animation and a state apiece, and all are started whatever number is
  // shown, so a digit that appears later is already running.
  for (size_t d = 0; d < 10; ++d) {
    Start(set.digit_animation[d], &number->digit_state[d], now_ms, beat_divisor);
  }
}

void SkinCommon::AdvanceNumber(SkinNumberObject* number, uint32_t now_ms, double beat_divisor,
                               int min_frames) const {
  if (number->numberset_index < 0 || number->numberset_index >= int(number_sets_.size())) return;
  const SkinNumberSet& set = number_sets_[size_t(number->numberset_index)];
  for (size_t d = 0; d < 10; ++d) {
    // With min_frames 2, still digits of one frame keep the state they have. A missing animation
    // counts 0 frames and is passed over as well.
    if (FrameCount(set.digit_animation[d]) < min_frames) continue;
    Advance(set.digit_animation[d], &number->digit_state[d], now_ms, beat_divisor);
  }
}

void SkinCommon::DrawAnimationFrame(int index, int frame, float x, float y) const {
  const Rect* rect = FrameRect(index, frame);
  if (!rect) return;
  // A rectangle was found, so index is known to be valid here. device_ needs no test either, since
  // textures_ is filled only when there is a device.
  const int texture = animations_[size_t(index)].texture_index;
  if (texture < 0 || texture >= int(textures_.size()) || !textures_[size_t(texture)]) return;
  device_->DrawSprite(*textures_[size_t(texture)], rect, x, y);
}

void SkinCommon::DrawImageObject(const SkinImageObject& object, const SkinPoint* base) const {
  // A negative frame hides the object even when its animation exists.
  if (object.animation_index < 0 || object.state.frame < 0) return;
  float x = object.position.x, y = object.position.y;
  if (base && object.enable_base_offset) {
    x += base->x;
    y += base->y;
  }
  DrawAnimationFrame(object.animation_index, object.state.frame, x, y);
}

void SkinCommon::DrawPairObject(const SkinPairObject& object, const SkinPoint* base) const {
  // active picks one of two animations that share a position; a value other than 0 or 1 hides the
  // pair.
  if (object.active < 0 || object.active > 1) return;
  const size_t a = size_t(object.active);
  float x = object.position.x, y = object.position.y;
  if (base && object.enable_base_offset) {
    x += base->x;
    y += base->y;
  }
  DrawAnimationFrame(object.animation_index[a], object.state[a].frame, x, y);
}

void SkinCommon::DrawSprite(const SkinSprite& sprite, const SkinPoint* base) const {
  const int t = sprite.texture_index;
  if (t < 0 || t >= int(textures_.size()) || !textures_[size_t(t)]) return;
  float x = sprite.position.x, y = sprite.position.y;
  // Sprites have no flag to opt out, so a given base is added in full, unlike for image objects.
  if (base) {
    x += base->x;
    y += base->y;
  }
  device_->DrawSprite(*textures_[size_t(t)], &sprite.range, x, y);
}

void SkinCommon::DrawPicture(const SkinPicture& picture, Texture* image) const {
  // The image comes from the caller and not from textures_, so here the device has to be tested.
  if (!picture.present || !image || !device_) return;
  device_->DrawSprite(*image, &picture.range, picture.position.x, picture.position.y, kColourWhite,
                      picture.scale.x, picture.scale.y);
}

void SkinCommon::DrawNumber(const SkinNumberObject& number, const SkinPoint* base,
                            int64_t value) const {
  if (number.numberset_index < 0 || number.numberset_index >= int(number_sets_.size())) return;
  const SkinNumberSet& set = number_sets_[size_t(number.numberset_index)];
  // The sign is dropped and the magnitude drawn. Subtracting as unsigned also works for the lowest
  // int64_t, whose negation would overflow: it gives 2^63.
  const uint64_t v = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  float x = number.position.x, y = number.position.y;
  if (base && number.enable_base_offset) {
    x += base->x;
    y += base->y;
  }
  int digits = 1;
  for (uint64_t rest = v / 10; rest > 0; rest /= 10) ++digits;
  // With zero_fill, 42 in a figure of 5 shows 00042; without it, 42 shows two digits, and 1234 in
  // a figure of 2 shows 34. A value below 10 shows its one digit without zero_fill, even with a
  // figure of 0.
  int n = number.zero_fill ? number.figure : (v < 10 ? 1 : std::min(number.figure, digits));
  n = std::min(n, kMaxDigits);
  if (n <= 0) return;
  // The position is then the right edge: three digits of width 20 at x 100 start at 40 and end at
  // 100.
  if (number.align_right) x -= float(n) * float(set.digit_width);
  // Digit i from the right is (v / 10^i) % 10; a value wider than the
  // figure shows its lowest n digits, places beyond the value show 0.
  for (int i = n - 1; i >= 0; --i) {
    uint64_t rest = v;
    for (int k = 0; k < i && rest > 0; ++k) rest /= 10;
    const size_t d = size_t(rest % 10);
    DrawAnimationFrame(set.digit_animation[d], number.digit_state[d].frame, x, y);
    // Moves on even when the digit had nothing to draw, so the other digits keep their places.
    x += float(set.digit_width);
  }
}

void SkinCommon::DrawBar(const SkinBarObject& bar, const SkinPoint* base, double value,
                         double maximum) const {
  const SkinAnimation* a = animation(bar.animation_index);
  if (!a) return;
  const Rect* frame = FrameRect(bar.animation_index, bar.state.frame);
  if (!frame) return;
  const int t = a->texture_index;
  if (t < 0 || t >= int(textures_.size()) || !textures_[size_t(t)]) return;
  // A copy, because the cuts below must not change the frame that other objects with this
  // animation draw.
  Rect source = *frame;
  float x = bar.start.x, y = bar.start.y;
  if (base && bar.enable_base_offset) {
    x += base->x;
    y += base->y;
  }
  double r = value > 0 ? value / maximum : 0.0;
  // Written as a negation because a comparison with not-a-number is false, so that case ends at 0
  // too.
  if (!(r >= 0)) r = 0;  // a maximum of 0 or below, or not a number
  r = std::min(r, 1.0);
  if (bar.type == 0 && !bar.reverse) {
    if (bar.vertical) {
      // The bar grows upwards from its lower edge: with length 200 and r 0.25, c is 50, y moves
      // down by 150 and the lowest 50 rows of the frame are drawn.
      const double c = std::floor(r * bar.length + 0.5);
      y += float(bar.length - c);
      source.top = source.bottom - int(c);
    } else {
      // Cut from the right and rounded down, so a part of a pixel is not shown: length 150 at r
      // 0.333 gives 49.
      source.right = source.left + int(std::trunc(r * bar.length));
    }
    if (source.width() <= 0 || source.height() <= 0) return;
  } else if (bar.type == 2) {
    // The frame is drawn whole and moves between the two points: from 100 to 300 at r 0.5 it
    // stands at 200. x and y are set anew, so an offset added above is gone, and base is added
    // here whatever enable_base_offset says.
    x = bar.start.x + float(std::floor(r * (double(bar.end.x) - bar.start.x) + 0.5));
    y = bar.start.y + float(std::floor(r * (double(bar.end.y) - bar.start.y) + 0.5));
    if (base) {
      x += base->x;
      y += base->y;
    }
  }
  // A bar of another type, or of type 0 with reverse set, arrives here uncut and at its start
  // point.
  device_->DrawSprite(*textures_[size_t(t)], &source, x, y);
}

void SkinCommon::DrawTextObject(SkinTextObject* text, const SkinPoint* base, std::string_view value,
                                bool clip) {
  if (text->font_index < 0 || text->font_index >= fonts_.count()) return;
  Rect rect = text->rect;
  if (base && text->enable_base_offset) {
    // Whole pixels, cut towards zero, so the rectangle keeps its size when it moves.
    const int dx = int(std::trunc(base->x)), dy = int(std::trunc(base->y));
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  }
  // The clamp keeps a skin's align value out of the other flag bits: 4 becomes 2.
  uint32_t flags = kDtScreenFormat | uint32_t(std::clamp(text->align, 0, 2));
  if (clip) flags &= ~kDtNoClip;
  FormatSkinText(text->format, value, kTextLimit, &text_scratch_);
  // Preparing is repeated only when the formatted text or the colour differs from the last draw.
  // The rectangle and flags are not compared, as DrawPrepared receives them anew on each call. The
  // font is not compared either, so code that changes font_index later must also clear
  // prepared.ready.
  if (!text->prepared.ready || text->shown_colour != text->colour || text->shown != text_scratch_) {
    text->shown = text_scratch_;
    text->shown_colour = text->colour;
    fonts_.PrepareText(text->font_index, rect, flags, text->colour, text->shown, &text->prepared);
  }
  fonts_.DrawPrepared(text->prepared, rect, flags);
}

// Reads the same lists as Load from text in memory, without a device and without loading textures
// or fonts. On false the output lists are untouched and no warning is added.
bool ParseSkinCommonText(std::string_view xml, const SkinLoadOptions& options,
                         std::vector<std::string>* texture_paths,
                         std::vector<SkinFontDescription>* fonts,
                         std::vector<SkinAnimation>* animations,
                         std::vector<SkinNumberSet>* number_sets, SkinWarnings* warnings) {
  tinyxml2::XMLDocument document;
  std::string reason;
  if (ParseXmlText(&document, xml, "skin", &reason) != tinyxml2::XML_SUCCESS) return false;
  const tinyxml2::XMLElement* root = document.FirstChildElement("skin");
  if (!root) return false;
  ReadCommonLists(root, options, texture_paths, fonts, animations, number_sets, warnings);
  return true;
}

}  // namespace q2
