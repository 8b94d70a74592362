/*
 * Turns the bytes of an AVI file into checked picture properties, a frame list and a list of
 * palette changes, or throws an AviError with a German message. open() reads the file on a thread
 * of its own and fromBytes() takes bytes already in memory; both end in fromFileBytes(), which
 * runs the Parser over them. The Parser first notes the top-level blocks, then scans 'movi', and
 * last lets 'idx1' replace the scanned frame list. Frames and palette changes are kept as offsets
 * into the bytes, so the container can be moved. applyPaletteChange() reads its entries from those
 * bytes later, during playback.
 */
#include "media/clip/AviContainer.h"

#include "media/RegularFile.h"

#include "media/ByteView.h"
#include "media/DibHeader.h"
#include "media/clip/Opaque.h"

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

// Packs four characters with the first in the lowest byte, as a little-endian read of the file
// gives them: "RIFF" becomes 0x46464952. The array of five is the four characters and the closing
// zero.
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
// Bit in the flags of an 'idx1' entry that marks a key frame.
constexpr std::uint32_t kAviifKeyframe = 0x10;

// Makes an id from a damaged file fit for a message: bytes outside printable ASCII are written in
// hex, so 30 30 64 01 reads '00d\x01'.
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
  // Such a small value has three zero bytes and would be unreadable as four characters, so it is
  // given as a number.
  if (c < 256) return "Kompression " + num(c);
  return "Codec " + fourccText(c);
}

struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  std::size_t data = 0;  // offset of the chunk's data
};

// Reads the chunk header at r.position() and moves r past the chunk (and its
// pad byte). The chunk must lie inside [.., end), which belongs to `where`.
Chunk nextChunk(ByteReader& r, std::size_t end, const char* where) {
  // The reader must not stand past `end`, or the unsigned subtraction below would wrap. The
  // callers' loops keep to this, because the position set at the end of this function never
  // exceeds `end`.
  const std::size_t at = r.position();
  if (end - at < 8)
    throw AviError("Die Datei ist unvollständig. Der Kopf des Blocks bei Byte " + num(at) + " braucht 8 Bytes, in " +
                   where + " sind nur noch " + num(end - at) + " übrig.");
  Chunk c;
  c.id = r.u32();
  c.size = r.u32();
  c.data = at + 8;
  // The size is compared with the bytes left, not added to the offset first, so a huge value
  // cannot wrap. After this check the whole block may be read without further tests.
  if (c.size > end - c.data)
    throw AviError("Die Datei ist unvollständig. Der Block " + fourccText(c.id) + " bei Byte " + num(at) + " gibt " +
                   num(c.size) + " Bytes an, in " + where + " sind nur noch " + num(end - c.data) + " übrig.");
  // Blocks start at even distances: 5 bytes of data at offset 20 end at 25, and the next block
  // begins at 26. If `end` is 25, the pad byte is absent and the reader stops there.
  std::size_t next = c.data + c.size;
  if ((c.size & 1) && next < end) ++next;
  r.seek(next);
  return c;
}

// Two ASCII digits of a chunk id ("00dc") as a stream number, or -1.
int streamOf(std::uint32_t id) {
  // The first character is in the lowest byte, so "12dc" gives 12. Letters fall outside 0..9 and
  // give -1, as for 'LIST'.
  const int d0 = static_cast<int>(id & 0xff) - '0';
  const int d1 = static_cast<int>((id >> 8) & 0xff) - '0';
  if (d0 < 0 || d0 > 9 || d1 < 0 || d1 > 9) return -1;
  return d0 * 10 + d1;
}
// The upper half holds the third and fourth characters, the kind of data in the stream. The
// constants below are shifted in the same way, so their digits do not matter.
std::uint32_t twoCc(std::uint32_t id) { return id >> 16; }
constexpr std::uint32_t kDc = fourcc("00dc") >> 16;
constexpr std::uint32_t kDb = fourcc("00db") >> 16;
constexpr std::uint32_t kPc = fourcc("00pc") >> 16;

}  // namespace

