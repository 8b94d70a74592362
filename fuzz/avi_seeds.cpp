// avi_seeds DIR: writes small AVIs of every kind the reader plays into DIR,
// the seed corpus of avi_fuzz.
#include "../tests/media/AviTestFiles.h"
#include "assets/clips/AviWriter.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

void save(const std::string& dir, const char* name, const avitest::Bytes& b) {
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

avitest::Bytes frame(std::size_t n, int seed) {
  avitest::Bytes f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = std::uint8_t((i * 7 + std::size_t(seed) * 13) / 5);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: avi_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  {
    clips::AviWriter w(16, 12, 12, 1, avitest::greyPalette(256));
    avitest::Bytes f(16 * 12, 3);
    for (int i = 0; i < 5; ++i) {
      // f carries over between frames, so each differs from the last in at most ten pixels; for i
      // = 1 the writes start at 31 with value 40.
      for (int k = 0; k < 10; ++k) f[std::size_t((i * 31 + k * 17) % (16 * 12))] = std::uint8_t(i * 40 + k);
      w.addFrame(f);
    }
    save(dir, "rle8.avi", w.bytes());
  }
  for (int bits : {8, 16, 24, 32}) {
    avitest::AviSpec s;
    s.width = 5;
    s.height = bits == 16 ? -3 : 3;
    s.bitCount = std::uint16_t(bits);
    if (bits == 8) s.palette = avitest::greyPalette(256);
    // Rows are padded to whole 32-bit words: five pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, 16 bytes.
    const std::size_t stride = ((5 * std::size_t(bits) + 31) / 32) * 4;
    for (int i = 0; i < 3; ++i) s.frames.push_back(frame(stride * 3, i));
    if (bits == 8) s.paletteChanges = {{1, {0, 2, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0}}};
    if (bits == 24) s.recLists = true;
    if (bits == 32) s.idx1 = false;
    save(dir, ("rgb" + std::to_string(bits) + ".avi").c_str(), avitest::buildAvi(s));
  }
  {
    avitest::AviSpec s;
    s.width = 8;
    s.height = 2;
    s.bitCount = 4;
    s.compression = 2;
    s.palette = avitest::greyPalette(16);
    // RLE4 codes: a run of eight pixels alternating 1 and 2, end of line, then five literal pixels
    // 3 to 7, padded to an even byte count. The second frame moves three right and one row up
    // before writing 9 and 10; the third holds no data.
    s.frames = {{8, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}, {0, 2, 3, 1, 2, 0x9a, 0, 1}, {}};
    s.audioFirst = true;
    s.absoluteIdx1 = true;
    save(dir, "rle4.avi", avitest::buildAvi(s));
  }
  return 0;
}
