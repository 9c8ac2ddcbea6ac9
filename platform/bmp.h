// Windows bitmap (BMP) files as old chart and skin tools write them: core
// (12-byte), info (40-byte), version 4 (108) and version 5 (124) headers;
// 1, 2, 4 and 8 bit palettes, 16/24/32 bit pixels, RLE8 and RLE4 pixels,
// and wrong pixel offsets or file sizes in the file header.
//
// Loading is two steps. RewriteBitmap turns such a file into a plain bitmap
// in memory (the file header rebuilt with the recomputed pixel offset and the
// real size, planes 1, run-length pixels decoded into an uncompressed 8-bit
// image); DecodePlainBitmap turns that plain bitmap into ARGB pixels. Forms
// this code does not rewrite (bit-field masks, embedded JPEG/PNG) are left to
// the general image decoder.
//
// Every function here is bounds-checked against the given bytes: corrupt or
// truncated input gives a failure (or, for run-length data, a partly filled
// image), never a read outside the input. Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/texture_image.h"

namespace q2 {

enum class BitmapRewrite {
  kPlain,        // `plain` holds the rewritten bitmap
  kPassThrough,  // a compression this code leaves to the general decoder
  kRefused,      // not a bitmap this system accepts (bad header size, bit count, ...)
};

// `file` is the whole file, starting with "BM".
BitmapRewrite RewriteBitmap(std::string_view file, std::string* plain);

// Decodes a plain bitmap as RewriteBitmap makes it: the palette sits between
// the info header and the pixel offset, pixels are uncompressed. 32-bit
// pixels keep their alpha byte unless every alpha byte is 0 (writers that do
// not know alpha leave it 0), in which case the picture is opaque. False,
// with `image` emptied, on any inconsistency.
bool DecodePlainBitmap(std::string_view plain, ArgbImage* image);

// A 24-bit bottom-up bitmap with a 40-byte header (alpha dropped).
std::string EncodeBmp24(const ArgbImage& image);

}  // namespace q2
