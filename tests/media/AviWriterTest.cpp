// The RLE8 writer: classic AVI 1.0 layout, deterministic bytes, key and delta
// frames that our reader and ffmpeg's msrle decoder decode to the input.
#include "AviCompare.h"
#include "assets/clips/AviWriter.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using avitest::Bytes;

// Writes generated frames with clips::AviWriter and checks the result three ways: byte by byte at
// fixed offsets, through media::AviClip and through ffmpeg. A frame is w * h palette indices, top
// row first, and writeClip turns a list of them into a file. The palette here has a different red
// for each index, so a wrongly decoded index shows up as a wrong colour.
std::vector<QRgb> palette() {
  std::vector<QRgb> p;
  for (int i = 0; i < 256; ++i) p.push_back(qRgb(i, (i * 7) & 255, 255 - i));
  return p;
}

// Frames with flat areas, moving blocks and noise: every encoder path.
std::vector<Bytes> testFrames(int w, int h, int n) {
  // A fixed seed and the raw engine output give the same numbers with every standard library,
  // which the standard distributions do not promise.
  std::mt19937 rng(42);
  std::vector<Bytes> frames;
  // Lives across the loop, so each frame is the one before it plus changes, as delta frames need.
  Bytes f(std::size_t(w) * std::size_t(h), 7);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3 + i; ++k) {  // random rectangles
      const int x0 = int(rng() % unsigned(w)), y0 = int(rng() % unsigned(h));
      // Clamped to the frame, and at least one pixel in size since x0 and y0 lie inside it.
      const int x1 = std::min(w, x0 + 1 + int(rng() % 40)), y1 = std::min(h, y0 + 1 + int(rng() % 9));
      const auto v = std::uint8_t(rng());
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) f[std::size_t(y) * std::size_t(w) + std::size_t(x)] = v;
    }
    for (int k = 0; k < 30; ++k) f[rng() % f.size()] = std::uint8_t(rng());  // single pixels
    if (i == 5) std::fill(f.begin(), f.end(), std::uint8_t(rng()));          // a full change
    frames.push_back(f);
    // With n above 2 the result has n + 1 frames, so callers count with frames.size().
    if (i == 2) frames.push_back(f);  // an unchanged frame
  }
  return frames;
}

Bytes writeClip(int w, int h, const std::vector<Bytes>& frames) {
  clips::AviWriter writer(w, h, 12, 1, palette());
  for (const Bytes& f : frames) writer.addFrame(f);
  return writer.bytes();
}

// Little-endian. There is no bounds check: the four bytes from i on must exist.
std::uint32_t at32(const Bytes& b, std::size_t i) {
  return std::uint32_t(b[i]) | std::uint32_t(b[i + 1]) << 8 | std::uint32_t(b[i + 2]) << 16 |
         std::uint32_t(b[i + 3]) << 24;
}
std::string at4(const Bytes& b, std::size_t i) {
  return std::string(b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(i + 4));
}

TEST(Writer, ClassicAvi10Layout) {
  const auto frames = testFrames(40, 30, 6);
  const Bytes b = writeClip(40, 30, frames);
  EXPECT_EQ(at4(b, 0), "RIFF");
  // The RIFF size does not count its own id and size field, 8 bytes.
  EXPECT_EQ(at32(b, 4), b.size() - 8);
  EXPECT_EQ(at4(b, 8), "AVI ");
  EXPECT_EQ(at4(b, 12), "LIST");
  EXPECT_EQ(at4(b, 20), "hdrl");
  EXPECT_EQ(at4(b, 24), "avih");
  EXPECT_EQ(at32(b, 28), 56u);
  // 1000000 / 12, rounded down.
  EXPECT_EQ(at32(b, 32), 83333u);              // dwMicroSecPerFrame
  EXPECT_EQ(at32(b, 32 + 12), 0x10u);          // AVIF_HASINDEX
  EXPECT_EQ(at32(b, 32 + 16), frames.size());  // dwTotalFrames
  // avih starts at 24 and takes 8 + 56 bytes, so the stream list follows at 88.
  EXPECT_EQ(at4(b, 88), "LIST");
  EXPECT_EQ(at4(b, 96), "strl");
  EXPECT_EQ(at4(b, 100), "strh");
  EXPECT_EQ(at4(b, 108), "vids");
  // The strh payload starts at 108 and is 56 bytes long.
  const std::size_t strf = 108 + 56;
  EXPECT_EQ(at4(b, strf), "strf");
  // The bitmap header plus 256 palette entries of 4 bytes.
  EXPECT_EQ(at32(b, strf + 4), 40u + 1024u);
  EXPECT_EQ(at32(b, strf + 8 + 16), 1u);  // BI_RLE8
  const std::size_t movi = strf + 8 + 1064;
  EXPECT_EQ(at4(b, movi), "LIST");
  EXPECT_EQ(at4(b, movi + 8), "movi");
  // A list's size counts from its type tag, so adding it to movi + 8 leads to the next chunk.
  const std::size_t idx1 = movi + 8 + at32(b, movi + 4);
  EXPECT_EQ(at4(b, idx1), "idx1");
  EXPECT_EQ(at32(b, idx1 + 4), 16u * frames.size());
  EXPECT_EQ(at32(b, idx1 + 8 + 4), 0x10u);  // first frame is a key frame
  // The first frame chunk follows the four bytes of the tag directly.
  EXPECT_EQ(at32(b, idx1 + 8 + 8), 4u);     // offsets relative to 'movi'
  // Nothing comes after the index.
  EXPECT_EQ(idx1 + 8 + 16 * frames.size(), b.size());
}

