// Helpers the benchmarks write their charts with: a fixed pseudo-random
// sequence, so every run builds the same chart, and two-digit base-36
// object ids.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace q2bench {

// The next value in 0..n-1 of the linear congruential sequence `state`.
inline int RandomBelow(uint32_t* state, int n) {
  *state = *state * 1103515245u + 12345u;
  return static_cast<int>((*state >> 16) % static_cast<uint32_t>(n));
}

// "00".."ZZ" for 0..1295.
inline std::string Base36(int v) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return std::string{digits[v / 36], digits[v % 36]};
}

// A chart of a generated library, about `size` bytes: its header, 199
// "#WAVxx" lines, then random note channels. `variant` goes into the title,
// so that a rewritten chart differs from the one before.
inline std::string LibraryChartText(std::mt19937* random, int index, int variant, size_t size) {
  std::string text;
  text.reserve(size + 64);
  text += "#PLAYER 1\r\n#GENRE generated\r\n#TITLE chart " + std::to_string(index) + " v" +
          std::to_string(variant) + "\r\n#ARTIST bench\r\n#BPM 150\r\n#PLAYLEVEL " +
          std::to_string(index % 12 + 1) + "\r\n#RANK 2\r\n#TOTAL 300\r\n";
  for (int i = 1; i < 200; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "#WAV%02X key%03d.wav\r\n", i % 256, i);
    text += line;
  }
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int measure = 0;
  while (text.size() < size) {
    int channel = 11 + static_cast<int>((*random)() % 9);
    char head[16];
    std::snprintf(head, sizeof head, "#%03d%02d:", measure % 1000, channel);
    text += head;
    for (int slot = 0; slot < 32; ++slot) {
      unsigned r = static_cast<unsigned>((*random)());
      text += r % 3 ? '0' : kDigits[r % 36];
      text += r % 3 ? '0' : kDigits[(r / 36) % 36];
    }
    text += "\r\n";
    if ((*random)() % 4 == 0) ++measure;
  }
  return text;
}

}  // namespace q2bench
