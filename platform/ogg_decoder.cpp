/*
 * Decodes an Ogg Vorbis file by giving libvorbisfile four callbacks that present the caller's
 * bytes as a seekable file. DecodeToMemory gathers the stream as 16-bit PCM and passes it to
 * ConvertPcmToDeviceFormat in one piece. Apart from the ready flag, which Init sets and Release
 * clears, the decoding state is local to each call, so concurrent decodes share nothing but the
 * input they are given.
 */
#include "platform/ogg_decoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/trace.h"
#include "platform/wav_decoder.h"

namespace q2 {
namespace {

struct MemoryStream {
  const uint8_t* data;
  size_t size;
  size_t position;
};

// Follows fread: only whole items are copied, so with 10 bytes left and a size of 4 it returns 2
// and leaves 2 bytes unread.
size_t ReadMemory(void* buffer, size_t size, size_t count, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  const size_t left = stream->size - stream->position;
  const size_t items = std::min(count, left / size);
  std::memcpy(buffer, stream->data + stream->position, items * size);
  stream->position += items * size;
  return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* stream = static_cast<MemoryStream*>(source);
  ogg_int64_t base;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<ogg_int64_t>(stream->position);
      break;
    case SEEK_END:
      base = static_cast<ogg_int64_t>(stream->size);
      break;
    default:
      return -1;
  }
  ogg_int64_t target;
  // A target equal to the size is valid, because libvorbisfile seeks to the end to learn the
  // length; a failed seek leaves the position as it was.
  if (__builtin_add_overflow(base, offset, &target) || target < 0 ||
      target > static_cast<ogg_int64_t>(stream->size)) {
    return -1;
  }
  stream->position = static_cast<size_t>(target);
  return 0;
}

long TellMemory(void* source) {
  return static_cast<long>(static_cast<MemoryStream*>(source)->position);
}

// The bytes belong to the caller, so ov_clear has nothing to release here.
int CloseMemory(void*) {
  return 0;
}

// ov_read errors other than a hole in a row before the stream is given up.
constexpr int kMaxConsecutiveErrors = 16;
constexpr int kReadBytes = 64 * 1024;
// Rates past this are refused before anything is decoded.
constexpr long kMaxRate = 384000;

}  // namespace

bool OggDecoder::Init() {
  ready_.store(true, std::memory_order_release);
  DebugTrace("OggDecoder::Init: OK\n");
  return true;
}

void OggDecoder::Release() {
  ready_.store(false, std::memory_order_release);
}

bool OggDecoder::DecodeToMemory(const uint8_t* bytes, size_t size, DecodedSound* out) const {
  if (!ready() || !bytes || size == 0) return false;
  MemoryStream stream{bytes, size, 0};
  const ov_callbacks callbacks{ReadMemory, SeekMemory, CloseMemory, TellMemory};
  OggVorbis_File file;
  if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return false;

  bool ok = false;
  const vorbis_info* info = ov_info(&file, -1);
  if (info && info->channels > 0 && info->rate > 0 && info->rate <= kMaxRate) {
    const int channels = info->channels;
    const long rate = info->rate;
    const size_t frame_bytes = sizeof(int16_t) * static_cast<size_t>(channels);
    const uint64_t limit_bytes =
        static_cast<uint64_t>(rate) * kMaxSoundSeconds * frame_bytes + frame_bytes;
    std::vector<uint8_t> pcm;
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // The total is only a size hint; capping it keeps a file that claims an absurd length from
    // reserving more than the limit.
    if (total > 0) {
      pcm.reserve(static_cast<size_t>(
          std::min<uint64_t>(static_cast<uint64_t>(total) * frame_bytes, limit_bytes)));
    }
    const int big_endian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
    int errors = 0;
    bool too_long = false;
    for (;;) {
      const size_t used = pcm.size();
      pcm.resize(used + kReadBytes);
      int link = 0;
      const long got = ov_read(&file, reinterpret_cast<char*>(pcm.data() + used), kReadBytes,
                               big_endian, 2, 1, &link);
      // Trims the buffer to what arrived; an error code is negative and leaves only the earlier
      // PCM.
      pcm.resize(used + static_cast<size_t>(std::max<long>(got, 0)));
      if (got == 0) break;
      if (got < 0) {
        // A hole neither adds to the error count nor resets it.
        if (got == OV_HOLE) continue;
        if (++errors >= kMaxConsecutiveErrors) break;
        continue;
      }
      errors = 0;
      const vorbis_info* link_info = ov_info(&file, link);
      if (!link_info || link_info->channels != channels || link_info->rate != rate) {
        // This block was already appended in the new link's format, so it is taken off before
        // stopping.
        pcm.resize(used);
        break;
      }
      if (pcm.size() > limit_bytes) {
        too_long = true;
        break;
      }
    }
    ok = !too_long && ConvertPcmToDeviceFormat(pcm.data(), pcm.size(), AUDIO_S16SYS, channels,
                                               static_cast<int>(rate), out);
  }
  ov_clear(&file);
  return ok;
}

}  // namespace q2
