// Files the reader refuses (each with one AviError naming the bound), and
// frames whose RLE data leaves the bitmap (decoded as far as valid, flagged).
#include "AviTestFiles.h"
#include "assets/clips/AviWriter.h"
#include "media/clip/AviClip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace {

using avitest::AviSpec;
using avitest::Bytes;

// Starts from one good AVI built in memory, damages it, and checks that AviClip either throws an
// AviError with the right kind and text or plays the clip and counts the bad frames. goodRgb8
// supplies the starting point: three uncompressed 8x4 frames filled with 0, 1 and 2. Damage is
// done in two ways: a change to the AviSpec before the file is built, or a cut or overwrite of the
// finished bytes. Tables of such cases feed the parameterised tests. Corrupt frames are counted as
// they are decoded, so those tests ask for a frame before they read the count.
AviSpec goodRgb8() {
  AviSpec s;
  s.palette = avitest::greyPalette(256);
  for (int i = 0; i < 3; ++i) s.frames.push_back(Bytes(8 * 4, std::uint8_t(i)));
  return s;
}

struct Refusal {
  const char* name;
  // Called inside the test's try block and not while the table is set up, so the bytes exist only
  // while their case runs.
  std::function<Bytes()> make;
  const char* messagePart;  // expected in the AviError's German detail
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// The std::min stops resize from growing a shorter file with zeros.
Bytes truncated(std::size_t keep) {
  Bytes b = avitest::buildAvi(goodRgb8());
  b.resize(std::min(keep, b.size()));
  return b;
}
// The cut must not exceed the file size, as the subtraction is unsigned. For the case in 'movi' it
// is 60 + 16 * 3 + 8 = 116 bytes: 56 for idx1 (an 8-byte header and three 16-byte entries) and 60
// more from the end of the frames.
Bytes truncatedBy(std::size_t cut) {
  Bytes b = avitest::buildAvi(goodRgb8());
  b.resize(b.size() - cut);
  return b;
}
// The change comes before the file is built; for a size or offset that contradicts the finished
// file, use poke32 on the result.
Bytes with(const std::function<void(AviSpec&)>& change) {
  AviSpec s = goodRgb8();
  change(s);
  return avitest::buildAvi(s);
}
// Writes v with the lowest byte first, as RIFF stores numbers: 0x10000000 becomes 0, 0, 0, 0x10.
// All four bytes from at onwards must lie inside b.
void poke32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
// Gives the position of the first match, so "00dc" finds the first frame's chunk in 'movi' and not
// the same tag in an idx1 entry. Without a match the result is b.size(), which is no valid
// position to write to.
std::size_t find(const Bytes& b, const char* tag) {
  for (std::size_t i = 0; i + 4 <= b.size(); ++i)
    if (std::equal(tag, tag + 4, b.begin() + std::ptrdiff_t(i))) return i;
  return b.size();
}

// Each case names part of the message it expects, so a file refused for some other reason still
// fails its test.
const Refusal kRefusals[] = {
    {"empty", [] { return Bytes{}; }, "ein RIFF-Kopf braucht 12"},
    {"not_riff",
     [] {
       Bytes b = truncated(1000);
       b[0] = 'X';
       return b;
     },
     "statt mit 'RIFF'"},
    {"not_avi_form",
     [] {
       Bytes b = truncated(1000);
       // Bytes 0 to 3 are the RIFF tag and 4 to 7 the size, so byte 8 starts the form type, which
       // becomes 'WVI '.
       b[8] = 'W';
       return b;
     },
     "statt 'AVI '"},
    {"truncated_in_riff_header", [] { return truncated(10); }, "ein RIFF-Kopf braucht 12"},
    {"truncated_in_hdrl", [] { return truncated(60); }, "Die Datei ist unvollständig."},
    {"truncated_in_strf", [] { return truncated(200); }, "Die Datei ist unvollständig."},
    {"truncated_in_movi", [] { return truncatedBy(60 + 16 * 3 + 8); }, "Die Datei ist unvollständig."},
    {"truncated_in_idx1", [] { return truncatedBy(10); }, "Die Datei ist unvollständig."},
    {"zero_frames", [] { return with([](AviSpec& s) { s.frames.clear(); }); }, "Der Clip enthält keine Bilder."},
    {"width_0", [] { return with([](AviSpec& s) { s.width = 0; }); }, "Die Breite 0 liegt außerhalb von 1..4096"},
    {"width_100000", [] { return with([](AviSpec& s) { s.width = 100000; }); }, "Die Breite 100000"},
    {"height_0", [] { return with([](AviSpec& s) { s.height = 0; }); }, "Die Höhe 0 "},
    {"height_100000", [] { return with([](AviSpec& s) { s.height = 100000; }); }, "Die Höhe 100000"},
    {"height_minus_100000", [] { return with([](AviSpec& s) { s.height = -100000; }); }, "Die Höhe -100000"},
    {"codec_MJPG",
     [] {
       return with([](AviSpec& s) {
         // The code is a four-character tag read lowest byte first: 4d 4a 50 47 spells MJPG.
         s.compression = 0x47504a4d;
         s.bitCount = 24;
       });
     },
     "'MJPG'"},
    {"codec_cvid",
     [] {
       return with([](AviSpec& s) {
         s.compression = 0x64697663;
         s.bitCount = 24;
       });
     },
     "'cvid'"},
    {"bitfields",
     [] {
       return with([](AviSpec& s) {
         s.compression = 3;
         s.bitCount = 16;
       });
     },
     "BI_BITFIELDS"},
    {"rgb_4_bits", [] { return with([](AviSpec& s) { s.bitCount = 4; }); }, "BI_RGB mit 4 Bit"},
    {"rle8_24_bits",
     [] {
       return with([](AviSpec& s) {
         // Compression 1 is BI_RLE8, which is defined for 8 bits per pixel only.
         s.compression = 1;
         s.bitCount = 24;
       });
     },
     "BI_RLE8 mit 24 Bit"},
    {"no_video_stream", [] { return with([](AviSpec& s) { s.audioOnly = true; }); }, "Die Datei enthält keinen Film."},
    {"too_many_frames", [] { return with([](AviSpec& s) { s.totalFrames = 100001; }); }, "höchstens 100000"},
    {"chunk_past_movi",
     [] {
       Bytes b = avitest::buildAvi(goodRgb8());
       // The size follows the four-byte tag. 0x7fffffff is the 2147483647 expected in the message.
       poke32(b, find(b, "00dc") + 4, 0x7fffffff);
       return b;
     },
     "gibt 2147483647 Bytes an"},
    {"list_past_riff",
     [] {
       Bytes b = avitest::buildAvi(goodRgb8());
       // A list stores its size directly before its type, so the size of this one is four bytes
       // ahead of 'movi'.
       poke32(b, find(b, "movi") - 4, 0x10000000);
       return b;
     },
     "Die Datei ist unvollständig."},
    {"idx1_outside_movi",
     [] {
       Bytes b = avitest::buildAvi(goodRgb8());
       const std::size_t idx = find(b, "idx1");
       // 8 passes the tag and size of idx1, 16 the first entry, and the last 8 the id and flags of
       // the second.
       poke32(b, idx + 8 + 16 + 8, 0x00ffffff);  // second entry's offset
       return b;
     },
     "außerhalb von 'movi'"},
    {"idx1_first_entry_nowhere",
     [] {
       Bytes b = avitest::buildAvi(goodRgb8());
       // Offset 3 points at no chunk, whether counted from the start of the file or from 'movi'.
       poke32(b, find(b, "idx1") + 8 + 8, 3);
       return b;
     },
     "Eintrag 0 von 'idx1'"},
    {"strf_too_short", [] { return with([](AviSpec& s) { s.strfBytes = 20; }); },
     "'strf' von Videostrom 0 hat 20 Bytes"},
    {"strh_too_short", [] { return with([](AviSpec& s) { s.strhBytes = 12; }); },
     "'strh' von Datenstrom 0 hat 12 Bytes"},
    {"every_frame_short",
     [] {
       return with([](AviSpec& s) {
         // 31 bytes where a frame needs 32. The empty frame added below has no earlier picture to
         // repeat, so none of the 4 frames can be shown.
         for (Bytes& f : s.frames) f.resize(8 * 4 - 1);
         s.frames.push_back(Bytes());
       });
     },
     "Jedes seiner 4 Bilder ist kürzer als die 32 Bytes eines Bildes von 8x4 Punkten"},
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, RefusedWithAviError) {
  try {
    auto clip = media::AviClip::fromBytes(GetParam().make());
    // Reached only if the file was accepted; the size in the message tells what the reader made of
    // it.
    FAIL() << "accepted a " << clip->width() << "x" << clip->height() << " clip";
  } catch (const media::AviError& e) {
    EXPECT_EQ(e.kind(), media::AviError::Kind::Invalid);
    EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
  }
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Refusal, MissingFileCannotBeOpenedAndNamesThePath) {
  try {
    media::AviClip::open("/nonexistent/dir/none.avi");
    FAIL();
  } catch (const media::AviError& e) {
    EXPECT_EQ(e.kind(), media::AviError::Kind::CannotOpen);
    EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/none.avi"), std::string::npos) << e.what();
  }
}

// A clip read from a file is the clip of the same bytes given whole: the same
// frames, or the same refusal; what is not a readable file cannot be opened.
TEST(Refusal, AFileOpensAsItsBytesDo) {
  const std::string dir = ::testing::TempDir();
  const Bytes good = avitest::buildAvi(goodRgb8());
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {
      {"good.avi", good},
      {"empty.avi", Bytes()},
      {"cut.avi", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir + "/" + f.name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened below.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    std::string fromBytes, fromFile;
    // Stays -1 if the bytes are refused, so a file that opens all the same fails the frame count
    // check.
    int frames = -1;
    try {
      frames = media::AviClip::fromBytes(f.bytes)->frameCount();
    } catch (const media::AviError& e) {
      fromBytes = e.what();
    }
    try {
      auto clip = media::AviClip::open(path);
      EXPECT_EQ(clip->frameCount(), frames);
      EXPECT_EQ(clip->frame(1).pixel(0, 0), media::AviClip::fromBytes(f.bytes)->frame(1).pixel(0, 0));
    } catch (const media::AviError& e) {
      EXPECT_EQ(e.kind(), media::AviError::Kind::Invalid);
      fromFile = e.what();
    }
    // Both are empty when both ways accept the clip; otherwise the refusals must agree word for
    // word.
    EXPECT_EQ(fromFile, fromBytes);
    std::remove(path.c_str());
  }
  try {
    media::AviClip::open(dir);
    FAIL() << "opened a folder";
  } catch (const media::AviError& e) {
    // refused by what it is, before anything is read
    EXPECT_EQ(e.kind(), media::AviError::Kind::NotAFile);
    EXPECT_NE(std::string(e.what()).find("ein Ordner"), std::string::npos) << e.what();
  }
}

TEST(Refusal, OneShortFrameAmongGoodOnesIsPlayedAsCorrupt) {
  AviSpec s = goodRgb8();
  s.frames[1].resize(8 * 4 - 1);
  const auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  EXPECT_EQ(clip->frameCount(), 3);
  // The short frame is counted only once it is decoded, so it must be asked for before the count
  // is read.
  clip->frame(1);
  EXPECT_EQ(clip->corruptFrames(), 1);
}

TEST(Refusal, EveryTruncationIsRefusedOrPlayable) {
  const Bytes full = avitest::buildAvi(goodRgb8());
  // Covers each length from 0 to one byte less than the whole file.
  for (std::size_t n = 0; n < full.size(); ++n) {
    Bytes b(full.begin(), full.begin() + std::ptrdiff_t(n));
    try {
      auto clip = media::AviClip::fromBytes(b);
      // Opening a clip does not decode all its frames, so each is requested here. An exception
      // other than AviError would leave the try block and fail the test.
      for (int i = 0; i < clip->frameCount(); ++i) clip->frame(i);
    } catch (const media::AviError&) {
    }
  }
}

// RLE8 whose runs leave the row or the bitmap: decoding stops there, the
// frame is flagged, nothing is written past the buffer (checked by ASan in
// sanitizer builds), the pixels decoded before the fault stay.
struct BadRle {
  const char* name;
  Bytes data;
};

void PrintTo(const BadRle& c, std::ostream* os) { *os << c.name; }
// The bitmap is 8 wide and 4 high. In the first case 4 pixels fill x 0 to 3 and the next 5 would
// need x = 8. The skips move 5 rows up or 8 pixels right, both outside. The last case fills all
// four rows and then starts a fifth.
const BadRle kBadRle[] = {
    {"run_past_row_end", {4, 7, 5, 9, 0, 1}},
    {"literal_past_row_end", {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}},
    {"literal_past_data_end", {0, 200, 1, 2}},
    {"skip_past_top", {0, 2, 0, 5, 1, 1}},
    {"skip_past_row_end", {0, 2, 8, 0, 1, 1}},
    {"runs_past_last_row", {8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 0, 0, 8, 1}},
};

class BadRleTest : public ::testing::TestWithParam<BadRle> {};

TEST_P(BadRleTest, FrameFlaggedCorrupt) {
  AviSpec s;
  s.compression = 1;
  s.palette = avitest::greyPalette(256);
  const Bytes key = clips::encodeRle8Key(Bytes(8 * 4, 3), 8, 4);
  // The bad frame stands between two key frames, so the last one must come out whole whatever the
  // fault left behind.
  s.frames = {key, GetParam().data, key};
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  EXPECT_EQ(clip->corruptFrames(), 0);
  const QImage first = clip->frameRgb(0);
  clip->frame(1);
  EXPECT_EQ(clip->corruptFrames(), 1);
  clip->frame(2);
  // Going back from frame 2 makes the decoder meet the same fault a second time.
  clip->frame(1);  // decoded again: still one corrupt frame
  EXPECT_EQ(clip->corruptFrames(), 1);
  EXPECT_EQ(clip->frameRgb(2), first);
}

INSTANTIATE_TEST_SUITE_P(Frames, BadRleTest, ::testing::ValuesIn(kBadRle),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadRle, PixelsBeforeTheFaultStay) {
  AviSpec s;
  s.compression = 1;
  s.palette = avitest::greyPalette(256);
  // The run of 2 fills x 0 and 1 with 9; the run of 9 that follows would end at x = 10 in a row of
  // 8.
  s.frames = {clips::encodeRle8Key(Bytes(8 * 4, 3), 8, 4), {2, 9, 9, 1}};
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  const QImage f = clip->frameRgb(1);
  EXPECT_EQ(clip->corruptFrames(), 1);
  // RLE rows are stored from the bottom up, so the first one decoded is y = 3.
  EXPECT_EQ(f.pixel(0, 3), s.palette[9]);  // bottom row, decoded before the fault
  EXPECT_EQ(f.pixel(1, 3), s.palette[9]);
  EXPECT_EQ(f.pixel(2, 3), s.palette[3]);  // kept from frame 0
  EXPECT_EQ(f.pixel(0, 0), s.palette[3]);
}

TEST(BadRgb, ShortFrameKeepsThePreviousFrame) {
  AviSpec s = goodRgb8();
  // The 10 bytes left hold 1 and frame 0 holds 0. Unlike a broken RLE frame, a short uncompressed
  // one is not used in part, so frame 1 must equal frame 0.
  s.frames[1].resize(10);
  auto clip = media::AviClip::fromBytes(avitest::buildAvi(s));
  EXPECT_EQ(clip->frameRgb(1), clip->frameRgb(0));
  EXPECT_EQ(clip->corruptFrames(), 1);
}

}  // namespace
