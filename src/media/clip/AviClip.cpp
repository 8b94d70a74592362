#include "media/clip/AviClip.h"

#include "media/ByteView.h"
#include "media/DibHeader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

namespace media {

namespace {

constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24);
}

constexpr std::uint32_t kRiff = fourcc("RIFF");
constexpr std::uint32_t kList = fourcc("LIST");
constexpr std::uint32_t kAvi = fourcc("AVI ");
constexpr std::uint32_t kHdrl = fourcc("hdrl");
constexpr std::uint32_t kAvih = fourcc("avih");
constexpr std::uint32_t kStrl = fourcc("strl");
constexpr std::uint32_t kStrh = fourcc("strh");
constexpr std::uint32_t kStrf = fourcc("strf");
constexpr std::uint32_t kVids = fourcc("vids");
constexpr std::uint32_t kMovi = fourcc("movi");
constexpr std::uint32_t kRec = fourcc("rec ");
constexpr std::uint32_t kIdx1 = fourcc("idx1");
constexpr std::uint32_t kAviifKeyframe = 0x10;

std::string fourccText(std::uint32_t v) {
  std::string s = "'";
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(v >> (8 * i));
    if (c >= 0x20 && c < 0x7f) {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s + "'";
}

std::string num(std::uint64_t v) { return std::to_string(v); }

std::string compressionText(std::uint32_t c) {
  switch (c) {
    case 3: return "BI_BITFIELDS (3)";
    case 4: return "BI_JPEG (4)";
    case 5: return "BI_PNG (5)";
    default: break;
  }
  if (c < 256) return "compression " + num(c);
  return "codec " + fourccText(c);
}

struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  std::size_t data = 0;  // offset of the chunk's data
};

// Reads the chunk header at r.position() and moves r past the chunk (and its
// pad byte). The chunk must lie inside [.., end), which belongs to `where`.
Chunk nextChunk(ByteReader& r, std::size_t end, const char* where) {
  const std::size_t at = r.position();
  if (end - at < 8)
    throw AviError(std::string("truncated: chunk header at offset ") + num(at) + " needs 8 bytes, only " +
                   num(end - at) + " left in " + where);
  Chunk c;
  c.id = r.u32();
  c.size = r.u32();
  c.data = at + 8;
  if (c.size > end - c.data)
    throw AviError("truncated: chunk " + fourccText(c.id) + " at offset " + num(at) + " claims " + num(c.size) +
                   " bytes, only " + num(end - c.data) + " left in " + where);
  std::size_t next = c.data + c.size;
  if ((c.size & 1) && next < end) ++next;
  r.seek(next);
  return c;
}

// Two ASCII digits of a chunk id ("00dc") as a stream number, or -1.
int streamOf(std::uint32_t id) {
  const int d0 = static_cast<int>(id & 0xff) - '0';
  const int d1 = static_cast<int>((id >> 8) & 0xff) - '0';
  if (d0 < 0 || d0 > 9 || d1 < 0 || d1 > 9) return -1;
  return d0 * 10 + d1;
}
std::uint32_t twoCc(std::uint32_t id) { return id >> 16; }
constexpr std::uint32_t kDc = fourcc("00dc") >> 16;
constexpr std::uint32_t kDb = fourcc("00db") >> 16;
constexpr std::uint32_t kPc = fourcc("00pc") >> 16;

inline QRgb opaque(unsigned r, unsigned g, unsigned b) { return 0xff000000u | (r << 16) | (g << 8) | b; }

}  // namespace

// Reads the headers and the frame list of bytes_ into an AviClip.
class AviClip::Parser {
 public:
  explicit Parser(AviClip& clip) : c_(clip), r_(std::span<const std::uint8_t>(clip.bytes_)) {}

