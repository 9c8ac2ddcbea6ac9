/*
 * Turns the picture ids of a chart's BGA events into textures and opened videos, in two phases.
 * Start picks the ids the tracks use, folds them onto one resource per distinct file name and lets
 * the pool fill pending_, which runs parallel to resources_ by index. Finish joins the pool, moves
 * the results into resources_ and drops pending_; until then a resource holds only its file name.
 * Lookups go from an id through resource_of_id_ to an index in resources_.
 */
#include "chart/bga_media.h"

#include <cstdio>
#include <thread>

#include "base/text_util.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "platform/trace.h"
#include "platform/video_clip.h"

namespace q2 {
namespace {

size_t LoaderThreads() {
  return UsableProcessors();
}

// The file on disk for an image name, trying the usual other extensions
// when the name as written is missing.
std::string FindImageFile(const std::string& name) {
  std::string path = ResolvePath(name);
  if (FileExists(path)) return path;
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  for (const char* extension : {".bmp", ".png", ".jpg", ".jpeg"}) {
    std::string other = ResolvePath(stem + extension);
    if (FileExists(other)) return other;
  }
  // With no match the name as written goes back, so the load that follows fails on it.
  return path;
}

}  // namespace

void MakeBlackTransparent(ArgbImage* image) {
  for (uint32_t& p : image->pixels) {
    // The test ignores alpha: 0xFF000000 becomes 0, while 0xFF000001 stays as it is.
    if ((p & 0x00FFFFFFu) == 0) p = 0;
  }
}

BgaMedia::BgaMedia() = default;
BgaMedia::~BgaMedia() {
  // The workers write into pending_ through this, so they must end before the members go.
  pool_.Join();
}

void BgaMedia::Clear() {
  pool_.Join();
  resource_of_id_.clear();
  resources_.clear();
  pending_.clear();
}

void BgaMedia::Start(const BMSBgaData& bga, bool videos) {
  Clear();
  resource_of_id_.assign(bga.pictures.size(), -1);
  std::vector<bool> on_layer(bga.pictures.size(), false);
  std::vector<bool> used(bga.pictures.size(), false);
  auto mark = [&](const std::vector<BgaEvent>& track, bool layer) {
    for (const BgaEvent& e : track) {
      // Ids outside the picture table are skipped, as both flag vectors have its size.
      if (e.id < 0 || static_cast<size_t>(e.id) >= used.size()) continue;
      used[static_cast<size_t>(e.id)] = true;
      if (layer) on_layer[static_cast<size_t>(e.id)] = true;
    }
  };
  mark(bga.base, false);
  mark(bga.layer, true);
  mark(bga.poor, false);
  if (!used.empty() && bga.poor.empty()) used[0] = true;  // #BMP00: the picture of a miss

  // One resource per file, shared by the ids (and crops) that show it.
  for (size_t id = 0; id < bga.pictures.size(); ++id) {
    if (!used[id]) continue;
    const std::string* file = bga.FileOf(static_cast<int>(id));
    if (!file) continue;
    if (VideoClip::IsVideoFile(*file) && !videos) continue;
    int index = -1;
    for (size_t r = 0; r < resources_.size(); ++r) {
      // The match is exact, so names differing only in letter case get separate resources.
      if (resources_[r].file == *file) index = static_cast<int>(r);
    }
    if (index < 0) {
      index = static_cast<int>(resources_.size());
      resources_.emplace_back();
      resources_.back().file = *file;
      // Grows in step with resources_, and only before the pool starts, so no slot moves under a
      // worker.
      pending_.emplace_back();
      pending_.back().video = VideoClip::IsVideoFile(*file);
    }
    resource_of_id_[id] = index;
    // One layer id is enough: if ids 1 and 2 share a file and only 2 is on the layer, the file
    // still gets its keyed copy.
    if (on_layer[id]) pending_[static_cast<size_t>(index)].keyed = true;
  }

  // Each worker reads whole files into its own pending slot; the slots are
  // read only after Join.
  const size_t started = pool_.Start(resources_.size(), LoaderThreads(), [this](size_t i) {
    Pending& p = pending_[i];
    const std::string& file = resources_[i].file;
    if (p.video) {
      p.stream = VideoClip::Open(ResolvePath(file), &p.error);
    } else if (LoadImageFile(FindImageFile(file), &p.image) != 0) {
      // An empty image is how Finish recognises a failed read.
      p.image = ArgbImage();
    }
  });
  if (started == 0) pool_.Join();
}

void BgaMedia::Finish(GraphicsDevice* device) {
  pool_.Join();
  for (size_t i = 0; i < resources_.size(); ++i) {
    Pending& p = pending_[i];
    BgaResource& r = resources_[i];
    if (p.video) {
      if (!p.stream) {
        std::fprintf(stderr, "%s\n", p.error.c_str());  // "<path>: <reason>"
        continue;
      }
      // The size is read before the move below, which leaves p.stream null.
      r.width = p.stream->width();
      r.height = p.stream->height();
      r.video = std::move(p.stream);
      continue;
    }
    if (p.image.empty()) {
      DebugTrace("bga: cannot read %s\n", r.file.c_str());
      continue;
    }
    r.width = p.image.width;
    r.height = p.image.height;
    if (device) {
      r.texture = CreateTextureFromImage(device, p.image);
      if (r.texture) r.texture->set_opaque(p.image.IsOpaque());
      if (p.keyed) {
        ArgbImage keyed = p.image;
        MakeBlackTransparent(&keyed);
        r.keyed = CreateTextureFromImage(device, keyed);
      }
    }
  }
  pending_.clear();
}

// The pointer stays valid until Clear or the next Start empties resources_.
const BgaResource* BgaMedia::resource(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= resource_of_id_.size()) return nullptr;
  const int index = resource_of_id_[static_cast<size_t>(id)];
  return index < 0 ? nullptr : &resources_[static_cast<size_t>(index)];
}

BgaResource* BgaMedia::resource(int id) {
  return const_cast<BgaResource*>(static_cast<const BgaMedia*>(this)->resource(id));
}

int BgaMedia::loaded_pictures() const {
  int n = 0;
  // Videos, failed reads and pictures loaded without a device have no texture and add 0.
  for (const BgaResource& r : resources_) n += r.texture != nullptr;
  return n;
}

int BgaMedia::loaded_videos() const {
  int n = 0;
  for (const BgaResource& r : resources_) n += r.video != nullptr;
  return n;
}

}  // namespace q2
