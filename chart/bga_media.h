// The pictures and videos a chart's BGA shows, loaded with the chart.
//
// Every file the BGA ids name is read once: images (BMP through the
// system's own reader, PNG and JPEG through SDL2_image, with the image
// bounds of platform/texture_image.h) are decoded on the worker pool while
// the chart loads and become textures on the calling thread at the end;
// videos (platform/video_clip.h) are opened the same way and decode only
// when played. A picture that the layer track shows also gets a copy with
// black made transparent. A file that cannot be read shows nothing; a video
// that does not open is said once on standard error.
//
// File names resolve against the current directory (the chart's directory
// during the load), in any letter case; an image named with an extension it
// does not have is also looked for as .bmp, .png, .jpg and .jpeg.
//
// Threads: Start, Finish, Clear and the accessors belong to one thread (the
// main thread, which owns the textures).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "chart/bms_bga.h"
#include "platform/texture_image.h"

namespace q2 {

class GraphicsDevice;
class Texture;
class VideoClip;

// What one BGA file became.
struct BgaResource {
  std::string file;
  std::unique_ptr<Texture> texture;  // the picture as it is
  std::unique_ptr<Texture> keyed;    // black transparent (for the layer)
  std::unique_ptr<VideoClip> video;
  int width = 0;
  int height = 0;
  bool is_video() const { return video != nullptr; }
};

class BgaMedia {
 public:
  BgaMedia();
  ~BgaMedia();
  BgaMedia(const BgaMedia&) = delete;
  BgaMedia& operator=(const BgaMedia&) = delete;

  // Starts reading every file the events of `bga` show (with `videos`
  // false, video files are left out). Returns at once.
  void Start(const BMSBgaData& bga, bool videos);
  // Waits for the reading and makes the textures on `device` (none on a
  // null device: the decoded pictures are then dropped, the videos kept).
  void Finish(GraphicsDevice* device);
  // Releases everything.
  void Clear();

  // The resource picture id `id` shows (through its crop), or null.
  const BgaResource* resource(int id) const;
  BgaResource* resource(int id);
  int loaded_pictures() const;
  int loaded_videos() const;

 private:
  struct Pending {
    bool video = false;
    bool keyed = false;
    ArgbImage image;
    std::unique_ptr<VideoClip> stream;
    std::string error;
  };
  std::vector<int> resource_of_id_;  // -1: none
  std::vector<BgaResource> resources_;
  std::vector<Pending> pending_;
  WorkerPool pool_;
};

// `image` with every pure black pixel made fully transparent.
void MakeBlackTransparent(ArgbImage* image);

}  // namespace q2
