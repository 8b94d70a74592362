// AVIs that ffmpeg itself writes (uncompressed pal8, bgr24, rgb555le, bgra,
// with and without empty "repeat" chunks) decode as ffmpeg decodes them.
#include "AviCompare.h"

#include <filesystem>

namespace {

struct Written {
  const char* name;
  const char* pixFmt;
  const char* size;
  const char* extra;  // further ffmpeg output options
  int bitCount;
};

void PrintTo(const Written& c, std::ostream* os) { *os << c.name; }
const Written kWritten[] = {
    {"pal8", "pal8", "64x48", "", 8},          {"pal8_odd_width", "pal8", "30x21", "", 8},
    {"bgr24", "bgr24", "64x48", "", 24},       {"bgr24_odd_width", "bgr24", "33x17", "", 24},
    {"rgb555le", "rgb555le", "64x48", "", 16}, {"bgra", "bgra", "64x48", "", 32},
};

class FfmpegFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ffmpeg_ = avitest::findFfmpeg();
    if (ffmpeg_.empty()) GTEST_SKIP() << "ffmpeg not found on PATH: cannot write or check reference AVIs";
    dir_ = std::filesystem::temp_directory_path() / ("avi_ff_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string write(const std::string& name, const std::string& input, const std::string& output) {
    const std::string file = (dir_ / (name + ".avi")).string();
    const std::string cmd =
        avitest::quote(ffmpeg_) + " -nostdin -v error -y " + input + " " + output + " " + avitest::quote(file);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return file;
  }
  std::string ffmpeg_;
  std::filesystem::path dir_;
};
class FfmpegWrittenTest : public FfmpegFixture, public ::testing::WithParamInterface<Written> {};

TEST_P(FfmpegWrittenTest, SameAsFfmpeg) {
  const Written& w = GetParam();
  const std::string file = write(w.name, std::string("-f lavfi -i testsrc=size=") + w.size + ":rate=12",
                                 std::string("-frames:v 10 -c:v rawvideo -pix_fmt ") + w.pixFmt + " " + w.extra);
  auto clip = media::AviClip::open(file);
  EXPECT_EQ(clip->bitCount(), w.bitCount);
  EXPECT_EQ(clip->codec(), media::AviClip::Codec::Rgb);
  EXPECT_EQ(clip->frameCount(), 10);
  EXPECT_EQ(clip->frameDuration().count(), 83333);
  EXPECT_EQ(avitest::expectSameAsFfmpeg(ffmpeg_, file), 10);
}

INSTANTIATE_TEST_SUITE_P(Formats, FfmpegWrittenTest, ::testing::ValuesIn(kWritten),
                         [](const auto& info) { return std::string(info.param.name); });

// A 4 fps source written at 12 fps: ffmpeg's muxer fills the gaps with
// zero-size chunks, which repeat the previous frame. ffmpeg's demuxer drops
// them and keeps the timestamps (0, 3, 6, ...), so compare frame 3k with
// ffmpeg's frame k and the two frames after it with frame 3k.
TEST_F(FfmpegFixture, EmptyChunksRepeatThePreviousFrame) {
  const std::string file =
      write("repeat", "-f lavfi -i testsrc=size=32x24:rate=4", "-frames:v 5 -r 12 -c:v rawvideo -pix_fmt bgr24");
  auto clip = media::AviClip::open(file);
  ASSERT_EQ(clip->frameCount(), 13);
  const auto raw = avitest::runCapture(avitest::quote(ffmpeg_) + " -nostdin -v error -i " + avitest::quote(file) +
                                       " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
  ASSERT_TRUE(raw.has_value());
  const std::size_t frameBytes = 32 * 24 * 3;
  ASSERT_EQ(raw->size(), 5 * frameBytes);
  for (int i = 0; i < 13; ++i) {
    const QImage ours = clip->frameRgb(i);
    const std::uint8_t* expected = raw->data() + std::size_t(i / 3) * frameBytes;
    for (int y = 0; y < 24; ++y)
      ASSERT_EQ(std::memcmp(ours.constScanLine(y), expected + std::size_t(y) * 32 * 3, 32 * 3), 0)
          << "frame " << i << " row " << y;
  }
}

}  // namespace
