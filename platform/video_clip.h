// Video files of the background animation (.mpg .mpeg .avi .wmv .mp4 .webm
// .m1v), decoded with FFmpeg's libraries (libavformat, libavcodec,
// libswscale) into ARGB frames.
//
// A clip reads its file through its own file handle: only a regular file of
// at most kMaxVideoFileBytes is opened (a FIFO, a device or a directory is
// refused at once, never read), nothing but that file is ever opened (no
// URL protocols, no files named inside the file) and only the containers of
// the extensions above are probed.
//
// Playing: Start runs the decoder on a thread of its own (StartThread),
// which fills a ring of kRingFrames frames allocated when the clip opens.
// The caller asks, once per drawn frame, for the frame of a time counted
// from the clip's start; it gets the last frame whose presentation time is
// at or before that time, never merely the next one decoded. Frames whose
// successor is already due are dropped (not converted, not shown), so a slow
// decoder falls behind in frames, never in time. Without a thread (Start not
// called, or the system refused one) FrameAt decodes on the calling thread
// up to the frame it needs.
//
// Threads: every member function belongs to the owner's thread (the main
// thread); the decoder thread touches only the decoder state and the ring
// slots it fills, under the clip's own lock. The destructor stops and joins
// the decoder thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace q2 {

class GraphicsDevice;
class Texture;

// Size bound of a video file, in bytes.
inline constexpr size_t kMaxVideoFileBytes = size_t{1} << 30;

// One decoded picture: width x height ARGB pixels (0xAARRGGBB, opaque), row
// by row from the top, no padding. Valid until the next FrameAt on its clip
// or the clip's end.
struct VideoFrame {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  double ms = 0;       // presentation time from the clip's start
  int64_t serial = 0;  // 1, 2, ... in decoding order; another serial is another picture
};

class VideoClip {
 public:
  // Frames decoded ahead of the player.
  static constexpr int kRingFrames = 4;
  // Larger pictures are scaled down to fit a square of this side, keeping
  // their proportions.
  static constexpr int kMaxSide = 1024;

  // True when `name` ends in one of the video extensions (any case).
  static bool IsVideoFile(std::string_view name);

  // Opens `path` (as given: no name resolution) and the decoder of its first
  // video stream. Null, with "<path>: <reason>" in `*error` (when given),
  // when the file cannot be read, is no video or its picture size is outside
  // the image bounds.
  static std::unique_ptr<VideoClip> Open(const std::string& path, std::string* error);
  // The same from bytes in memory; `name` stands for the path in `*error`.
  static std::unique_ptr<VideoClip> OpenBytes(std::string_view bytes, std::string_view name,
                                              std::string* error);

  ~VideoClip();
  VideoClip(const VideoClip&) = delete;
  VideoClip& operator=(const VideoClip&) = delete;

  // Size of the frames handed out.
  int width() const;
  int height() const;
  // Length of one frame (ms) by the stream's frame rate.
  double frame_ms() const;

  // Starts the decoder thread (once; later calls return the first answer),
  // before the first FrameAt. False when the system refuses a thread or
  // FrameAt has already decoded on the calling thread: FrameAt then goes on
  // decoding there. Each clip holds kRingFrames frames of width x height.
  bool Start();

  // The frame to show `ms` milliseconds after the clip's start; null while
  // no frame at or before `ms` has been decoded (before the first frame's
  // time, while the decoder has not caught up at the start, or for a file
  // that decodes nothing). After the last frame, the last one stays.
  // Earlier frames still in the ring are given back to the decoder.
  const VideoFrame* FrameAt(double ms);

  // True once the decoder has reached the end of the file or an error that
  // ends it.
  bool finished() const;
  // "<path>: <reason>" once the decoder has ended without a single frame
  // (a file that opens but does not decode); empty otherwise.
  std::string decode_error() const;

  // CPU time the decoder thread has used so far (ms), frames converted and
  // frames dropped (decoded but never shown).
  double decoder_cpu_ms() const;
  int64_t frames_converted() const;
  int64_t frames_dropped() const;

 private:
  struct State;
  explicit VideoClip(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The picture of a playing clip on the screen: one streaming texture of the
// clip's size, made on the first frame and refilled in place whenever the
// frame for the time asked changes (no allocation per frame). Main thread.
class VideoTexture {
 public:
  VideoTexture();
  ~VideoTexture();
  VideoTexture(const VideoTexture&) = delete;
  VideoTexture& operator=(const VideoTexture&) = delete;

  // Takes the frame of `clip` for `ms` since its start and uploads it onto
  // `device` when it is another picture than the one shown. False when there
  // is nothing to show (no frame yet, no texture could be made).
  bool Update(GraphicsDevice* device, VideoClip& clip, double ms);

  // Uploads near-black pixels (each channel below kBlackLimit: decoded
  // black is seldom exactly 0) as transparent, for a video drawn as a layer
  // over another picture. Takes effect from the next uploaded frame.
  static constexpr int kBlackLimit = 16;
  void set_black_transparent(bool on) { black_transparent_ = on; }

  // The texture with the last uploaded frame; null before the first.
  Texture* texture() const { return texture_.get(); }
  // Serial of the frame in the texture (0: none).
  int64_t serial() const { return serial_; }
  // Frames uploaded so far.
  int64_t uploads() const { return uploads_; }

 private:
  std::unique_ptr<Texture> texture_;
  int64_t serial_ = 0;
  int64_t uploads_ = 0;
  bool black_transparent_ = false;
};

}  // namespace q2