  void run() {
    const std::size_t size = c_.bytes_.size();
    if (size < 12) throw AviError("not an AVI file: " + num(size) + " bytes, a RIFF header needs 12");
    const std::uint32_t riff = r_.u32();
    const std::uint32_t riffSize = r_.u32();
    const std::uint32_t form = r_.u32();
    if (riff != kRiff) throw AviError("not an AVI file: starts with " + fourccText(riff) + ", not 'RIFF'");
    if (form != kAvi) throw AviError("not an AVI file: RIFF form " + fourccText(form) + ", not 'AVI '");
    // A missing pad byte at the very end is tolerated.
    if (riffSize < 4 || riffSize > size - 8 + 1)
      throw AviError("truncated: RIFF chunk claims " + num(riffSize) + " bytes, the file has " + num(size - 8) +
                     " after its header");
    const std::size_t end = std::min<std::size_t>(size, 8 + std::size_t{riffSize});

    bool haveHdrl = false;
    while (end - r_.position() >= 8) {
      const Chunk ch = nextChunk(r_, end, "'RIFF AVI '");
      if (ch.id == kList) {
        const std::uint32_t type = listType(ch);
        if (type == kHdrl && !haveHdrl) {
          haveHdrl = true;
          parseHdrl(ch);
        } else if (type == kMovi && !haveMovi_) {
          haveMovi_ = true;
          moviTag_ = ch.data;
          moviBegin_ = ch.data + 4;
          moviEnd_ = ch.data + ch.size;
        }
      } else if (ch.id == kIdx1 && !haveIdx1_) {
        haveIdx1_ = true;
        idx1_ = ch;
      }
    }
    if (!haveHdrl) throw AviError("corrupt headers: no 'LIST hdrl'");
    if (!haveAvih_) throw AviError("corrupt headers: no 'avih' in 'LIST hdrl'");
    if (videoStream_ < 0) {
      std::string kinds;
      for (std::uint32_t t : streamTypes_) kinds += (kinds.empty() ? "" : ", ") + fourccText(t);
      throw AviError("no video stream ('vids') among " + num(streamTypes_.size()) + " streams" +
                     (kinds.empty() ? std::string() : " (" + kinds + ")"));
    }
    if (!haveMovi_) throw AviError("corrupt file: no 'LIST movi'");

    scanMovi(moviBegin_, moviEnd_, 0);
    if (haveIdx1_) readIdx1();
    if (c_.frames_.empty()) throw AviError("no video frames: stream " + num(videoStream_) + " has 0 chunks in 'movi'");
    if (c_.codec_ == Codec::Rgb) {
      // An uncompressed frame shorter than its rows is not shown; a clip with
      // no frame long enough cannot be played at all.
      const std::uint64_t needed = std::uint64_t(c_.stride_) * std::uint64_t(c_.height_);
      if (std::none_of(c_.frames_.begin(), c_.frames_.end(), [&](const FrameRef& f) { return f.size >= needed; }))
        throw AviError("no playable frame: each of the " + num(c_.frames_.size()) + " frames is shorter than the " +
                       num(needed) + " bytes of a " + num(c_.width_) + "x" + num(c_.height_) + " frame of " +
                       num(c_.bitCount_) + " bits");
    }

    // A frame is a key frame for seeking if decoding can start there.
    for (std::size_t i = 0; i < c_.frames_.size(); ++i) {
      FrameRef& f = c_.frames_[i];
      if (i == 0) f.key = true;
      else if (f.size == 0) f.key = false;
      else if (c_.codec_ == Codec::Rgb) f.key = true;
    }
  }

 private:
  std::uint32_t listType(const Chunk& ch) {
    if (ch.size < 4)
      throw AviError("corrupt file: 'LIST' at offset " + num(ch.data - 8) + " is " + num(ch.size) +
                     " bytes, too small for its type");
    return decodeFixed32(c_.bytes_.data() + ch.data);
  }

  void parseHdrl(const Chunk& hdrl) {
    ByteReader r(std::span<const std::uint8_t>(c_.bytes_));
    r.seek(hdrl.data + 4);
    const std::size_t end = hdrl.data + hdrl.size;
    while (end - r.position() >= 8) {
      const Chunk ch = nextChunk(r, end, "'LIST hdrl'");
      if (ch.id == kAvih && !haveAvih_) {
        if (ch.size < 40) throw AviError("corrupt headers: 'avih' is " + num(ch.size) + " bytes, needs 40");
        haveAvih_ = true;
        const std::uint8_t* p = c_.bytes_.data() + ch.data;
        usPerFrame_ = decodeFixed32(p);
        const std::uint32_t total = decodeFixed32(p + 16);
        if (total > static_cast<std::uint32_t>(kMaxFrames))
          throw AviError("too many frames: 'avih' declares " + num(total) + ", at most " + num(kMaxFrames));
      } else if (ch.id == kList && listType(ch) == kStrl) {
        parseStrl(ch, static_cast<int>(streamTypes_.size()));
      }
    }
  }

