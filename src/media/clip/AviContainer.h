// AviContainer: the reader of a silent AVI clip's file. It finds the first
// video stream of a RIFF 'AVI ' file (BI_RGB of 8, 16 = 5-5-5, 24 or 32 bits,
// BI_RLE8 or BI_RLE4) and lists its frames and palette changes; it decodes
// nothing. Everything read from the file is bounds-checked: open() and
// fromBytes() refuse a file with one AviError, and every frame and palette
// change listed lies inside the file's bytes.
#pragma once

#include <QRgb>

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace media {

// what() is the detail of a refusal in German, for the teacher who reads it:
// a sentence saying what is wrong with the file, then one naming the bound or
// field at fault. The message around it is worded from kind() by the caller.
class AviError : public std::runtime_error {
 public:
  // NotAFile: a pipe, device, folder or socket, refused before it is read.
  // NoAnswer: not read within media::kReadBound (a share that has gone).
  enum class Kind { CannotOpen, NotAFile, Invalid, NoAnswer };
  explicit AviError(const std::string& detail, Kind kind = Kind::Invalid) : std::runtime_error(detail), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class AviContainer {
 public:
  // Limits of what open() accepts.
  static constexpr int kMaxDimension = 4096;
  static constexpr int kMaxFrames = 100000;
  static constexpr std::size_t kMaxFileBytes = 256u * 1024u * 1024u;

  enum class Codec { Rgb, Rle8, Rle4 };

  struct FrameRef {
    std::uint32_t offset;          // of the chunk data in the file
    std::uint32_t size;            // chunk data size (0: repeat the previous frame)
    std::uint32_t palettesBefore;  // palette changes that precede this frame
    bool key;                      // decoding can start here
  };

  // Throws AviError: CannotOpen for a file missing or unreadable; Invalid for
  // one larger than kMaxFileBytes, not an AVI, without a video stream, with an
  // unsupported codec, corrupt headers or index, or with no uncompressed frame
  // long enough for the frame size.
  static AviContainer open(const std::string& path);
  static AviContainer fromBytes(std::vector<std::uint8_t> bytes);

  AviContainer(AviContainer&&) = default;
  AviContainer& operator=(AviContainer&&) = default;

  int width() const { return width_; }
  int height() const { return height_; }
  int bitCount() const { return bitCount_; }
  Codec codec() const { return codec_; }
  // Rows of uncompressed frames are stored top-down (else bottom-up).
  bool topDown() const { return topDown_; }
  // Bytes of one uncompressed row.
  std::size_t stride() const { return stride_; }
  // From strh rate/scale, else avih's microseconds per frame, else 1/12 s.
  std::chrono::microseconds frameDuration() const { return frameDuration_; }
  // The video stream's frames in playing order; never empty.
  const std::vector<FrameRef>& frames() const { return frames_; }
  // The bytes of a frame listed in frames().
  std::span<const std::uint8_t> data(const FrameRef& frame) const { return {bytes_.data() + frame.offset, frame.size}; }
  // The palette of the stream's header (opaque; entries not given are black).
  const std::array<QRgb, 256>& initialPalette() const { return initialPalette_; }
  std::size_t paletteChanges() const { return paletteChanges_.size(); }
  // Applies palette change `index` (< paletteChanges()) to `palette`; a
  // change that would wrap past entry 255 changes nothing. False if nothing
  // was changed.
  bool applyPaletteChange(std::size_t index, std::array<QRgb, 256>& palette) const;

 private:
  struct PaletteChange {
    std::uint32_t offset;  // of the chunk data
    std::uint32_t size;
  };
  class Parser;

  // The file's bytes: the vector given to fromBytes, or a file read by open()
  // into memory mapped for it with all its pages provided at once, where
  // filling a vector would fault them in one by one as the read proceeds
  // (half the time of reading a clip at start).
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

  AviContainer() = default;
  static AviContainer fromFileBytes(Bytes bytes);
  // Opens and reads `path` whole; throws AviError.
  static Bytes readFile(const std::string& path);

  Bytes bytes_;
  int width_ = 0;
  int height_ = 0;
  int bitCount_ = 0;
  bool topDown_ = false;
  Codec codec_ = Codec::Rgb;
  std::chrono::microseconds frameDuration_{83333};
  std::size_t stride_ = 0;
  std::vector<FrameRef> frames_;
  std::vector<PaletteChange> paletteChanges_;
  std::array<QRgb, 256> initialPalette_{};
};

}  // namespace media