TEST(Writer, DeterministicBytes) {
  const auto frames = testFrames(50, 20, 8);
  EXPECT_EQ(writeClip(50, 20, frames), writeClip(50, 20, frames));
}

TEST(Writer, RoundTripThroughOurReader) {
  // 300 and 257 are past 255, the most that a count byte of RLE8 can hold, so long runs and long
  // skips have to be split, in a row as well as down the rows. 1 x 1 is the smallest frame.
  for (auto [w, h] : {std::pair{40, 30}, std::pair{1, 1}, std::pair{300, 5}, std::pair{3, 257}}) {
    const auto frames = testFrames(w, h, 10);
    auto clip = media::AviClip::fromBytes(writeClip(w, h, frames));
    ASSERT_EQ(clip->frameCount(), int(frames.size()));
    const auto pal = palette();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const QImage img = clip->frameRgb(int(i));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(img.pixel(x, y), pal[frames[i][std::size_t(y) * std::size_t(w) + std::size_t(x)]])
              << w << "x" << h << " frame " << i << " at " << x << "," << y;
    }
    EXPECT_EQ(clip->corruptFrames(), 0);
  }
}

TEST(Writer, DeltaFramesAreSmaller) {
  Bytes a(100 * 100, 1), b = a;
  // Row 50, column 50: a single changed pixel in the middle.
  b[5050] = 2;
  const Bytes key = clips::encodeRle8Key(b, 100, 100);
  const Bytes delta = clips::encodeRle8Delta(a, b, 100, 100);
  // A position escape (4 bytes), one run (2) and the end marker (2) come to 8.
  EXPECT_LT(delta.size(), 12u);
  // An unchanged frame is nothing but the end-of-bitmap marker.
  EXPECT_EQ(clips::encodeRle8Delta(a, a, 100, 100), (Bytes{0, 1}));
  EXPECT_LT(delta.size(), key.size());
}

TEST(Writer, SameAsFfmpeg) {
  const std::string ffmpeg = avitest::findFfmpeg();
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg not found on PATH: cannot check with ffmpeg's msrle decoder";
  // The process id keeps test runs at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("avi_writer_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (auto [w, h] : {std::pair{40, 30}, std::pair{257, 19}, std::pair{7, 300}}) {
    const std::string file = (dir / ("w" + std::to_string(w) + ".avi")).string();
    const Bytes b = writeClip(w, h, testFrames(w, h, 12));
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before ffmpeg opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    avitest::expectSameAsFfmpeg(ffmpeg, file);
    // findFfmpeg returns a path ending in the six letters of ffmpeg; swapping them finds ffprobe
    // in the same directory.
    const std::string probe =
        avitest::quote(ffmpeg.substr(0, ffmpeg.size() - 6) + "ffprobe") +
        " -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,codec_name"
        " -of csv=p=0 " +
        avitest::quote(file);
    const auto out = avitest::runCapture(probe);
    ASSERT_TRUE(out.has_value());
    // testFrames was asked for 12 frames and adds the repeated one.
    EXPECT_EQ(std::string(out->begin(), out->end()), "msrle,13\n");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
