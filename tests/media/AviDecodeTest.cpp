// Decoding of hand-built AVIs: every BI_RGB depth, top-down and bottom-up,
// RLE8 and RLE4 escapes, palette changes, 'rec ' lists, both idx1 offset
// conventions, no idx1, an audio stream before the video, seeking, and the
// decoders' changed rectangle.
#include "AviTestFiles.h"
#include "assets/clips/AviWriter.h"
#include "media/clip/AviClip.h"

#include <gtest/gtest.h>

namespace {

using avitest::AviSpec;
using avitest::Bytes;

// Two 3x2 frames of 24-bit BGR, rows as stored (bottom-up unless top-down).
AviSpec rgb24(bool topDown) {
  AviSpec s;
  s.width = 3;
  s.height = topDown ? -2 : 2;
  s.bitCount = 24;
  const Bytes rowA = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};  // padded to 12
  const Bytes rowB = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0};
  Bytes f = rowA;
  f.insert(f.end(), rowB.begin(), rowB.end());
  s.frames = {f, f};
  return s;
}

TEST(Decode, Rgb24BottomUp) {
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(rgb24(false)));
  const QImage f = clip->frameRgb(0);
  EXPECT_EQ(f.pixel(0, 1), qRgb(3, 2, 1));  // first stored row is the bottom one
  EXPECT_EQ(f.pixel(2, 0), qRgb(90, 80, 70));
  EXPECT_EQ(clip->transparentColor(), qRgb(30, 20, 10));
  EXPECT_EQ(clip->frame(0).pixel(0, 0), 0u);
  EXPECT_EQ(clip->frame(0).pixel(1, 0), qRgb(60, 50, 40));
}

TEST(Decode, Rgb24TopDown) {
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(rgb24(true)));
  EXPECT_EQ(clip->height(), 2);
  const QImage f = clip->frameRgb(0);
  EXPECT_EQ(f.pixel(0, 0), qRgb(3, 2, 1));
  EXPECT_EQ(f.pixel(2, 1), qRgb(90, 80, 70));
}

TEST(Decode, Rgb32And16) {
  AviSpec s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 32;
  s.frames = {{1, 2, 3, 99, 4, 5, 6, 0}};
  auto c32 = media::AviClip::fromBytes(avitest::buildAvi(s));
  EXPECT_EQ(c32->frameRgb(0).pixel(1, 0), qRgb(6, 5, 4));
  s.bitCount = 16;
  s.frames = {{0x1f, 0x7c, 0xe0, 0x03}};  // 0x7c1f: red 31, blue 31; 0x03e0: green 31
  auto c16 = media::AviClip::fromBytes(avitest::buildAvi(s));
  EXPECT_EQ(c16->frameRgb(0).pixel(0, 0), qRgb(255, 0, 255));
  EXPECT_EQ(c16->frameRgb(0).pixel(1, 0), qRgb(0, 255, 0));
}

TEST(Decode, Rle8Escapes) {
  AviSpec s;
  s.width = 6;
  s.height = 3;
  s.compression = 1;
  s.palette = avitest::greyPalette(256);
  // bottom row: run of 2 x 5, literal 7 8 9 (padded), run 1 x 6; EOL;
  // middle row: skip to (2, top row); run 2 x 4; end of bitmap.
  s.frames = {{2, 5, 0, 3, 7, 8, 9, 0, 1, 6, 0, 0, 0, 2, 2, 1, 2, 4, 0, 1}};
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  const QImage f = clip->frameRgb(0);
  const int bottom[] = {5, 5, 7, 8, 9, 6};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(f.pixel(x, 2), s.palette[std::size_t(bottom[x])]) << x;
  for (int x = 0; x < 6; ++x) EXPECT_EQ(f.pixel(x, 1), s.palette[0]) << x;  // skipped: initial 0
  EXPECT_EQ(f.pixel(1, 0), s.palette[0]);
  EXPECT_EQ(f.pixel(2, 0), s.palette[4]);
  EXPECT_EQ(f.pixel(3, 0), s.palette[4]);
  EXPECT_EQ(f.pixel(4, 0), s.palette[0]);
  EXPECT_EQ(clip->corruptFrames(), 0);
}

TEST(Decode, Rle4RunsAndLiterals) {
  AviSpec s;
  s.width = 8;
  s.height = 1;
  s.bitCount = 4;
  s.compression = 2;
  s.palette = avitest::greyPalette(16);
  // run of 3 alternating 1,2; literal of 5 pixels 3 4 5 6 7 (3 bytes + pad).
  s.frames = {{3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}};
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  const QImage f = clip->frameRgb(0);
  const int expected[] = {1, 2, 1, 3, 4, 5, 6, 7};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(f.pixel(x, 0), s.palette[std::size_t(expected[x])]) << x;
  EXPECT_EQ(clip->corruptFrames(), 0);
}

