// Frame-by-frame comparison of AviClip::frameRgb with ffmpeg's rgb24 output.
#pragma once

#include "AviTestFiles.h"
#include "media/clip/AviClip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace avitest {

// Compares every frame of `file`; returns the number of frames compared.
inline int expectSameAsFfmpeg(const std::string& ffmpeg, const std::string& file) {
  auto clip = media::AviClip::open(file);
  const auto raw = ffmpegRgb24(ffmpeg, file);
  EXPECT_TRUE(raw.has_value()) << "ffmpeg failed on " << file;
  // EXPECT_TRUE only records the failure and goes on, so this return is what keeps raw from being
  // dereferenced when empty.
  if (!raw) return 0;
  const std::size_t frameBytes = std::size_t(clip->width()) * std::size_t(clip->height()) * 3;
  EXPECT_EQ(raw->size() % frameBytes, 0u) << file;
  const int ffFrames = int(raw->size() / frameBytes);
  EXPECT_EQ(ffFrames, clip->frameCount()) << file << ": ffmpeg and AviClip count different frames";
  // The counts may differ after the failed expectation above; the smaller one keeps both the
  // buffer and the clip in range.
  const int n = std::min(ffFrames, clip->frameCount());
  for (int i = 0; i < n; ++i) {
    const QImage img = clip->frameRgb(i);
    const std::uint8_t* expected = raw->data() + std::size_t(i) * frameBytes;
    for (int y = 0; y < clip->height(); ++y) {
      const std::uint8_t* row = expected + std::size_t(y) * std::size_t(clip->width()) * 3;
      // Rows are compared one at a time because QImage pads them to four bytes and ffmpeg's output
      // is packed: at width 33 that is 100 bytes against 99.
      if (std::memcmp(img.constScanLine(y), row, std::size_t(clip->width()) * 3) != 0) {
        // The search needs no bound, since memcmp has just found a difference in this row.
        int x = 0;
        while (std::memcmp(img.constScanLine(y) + 3 * x, row + 3 * x, 3) == 0) ++x;
        const std::uint8_t* ours = img.constScanLine(y) + 3 * x;
        ADD_FAILURE() << file << " frame " << i << " differs from ffmpeg first at " << x << "," << y << ": ours "
                      << int(ours[0]) << "," << int(ours[1]) << "," << int(ours[2]) << " ffmpeg " << int(row[3 * x])
                      << "," << int(row[3 * x + 1]) << "," << int(row[3 * x + 2]);
        // Frames 0 to i - 1 matched, so i is the number that agreed.
        return i;
      }
    }
  }
  EXPECT_EQ(clip->corruptFrames(), 0) << file;
  return n;
}

}  // namespace avitest