  void parseStrl(const Chunk& strl, int stream) {
    ByteReader r(std::span<const std::uint8_t>(c_.bytes_));
    r.seek(strl.data + 4);
    const std::size_t end = strl.data + strl.size;
    Chunk strh, strf;
    bool haveStrh = false, haveStrf = false;
    while (end - r.position() >= 8) {
      const Chunk ch = nextChunk(r, end, "'LIST strl'");
      if (ch.id == kStrh && !haveStrh) { strh = ch; haveStrh = true; }
      if (ch.id == kStrf && !haveStrf) { strf = ch; haveStrf = true; }
    }
    const std::string name = "stream " + num(stream);
    if (!haveStrh) throw AviError("corrupt headers: " + name + " has no 'strh'");
    if (strh.size < 40) throw AviError("corrupt headers: 'strh' of " + name + " is " + num(strh.size) + " bytes, needs 40");
    const std::uint8_t* h = c_.bytes_.data() + strh.data;
    const std::uint32_t type = decodeFixed32(h);
    streamTypes_.push_back(type);
    if (type != kVids || videoStream_ >= 0) return;
    if (stream > 99) throw AviError("corrupt headers: video " + name + " has no two-digit chunk id");
    videoStream_ = stream;
    const std::uint32_t scale = decodeFixed32(h + 20);
    const std::uint32_t rate = decodeFixed32(h + 24);

    if (!haveStrf) throw AviError("corrupt headers: video " + name + " has no 'strf'");
    if (strf.size < 40)
      throw AviError("corrupt headers: 'strf' of video " + name + " is " + num(strf.size) +
                     " bytes, a BITMAPINFOHEADER needs 40");
    // As FFmpeg reads it: a BITMAPINFOHEADER whatever its size field says
    // (the 40 bytes are there, checked above).
    const DibHeader bih =
        readDibHeader(ByteView(c_.bytes_.data() + strf.data, strf.size), DibLayout::Info).value();
    const std::int64_t w = bih.width;
    const std::int64_t hgt = bih.height;
    const int bits = bih.bitCount;
    const std::uint32_t compression = bih.compression;

    if (w < 1 || w > kMaxDimension)
      throw AviError("frame width " + std::to_string(w) + " is outside 1.." + num(kMaxDimension));
    const std::int64_t absH = hgt < 0 ? -hgt : hgt;
    if (absH < 1 || absH > kMaxDimension)
      throw AviError("frame height " + std::to_string(hgt) + " is outside 1.." + num(kMaxDimension) +
                     " (negative: top-down)");
    c_.width_ = static_cast<int>(w);
    c_.height_ = static_cast<int>(absH);
    c_.topDown_ = hgt < 0;
    c_.bitCount_ = bits;
    c_.stride_ = static_cast<std::size_t>(bih.stride());
    if (compression == 0) {
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw AviError("unsupported codec: BI_RGB with " + num(bits) + " bits per pixel (8, 16, 24 or 32 are played)");
      c_.codec_ = Codec::Rgb;
    } else if (compression == 1) {
      if (bits != 8) throw AviError("unsupported codec: BI_RLE8 with " + num(bits) + " bits per pixel, needs 8");
      c_.codec_ = Codec::Rle8;
      c_.topDown_ = false;  // RLE bitmaps are bottom-up whatever the sign says
    } else if (compression == 2) {
      if (bits != 4) throw AviError("unsupported codec: BI_RLE4 with " + num(bits) + " bits per pixel, needs 4");
      c_.codec_ = Codec::Rle4;
      c_.topDown_ = false;
    } else {
      throw AviError("unsupported " + compressionText(compression) +
                     " (only uncompressed BI_RGB, BI_RLE8 and BI_RLE4 clips are played)");
    }

    // Palette: as FFmpeg reads it, the last (4 << bits) bytes of strf after its
    // 40-byte header, as B,G,R,x quads; entries not given are black.
    c_.initialPalette_.fill(opaque(0, 0, 0));
    if (bits <= 8) {
      const std::size_t extra = strf.size - 40;
      const std::size_t palBytes = std::min<std::size_t>(std::size_t{4} << bits, extra);
      const std::uint8_t* p = c_.bytes_.data() + strf.data + strf.size - palBytes;
      for (std::size_t i = 0; i < palBytes / 4; ++i)
        c_.initialPalette_[i] = opaque(p[4 * i + 2], p[4 * i + 1], p[4 * i]);
    }

    std::uint64_t us = 0;
    if (scale != 0 && rate != 0) us = std::uint64_t{scale} * 1000000u / rate;
    if (us == 0 || us > 3600u * 1000000u) us = usPerFrame_;
    if (us == 0 || us > 3600u * 1000000u) us = 83333;
    c_.frameDuration_ = std::chrono::microseconds(static_cast<std::int64_t>(us));
  }

