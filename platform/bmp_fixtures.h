// Small bitmap files built byte by byte for the loader tests and the fuzz
// seeds: every header form, bit count and compression, with fields that can
// be set wrong on purpose. Header-only; nothing of the game uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace q2test {

struct BmpSpec {
  int header_size = 40;  // 12, 40, 108, 124 (or a wrong size)
  int width = 0;
  int height = 0;  // negative: top-down rows
  int bits = 24;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB entries, written as the header form wants
  std::string pixels;             // pixel bytes as stored in the file
  int64_t offset = -1;            // pixel offset in the file header; -1 = correct
  int64_t size_image = -1;        // -1 = pixels.size()
};

inline void Put16(std::string* s, uint32_t v) {
  s->push_back(char(v));
  s->push_back(char(v >> 8));
}
inline void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(char(v >> (8 * i)));
}

inline std::string MakeBmp(const BmpSpec& spec) {
  std::string info;
  if (spec.header_size == 12) {
    Put32(&info, 12);
    Put16(&info, uint32_t(spec.width));
    Put16(&info, uint32_t(spec.height));
    Put16(&info, 1);
    Put16(&info, uint32_t(spec.bits));
  } else {
    Put32(&info, uint32_t(spec.header_size));
    Put32(&info, uint32_t(spec.width));
    Put32(&info, uint32_t(spec.height));
    Put16(&info, 1);
    Put16(&info, uint32_t(spec.bits));
    Put32(&info, spec.compression);
    Put32(&info, uint32_t(spec.size_image >= 0 ? spec.size_image : int64_t(spec.pixels.size())));
    Put32(&info, 2835);
    Put32(&info, 2835);
    Put32(&info, spec.colours_used);
    Put32(&info, 0);
    if (spec.header_size > 40) info.resize(size_t(spec.header_size), '\0');
  }
  std::string palette;
  for (uint32_t rgb : spec.palette) {
    palette.push_back(char(rgb));
    palette.push_back(char(rgb >> 8));
    palette.push_back(char(rgb >> 16));
    if (spec.header_size != 12) palette.push_back('\0');
  }
  const uint32_t offset = uint32_t(14 + info.size() + palette.size());
  std::string file = "BM";
  Put32(&file, uint32_t(14 + info.size() + palette.size() + spec.pixels.size()));
  Put32(&file, 0);
  Put32(&file, spec.offset >= 0 ? uint32_t(spec.offset) : offset);
  return file + info + palette + spec.pixels;
}

// Rows of palette indexes (top row first) packed at `bits` per pixel into
// bottom-up rows padded to 4 bytes.
inline std::string PackIndexRows(const std::vector<std::vector<int>>& rows_top_first, int bits) {
  std::string out;
  for (auto row = rows_top_first.rbegin(); row != rows_top_first.rend(); ++row) {
    std::string packed;
    int bit = 0;
    for (int index : *row) {
      if (bit % 8 == 0) packed.push_back('\0');
      packed.back() = char(uint8_t(packed.back()) | (index << (8 - bits - bit % 8)));
      bit += bits;
    }
    while (packed.size() % 4) packed.push_back('\0');
    out += packed;
  }
  return out;
}

// Direct-colour rows (top row first) of 0xAARRGGBB pixels as 24-bit
// (alpha dropped) or 32-bit bottom-up rows.
inline std::string PackDirectRows(const std::vector<std::vector<uint32_t>>& rows_top_first,
                                  int bits) {
  std::string out;
  for (auto row = rows_top_first.rbegin(); row != rows_top_first.rend(); ++row) {
    std::string packed;
    for (uint32_t p : *row) {
      packed.push_back(char(p));
      packed.push_back(char(p >> 8));
      packed.push_back(char(p >> 16));
      if (bits == 32) packed.push_back(char(p >> 24));
    }
    while (packed.size() % 4) packed.push_back('\0');
    out += packed;
  }
  return out;
}

}  // namespace q2test
