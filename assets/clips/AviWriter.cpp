/*
 * Turns 8-bit indexed frames into RLE8 data and wraps them in an AVI container held in memory.
 * addFrame encodes the whole frame, and from the second frame on also its difference from
 * previous_, then stores one of the two in chunks_. bytes() only reads that list: it lays out
 * headers, frame data and index in one buffer, and save() writes that buffer to disk. Chunk sizes
 * are unknown when a chunk is opened, so begin() leaves a zero that end() fills in, and nested
 * chunks must be ended innermost first.
 */
#include "assets/clips/AviWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace clips {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends pixels [from, to) of one row: runs of 3 or more equal pixels (and
// pairs) as encoded runs, other stretches of 3 or more as absolute runs padded
// to 16 bits, single odd pixels as runs of one.
void encodeSpan(Bytes& out, const std::uint8_t* row, int from, int to) {
  int i = from;
  while (i < to) {
    // The count has to fit in one byte, so 600 equal pixels become runs of 255, 255 and 90.
    int run = 1;
    while (i + run < to && run < 255 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // Collects a literal stretch up to the next three equal pixels; a lone pair stays inside,
    // because leaving absolute mode for it would not pay. At j == i the break cannot fire, since
    // run was 1, so the loop always moves on. Pixels 5 5 5 7 8 9 9 9 give 3 5, then 1 7 1 8, then
    // 3 9; pixels 1 2 2 3 give 0 4 1 2 2 3.
    int j = i;
    while (j < to && j - i < 255) {
      if (j + 2 < to && row[j] == row[j + 1] && row[j] == row[j + 2]) break;
      ++j;
    }
    const int n = j - i;
    // After a zero byte, the values 0, 1 and 2 mean end of line, end of bitmap and cursor move, so
    // an absolute run needs at least 3 pixels.
    if (n >= 3) {
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), row + i, row + j);
      if (n & 1) out.push_back(0);
    } else {
      for (int k = i; k < j; ++k) {
        out.push_back(1);
        out.push_back(row[k]);
      }
    }
    i = j;
  }
}

// Little-endian, low 16 bits only; higher bits are dropped, which is why put32 can pass v >> 16
// and a masked low half.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}
// The array type accepts only four-letter literals; the fifth element is the terminator, which is
// not copied.
void putTag(Bytes& b, const char (&t)[5]) { b.insert(b.end(), t, t + 4); }
void patch32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Starts a chunk (or LIST/RIFF with `type`); returns the size field's offset.
std::size_t begin(Bytes& b, const char (&id)[5]) {
  putTag(b, id);
  put32(b, 0);
  return b.size() - 4;
}
// The size covers what follows the size field, so for a LIST it includes the type tag. It is
// patched before the pad byte is added: a chunk with 5 data bytes records 5 and occupies 6. The
// enclosing chunk, ended later, does count the pad.
void end(Bytes& b, std::size_t sizeAt) {
  patch32(b, sizeAt, static_cast<std::uint32_t>(b.size() - sizeAt - 4));
  if (b.size() & 1) b.push_back(0);
}

}  // namespace