  void scanMovi(std::size_t begin, std::size_t end, int depth) {
    ByteReader r(std::span<const std::uint8_t>(c_.bytes_));
    r.seek(begin);
    while (end - r.position() >= 8) {
      const Chunk ch = nextChunk(r, end, depth == 0 ? "'LIST movi'" : "'LIST rec '");
      if (ch.id == kList) {
        if (listType(ch) == kRec && depth < 4) scanMovi(ch.data + 4, ch.data + ch.size, depth + 1);
        continue;
      }
      if (streamOf(ch.id) != videoStream_) continue;
      const std::uint32_t kind = twoCc(ch.id);
      if (kind == kPc) {
        if (c_.paletteChanges_.size() >= static_cast<std::size_t>(kMaxFrames))
          throw AviError("too many palette changes: more than " + num(kMaxFrames));
        c_.paletteChanges_.push_back({static_cast<std::uint32_t>(ch.data), ch.size});
      } else if (kind == kDc || kind == kDb) {
        if (scanned_.size() >= static_cast<std::size_t>(kMaxFrames))
          throw AviError("too many frames: more than " + num(kMaxFrames) + " in 'movi'");
        scanned_.push_back({static_cast<std::uint32_t>(ch.data), ch.size,
                            static_cast<std::uint32_t>(c_.paletteChanges_.size()), false});
      }
    }
    if (depth == 0) c_.frames_ = scanned_;
  }

  bool chunkAt(std::size_t pos, std::uint32_t id) const {
    return pos >= moviBegin_ && pos <= moviEnd_ && moviEnd_ - pos >= 8 &&
           decodeFixed32(c_.bytes_.data() + pos) == id;
  }

  // Uses idx1 for the frame list and its key-frame flags, when it lists any
  // frame of the video stream. Offsets are relative to the 'movi' tag or
  // absolute, told apart by where the first entry's chunk id is found.
  void readIdx1() {
    const std::size_t n = idx1_.size / 16;
    if (n == 0) return;
    const std::uint8_t* e = c_.bytes_.data() + idx1_.data;
    const std::uint32_t id0 = decodeFixed32(e);
    const std::uint32_t off0 = decodeFixed32(e + 8);
    std::size_t base;
    if (chunkAt(moviTag_ + std::size_t{off0}, id0)) base = moviTag_;
    else if (chunkAt(off0, id0)) base = 0;
    else
      throw AviError("corrupt index: idx1 entry 0 (" + fourccText(id0) + ", offset " + num(off0) +
                     ") points at no such chunk, neither relative to 'movi' nor absolute");

    std::vector<FrameRef> frames;
    for (std::size_t i = 0; i < n; ++i, e += 16) {
      const std::uint32_t id = decodeFixed32(e);
      if (streamOf(id) != videoStream_) continue;
      const std::uint32_t kind = twoCc(id);
      if (kind != kDc && kind != kDb) continue;
      const std::size_t pos = base + decodeFixed32(e + 8);
      if (pos < moviBegin_ || pos > moviEnd_ || moviEnd_ - pos < 8)
        throw AviError("corrupt index: idx1 entry " + num(i) + " (" + fourccText(id) + ") at offset " + num(pos) +
                       " is outside 'movi' (" + num(moviBegin_) + ".." + num(moviEnd_) + ")");
      const std::uint32_t realId = decodeFixed32(c_.bytes_.data() + pos);
      if (streamOf(realId) != videoStream_ || (twoCc(realId) != kDc && twoCc(realId) != kDb))
        throw AviError("corrupt index: idx1 entry " + num(i) + " (" + fourccText(id) + ") points at chunk " +
                       fourccText(realId) + " at offset " + num(pos));
      const std::uint32_t size = decodeFixed32(c_.bytes_.data() + pos + 4);
      if (size > moviEnd_ - pos - 8)
        throw AviError("corrupt index: idx1 entry " + num(i) + ": chunk at offset " + num(pos) + " claims " +
                       num(size) + " bytes, past the end of 'movi'");
      if (frames.size() >= static_cast<std::size_t>(kMaxFrames))
        throw AviError("too many frames: idx1 lists more than " + num(kMaxFrames));
      const std::uint32_t data = static_cast<std::uint32_t>(pos + 8);
      std::uint32_t before = 0;
      {
        const auto& pcs = c_.paletteChanges_;
        before = static_cast<std::uint32_t>(
            std::lower_bound(pcs.begin(), pcs.end(), data,
                             [](const PaletteChange& pc, std::uint32_t at) { return pc.offset < at; }) -
            pcs.begin());
      }
      frames.push_back({data, size, before, (decodeFixed32(e + 4) & kAviifKeyframe) != 0});
    }
    if (!frames.empty()) c_.frames_ = std::move(frames);
  }

