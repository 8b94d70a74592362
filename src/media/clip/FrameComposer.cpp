/*
 * Turns decoded pixels into a 32-bit frame, replacing the transparent colour with the clear value.
 * Indexed pixels go through a cached table, direct-colour pixels are compared one by one. Changing
 * the transparent colour or matte only marks the table stale, so existing pixels keep their old
 * look until composeAll() runs, which needs an allocated frame.
 */
#include "media/clip/FrameComposer.h"

#include <cstring>

namespace media {

void FrameComposer::setTransparent(QRgb colour) {
  transparent_ = colour;
  tableStale_ = true;
}

bool FrameComposer::setMatte(std::optional<QRgb> colour) {
  // Forcing alpha makes 0x00102030 and 0xFF102030 the same matte, so switching between them
  // returns false.
  if (colour) colour = *colour | 0xFF000000u;
  if (colour == matte_) return false;
  matte_ = colour;
  tableStale_ = true;
  if (frame_.isNull()) return false;
  // Only the format label changes; the pixels still hold the old clear value, hence the true
  // result.
  frame_.reinterpretAsFormat(format());
  return true;
}

const std::array<QRgb, 256>& FrameComposer::table(const std::array<QRgb, 256>& palette) {
  // A different `palette` alone does not trigger a rebuild; paletteChanged() must come first.
  if (tableStale_) {
    const QRgb c = clear();
    for (std::size_t i = 0; i < 256; ++i) table_[i] = palette[i] == transparent_ ? c : palette[i];
    tableStale_ = false;
  }
  return table_;
}

QImage::Format FrameComposer::format() const {
  return matte_ ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

void FrameComposer::newImage(int width, int height) {
  frame_ = memory_ ? QImage(reinterpret_cast<uchar*>(memory_), width, height, width * 4, format())
                   : QImage(width, height, format());
}

void FrameComposer::allocate(int width, int height) { newImage(width, height); }

void FrameComposer::setMemory(QRgb* memory) {
  if (memory == memory_) return;
  memory_ = memory;
  if (frame_.isNull()) return;
  // This shared copy keeps the old pixels reachable while newImage() replaces frame_;
  // caller-provided old memory must still be readable here.
  const QImage before = frame_;
  newImage(before.width(), before.height());
  const std::size_t row = std::size_t(before.width()) * sizeof(QRgb);
  for (int y = 0; y < before.height(); ++y) std::memcpy(frame_.scanLine(y), before.constScanLine(y), row);
}

void FrameComposer::composeAll(const std::uint8_t* indices, const QRgb* rgb, const std::array<QRgb, 256>& palette) {
  const std::array<QRgb, 256>& lut = table(palette);
  std::uint8_t* bits = frame_.bits();
  const std::size_t bpl = std::size_t(frame_.bytesPerLine());
  const std::size_t w = std::size_t(frame_.width());
  const QRgb t = transparent_;
  const QRgb c = clear();
  for (int y = 0; y < frame_.height(); ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(bits + std::size_t(y) * bpl);
    if (indices) {
      const std::uint8_t* src = indices + std::size_t(y) * w;
      for (std::size_t x = 0; x < w; ++x) dst[x] = lut[src[x]];
    } else {
      const QRgb* src = rgb + std::size_t(y) * w;
      for (std::size_t x = 0; x < w; ++x) dst[x] = src[x] == t ? c : src[x];
    }
  }
}

}  // namespace media
