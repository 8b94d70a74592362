/*
 * Plays an AVI clip frame by frame: the container supplies the bytes and palette changes, seekTo()
 * brings the decoded state to the wanted frame, and the composer turns that state into the picture
 * handed out. The decoded state is kept between calls, so a frame is built on the one before it
 * unless seeking restarts at a key frame. frame() and frameRgb() call prepare() before seekTo(),
 * because the first decode fixes the transparent colour. Palette, matte and buffer resets only set
 * recompose_, and frame() then composes the whole picture once.
 */
#include "media/clip/AviClip.h"

#include "media/clip/Opaque.h"

#include <algorithm>
#include <utility>

namespace media {

AviClip::AviClip(AviContainer file) : file_(std::move(file)) {
  allocateBuffers();
  corrupt_.assign(file_.frames().size(), false);
}

AviClip::~AviClip() = default;

std::unique_ptr<AviClip> AviClip::open(const std::string& path) {
  return std::unique_ptr<AviClip>(new AviClip(AviContainer::open(path)));
}

std::unique_ptr<AviClip> AviClip::fromBytes(std::vector<std::uint8_t> bytes) {
  return std::unique_ptr<AviClip>(new AviClip(AviContainer::fromBytes(std::move(bytes))));
}

void AviClip::allocateBuffers() {
  // Just one of the two buffers exists at a time, and the other methods tell the pixel format by
  // testing rgb_ for null. Uncompressed 8-bit frames hold palette indices, as the RLE codecs do.
  const std::size_t pixels = std::size_t(width()) * std::size_t(height());
  if (codec() == Codec::Rgb && bitCount() > 8) rgb_ = std::make_unique_for_overwrite<QRgb[]>(pixels);
  else indices_ = std::make_unique_for_overwrite<std::uint8_t[]>(pixels);
  composer_.allocate(width(), height());
}

void AviClip::setFrameMemory(QRgb* memory) { composer_.setMemory(memory); }

void AviClip::setMatte(std::optional<QRgb> colour) {
  if (composer_.setMatte(colour)) recompose_ = true;
}

void AviClip::releaseFrames() {
  // With no frame decoded there is nothing worth giving back. Setting decoded_ to -1 below keeps
  // seekTo() from taking the empty buffers for a frame it already holds.
  if (released_ || decoded_ < 0) return;
  indices_.reset();
  rgb_.reset();
  composer_.release();
  decoded_ = -1;
  released_ = true;
}

void AviClip::prepare() const {
  // The decoded state is a cache of the file's first frames: filling it does
  // not change what the clip shows.
  if (!prepared_) const_cast<AviClip*>(this)->decodeFirstFrame();
}

void AviClip::decodeFirstFrame() {
  prepared_ = true;
  // Decode frame 0 (seekTo clears the buffers first; nothing is transparent
  // yet) to learn the transparent colour, then compose it again with it.
  seekTo(0);
  // Rows are kept top-down, so element 0 is the top-left pixel.
  composer_.setTransparent(!rgb_ ? palette_[indices_[0]] : rgb_[0]);
  compose();
}

QRgb AviClip::transparentColor() const {
  prepare();
  return composer_.transparent();
}

int AviClip::corruptFrames() const {
  prepare();
  return corruptCount_;
}

void AviClip::resetPalette(std::uint32_t changesApplied) {
  const std::array<QRgb, 256> before = palette_;
  palette_ = file_.initialPalette();
  palettesApplied_ = 0;
  while (palettesApplied_ < changesApplied) applyPaletteChange();
  // Going back to the initial palette applies no change, so applyPaletteChange() reports nothing;
  // this comparison catches that case.
  if (palette_ != before) {
    composer_.paletteChanged();
    recompose_ = true;
  }
}

void AviClip::applyPaletteChange() {
  if (file_.applyPaletteChange(palettesApplied_++, palette_)) {
    composer_.paletteChanged();
    recompose_ = true;
  }
}

void AviClip::seekTo(int index) {
  if (index == decoded_) return;
  const std::vector<AviContainer::FrameRef>& frames = file_.frames();
  // Fresh buffers after a release hold nothing of the frames before: decode
  // from frame 0.
  const bool restart = released_;
  if (released_) {
    allocateBuffers();
    released_ = false;
    decoded_ = -1;
  }
  // Forwards: go on from the frame held unless a key frame comes first.
  const bool forwards = decoded_ >= 0 && index > decoded_;
  // Holding frame 10 and asked for 14, the search runs from 14 down to 11. A key frame at 12 makes
  // decoding start there; with none, frames 11 to 14 are applied to the state held.
  const int floor = forwards ? decoded_ + 1 : 0;
  int key = index;
  while (key > floor && (restart || !frames[static_cast<std::size_t>(key)].key)) --key;
  int start = decoded_ + 1;
  QRgb* out = composer_.pixels();  // detaches if a caller holds a copy
  const std::size_t outStride = composer_.stride();
  if (!forwards || frames[static_cast<std::size_t>(key)].key) {
    start = key;
    if (key == 0) {
      const std::size_t pixels = std::size_t(width()) * std::size_t(height());
      if (indices_) std::fill_n(indices_.get(), pixels, std::uint8_t{0});
      if (rgb_) std::fill_n(rgb_.get(), pixels, opaque(0, 0, 0));
      // Only the decoded state was cleared, so the composed picture has to be rebuilt from it.
      recompose_ = true;
    }
    resetPalette(frames[static_cast<std::size_t>(key)].palettesBefore);
  }
  for (int i = start; i <= index; ++i) decodeOne(i, out, outStride);
  decoded_ = index;
}

void AviClip::decodeOne(int index, QRgb* out, std::size_t outStride) {
  const AviContainer::FrameRef& f = file_.frames()[static_cast<std::size_t>(index)];
  // An index may list frames out of file order, so the next frame can need fewer palette changes
  // than are applied. Changes cannot be undone, only replayed from the initial palette.
  if (palettesApplied_ > f.palettesBefore) resetPalette(f.palettesBefore);
  while (palettesApplied_ < f.palettesBefore) applyPaletteChange();
  const DecodeTarget to{width(),
                        height(),
                        indices_.get(),
                        rgb_.get(),
                        out,
                        outStride,
                        &composer_.table(palette_),
                        composer_.transparent(),
                        composer_.clear()};
  if (f.size == 0) return;  // repeat the previous frame
  bool ok = true;
  switch (codec()) {
    case Codec::Rgb:
      ok = decodeUncompressed(file_.data(f), bitCount(), file_.stride(), file_.topDown(), to, changing_);
      break;
    case Codec::Rle8: ok = decodeRle8(file_.data(f), to, changing_); break;
    case Codec::Rle4: ok = decodeRle4(file_.data(f), to, changing_); break;
  }
  // Seeking back decodes a frame again; the flag per frame keeps it from being counted twice.
  if (!ok && !corrupt_[static_cast<std::size_t>(index)]) {
    corrupt_[static_cast<std::size_t>(index)] = true;
    ++corruptCount_;
  }
}

// Composes all of the frame from the decoded state again (after a palette
// or matte change).
void AviClip::compose() {
  composer_.composeAll(rgb_ ? nullptr : indices_.get(), rgb_.get(), palette_);
  recompose_ = false;
  changing_.addAll(width(), height());
}

const QImage& AviClip::frame(int index) {
  // Emptied before prepare(), since decoding the first frame already adds to it.
  changing_ = ChangedRect();
  prepare();
  // The parser refuses a clip without frames, so the upper bound is at least 0.
  seekTo(std::clamp(index, 0, frameCount() - 1));
  if (recompose_) compose();
  changed_ = changing_.rect();
  return composer_.image();
}

QImage AviClip::frameRgb(int index) {
  prepare();
  seekTo(std::clamp(index, 0, frameCount() - 1));
  QImage img(width(), height(), QImage::Format_RGB888);
  const std::size_t w = std::size_t(width());
  for (int y = 0; y < height(); ++y) {
    std::uint8_t* dst = img.scanLine(y);
    for (std::size_t x = 0; x < w; ++x) {
      const QRgb p = !rgb_ ? palette_[indices_[std::size_t(y) * w + x]] : rgb_[std::size_t(y) * w + x];
      dst[3 * x] = static_cast<std::uint8_t>(qRed(p));
      dst[3 * x + 1] = static_cast<std::uint8_t>(qGreen(p));
      dst[3 * x + 2] = static_cast<std::uint8_t>(qBlue(p));
    }
  }
  return img;
}

}  // namespace media