  AviClip& c_;
  ByteReader r_;
  bool haveAvih_ = false, haveMovi_ = false, haveIdx1_ = false;
  std::uint32_t usPerFrame_ = 0;
  std::vector<std::uint32_t> streamTypes_;
  int videoStream_ = -1;
  std::size_t moviTag_ = 0, moviBegin_ = 0, moviEnd_ = 0;
  Chunk idx1_;
  std::vector<FrameRef> scanned_;
};

AviClip::~AviClip() = default;

AviClip::Bytes::Bytes(std::vector<std::uint8_t> bytes)
    : vector_(std::move(bytes)), data_(vector_.data()), size_(vector_.size()) {}

AviClip::Bytes& AviClip::Bytes::operator=(Bytes&& other) noexcept {
  if (this == &other) return *this;
  Unmap();
  vector_ = std::move(other.vector_);  // keeps its buffer, so data_ stays valid
  map_ = std::exchange(other.map_, nullptr);
  mapSize_ = std::exchange(other.mapSize_, 0);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

AviClip::Bytes::~Bytes() { Unmap(); }

void AviClip::Bytes::Unmap() {
  if (map_) munmap(map_, mapSize_);
  map_ = nullptr;
  mapSize_ = 0;
}

bool AviClip::Bytes::Read(int fd, std::size_t size) {
  *this = Bytes();
  if (size == 0) return true;
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
  // A sanitizer checks the reads of a heap buffer, not of a mapping.
  vector_.resize(size);
  auto* p = vector_.data();
#else
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (map == MAP_FAILED) return false;
  map_ = map;
  mapSize_ = size;
  auto* p = static_cast<std::uint8_t*>(map);
#endif
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  data_ = p;
  size_ = size;
  return true;
}

std::unique_ptr<AviClip> AviClip::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw AviError("cannot open '" + path + "'", AviError::Kind::CannotOpen);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
    throw AviError("cannot read '" + path + "'", AviError::Kind::CannotOpen);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxFileBytes)
    throw AviError("clip '" + path + "' is " + num(size) + " bytes, more than " + num(kMaxFileBytes));
  Bytes bytes;
  if (!bytes.Read(fd, static_cast<std::size_t>(size)))
    throw AviError("cannot read '" + path + "'", AviError::Kind::CannotOpen);
  return fromFileBytes(std::move(bytes));
}

std::unique_ptr<AviClip> AviClip::fromBytes(std::vector<std::uint8_t> bytes) {
  if (bytes.size() > kMaxFileBytes)
    throw AviError("clip is " + num(bytes.size()) + " bytes, more than " + num(kMaxFileBytes));
  return fromFileBytes(Bytes(std::move(bytes)));
}

std::unique_ptr<AviClip> AviClip::fromFileBytes(Bytes bytes) {
  std::unique_ptr<AviClip> clip(new AviClip());
  clip->bytes_ = std::move(bytes);
  Parser(*clip).run();
  clip->allocateBuffers();
  clip->corrupt_.assign(clip->frames_.size(), false);
  return clip;
}

void AviClip::allocateBuffers() {
  const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
  if (codec_ == Codec::Rgb && bitCount_ > 8) rgb_ = std::make_unique_for_overwrite<QRgb[]>(pixels);
  else indices_ = std::make_unique_for_overwrite<std::uint8_t[]>(pixels);
  newFrameImage();
}

void AviClip::newFrameImage() {
  frame_ = external_ ? QImage(reinterpret_cast<uchar*>(external_), width_, height_, width_ * 4, frameFormat())
                     : QImage(width_, height_, frameFormat());
  out_ = nullptr;
}

