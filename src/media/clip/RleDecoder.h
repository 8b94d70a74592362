// The decoders of a clip's frames: BI_RLE8 and BI_RLE4 (run-length coded, as
// the shipped clips are) and uncompressed BI_RGB rows. Each applies one
// frame's data to the state that the clip keeps between frames and, in the
// same pass, to the composed frame on show.
//
// Contract, for every decoder here:
// - It writes only pixels inside the rectangle it adds to `changed`, in the
//   decoded state and in the composed frame alike; every other pixel keeps
//   the value it had (a delta frame codes only what moves). The clip windows
//   rely on this: they put only changedRect() on screen from memory that the
//   X server reads later, so a pixel written outside it would show late or
//   never.
// - It reads only `data`, and writes only inside the target's width x height
//   pixels, whatever the data says.
// - Where the data is invalid (a run, literal or skip that leaves its row or
//   the bitmap; an uncompressed frame shorter than its rows) it stops and
//   returns false; what it decoded before stays.
#pragma once

#include <QRect>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace media {

// The part of a frame that decoding wrote, grown row by row.
class ChangedRect {
 public:
  // Row `row` (top-down), columns [x0, x1).
  void add(int x0, int x1, int row) {
    left_ = std::min(left_, x0);
    right_ = std::max(right_, x1);
    top_ = std::min(top_, row);
    bottom_ = std::max(bottom_, row + 1);
  }
  void addAll(int width, int height) { add(0, width, 0), add(0, width, height - 1); }
  QRect rect() const { return right_ > left_ ? QRect(left_, top_, right_ - left_, bottom_ - top_) : QRect(); }

 private:
  int left_ = std::numeric_limits<int>::max(), right_ = std::numeric_limits<int>::min();
  int top_ = std::numeric_limits<int>::max(), bottom_ = std::numeric_limits<int>::min();
};

// Where a frame is decoded to. All rows top-down.
struct DecodeTarget {
  int width = 0;
  int height = 0;
  std::uint8_t* indices = nullptr;  // width * height palette indices (paletted codecs)
  QRgb* rgb = nullptr;              // width * height opaque pixels (BI_RGB of 16 bits and more)
  QRgb* out = nullptr;              // the composed frame
  std::size_t outStride = 0;        // its row length in pixels
  // Composed pixel of each palette index (the composer's table).
  const std::array<QRgb, 256>* lut = nullptr;
  QRgb transparent = 0;  // for rgb: the colour composed as `clear`
  QRgb clear = 0;
};

// BI_RLE8, bottom-up. Pairs (n>0, v): n pixels of v. Escapes (0, e): e=0 end
// of line, 1 end of bitmap, 2 skip (dx, dy), e>=3 e literal pixels padded to
// a 16-bit boundary.
bool decodeRle8(std::span<const std::uint8_t> data, const DecodeTarget& to, ChangedRect& changed);
// BI_RLE4: as BI_RLE8 with two pixels per byte, high nibble first; a run
// alternates the two nibbles of its value.
bool decodeRle4(std::span<const std::uint8_t> data, const DecodeTarget& to, ChangedRect& changed);
// BI_RGB of `bitCount` 8, 16 (5-5-5), 24 or 32 bits, rows of `stride` bytes,
// bottom-up unless `topDown`: the whole frame.
bool decodeUncompressed(std::span<const std::uint8_t> data, int bitCount, std::size_t stride, bool topDown,
                        const DecodeTarget& to, ChangedRect& changed);

}  // namespace media