// Reads the headers and the frame list of bytes_ into an AviContainer.
class AviContainer::Parser {
 public:
  // Keeps a reference and a view of the bytes, so the container must already hold them and must
  // outlive the parser.
  explicit Parser(AviContainer& clip) : c_(clip), r_(std::span<const std::uint8_t>(clip.bytes_)) {}

  // Collects the top-level blocks in whatever order they come and evaluates 'movi' and 'idx1' only
  // afterwards, since both need the number of the video stream from 'hdrl'.
  void run() {
    const std::size_t size = c_.bytes_.size();
    if (size < 12)
      throw AviError("Die Datei ist keine AVI-Datei. Sie hat " + num(size) + " Bytes, ein RIFF-Kopf braucht 12.");
    const std::uint32_t riff = r_.u32();
    const std::uint32_t riffSize = r_.u32();
    const std::uint32_t form = r_.u32();
    if (riff != kRiff)
      throw AviError("Die Datei ist keine AVI-Datei. Sie beginnt mit " + fourccText(riff) + " statt mit 'RIFF'.");
    if (form != kAvi)
      throw AviError("Die Datei ist keine AVI-Datei. Ihre RIFF-Form ist " + fourccText(form) + " statt 'AVI '.");
    // A missing pad byte at the very end is tolerated.
    if (riffSize < 4 || riffSize > size - 8 + 1)
      throw AviError("Die Datei ist unvollständig. Der RIFF-Block gibt " + num(riffSize) +
                     " Bytes an, nach seinem Kopf hat die Datei " + num(size - 8) + ".");
    // Anything after the RIFF block is ignored. With 1001 bytes in the file, a RIFF size of 994 is
    // still accepted and would end at 1002, so the end is held to the 1001 bytes there are.
    const std::size_t end = std::min<std::size_t>(size, 8 + std::size_t{riffSize});

    bool haveHdrl = false;
    // Fewer than 8 bytes left cannot hold another header and are passed over without an error.
    while (end - r_.position() >= 8) {
      const Chunk ch = nextChunk(r_, end, "'RIFF AVI '");
      if (ch.id == kList) {
        const std::uint32_t type = listType(ch);
        // The first 'hdrl', 'movi' and 'idx1' count; later ones are skipped.
        if (type == kHdrl && !haveHdrl) {
          haveHdrl = true;
          parseHdrl(ch);
        } else if (type == kMovi && !haveMovi_) {
          haveMovi_ = true;
          // The position of the type tag is kept apart from the first block after it, because
          // index offsets may be counted from the tag.
          moviTag_ = ch.data;
          moviBegin_ = ch.data + 4;
          moviEnd_ = ch.data + ch.size;
        }
      } else if (ch.id == kIdx1 && !haveIdx1_) {
        haveIdx1_ = true;
        idx1_ = ch;
      }
    }
    if (!haveHdrl) throw AviError("Die Kopfdaten des Clips sind beschädigt. Es fehlt 'LIST hdrl'.");
    if (!haveAvih_) throw AviError("Die Kopfdaten des Clips sind beschädigt. In 'LIST hdrl' fehlt 'avih'.");
    if (videoStream_ < 0) {
      std::string kinds;
      // Names the kinds of stream that were found, so that a file with sound alone can be told
      // from a damaged one.
      for (std::uint32_t t : streamTypes_) kinds += (kinds.empty() ? "" : ", ") + fourccText(t);
      throw AviError("Die Datei enthält keinen Film. Keiner ihrer " + num(streamTypes_.size()) + " Datenströme" +
                     (kinds.empty() ? std::string() : " (" + kinds + ")") + " ist ein Videostrom ('vids').");
    }
    if (!haveMovi_) throw AviError("Die Datei ist beschädigt. Es fehlt 'LIST movi'.");

    // The scan must come before the index: it collects the palette changes that readIdx1() counts,
    // and its frame list stays in use if the index names no video frame.
    scanMovi(moviBegin_, moviEnd_, 0);
    if (haveIdx1_) readIdx1();
    if (c_.frames_.empty())
      throw AviError("Der Clip enthält keine Bilder. Datenstrom " + num(videoStream_) + " hat in 'movi' keinen Block.");
    if (c_.codec_ == Codec::Rgb) {
      // An uncompressed frame shorter than its rows is not shown; a clip with
      // no frame long enough cannot be played at all.
      const std::uint64_t needed = std::uint64_t(c_.stride_) * std::uint64_t(c_.height_);
      if (std::none_of(c_.frames_.begin(), c_.frames_.end(), [&](const FrameRef& f) { return f.size >= needed; }))
        throw AviError("Der Clip enthält kein vollständiges Bild. Jedes seiner " + num(c_.frames_.size()) +
                       " Bilder ist kürzer als die " + num(needed) + " Bytes eines Bildes von " + num(c_.width_) + "x" +
                       num(c_.height_) + " Punkten mit " + num(c_.bitCount_) + " Bit.");
    }

    // A frame is a key frame for seeking if decoding can start there.
    for (std::size_t i = 0; i < c_.frames_.size(); ++i) {
      // An empty frame repeats the one before it and so cannot be a start. RLE frames keep the
      // flag from 'idx1'; without an index only frame 0 is a key frame, and every step back
      // decodes from there.
      FrameRef& f = c_.frames_[i];
      // NOLINTNEXTLINE(bugprone-branch-clone): the first frame is a key frame even when empty
      if (i == 0) f.key = true;
      else if (f.size == 0) f.key = false;
      else if (c_.codec_ == Codec::Rgb) f.key = true;
    }
  }