void AviClip::setFrameMemory(QRgb* memory) {
  if (memory == external_) return;
  external_ = memory;
  if (frame_.isNull()) return;
  const QImage before = frame_;
  newFrameImage();
  const std::size_t row = std::size_t(width_) * sizeof(QRgb);
  for (int y = 0; y < height_; ++y) std::memcpy(frame_.scanLine(y), before.constScanLine(y), row);
}

QImage::Format AviClip::frameFormat() const {
  return matte_ ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

void AviClip::setMatte(std::optional<QRgb> colour) {
  if (colour) colour = *colour | 0xFF000000u;
  if (colour == matte_) return;
  matte_ = colour;
  lutStale_ = true;
  if (!frame_.isNull()) {
    frame_.reinterpretAsFormat(frameFormat());
    recompose_ = true;
  }
}

void AviClip::releaseFrames() {
  if (released_ || decoded_ < 0) return;
  indices_.reset();
  rgb_.reset();
  frame_ = QImage();
  out_ = nullptr;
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
  // yet) to learn the transparent colour, then redraw it with the
  // transparency table.
  seekTo(0);
  transparent_ = !rgb_ ? palette_[indices_[0]] : rgb_[0];
  lutStale_ = true;
  compose();
}

QRgb AviClip::transparentColor() const {
  prepare();
  return transparent_;
}

int AviClip::corruptFrames() const {
  prepare();
  return corruptCount_;
}

void AviClip::resetPalette(std::uint32_t changesApplied) {
  const std::array<QRgb, 256> before = palette_;
  palette_ = initialPalette_;
  palettesApplied_ = 0;
  while (palettesApplied_ < changesApplied) applyPaletteChange(paletteChanges_[palettesApplied_++]);
  if (palette_ != before) {
    lutStale_ = true;
    recompose_ = true;
  }
}

// AVIPALCHANGE: first entry, entry count (0 = 256), flags, then R,G,B,flags
// quads. A change that would wrap past entry 255 changes nothing (as FFmpeg).
void AviClip::applyPaletteChange(const PaletteChange& change) {
  ByteReader r(std::span<const std::uint8_t>(bytes_.data() + change.offset, change.size));
  const unsigned first = r.u8();
  unsigned count = r.u8();
  r.u16();
  if (r.overrun()) return;
  if (count == 0) count = 256;
  if (first + count > 256) return;
  count = std::min<unsigned>(count, static_cast<unsigned>(r.remaining() / 4));
  for (unsigned i = 0; i < count; ++i) {
    const unsigned red = r.u8(), green = r.u8(), blue = r.u8();
    r.u8();
    palette_[first + i] = opaque(red, green, blue);
  }
  lutStale_ = true;
  recompose_ = true;
}

void AviClip::seekTo(int index) {
  if (index == decoded_) return;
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
  const int floor = forwards ? decoded_ + 1 : 0;
  int key = index;
  while (key > floor && (restart || !frames_[static_cast<std::size_t>(key)].key)) --key;
  int start = decoded_ + 1;
  out_ = reinterpret_cast<QRgb*>(frame_.bits());  // detaches if a caller holds a copy
  outStride_ = std::size_t(frame_.bytesPerLine()) / sizeof(QRgb);
  if (!forwards || frames_[static_cast<std::size_t>(key)].key) {
    start = key;
    if (key == 0) {
      const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
      if (indices_) std::fill_n(indices_.get(), pixels, std::uint8_t{0});
      if (rgb_) std::fill_n(rgb_.get(), pixels, opaque(0, 0, 0));
      recompose_ = true;
    }
    resetPalette(frames_[static_cast<std::size_t>(key)].palettesBefore);
  }
  for (int i = start; i <= index; ++i) decodeOne(i);
  decoded_ = index;
}

void AviClip::decodeOne(int index) {
  const FrameRef& f = frames_[static_cast<std::size_t>(index)];
  if (palettesApplied_ > f.palettesBefore) resetPalette(f.palettesBefore);
  while (palettesApplied_ < f.palettesBefore) applyPaletteChange(paletteChanges_[palettesApplied_++]);
  if (lutStale_) rebuildLut();
  if (f.size == 0) return;  // repeat the previous frame
  bool ok = true;
  switch (codec_) {
    case Codec::Rgb: ok = decodeRgb(f); break;
    case Codec::Rle8: ok = decodeRle8(f); break;
    case Codec::Rle4: ok = decodeRle4(f); break;
  }
  if (!ok && !corrupt_[static_cast<std::size_t>(index)]) {
    corrupt_[static_cast<std::size_t>(index)] = true;
    ++corruptCount_;
  }
}

bool AviClip::decodeRgb(const FrameRef& f) {
  const std::size_t stride = stride_;
  if (f.size < stride * std::size_t(height_)) return false;  // short frame: keep the previous one
  const std::uint8_t* src = bytes_.data() + f.offset;
  const std::size_t w = std::size_t(width_);
  const QRgb t = transparent_;
  const QRgb clear = matte_.value_or(0u);
  for (int row = 0; row < height_; ++row) {
    const std::uint8_t* s = src + stride * std::size_t(topDown_ ? row : height_ - 1 - row);
    const std::size_t o = std::size_t(row) * w;
    QRgb* out = out_ + std::size_t(row) * outStride_;
    if (bitCount_ == 8) {
      std::memcpy(indices_.get() + o, s, w);
      for (std::size_t x = 0; x < w; ++x) out[x] = lut_[s[x]];
      continue;
    }
    QRgb* rgb = rgb_.get() + o;
    switch (bitCount_) {
      case 16:
        for (std::size_t x = 0; x < w; ++x) {
          const unsigned v = decodeFixed16(s + 2 * x);
          const unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
          rgb[x] = opaque((r5 << 3) | (r5 >> 2), (g5 << 3) | (g5 >> 2), (b5 << 3) | (b5 >> 2));
        }
        break;
      case 24:
        for (std::size_t x = 0; x < w; ++x) rgb[x] = opaque(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
        break;
      default:
        for (std::size_t x = 0; x < w; ++x) rgb[x] = opaque(s[4 * x + 2], s[4 * x + 1], s[4 * x]);
        break;
    }
    for (std::size_t x = 0; x < w; ++x) out[x] = rgb[x] == t ? clear : rgb[x];
  }
  touchedAll();
  return true;
}

// BI_RLE8, bottom-up. Pairs (n>0, v): n pixels of v. Escapes (0, e): e=0 end
// of line, 1 end of bitmap, 2 skip (dx, dy), e>=3 e literal pixels padded to a
// 16-bit boundary. Skipped pixels keep the previous frame. A run, literal or
// skip that leaves its row or the bitmap stops decoding (corrupt). Each pixel
// goes to the index buffer and, through the transparency table, to frame_.
bool AviClip::decodeRle8(const FrameRef& f) {
  ByteReader r(std::span<const std::uint8_t>(bytes_.data() + f.offset, f.size));
  const int w = width_, h = height_;
  int x = 0, y = 0;  // y counts rows from the bottom
  std::uint8_t* idx = indices_.get() + std::size_t(h - 1) * std::size_t(w);
  QRgb* out = out_ + std::size_t(h - 1) * outStride_;
  const std::array<QRgb, 256> lut = lut_;  // a local copy: byte stores cannot alias it
  while (r.remaining() >= 2) {
    const int a = r.u8();
    const int b = r.u8();
    if (a != 0) {
      if (y >= h || a > w - x) return false;
      touched(x, x + a, h - 1 - y);
      const QRgb c = lut[b];
      std::uint8_t* ip = idx + x;
      QRgb* op = out + x;
      if (a <= 16) {  // short runs: a plain loop beats the calls' set-up
        for (int i = 0; i < a; ++i) {
          ip[i] = static_cast<std::uint8_t>(b);
          op[i] = c;
        }
      } else {
        std::memset(ip, b, std::size_t(a));
        std::fill_n(op, a, c);
      }
      x += a;
    } else if (b == 0) {
      x = 0;
      if (++y >= h)  // past the top row only an end of bitmap may follow
        return r.remaining() == 0 || (r.u8() == 0 && r.u8() == 1);
      idx -= w;
      out -= outStride_;
    } else if (b == 1) {
      return true;
    } else if (b == 2) {
      if (r.remaining() < 2) return false;
      const int dx = r.u8(), dy = r.u8();
      x += dx;
      y += dy;
      // A skip must land on a pixel of the bitmap: FFmpeg's decoder refuses
      // one to the end of a row here, though it accepts it in BI_RLE4 (below);
      // both bounds follow it, frame for frame.
      if (y >= h || x >= w) return false;
      idx -= std::ptrdiff_t(dy) * w;
      out -= std::ptrdiff_t(dy) * std::ptrdiff_t(outStride_);
    } else {
      if (y >= h || b > w - x || r.remaining() < std::size_t(b)) return false;
      const std::uint8_t* lit = r.bytes(std::size_t(b)).data();
      touched(x, x + b, h - 1 - y);
      std::memcpy(idx + x, lit, std::size_t(b));
      for (int i = 0; i < b; ++i) out[x + i] = lut[lit[i]];
      if (b & 1) r.skip(1);
      x += b;
    }
  }
  return true;  // no end-of-bitmap code: accepted, as FFmpeg does
}

// BI_RLE4: as BI_RLE8 with two pixels per byte, high nibble first; a run
// alternates the two nibbles of its value.
bool AviClip::decodeRle4(const FrameRef& f) {
  ByteReader r(std::span<const std::uint8_t>(bytes_.data() + f.offset, f.size));
  const int w = width_, h = height_;
  int x = 0, y = 0;
  auto put = [&](int px, std::uint8_t v) {
    const std::size_t row = std::size_t(h - 1 - y);
    touched(px, px + 1, int(row));
    indices_[row * std::size_t(w) + std::size_t(px)] = v;
    out_[row * outStride_ + std::size_t(px)] = lut_[v];
  };
  while (r.remaining() >= 2) {
    const int a = r.u8();
    const int b = r.u8();
    if (a != 0) {
      if (y >= h || a > w - x) return false;
      const std::uint8_t hi = static_cast<std::uint8_t>(b >> 4), lo = static_cast<std::uint8_t>(b & 15);
      for (int i = 0; i < a; ++i) put(x + i, (i & 1) ? lo : hi);
      x += a;
    } else if (b == 0) {
      x = 0;
      if (++y >= h) return r.remaining() == 0 || (r.u8() == 0 && r.u8() == 1);
    } else if (b == 1) {
      return true;
    } else if (b == 2) {
      if (r.remaining() < 2) return false;
      x += r.u8();
      y += r.u8();
      if (y >= h || x > w) return false;  // to the end of a row at most, as FFmpeg (see BI_RLE8)
    } else {
      const std::size_t nbytes = (std::size_t(b) + 1) / 2;
      if (y >= h || b > w - x || r.remaining() < nbytes) return false;
      const auto lit = r.bytes(nbytes);
      for (int i = 0; i < b; ++i)
        put(x + i, static_cast<std::uint8_t>((i & 1) ? (lit[std::size_t(i / 2)] & 15) : (lit[std::size_t(i / 2)] >> 4)));
      if (nbytes & 1) r.skip(1);
      x += b;
    }
  }
  return true;
}

void AviClip::rebuildLut() {
  const QRgb clear = matte_.value_or(0u);
  for (std::size_t i = 0; i < 256; ++i) lut_[i] = palette_[i] == transparent_ ? clear : palette_[i];
  lutStale_ = false;
}

// Redraws all of frame_ from the decoded state (after a palette change).
void AviClip::compose() {
  if (lutStale_) rebuildLut();
  std::uint8_t* bits = frame_.bits();
  const std::size_t bpl = std::size_t(frame_.bytesPerLine());
  const std::size_t w = std::size_t(width_);
  for (int y = 0; y < height_; ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(bits + std::size_t(y) * bpl);
    if (!rgb_) {
      const std::uint8_t* src = indices_.get() + std::size_t(y) * w;
      for (std::size_t x = 0; x < w; ++x) dst[x] = lut_[src[x]];
    } else {
      const QRgb* src = rgb_.get() + std::size_t(y) * w;
      const QRgb t = transparent_;
      const QRgb clear = matte_.value_or(0u);
      for (std::size_t x = 0; x < w; ++x) dst[x] = src[x] == t ? clear : src[x];
    }
  }
  recompose_ = false;
  touchedAll();
}

const QImage& AviClip::frame(int index) {
  changedLeft_ = changedTop_ = std::numeric_limits<int>::max();
  changedRight_ = changedBottom_ = std::numeric_limits<int>::min();
  prepare();
  seekTo(std::clamp(index, 0, frameCount() - 1));
  if (recompose_) compose();
  changed_ = changedRight_ > changedLeft_
                 ? QRect(changedLeft_, changedTop_, changedRight_ - changedLeft_, changedBottom_ - changedTop_)
                 : QRect();
  return frame_;
}

QImage AviClip::frameRgb(int index) {
  prepare();
  seekTo(std::clamp(index, 0, frameCount() - 1));
  QImage img(width_, height_, QImage::Format_RGB888);
  const std::size_t w = std::size_t(width_);
  for (int y = 0; y < height_; ++y) {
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
