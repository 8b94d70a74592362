// FrameComposer: composes a clip's decoded state for the screen and holds the
// composed frame. A pixel of the transparent colour becomes fully transparent
// (Format_ARGB32_Premultiplied, to be drawn over what lies beneath), or, with
// a matte colour set, that colour (Format_RGB32, the frame composed with the
// screen's colour, to be drawn opaque); every other pixel is opaque. The
// frame lives in the composer's own memory, or in display memory that its
// caller provides (memory shared with the X server).
#pragma once

#include <QImage>
#include <QRgb>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace media {

class FrameComposer {
 public:
  QRgb transparent() const { return transparent_; }
  void setTransparent(QRgb colour);
  // True if the frame on show changes with it (it is then to be composed
  // again with composeAll()).
  bool setMatte(std::optional<QRgb> colour);
  // What the transparent colour is composed as.
  QRgb clear() const { return matte_.value_or(0u); }

  // The composed pixel of each palette index of `palette`; the table is
  // rebuilt when paletteChanged() was called or the transparent colour or
  // matte changed since.
  const std::array<QRgb, 256>& table(const std::array<QRgb, 256>& palette);
  void paletteChanged() { tableStale_ = true; }

  // Makes the frame, width x height (not cleared), in the memory set.
  void allocate(int width, int height);
  // Gives the frame's own memory back.
  void release() { frame_ = QImage(); }
  bool allocated() const { return !frame_.isNull(); }
  // Composes into `memory` from now on (width * height pixels, rows without
  // padding, the caller's until it is set again or the composer ends), with
  // the frame on show copied there; nullptr goes back to the own memory.
  void setMemory(QRgb* memory);

  const QImage& image() const { return frame_; }
  // The frame's pixels, to be written (a copy of image() held elsewhere is
  // detached from them).
  QRgb* pixels() { return reinterpret_cast<QRgb*>(frame_.bits()); }
  std::size_t stride() const { return std::size_t(frame_.bytesPerLine()) / sizeof(QRgb); }

  // Composes the whole frame from the decoded state: palette indices with
  // `palette`, or (indices null) opaque pixels `rgb`; rows top-down.
  void composeAll(const std::uint8_t* indices, const QRgb* rgb, const std::array<QRgb, 256>& palette);

 private:
  QImage::Format format() const;
  void newImage(int width, int height);

  QRgb transparent_ = 0;
  std::optional<QRgb> matte_;  // colour of the transparent pixels; unset: 0
  std::array<QRgb, 256> table_{};
  bool tableStale_ = true;
  QImage frame_;
  QRgb* memory_ = nullptr;  // the caller's, or null
};

}  // namespace media