 private:
  // Returns the type of a list and ensures its 4 bytes are there, so callers may start reading at
  // data + 4.
  std::uint32_t listType(const Chunk& ch) {
    if (ch.size < 4)
      throw AviError("Die Datei ist beschädigt. Der Block 'LIST' bei Byte " + num(ch.data - 8) + " hat " +
                     num(ch.size) + " Bytes, zu wenig für seinen Typ.");
    return decodeFixed32(c_.bytes_.data() + ch.data);
  }

  void parseHdrl(const Chunk& hdrl) {
    // A reader of its own leaves the position of r_ in the outer loop untouched.
    ByteReader r(std::span<const std::uint8_t>(c_.bytes_));
    r.seek(hdrl.data + 4);
    const std::size_t end = hdrl.data + hdrl.size;
    while (end - r.position() >= 8) {
      const Chunk ch = nextChunk(r, end, "'LIST hdrl'");
      if (ch.id == kAvih && !haveAvih_) {
        if (ch.size < 40)
          throw AviError("Die Kopfdaten des Clips sind beschädigt. 'avih' hat " + num(ch.size) +
                         " Bytes, nötig sind 40.");
        haveAvih_ = true;
        const std::uint8_t* p = c_.bytes_.data() + ch.data;
        usPerFrame_ = decodeFixed32(p);
        // The announced number of frames serves only as a limit here; the real number comes from
        // the blocks found.
        const std::uint32_t total = decodeFixed32(p + 16);
        if (total > static_cast<std::uint32_t>(kMaxFrames))
          throw AviError("Der Clip hat zu viele Bilder. 'avih' gibt " + num(total) + " an, höchstens " +
                         num(kMaxFrames) + " werden gespielt.");
      } else if (ch.id == kList && listType(ch) == kStrl) {
        // The count of types seen so far is the number of this stream. That holds because
        // parseStrl() adds one type per list before it returns, for sound and other streams too.
        parseStrl(ch, static_cast<int>(streamTypes_.size()));
      }
    }
  }

