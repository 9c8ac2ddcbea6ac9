// A video file decoded with FFmpeg's libraries (libavformat, libavcodec,
// libswscale) into ARGB frames, for the background animation.
//
// A stream decodes either on a thread of its own, ahead of the player into
// a small ring of frames (Start, then FrameAt every drawn frame), or on the
// calling thread (DecodeFrameAt, for single pictures drawn headless). The
// frame for a time is the last one whose presentation time is at or before
// it: a player that asks for a later time than the decoder has reached gets
// the decoder to drop the frames in between instead of showing them late,
// so the picture never drifts behind the clock.
//
// Threads: Open, Start, FrameAt, DecodeFrameAt and the destructor belong to
// one thread (the main thread); the decoder thread touches only the stream's
// decoder state and the ring, under the stream's own mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/texture_image.h"

namespace q2 {

// File-name extensions read as videos (lower case, without the dot).
bool IsVideoFileName(std::string_view name);

class VideoStream {
 public:
  // Frames decoded ahead on the decoder thread.
  static constexpr int kRingFrames = 4;
  // Pictures larger than this on either side are scaled down (keeping their
  // proportions) when converted.
  static constexpr int kMaxSide = 1024;

  // Opens `path` (as given; no name resolution) and its first video stream.
  // Null, with a one-line reason in `error`, when the file cannot be opened,
  // holds no video stream or no decoder for it, or claims a picture size
  // outside the image bounds.
  static std::unique_ptr<VideoStream> Open(const std::string& path, std::string* error);
  // The same from bytes in memory (the fuzz target's entry).
  static std::unique_ptr<VideoStream> OpenBytes(std::string_view bytes, std::string* error);

  ~VideoStream();  // stops and joins the decoder thread
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // Size of the frames handed out.
  int width() const;
  int height() const;

  // Starts the decoder thread from the start of the video (once; later
  // calls do nothing). False when no thread can be started.
  bool Start();
  // The frame to show at `ms` (milliseconds from the start of the video):
  // copies it into `*out` and returns its serial number when it is another
  // frame than `shown_serial`; returns `shown_serial` (leaving `*out`) when
  // the frame shown is still the right one, and -1 while no frame at or
  // before `ms` is decoded yet. Frames older than `ms` are dropped. After
  // the last frame, that frame stays.
  int64_t FrameAt(double ms, ArgbImage* out, int64_t shown_serial);

  // Without a thread: decodes on the calling thread, from the start or on
  // from the last call, up to the last frame at or before `ms`, into `*out`.
  // False when there is none (or the thread was started).
  bool DecodeFrameAt(double ms, ArgbImage* out);

  // CPU time the decoder thread has used so far (ms), and the frames it has
  // converted and dropped.
  double decoder_cpu_ms() const;
  int64_t frames_converted() const;
  int64_t frames_dropped() const;
  // True once the decoder reached the end of the file (or failed on it).
  bool finished() const;

 private:
  struct State;
  explicit VideoStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace q2
