/*
 * Reads the fixed fields of a bitmap header into a DibHeader, or refuses it, and derives from
 * those fields how many bytes a row and the colour table take.
 */
#include "media/DibHeader.h"

#include <algorithm>
#include <cstdlib>

namespace media {

// Rounds the bits of a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words
// or 16 bytes.
std::uint64_t DibHeader::stride() const { return ((std::uint64_t(std::llabs(width)) * bitCount + 31) / 32) * 4; }

std::uint64_t DibHeader::colourTableBytes() const {
  if (core()) return bitCount <= 8 ? (1ull << bitCount) * 3 : 0;
  std::uint64_t colours = 0;
  if (bitCount <= 8) {
    const std::uint64_t full = 1ull << bitCount;
    colours = coloursUsed ? std::min<std::uint64_t>(coloursUsed, full) : full;
  } else {
    colours = std::min<std::uint32_t>(coloursUsed, 256);
  }
  if (compression == 3 && size == 40) colours += 3;  // BI_BITFIELDS: the masks
  return colours * 4;
}

std::optional<DibHeader> readDibHeader(ByteView bytes, DibLayout layout) {
  DibHeader h;
  h.size = bytes.u32(0);
  if (layout == DibLayout::BySize && (h.size < 12 || h.size > bytes.size() || (h.size != 12 && h.size < 16)))
    return std::nullopt;
  if (layout == DibLayout::BySize && h.core()) {
    h.width = bytes.u16(4);
    h.height = bytes.i16(6);
    h.bitCount = bytes.u16(10);
  } else {
    h.width = bytes.i32(4);
    h.height = bytes.i32(8);
    h.bitCount = bytes.u16(14);
    // By size, a 16-byte header ends before both fields and they keep 0. Info reads them
    // regardless, and overrun() below refuses a view too short for them.
    if (layout == DibLayout::Info || h.size >= 20) h.compression = bytes.u32(16);
    if (layout == DibLayout::Info || h.size >= 36) h.coloursUsed = bytes.u32(32);
  }
  if (bytes.overrun()) return std::nullopt;
  return h;
}

}  // namespace media