  // Checks the header of one stream and, for the first video stream, fills in size, format,
  // palette and frame duration. 'strh' and 'strf' are looked up first, so their order in the list
  // does not matter.
  void parseStrl(const Chunk& strl, int stream) {
    ByteReader r(std::span<const std::uint8_t>(c_.bytes_));
    r.seek(strl.data + 4);
    const std::size_t end = strl.data + strl.size;
    Chunk strh, strf;
    bool haveStrh = false, haveStrf = false;
    while (end - r.position() >= 8) {
      const Chunk ch = nextChunk(r, end, "'LIST strl'");
      if (ch.id == kStrh && !haveStrh) {
        strh = ch;
        haveStrh = true;
      }
      if (ch.id == kStrf && !haveStrf) {
        strf = ch;
        haveStrf = true;
      }
    }
    const std::string name = num(stream);
    if (!haveStrh) throw AviError("Die Kopfdaten des Clips sind beschädigt. Datenstrom " + name + " hat kein 'strh'.");
    if (strh.size < 40)
      throw AviError("Die Kopfdaten des Clips sind beschädigt. 'strh' von Datenstrom " + name + " hat " +
                     num(strh.size) + " Bytes, nötig sind 40.");
    const std::uint8_t* h = c_.bytes_.data() + strh.data;
    const std::uint32_t type = decodeFixed32(h);
    // Recorded before the return below, as skipped streams count in the numbering as well.
    streamTypes_.push_back(type);
    if (type != kVids || videoStream_ >= 0) return;
    // Block ids have room for two digits, so the blocks of a stream above 99 could never be
    // matched.
    if (stream > 99)
      throw AviError("Die Kopfdaten des Clips sind beschädigt. Der Videostrom " + name +
                     " hat keine zweistellige Blockkennung.");
    videoStream_ = stream;
    const std::uint32_t scale = decodeFixed32(h + 20);
    const std::uint32_t rate = decodeFixed32(h + 24);

    if (!haveStrf)
      throw AviError("Die Kopfdaten des Clips sind beschädigt. Der Videostrom " + name + " hat kein 'strf'.");
    if (strf.size < 40)
      throw AviError("Die Kopfdaten des Clips sind beschädigt. 'strf' von Videostrom " + name + " hat " +
                     num(strf.size) + " Bytes, ein BITMAPINFOHEADER braucht 40.");
    // As FFmpeg reads it: a BITMAPINFOHEADER whatever its size field says
    // (the 40 bytes are there, checked above).
    const DibHeader bih = readDibHeader(ByteView(c_.bytes_.data() + strf.data, strf.size), DibLayout::Info).value();
    // Widened to 64 bits so that negating the smallest 32-bit height does not overflow.
    const std::int64_t w = bih.width;
    const std::int64_t hgt = bih.height;
    const int bits = bih.bitCount;
    const std::uint32_t compression = bih.compression;

    if (w < 1 || w > kMaxDimension)
      throw AviError("Die Bildgröße des Clips wird nicht gespielt. Die Breite " + std::to_string(w) +
                     " liegt außerhalb von 1.." + num(kMaxDimension) + ".");
    const std::int64_t absH = hgt < 0 ? -hgt : hgt;
    if (absH < 1 || absH > kMaxDimension)
      throw AviError("Die Bildgröße des Clips wird nicht gespielt. Die Höhe " + std::to_string(hgt) +
                     " liegt außerhalb von 1.." + num(kMaxDimension) + " (negativ: von oben nach unten).");
    c_.width_ = static_cast<int>(w);
    c_.height_ = static_cast<int>(absH);
    // A negative height means rows stored from the top down; the height kept is its absolute
    // value.
    c_.topDown_ = hgt < 0;
    c_.bitCount_ = bits;
    c_.stride_ = static_cast<std::size_t>(bih.stride());
    if (compression == 0) {
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw AviError("Das Bildformat des Clips wird nicht gespielt. BI_RGB mit " + num(bits) +
                       " Bit je Punkt (gespielt werden 8, 16, 24 oder 32).");
      c_.codec_ = Codec::Rgb;
    } else if (compression == 1) {
      if (bits != 8)
        throw AviError("Das Bildformat des Clips wird nicht gespielt. BI_RLE8 mit " + num(bits) +
                       " Bit je Punkt, nötig sind 8.");
      c_.codec_ = Codec::Rle8;
      c_.topDown_ = false;  // RLE bitmaps are bottom-up whatever the sign says
    } else if (compression == 2) {
      if (bits != 4)
        throw AviError("Das Bildformat des Clips wird nicht gespielt. BI_RLE4 mit " + num(bits) +
                       " Bit je Punkt, nötig sind 4.");
      c_.codec_ = Codec::Rle4;
      c_.topDown_ = false;
    } else {
      throw AviError("Das Bildformat des Clips wird nicht gespielt. " + compressionText(compression) +
                     " (gespielt werden nur unkomprimiertes BI_RGB, BI_RLE8 und BI_RLE4).");
    }

    // Palette: as FFmpeg reads it, the last (4 << bits) bytes of strf after its
    // 40-byte header, as B,G,R,x quads; entries not given are black.
    c_.initialPalette_.fill(opaque(0, 0, 0));
    // Only 4 or 8 bits can get here, for 64 or 1024 palette bytes. An 8-bit 'strf' of 104 bytes
    // has 64 after its header and sets 16 entries; one of 1068 bytes has 1028, and the palette
    // starts at byte 44.
    if (bits <= 8) {
      const std::size_t extra = strf.size - 40;
      const std::size_t palBytes = std::min<std::size_t>(std::size_t{4} << bits, extra);
      const std::uint8_t* p = c_.bytes_.data() + strf.data + strf.size - palBytes;
      for (std::size_t i = 0; i < palBytes / 4; ++i)
        c_.initialPalette_[i] = opaque(p[4 * i + 2], p[4 * i + 1], p[4 * i]);
    }

    // Scale 1 and rate 15 give 66666 microseconds. If that is zero or over an hour, the value from
    // 'avih' is used, and if that fails the same test, 83333, about 12 frames a second. The
    // product is formed in 64 bits, where two 32-bit factors cannot overflow.
    std::uint64_t us = 0;
    if (scale != 0 && rate != 0) us = std::uint64_t{scale} * 1000000u / rate;
    if (us == 0 || us > 3600u * 1000000u) us = usPerFrame_;
    if (us == 0 || us > 3600u * 1000000u) us = 83333;
    c_.frameDuration_ = std::chrono::microseconds(static_cast<std::int64_t>(us));
  }

