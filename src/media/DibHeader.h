// The header of a device-independent bitmap (BITMAPCOREHEADER or
// BITMAPINFOHEADER and its later forms), as BMP files, metafile records and
// AVI stream formats carry it.
#pragma once

#include <cstdint>
#include <optional>

#include "media/ByteView.h"

namespace media {

struct DibHeader {
  std::uint32_t size = 0;  // of the header itself: 12 for the core form
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows top-down
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;  // BI_RGB where the header has no field for it
  std::uint32_t coloursUsed = 0;  // 0 where the header has no field for it

  bool core() const { return size == 12; }
  // Rows stored from the bottom one up (the usual order).
  bool bottomUp() const { return height > 0; }
  // Bytes of one uncompressed row, padded to four bytes.
  std::uint64_t stride() const;
  // Bytes of the colour table that follows the header: 3 per entry in the
  // core form, 4 otherwise, and the three masks of a BI_BITFIELDS info header.
  std::uint64_t colourTableBytes() const;
};

enum class DibLayout {
  BySize,  // the size field tells the core form (12) from the info forms
  Info,    // always the info form, whatever the size field says
};

// The header at the start of `bytes`, or nullopt when its fields do not fit.
// By size, a size field below 12, between 12 and 16 or past the end of
// `bytes` is refused too.
std::optional<DibHeader> readDibHeader(ByteView bytes, DibLayout layout = DibLayout::BySize);

}  // namespace media