// Walks the rows from last to first because the format stores the bottom row first. A 3 x 2 frame
// filled with index 7 becomes 3 7 0 0 3 7 0 1: rows are parted by an end of line, and the last one
// is closed by the end of the bitmap.
std::vector<std::uint8_t> encodeRle8Key(std::span<const std::uint8_t> pixels, int width, int height) {
  Bytes out;
  for (int y = 0; y < height; ++y) {
    encodeSpan(out, pixels.data() + std::size_t(height - 1 - y) * std::size_t(width), 0, width);
    if (y + 1 < height) {
      out.push_back(0);
      out.push_back(0);
    }
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

// Both frames must hold width*height bytes, as they are read at the same offsets. Two equal frames
// give just the end marker 0 1.
std::vector<std::uint8_t> encodeRle8Delta(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> pixels,
                                          int width, int height) {
  constexpr int kMergeGap = 4;  // a skip costs 4 bytes: shorter gaps are re-sent
  Bytes out;
  int cx = 0, cy = 0;  // decoder's cursor, cy counting rows from the bottom
  auto moveTo = [&](int tx, int ty) {
    // A cursor move can only go right and up, so a target to the left needs an end of line first.
    // For column 0 the end of line is also the cheaper step. From (10, 0) to (3, 2) this writes 0
    // 0, reaching (0, 1), then 0 2 3 1.
    if (ty > cy && (tx < cx || tx == 0)) {
      out.push_back(0);
      out.push_back(0);
      ++cy;
      cx = 0;
    }
    while (ty > cy || tx > cx) {
      // Each move carries one byte per axis, so longer distances take several moves.
      const int dx = std::min(tx - cx, 255), dy = std::min(ty - cy, 255);
      out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy)});
      cx += dx;
      cy += dy;
    }
  };
  for (int y = 0; y < height; ++y) {
    const std::size_t o = std::size_t(height - 1 - y) * std::size_t(width);
    const std::uint8_t* cur = pixels.data() + o;
    const std::uint8_t* old = previous.data() + o;
    int x = 0;
    while (x < width) {
      while (x < width && cur[x] == old[x]) ++x;
      if (x == width) break;
      const int s = x;
      int e = x;  // one past the last changed pixel of the span
      // Extends the span over gaps of up to four unchanged pixels when a changed one follows; a
      // fifth ends it. e stays behind the last changed pixel, so unchanged pixels at the tail are
      // not sent.
      while (x < width) {
        if (cur[x] != old[x]) {
          e = ++x;
        } else if (x - e < kMergeGap) {
          ++x;
        } else {
          break;
        }
      }
      moveTo(s, y);
      encodeSpan(out, cur, s, e);
      // Encoding leaves the decoder's cursor behind the last pixel written; cx must follow it or
      // the next move is measured from the wrong place.
      cx = e;
      x = e;
    }
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

AviWriter::AviWriter(int width, int height, std::uint32_t rate, std::uint32_t scale, std::vector<QRgb> palette)
    : width_(width), height_(height), rate_(rate), scale_(scale), palette_(std::move(palette)) {
  if (width < 1 || width > 4096 || height < 1 || height > 4096)
    throw std::invalid_argument("AviWriter: frame size outside 1..4096");
  if (rate == 0 || scale == 0) throw std::invalid_argument("AviWriter: frame rate is zero");
  if (palette_.size() > 256) throw std::invalid_argument("AviWriter: more than 256 palette entries");
  // The header written by bytes() announces 256 colours, so the table is always filled to that
  // length.
  palette_.resize(256, qRgb(0, 0, 0));
}

// previous_ is empty only before the first frame, which therefore becomes a key frame. The size
// test is strict: beside a key of 100 bytes, a delta of 299 is kept and one of 300 is not.
// previous_ is replaced on both paths, since the next delta builds on the picture shown last.
void AviWriter::addFrame(std::span<const std::uint8_t> pixels) {
  if (pixels.size() != std::size_t(width_) * std::size_t(height_))
    throw std::invalid_argument("AviWriter::addFrame: frame is not width*height bytes");
  Bytes key = encodeRle8Key(pixels, width_, height_);
  if (!previous_.empty()) {
    Bytes delta = encodeRle8Delta(previous_, pixels, width_, height_);
    // A delta frame decodes faster (only changed pixels are written), so it
    // is kept unless it is more than 3 times the key frame.
    if (delta.size() < key.size() * 3) {
      chunks_.push_back({std::move(delta), false});
      previous_.assign(pixels.begin(), pixels.end());
      return;
    }
  }
  chunks_.push_back({std::move(key), true});
  previous_.assign(pixels.begin(), pixels.end());
}

int AviWriter::keyFrameCount() const {
  return static_cast<int>(std::count_if(chunks_.begin(), chunks_.end(), [](const Chunk& c) { return c.key; }));
}

std::vector<std::uint8_t> AviWriter::bytes() const {
  const std::uint32_t frames = static_cast<std::uint32_t>(chunks_.size());
  std::uint32_t maxChunk = 0;
  for (const Chunk& c : chunks_)
    maxChunk = std::max<std::uint32_t>(maxChunk, static_cast<std::uint32_t>(c.data.size()));
  // Rounded up to even to match the padded size of the largest chunk.
  maxChunk = (maxChunk + 1) & ~1u;
  // Widened to 64 bits because scale_ * 1000000 can exceed 32. Rate 12 and scale 1 give 83333.
  const std::uint64_t usPerFrame = std::uint64_t{scale_} * 1000000u / rate_;

  Bytes b;
  const std::size_t riff = begin(b, "RIFF");
  putTag(b, "AVI ");
  const std::size_t hdrl = begin(b, "LIST");
  putTag(b, "hdrl");
  const std::size_t avih = begin(b, "avih");
  put32(b, static_cast<std::uint32_t>(usPerFrame));                                // dwMicroSecPerFrame
  put32(b, static_cast<std::uint32_t>(std::uint64_t{maxChunk} * rate_ / scale_));  // dwMaxBytesPerSec
  put32(b, 0);                                                                     // dwPaddingGranularity
  put32(b, 0x10);                                                                  // dwFlags: AVIF_HASINDEX
  put32(b, frames);                                                                // dwTotalFrames
  put32(b, 0);                                                                     // dwInitialFrames
  put32(b, 1);                                                                     // dwStreams
  put32(b, maxChunk);                                                              // dwSuggestedBufferSize
  put32(b, static_cast<std::uint32_t>(width_));
  put32(b, static_cast<std::uint32_t>(height_));
  for (int i = 0; i < 4; ++i) put32(b, 0);  // dwReserved
  end(b, avih);
  const std::size_t strl = begin(b, "LIST");
  putTag(b, "strl");
  const std::size_t strh = begin(b, "strh");
  putTag(b, "vids");
  putTag(b, "RLE ");  // fccHandler: drawn without an installable codec
  put32(b, 0);        // dwFlags
  put16(b, 0);        // wPriority
  put16(b, 0);        // wLanguage
  put32(b, 0);        // dwInitialFrames
  put32(b, scale_);
  put32(b, rate_);
  put32(b, 0);  // dwStart
  put32(b, frames);
  put32(b, maxChunk);
  put32(b, 0xffffffffu);  // dwQuality: default
  put32(b, 0);            // dwSampleSize
  put16(b, 0);
  put16(b, 0);
  put16(b, static_cast<std::uint32_t>(width_));
  put16(b, static_cast<std::uint32_t>(height_));
  end(b, strh);
  const std::size_t strf = begin(b, "strf");
  put32(b, 40);  // biSize
  put32(b, static_cast<std::uint32_t>(width_));
  put32(b, static_cast<std::uint32_t>(height_));  // bottom-up
  put16(b, 1);                                    // biPlanes
  put16(b, 8);                                    // biBitCount
  put32(b, 1);                                    // biCompression: BI_RLE8
  put32(b, maxChunk);                             // biSizeImage
  put32(b, 0);
  put32(b, 0);
  put32(b, 256);  // biClrUsed
  put32(b, 0);    // biClrImportant
  for (QRgb c : palette_) {
    b.push_back(static_cast<std::uint8_t>(qBlue(c)));
    b.push_back(static_cast<std::uint8_t>(qGreen(c)));
    b.push_back(static_cast<std::uint8_t>(qRed(c)));
    b.push_back(0);
  }
  end(b, strf);
  end(b, strl);
  end(b, hdrl);

  const std::size_t movi = begin(b, "LIST");
  // Index offsets count from the 'movi' tag itself, so the first frame sits at 4. A first frame of
  // 11 bytes puts the second at 4 + 8 + 12 = 24.
  const std::size_t moviTag = b.size();
  putTag(b, "movi");
  std::vector<std::uint32_t> offsets;
  offsets.reserve(chunks_.size());
  for (const Chunk& c : chunks_) {
    offsets.push_back(static_cast<std::uint32_t>(b.size() - moviTag));
    const std::size_t at = begin(b, "00dc");
    b.insert(b.end(), c.data.begin(), c.data.end());
    end(b, at);
  }
  end(b, movi);

  const std::size_t idx1 = begin(b, "idx1");
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    putTag(b, "00dc");
    put32(b, chunks_[i].key ? 0x10u : 0u);  // AVIIF_KEYFRAME
    put32(b, offsets[i]);
    // The unpadded length, equal to the size in the chunk's own header.
    put32(b, static_cast<std::uint32_t>(chunks_[i].data.size()));
  }
  end(b, idx1);
  end(b, riff);
  return b;
}

void AviWriter::save(const std::string& path) const {
  // Built completely before the file is opened, because opening with trunc empties an existing
  // file.
  const Bytes b = bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write clip '" + path + "'");
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  if (!out) throw std::runtime_error("cannot write clip '" + path + "'");
}

}  // namespace clips