  // Walks the blocks in file order and gathers the frames and palette changes of the video stream.
  // Because it only moves forward, paletteChanges_ ends up sorted by offset, which the binary
  // search in readIdx1() relies on.
  void scanMovi(std::size_t begin, std::size_t end, int depth) {
    ByteReader r(std::span<const std::uint8_t>(c_.bytes_));
    r.seek(begin);
    while (end - r.position() >= 8) {
      const Chunk ch = nextChunk(r, end, depth == 0 ? "'LIST movi'" : "'LIST rec '");
      if (ch.id == kList) {
        // 'rec ' lists only group blocks, so their contents are treated as if they stood in 'movi'
        // itself. The depth limit bounds the recursion for nested lists; other lists are skipped.
        if (listType(ch) == kRec && depth < 4) scanMovi(ch.data + 4, ch.data + ch.size, depth + 1);
        continue;
      }
      if (streamOf(ch.id) != videoStream_) continue;
      const std::uint32_t kind = twoCc(ch.id);
      if (kind == kPc) {
        if (c_.paletteChanges_.size() >= static_cast<std::size_t>(kMaxFrames))
          throw AviError("Der Clip hat zu viele Farbwechsel. Es sind mehr als " + num(kMaxFrames) + ".");
        c_.paletteChanges_.push_back({static_cast<std::uint32_t>(ch.data), ch.size});
      } else if (kind == kDc || kind == kDb) {
        if (scanned_.size() >= static_cast<std::size_t>(kMaxFrames))
          throw AviError("Der Clip hat zu viele Bilder. In 'movi' sind es mehr als " + num(kMaxFrames) + ".");
        // The number of palette changes met so far is stored with the frame, so that a seek knows
        // how many to replay. The key flag starts as false and is settled at the end of run().
        scanned_.push_back({static_cast<std::uint32_t>(ch.data), ch.size,
                            static_cast<std::uint32_t>(c_.paletteChanges_.size()), false});
      }
    }
    // Nested calls add to the same scanned_, so only the outermost call hands the list over.
    if (depth == 0) c_.frames_ = scanned_;
  }

