// AviClip: reader and decoder of the silent AVI clips that the animation boxes
// play (the job of the Windows animation control).
//
// Accepts RIFF 'AVI ' files with a video stream of BI_RGB (8, 16 = 5-5-5, 24,
// 32 bits), BI_RLE8 or BI_RLE4 frames; plays the first video stream, ignores
// all others. Everything read from the file is bounds-checked; open() and
// fromBytes() refuse a file with one AviError whose message names the bound or
// field at fault. Decoding never throws: a corrupt frame is decoded as far as it
// is valid (the rest keeps the previous frame's pixels) and counted in
// corruptFrames().
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace media {

// What() is a technical detail (English, naming the bound or field at fault);
// the message a user reads is worded from kind() by the caller.
class AviError : public std::runtime_error {
 public:
  enum class Kind { CannotOpen, Invalid };
  explicit AviError(const std::string& detail, Kind kind = Kind::Invalid)
      : std::runtime_error(detail), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class AviClip {
 public:
  // Limits of what open() accepts.
  static constexpr int kMaxDimension = 4096;
  static constexpr int kMaxFrames = 100000;
  static constexpr std::size_t kMaxFileBytes = 256u * 1024u * 1024u;

  enum class Codec { Rgb, Rle8, Rle4 };

  // Throws AviError: CannotOpen for a file missing or unreadable; Invalid for
  // one larger than kMaxFileBytes, not an AVI, without a video stream, with an
  // unsupported codec, corrupt headers or index, or with no uncompressed frame
  // long enough for the frame size.
  static std::unique_ptr<AviClip> open(const std::string& path);
  static std::unique_ptr<AviClip> fromBytes(std::vector<std::uint8_t> bytes);

  ~AviClip();
  AviClip(const AviClip&) = delete;
  AviClip& operator=(const AviClip&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int frameCount() const { return static_cast<int>(frames_.size()); }
  int bitCount() const { return bitCount_; }
  Codec codec() const { return codec_; }
  // From strh rate/scale, else avih's microseconds per frame, else 1/12 s.
  std::chrono::microseconds frameDuration() const { return frameDuration_; }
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
  // showed the same frame again): a box repaints only that.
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
  struct FrameRef {
    std::uint32_t offset;   // of the chunk data in bytes_
    std::uint32_t size;     // chunk data size (0: repeat the previous frame)
    std::uint32_t palettesBefore;  // palette changes that precede this frame
    bool key;
  };
  struct PaletteChange {
    std::uint32_t offset;  // of the chunk data
    std::uint32_t size;
  };
  class Parser;

  // The clip file's bytes: the vector given to fromBytes, or a file read by
  // open() into memory mapped for it with all its pages provided at once,
  // where filling a vector would fault them in one by one as the read
  // proceeds (half the time of reading a clip at start).
  class Bytes {
   public:
    Bytes() = default;
    explicit Bytes(std::vector<std::uint8_t> bytes);
    // Reads `size` bytes from `fd`; false if they cannot be read.
    bool Read(int fd, std::size_t size);
    Bytes(Bytes&& other) noexcept { *this = std::move(other); }
    Bytes& operator=(Bytes&& other) noexcept;
    ~Bytes();
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }

   private:
    void Unmap();
    std::vector<std::uint8_t> vector_;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
  };
  static std::unique_ptr<AviClip> fromFileBytes(Bytes bytes);

  AviClip() = default;
  // Opening reads and checks the headers and the index and sets the decoding
  // buffers aside without touching them; the first frame is decoded (which
  // fixes the transparent colour) on the first use of the pixels, so that the
  // clips of screens not yet on show cost neither decoding nor resident memory.
  void prepare() const;
  void decodeFirstFrame();
  void allocateBuffers();
  void seekTo(int index);                 // leaves frame `index` in the buffers
  void decodeOne(int index);              // applies frame `index` to the buffers
  void resetPalette(std::uint32_t changesApplied);
  void applyPaletteChange(const PaletteChange& change);
  bool decodeRgb(const FrameRef& f);
  bool decodeRle8(const FrameRef& f);
  bool decodeRle4(const FrameRef& f);
  void rebuildLut();
  void compose();
  QImage::Format frameFormat() const;
  // Notes that row `row` (top-down), columns [x0, x1), of frame_ were written.
  void touched(int x0, int x1, int row) {
    changedLeft_ = std::min(changedLeft_, x0);
    changedRight_ = std::max(changedRight_, x1);
    changedTop_ = std::min(changedTop_, row);
    changedBottom_ = std::max(changedBottom_, row + 1);
  }
  void touchedAll() { touched(0, width_, 0), touched(0, width_, height_ - 1); }
  void newFrameImage();

  Bytes bytes_;
  int width_ = 0;
  int height_ = 0;
  int bitCount_ = 0;
  bool topDown_ = false;
  Codec codec_ = Codec::Rgb;
  std::chrono::microseconds frameDuration_{83333};
  QRgb transparent_ = 0;

  std::size_t stride_ = 0;  // bytes of one uncompressed row in the file
  std::vector<FrameRef> frames_;
  std::vector<PaletteChange> paletteChanges_;
  std::array<QRgb, 256> initialPalette_{};
  std::array<QRgb, 256> palette_{};
  std::array<QRgb, 256> lut_{};  // palette_ with transparentColor() mapped to 0
  std::uint32_t palettesApplied_ = 0;
  bool lutStale_ = true;

  // Decoded state, rows top-down: palette indices (paletted codecs) or opaque
  // RGB (16/24/32-bit BI_RGB). Allocated uninitialised at open, so that the
  // pages are touched only when the first decode fills them.
  std::unique_ptr<std::uint8_t[]> indices_;
  std::unique_ptr<QRgb[]> rgb_;
  int decoded_ = -1;  // frame held in indices_/rgb_
  bool released_ = false;  // buffers given back: reallocate, decode from frame 0
  std::vector<bool> corrupt_;
  int corruptCount_ = 0;

  // ARGB32_Premultiplied, written by the decoders along with indices_/rgb_
  // (so it always shows frame decoded_), redrawn whole after a palette change.
  QImage frame_;
  QRgb* out_ = nullptr;  // frame_'s pixels while decoding
  std::size_t outStride_ = 0;
  bool recompose_ = false;
  bool prepared_ = false;
  std::optional<QRgb> matte_;  // colour of the transparent pixels; unset: 0
  QRect changed_;
  QRgb* external_ = nullptr;  // memory to decode into, the caller's
  int changedLeft_ = 0, changedRight_ = 0, changedTop_ = 0, changedBottom_ = 0;
};

}  // namespace media
