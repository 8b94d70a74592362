// The ten shipped clips: sizes, frame counts, rate, transparency, and the same
// pixels as ffmpeg's msrle decoder.
#include "AviCompare.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Runs AviClip over ten clip files found under AVI_DATA_DIR, and checks headers, pixels,
// transparency, seeking, release and matte drawing. Each parameterised test takes one row of
// kShipped, turns its file name into a path with dataPath and opens its own clip, so decoder state
// never passes from one test to the next. Frames are compared with ffmpeg's output, with frameRgb
// of the same clip, or with copies saved on a first pass forwards. The last test stands apart: it
// runs the MAKE_CLIPS program and compares its files with the same ten byte for byte.
struct ShippedClip {
  const char* file;
  int width, height, stopFrame;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ShippedClip;
// failures then show the file name instead of raw bytes.
void PrintTo(const ShippedClip& c, std::ostream* os) { *os << c.file; }
const ShippedClip kShipped[] = {
    {"baby4.avi", 300, 200, 26},    {"Rad2.avi", 300, 218, 50},  {"zwischen1n6.avi", 800, 480, 37},
    {"babyflug.avi", 800, 582, 85}, {"fisch.avi", 300, 218, 72}, {"uhr2.avi", 600, 436, 85},
    {"Flugb.avi", 800, 582, 60},    {"neue.avi", 600, 436, 50},  {"kugel.avi", 600, 436, 50},
    {"vogel.avi", 600, 436, 50},
};

std::string dataPath(const char* file) { return std::string(AVI_DATA_DIR) + "/" + file; }

class ShippedClipTest : public ::testing::TestWithParam<ShippedClip> {};

TEST_P(ShippedClipTest, HeadersMatchTheBox) {
  const ShippedClip& c = GetParam();
  auto clip = media::AviClip::open(dataPath(c.file));
  EXPECT_EQ(clip->width(), c.width);
  EXPECT_EQ(clip->height(), c.height);
  // stopFrame is a lower bound and not the exact length: baby4.avi with 26 may hold 26 to 31
  // frames.
  EXPECT_GE(clip->frameCount(), c.stopFrame);
  EXPECT_LE(clip->frameCount(), c.stopFrame + 5);
  // One second is 1000000 microseconds; divided by 12 that is 83333.3, cut to a whole number.
  EXPECT_EQ(clip->frameDuration().count(), 83333);  // 12 frames per second
  EXPECT_EQ(clip->codec(), media::AviClip::Codec::Rle8);
}

TEST_P(ShippedClipTest, SameAsFfmpeg) {
  const std::string ffmpeg = avitest::findFfmpeg();
  // GTEST_SKIP leaves the test body, so nothing below runs with an empty path.
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg not found on PATH: cannot compare with an independent decoder";
  const int n = avitest::expectSameAsFfmpeg(ffmpeg, dataPath(GetParam().file));
  // The comparison returns early at the first difference, or with 0 if ffmpeg fails, so a low
  // count also shows that frames went unchecked.
  EXPECT_GE(n, GetParam().stopFrame);
}

TEST_P(ShippedClipTest, BackgroundTransparentFiguresOpaque) {
  auto clip = media::AviClip::open(dataPath(GetParam().file));
  const QRgb bg = clip->transparentColor();
  EXPECT_EQ(bg, qRgb(0xc0, 0xdc, 0xc0));
  for (int i = 0; i < clip->frameCount(); ++i) {
    const QImage& f = clip->frame(i);
    ASSERT_EQ(f.format(), QImage::Format_ARGB32_Premultiplied);
    const QImage rgb = clip->frameRgb(i);
    // Counts the opaque pixels of one frame. A frame of pure background would pass every pixel
    // check below, and only this count catches it.
    std::size_t figure = 0;
    for (int y = 0; y < f.height(); ++y) {
      const QRgb* argb = reinterpret_cast<const QRgb*>(f.constScanLine(y));
      const std::uint8_t* plain = rgb.constScanLine(y);
      for (int x = 0; x < f.width(); ++x) {
        // frameRgb stores three bytes per pixel, red first. qRgb sets alpha to 255, so p can be
        // compared directly with an opaque premultiplied pixel.
        const QRgb p = qRgb(plain[3 * x], plain[3 * x + 1], plain[3 * x + 2]);
        if (p == bg) {
          ASSERT_EQ(argb[x], 0u) << "frame " << i << " at " << x << "," << y;
        } else {
          ASSERT_EQ(argb[x], p) << "frame " << i << " at " << x << "," << y;
          ++figure;
        }
      }
    }
    EXPECT_GT(figure, 0u) << "frame " << i << " shows no figure";
  }
}

TEST_P(ShippedClipTest, SeekingBackwardsGivesTheSameFrames) {
  auto clip = media::AviClip::open(dataPath(GetParam().file));
  std::vector<QImage> forwards;
  // copy() makes a deep copy, so decoding later frames cannot change the saved ones.
  for (int i = 0; i < clip->frameCount(); ++i) forwards.push_back(clip->frame(i).copy());
  // Each step jumps back 7 frames, so the decoder cannot simply carry on from the frame it holds:
  // a clip of 27 frames is asked for 26, 19, 12 and 5.
  for (int i = clip->frameCount() - 1; i >= 0; i -= 7) EXPECT_EQ(clip->frame(i), forwards[std::size_t(i)]) << i;
  // Indexes outside the clip are clamped to the first and last frame.
  EXPECT_EQ(clip->frame(-5), forwards.front());
  EXPECT_EQ(clip->frame(1 << 30), forwards.back());
}

// A box that goes off screen gives its decoded frame back; whatever frame it
// asks for next, forwards or backwards, is the same as without the release.
TEST_P(ShippedClipTest, ReleasedFramesDecodeTheSameAgain) {
  auto clip = media::AviClip::open(dataPath(GetParam().file));
  std::vector<QImage> forwards;
  for (int i = 0; i < clip->frameCount(); ++i) forwards.push_back(clip->frame(i).copy());
  const QRgb transparent = clip->transparentColor();
  // After each release one frame is asked for cold and then its successor. For the last frame i +
  // 1 lies past the end, and frame() clamps it just as std::min does for the saved copy.
  for (int i : {clip->frameCount() - 1, clip->frameCount() / 2, 1, clip->frameCount() - 2}) {
    clip->releaseFrames();
    EXPECT_EQ(clip->frame(i), forwards[std::size_t(i)]) << i;
    EXPECT_EQ(clip->frame(i + 1), forwards[std::size_t(std::min(i + 1, clip->frameCount() - 1))]) << i + 1;
  }
  EXPECT_EQ(clip->transparentColor(), transparent);
  EXPECT_EQ(clip->corruptFrames(), 0);
}

// A box composes the frames with its screen's colour and repaints only the
// part each frame() reports as changed: a picture kept up to date that way
// must be the whole frame every time, through two loops of the clip (the
// wrap to frame 0 goes backwards), a matte change and a release; and the
// composed frame is the transparent one laid over the colour.
TEST_P(ShippedClipTest, MattedFramesRepaintedWhereChangedShowTheWholeFrame) {
  // This clip gets no matte and supplies the transparent frames from which the expected composed
  // pixels are worked out.
  auto plain = media::AviClip::open(dataPath(GetParam().file));
  auto clip = media::AviClip::open(dataPath(GetParam().file));
  QRgb matte = qRgb(0xFF, 0xD2, 0xFF);
  clip->setMatte(matte);
  QImage screen(clip->width(), clip->height(), QImage::Format_RGB32);
  screen.fill(Qt::black);
  const int n = clip->frameCount();
  // With n = 30 the steps run from 0 to 62: the matte changes at step 31 (frame 1), the release
  // comes at step 32 (frame 2), and the wraps to frame 0 are at 30 and 60.
  for (int step = 0; step < 2 * n + 3; ++step) {
    const int i = step % n;
    if (step == n + 1) {
      matte = qRgb(0x96, 0x96, 0x4B);
      clip->setMatte(matte);
    }
    if (step == n + 2) clip->releaseFrames();
    const QImage& frame = clip->frame(i);
    ASSERT_EQ(frame.format(), QImage::Format_RGB32);
    const QRect changed = clip->changedRect();
    ASSERT_TRUE(frame.rect().contains(changed) || changed.isEmpty()) << step;
    // QRect::bottom() is the last row inside the rectangle, hence <=. A null rectangle has its
    // bottom above its top, so nothing is copied.
    for (int y = changed.top(); y <= changed.bottom(); ++y)
      std::memcpy(screen.scanLine(y) + 4 * changed.left(), frame.constScanLine(y) + 4 * changed.left(),
                  4 * std::size_t(changed.width()));
    ASSERT_EQ(screen, frame) << "step " << step << ", frame " << i;
    const QImage& transparent = plain->frame(i);
    for (int y = 0; y < frame.height(); ++y) {
      const QRgb* t = reinterpret_cast<const QRgb*>(transparent.constScanLine(y));
      const QRgb* m = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
      for (int x = 0; x < frame.width(); ++x)
        ASSERT_EQ(m[x], t[x] == 0 ? matte : t[x]) << "frame " << i << " at " << x << "," << y;
    }
  }
  // The comma operator asks for the same frame twice and then reads the rectangle: a repeated
  // request must report no change. The inner parentheses make this one macro argument.
  EXPECT_TRUE((clip->frame(n - 1), clip->frame(n - 1), clip->changedRect().isEmpty()));
}

// GoogleTest allows only letters, digits and underscores in these names, so the extension is
// dropped: baby4.avi gives baby4.
INSTANTIATE_TEST_SUITE_P(Clips, ShippedClipTest, ::testing::ValuesIn(kShipped), [](const auto& info) {
  std::string n = info.param.file;
  return n.substr(0, n.find('.'));
});

// A file that cannot be opened gives an empty vector and no error, which is why the caller checks
// for empty before comparing.
std::vector<char> slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedClips, GeneratorIsDeterministic) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("avi_clips_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string cmd = avitest::quote(MAKE_CLIPS) + " " + avitest::quote(dir.string()) + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const ShippedClip& c : kShipped) {
    const auto again = slurp(dir / c.file);
    EXPECT_FALSE(again.empty()) << c.file;
    EXPECT_TRUE(again == slurp(dataPath(c.file))) << c.file << " differs between two runs of make_clips";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