  // Tells whether a block header with this id stands at `pos` inside 'movi'. The bounds are tested
  // from left to right before the read, so any offset from the file may be passed in.
  bool chunkAt(std::size_t pos, std::uint32_t id) const {
    return pos >= moviBegin_ && pos <= moviEnd_ && moviEnd_ - pos >= 8 && decodeFixed32(c_.bytes_.data() + pos) == id;
  }

  // Uses idx1 for the frame list and its key-frame flags, when it lists any
  // frame of the video stream. Offsets are relative to the 'movi' tag or
  // absolute, told apart by where the first entry's chunk id is found.
  void readIdx1() {
    // An entry has 16 bytes: id, flags, offset and size, 4 bytes each. An incomplete entry at the
    // end is dropped by the division.
    const std::size_t n = idx1_.size / 16;
    if (n == 0) return;
    const std::uint8_t* e = c_.bytes_.data() + idx1_.data;
    const std::uint32_t id0 = decodeFixed32(e);
    const std::uint32_t off0 = decodeFixed32(e + 8);
    std::size_t base;
    // With the 'movi' tag at byte 2000 and its first block at 2004, a relative index says 4 and an
    // absolute one 2004. The relative reading is tried first, and the base found is used for all
    // entries.
    if (chunkAt(moviTag_ + std::size_t{off0}, id0)) base = moviTag_;
    else if (chunkAt(off0, id0)) base = 0;
    else
      throw AviError("Der Index des Clips ist beschädigt. Eintrag 0 von 'idx1' (" + fourccText(id0) + ", Byte " +
                     num(off0) + ") zeigt auf keinen solchen Block, weder ab 'movi' noch ab dem Dateianfang gezählt.");

    std::vector<FrameRef> frames;
    for (std::size_t i = 0; i < n; ++i, e += 16) {
      const std::uint32_t id = decodeFixed32(e);
      // Entries of other streams and of other kinds, palette changes among them, are passed over
      // before their offsets are checked.
      if (streamOf(id) != videoStream_) continue;
      const std::uint32_t kind = twoCc(id);
      if (kind != kDc && kind != kDb) continue;
      const std::size_t pos = base + decodeFixed32(e + 8);
      if (pos < moviBegin_ || pos > moviEnd_ || moviEnd_ - pos < 8)
        throw AviError("Der Index des Clips ist beschädigt. Eintrag " + num(i) + " von 'idx1' (" + fourccText(id) +
                       ") bei Byte " + num(pos) + " liegt außerhalb von 'movi' (" + num(moviBegin_) + ".." +
                       num(moviEnd_) + ").");
      // The entry is compared with the block it points to. Stream and kind must fit, but an entry
      // marked "db" may point to a "dc" block.
      const std::uint32_t realId = decodeFixed32(c_.bytes_.data() + pos);
      if (streamOf(realId) != videoStream_ || (twoCc(realId) != kDc && twoCc(realId) != kDb))
        throw AviError("Der Index des Clips ist beschädigt. Eintrag " + num(i) + " von 'idx1' (" + fourccText(id) +
                       ") zeigt auf den Block " + fourccText(realId) + " bei Byte " + num(pos) + ".");
      // The size comes from the block's own header; the size in the index entry is not used.
      const std::uint32_t size = decodeFixed32(c_.bytes_.data() + pos + 4);
      if (size > moviEnd_ - pos - 8)
        throw AviError("Der Index des Clips ist beschädigt. Der Block von Eintrag " + num(i) + " in 'idx1' bei Byte " +
                       num(pos) + " gibt " + num(size) + " Bytes an, über das Ende von 'movi' hinaus.");
      if (frames.size() >= static_cast<std::size_t>(kMaxFrames))
        throw AviError("Der Clip hat zu viele Bilder. 'idx1' nennt mehr als " + num(kMaxFrames) + ".");
      // Frame offsets point at the data, past the 8-byte header, as those from scanMovi() do, so
      // they compare directly with the palette change offsets.
      const std::uint32_t data = static_cast<std::uint32_t>(pos + 8);
      std::uint32_t before = 0;
      {
        const auto& pcs = c_.paletteChanges_;
        // Counts the palette changes that lie before this frame in the file. With one change at
        // 2000, a frame at 1500 gets 0 and a frame at 3000 gets 1, in whatever order the index
        // lists them.
        before = static_cast<std::uint32_t>(
            std::lower_bound(pcs.begin(), pcs.end(), data,
                             [](const PaletteChange& pc, std::uint32_t at) { return pc.offset < at; }) -
            pcs.begin());
      }
      frames.push_back({data, size, before, (decodeFixed32(e + 4) & kAviifKeyframe) != 0});
    }
    // An index without a video frame leaves the scanned list in place.
    if (!frames.empty()) c_.frames_ = std::move(frames);
  }

