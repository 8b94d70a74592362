// AviClip: a silent AVI clip as an animation box plays it: the file read by
// AviContainer, its frames decoded (RleDecoder.h) into the state kept between
// frames, and composed for the screen (FrameComposer). Frames are asked for by
// index; playing order costs one frame's decoding each.
//
// Decoding never throws: a corrupt frame is decoded as far as it is valid
// (the rest keeps the previous frame's pixels) and counted in corruptFrames().
#pragma once

#include "media/clip/AviContainer.h"
#include "media/clip/FrameComposer.h"
#include "media/clip/RleDecoder.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {

class AviClip {
 public:
  using Codec = AviContainer::Codec;
  static constexpr int kMaxDimension = AviContainer::kMaxDimension;
  static constexpr int kMaxFrames = AviContainer::kMaxFrames;
  static constexpr std::size_t kMaxFileBytes = AviContainer::kMaxFileBytes;

  // Throw AviError as AviContainer::open() and fromBytes() do.
  static std::unique_ptr<AviClip> open(const std::string& path);
  static std::unique_ptr<AviClip> fromBytes(std::vector<std::uint8_t> bytes);

  ~AviClip();
  AviClip(const AviClip&) = delete;
  AviClip& operator=(const AviClip&) = delete;

  int width() const { return file_.width(); }
  int height() const { return file_.height(); }
  int frameCount() const { return static_cast<int>(file_.frames().size()); }
  int bitCount() const { return file_.bitCount(); }
  Codec codec() const { return file_.codec(); }
  std::chrono::microseconds frameDuration() const { return file_.frameDuration(); }
  // Colour of the first frame's top-left pixel (opaque). Decodes the first
  // frame if no frame has been asked for yet.
  QRgb transparentColor() const;

  // Frame `index` (clamped to 0..frameCount()-1) as Format_ARGB32_Premultiplied,
  // every pixel of transparentColor() fully transparent, all others opaque.
  // The reference stays valid until the next call of frame(); the image is
  // reused between calls. Sequential access decodes one frame; going backwards
  // re-decodes from the nearest key frame at or before `index`.
  const QImage& frame(int index);
  // Number of distinct frames found corrupt so far (decoding stopped inside);
  // the first frame counts from the moment the clip is opened.
  int corruptFrames() const;
  // With a matte colour set, frame() gives Format_RGB32 with the transparent
  // pixels in that colour (the frame composed with what lies beneath it, to be
  // drawn opaque); unset (the default), as above.
  void setMatte(std::optional<QRgb> colour);
  // The part of frame() that the last call of frame() changed (empty if it
  // showed the same frame again). No pixel outside it changed (the decoders'
  // contract, RleDecoder.h): showing just this part shows the frame.
  QRect changedRect() const { return changed_; }
  // Decodes into `memory` from now on: width() * height() pixels, rows of
  // width() pixels, owned by the caller and valid until it is set again or
  // the clip is destroyed (the frame on show is copied there); nullptr goes
  // back to the clip's own memory. frame() then shows these pixels, and
  // releaseFrames() leaves them alone.
  void setFrameMemory(QRgb* memory);
  // Frame `index` as plain decoded RGB (Format_RGB888, no transparency).
  QImage frameRgb(int index);
  // Gives back the memory of the decoded state (the clip is not on show). The
  // next frame() decodes again from the clip's first frame; what it returns
  // is the same as without the release.
  void releaseFrames();

 private:
  explicit AviClip(AviContainer file);
  // Opening reads and checks the headers and the index and sets the decoding
  // buffers aside without touching them; the first frame is decoded (which
  // fixes the transparent colour) on the first use of the pixels, so that the
  // clips of screens not yet on show cost neither decoding nor resident memory.
  void prepare() const;
  void decodeFirstFrame();
  void allocateBuffers();
  void seekTo(int index);  // leaves frame `index` in the buffers
  // Applies frame `index` to the buffers and to the composed frame `out`.
  void decodeOne(int index, QRgb* out, std::size_t outStride);
  void resetPalette(std::uint32_t changesApplied);
  void applyPaletteChange();
  void compose();

  AviContainer file_;
  std::array<QRgb, 256> palette_{};
  std::uint32_t palettesApplied_ = 0;

  // Decoded state, rows top-down: palette indices (paletted codecs) or opaque
  // RGB (16/24/32-bit BI_RGB). Allocated uninitialised at open, so that the
  // pages are touched only when the first decode fills them.
  std::unique_ptr<std::uint8_t[]> indices_;
  std::unique_ptr<QRgb[]> rgb_;
  int decoded_ = -1;       // frame held in indices_/rgb_
  bool released_ = false;  // buffers given back: reallocate, decode from frame 0
  std::vector<bool> corrupt_;
  int corruptCount_ = 0;

  // Written by the decoders along with indices_/rgb_ (so it always shows
  // frame decoded_), composed whole again after a palette or matte change.
  FrameComposer composer_;
  bool recompose_ = false;
  bool prepared_ = false;
  ChangedRect changing_;  // of the frame() under way
  QRect changed_;
};

}  // namespace media