TEST(Decode, PaletteChangeAppliesFromTheNextFrame) {
  AviSpec s = {};
  s.width = 2;
  s.height = 1;
  s.palette = avitest::greyPalette(256);
  s.frames = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};
  // entry 1 becomes pure red before frame 1
  s.paletteChanges = {{1, {1, 1, 0, 0, 255, 0, 0, 0}}};
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  EXPECT_EQ(clip->frameRgb(0).pixel(1, 0), s.palette[1]);
  EXPECT_EQ(clip->frameRgb(1).pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(clip->frameRgb(2).pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(clip->frameRgb(0).pixel(1, 0), s.palette[1]);  // backwards: palette reset
  EXPECT_EQ(clip->frame(2).pixel(0, 0), 0u);
}

class Layout : public ::testing::TestWithParam<int> {};

TEST_P(Layout, SameFramesWhateverTheLayout) {
  AviSpec s;
  s.width = 4;
  s.height = 2;
  s.palette = avitest::greyPalette(256);
  for (int i = 0; i < 4; ++i) s.frames.push_back(Bytes(8, std::uint8_t(10 * i + 1)));
  switch (GetParam()) {
    case 0: break;
    case 1: s.absoluteIdx1 = true; break;
    case 2: s.idx1 = false; break;
    case 3: s.recLists = true; break;
    case 4:
      s.recLists = true;
      s.absoluteIdx1 = true;
      break;
    case 5: s.audioFirst = true; break;
  }
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  ASSERT_EQ(clip->frameCount(), 4);
  for (int i : {0, 3, 1, 2}) EXPECT_EQ(clip->frameRgb(i).pixel(3, 1), s.palette[std::size_t(10 * i + 1)]) << i;
}

std::string LayoutName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kLayouts[] = {"plain",     "absolute_idx1",           "no_idx1",
                                         "rec_lists", "rec_lists_absolute_idx1", "audio_first"};
  return kLayouts[info.param];
}

INSTANTIATE_TEST_SUITE_P(Files, Layout, ::testing::Range(0, 6), LayoutName);

TEST(Decode, ZeroSizeChunkRepeatsThePreviousFrame) {
  AviSpec s;
  s.width = 2;
  s.height = 1;
  s.palette = avitest::greyPalette(256);
  s.frames = {{5, 6, 0, 0}, {}, {7, 8, 0, 0}};
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  ASSERT_EQ(clip->frameCount(), 3);
  EXPECT_EQ(clip->frameRgb(1), clip->frameRgb(0));
  EXPECT_EQ(clip->frameRgb(2).pixel(0, 0), s.palette[7]);
  EXPECT_EQ(clip->frameRgb(1).pixel(0, 0), s.palette[5]);
}

TEST(Decode, FrameDurationFromHeaders) {
  AviSpec s;
  s.palette = avitest::greyPalette(2);
  s.frames = {Bytes(32, 0)};
  s.rate = 25;
  s.scale = 2;
  EXPECT_EQ(media::AviClip::fromBytes(avitest::buildAvi(s))->frameDuration().count(), 80000);
  s.rate = 0;  // strh has no rate and avih none either: 1/12 s
  EXPECT_EQ(media::AviClip::fromBytes(avitest::buildAvi(s))->frameDuration().count(), 83333);
}

// Every decoder writes only inside the rectangle it reports: with the frame
// composed opaque (as the clip windows show it), no pixel outside
// changedRect() differs from the frame before. The clip windows put only that
// rectangle, so a pixel written outside it would never reach the screen.
struct DeltaCase {
  const char* name;
  int width, height, bitCount, compression;
  Bytes key, delta;
};

void PrintTo(const DeltaCase& c, std::ostream* os) { *os << c.name; }

class ChangedRect : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(ChangedRect, NothingOutsideItChanges) {
  const DeltaCase& c = GetParam();
  AviSpec s;
  s.width = c.width;
  s.height = c.height;
  s.bitCount = c.bitCount;
  s.compression = c.compression;
  s.palette = avitest::greyPalette(c.bitCount == 4 ? 16 : 256);
  s.frames = {c.key, c.delta};
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  clip->setMatte(0x123456);
  const QImage before = clip->frame(0).copy();
  const QImage& after = clip->frame(1);
  const QRect changed = clip->changedRect();
  EXPECT_FALSE(changed.isEmpty());
  EXPECT_NE(after, before) << "the delta changes something";
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (!changed.contains(x, y)) EXPECT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
}

const DeltaCase kDeltas[] = {
    // skip to (2, 1 from the bottom), run of 2 x 9, end of bitmap
    {"rle8_skip_and_run", 6, 3, 8, 1, clips::encodeRle8Key(Bytes(6 * 3, 3), 6, 3), {0, 2, 2, 1, 2, 9, 0, 1}},
    // a literal of 3 on the bottom row, then a skip up and a run
    {"rle8_literal_skip_run",
     6,
     3,
     8,
     1,
     clips::encodeRle8Key(Bytes(6 * 3, 3), 6, 3),
     {0, 3, 7, 8, 9, 0, 0, 2, 0, 2, 1, 5, 0, 1}},
    // a run of 2, then a run that leaves the row: decoding stops there
    {"rle8_corrupt_after_a_run", 6, 3, 8, 1, clips::encodeRle8Key(Bytes(6 * 3, 3), 6, 3), {2, 9, 9, 1}},
    {"rle4_skip_and_run", 8, 2, 4, 2, {8, 0x33, 0, 0, 8, 0x33, 0, 1}, {0, 2, 3, 1, 2, 0x99, 0, 1}},
    {"rgb8_whole_frame", 4, 2, 8, 0, Bytes(4 * 2, 3), {3, 3, 3, 3, 3, 9, 3, 3}},
};

INSTANTIATE_TEST_SUITE_P(Deltas, ChangedRect, ::testing::ValuesIn(kDeltas),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