  AviContainer& c_;
  ByteReader r_;
  bool haveAvih_ = false, haveMovi_ = false, haveIdx1_ = false;
  std::uint32_t usPerFrame_ = 0;
  std::vector<std::uint32_t> streamTypes_;
  // Stays -1 until the first video stream is found.
  int videoStream_ = -1;
  // Offsets from the start of the file: the 'movi' type tag, the first block after it, and the end
  // of the list.
  std::size_t moviTag_ = 0, moviBegin_ = 0, moviEnd_ = 0;
  Chunk idx1_;
  std::vector<FrameRef> scanned_;
};

// Takes over the vector and points data_ at its buffer. This needs vector_ to be initialised
// before data_ and size_, so it must be declared before them.
AviContainer::Bytes::Bytes(std::vector<std::uint8_t> bytes)
    : vector_(std::move(bytes)), data_(vector_.data()), size_(vector_.size()) {}

AviContainer::Bytes& AviContainer::Bytes::operator=(Bytes&& other) noexcept {
  if (this == &other) return *this;
  // Gives up the present mapping before the pointer to it is overwritten. The exchanges below
  // leave `other` without a mapping, so the same memory is not unmapped twice.
  Unmap();
  vector_ = std::move(other.vector_);  // keeps its buffer, so data_ stays valid
  map_ = std::exchange(other.map_, nullptr);
  mapSize_ = std::exchange(other.mapSize_, 0);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

AviContainer::Bytes::~Bytes() { Unmap(); }

// May be called again, as the pointer is cleared. It leaves data_ and size_ alone; an object that
// lives on must have them set by the caller.
void AviContainer::Bytes::Unmap() {
  if (map_) munmap(map_, mapSize_);
  map_ = nullptr;
  mapSize_ = 0;
}

// Replaces the contents with `size` bytes read from `fd`, which stays open and belongs to the
// caller. Returns false on an error or if the file ends early; data_ and size_ are set only once
// every byte has arrived.
bool AviContainer::Bytes::Read(int fd, std::size_t size) {
  *this = Bytes();
  // mmap() refuses a length of zero, so an empty file is settled here and left for the parser to
  // reject.
  if (size == 0) return true;
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
  // A sanitizer checks the reads of a heap buffer, not of a mapping.
  vector_.resize(size);
  auto* p = vector_.data();
#else
  // This is private memory that read() fills, not a mapping of the file, so a file changed or cut
  // short later does not affect the clip.
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (map == MAP_FAILED) return false;
  // Stored before the reading starts, so that the destructor unmaps the memory if a read fails.
  map_ = map;
  mapSize_ = size;
  auto* p = static_cast<std::uint8_t*>(map);
#endif
  std::size_t done = 0;
  while (done < size) {
    // read() may deliver less than asked for, so it continues at `done`. An interrupted call is
    // repeated; a result of 0 means the file is shorter than fstat() said.
    const ssize_t n = ::read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  data_ = p;
  size_ = size;
  return true;
}

AviContainer AviContainer::open(const std::string& path) {
  // Read on a thread of its own: a file on a share that has gone would keep
  // the caller waiting in the kernel.
  Bytes read;
  try {
    // The path is captured by value because a read given up goes on after this function has
    // returned. An AviError thrown by readFile() reaches the caller unchanged through
    // ReadWithinBound().
    read = ReadWithinBound<Bytes>([path] { return readFile(path); });
  } catch (const FileDoesNotAnswer&) {
    throw AviError("Die Datei '" + path + "' antwortet nicht.", AviError::Kind::NoAnswer);
  }
  // Parsing needs no file access and runs on the calling thread, outside the time limit.
  return fromFileBytes(std::move(read));
}

AviContainer::Bytes AviContainer::readFile(const std::string& path) {
  std::string notAFile;
  const int fd = OpenRegularFile(path, &notAFile);
  if (fd < 0 && !notAFile.empty())
    throw AviError("Die Datei '" + path + "' ist keine gewöhnliche Datei, sondern " + notAFile + ".",
                   AviError::Kind::NotAFile);
  if (fd < 0) throw AviError("Die Datei '" + path + "' lässt sich nicht öffnen.", AviError::Kind::CannotOpen);
  // Closes the descriptor on every way out, including the throws below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
    throw AviError("Die Datei '" + path + "' lässt sich nicht lesen.", AviError::Kind::CannotOpen);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Checked before any memory is set aside for the contents.
  if (size > kMaxFileBytes)
    throw AviError("Die Datei ist zu groß für einen Clip. Sie hat " + num(size) + " Bytes, höchstens " +
                   num(kMaxFileBytes) + " werden gelesen.");
  Bytes bytes;
  if (!bytes.Read(fd, static_cast<std::size_t>(size)))
    throw AviError("Die Datei '" + path + "' lässt sich nicht lesen.", AviError::Kind::CannotOpen);
  return bytes;
}

// Applies the same size limit as readFile(), but needs neither a thread nor a time limit.
AviContainer AviContainer::fromBytes(std::vector<std::uint8_t> bytes) {
  if (bytes.size() > kMaxFileBytes)
    throw AviError("Die Datei ist zu groß für einen Clip. Sie hat " + num(bytes.size()) + " Bytes, höchstens " +
                   num(kMaxFileBytes) + " werden gelesen.");
  return fromFileBytes(Bytes(std::move(bytes)));
}

AviContainer AviContainer::fromFileBytes(Bytes bytes) {
  AviContainer container;
  // The bytes must be in place before the Parser is built, since its constructor takes a view of
  // them. If run() throws, the half-filled container is discarded.
  container.bytes_ = std::move(bytes);
  Parser(container).run();
  return container;
}

// AVIPALCHANGE: first entry, entry count (0 = 256), flags, then R,G,B,flags
// quads. A change that would wrap past entry 255 changes nothing (as FFmpeg).
bool AviContainer::applyPaletteChange(std::size_t index, std::array<QRgb, 256>& palette) const {
  // `index` must be below the number of changes found. AviClip keeps to this by counting up to a
  // frame's palettesBefore.
  const PaletteChange& change = paletteChanges_[index];
  ByteReader r(std::span<const std::uint8_t>(bytes_.data() + change.offset, change.size));
  const unsigned first = r.u8();
  unsigned count = r.u8();
  r.u16();
  // A block too short for its 4-byte head changes nothing.
  if (r.overrun()) return false;
  if (count == 0) count = 256;
  // Entry 250 with a count of 10 would reach 260 and is refused; entry 0 with a count of 0 covers
  // all 256 and is accepted.
  if (first + count > 256) return false;
  // Only complete quads are used: if 10 are announced and 25 bytes remain, 6 entries change and
  // the rest keep their colours.
  count = std::min<unsigned>(count, static_cast<unsigned>(r.remaining() / 4));
  for (unsigned i = 0; i < count; ++i) {
    // The reads are separate declarations because their order matters; as arguments of one call
    // they could be evaluated in any order. Red comes first here, while the palette in 'strf'
    // starts with blue.
    const unsigned red = r.u8(), green = r.u8(), blue = r.u8();
    r.u8();
    palette[first + i] = opaque(red, green, blue);
  }
  return true;
}

}  // namespace media
