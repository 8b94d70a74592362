#include "media/clip/RleDecoder.h"

#include "media/ByteView.h"
#include "media/clip/Opaque.h"

#include <cstring>

namespace media {

// Skipped pixels keep the previous frame. Each pixel goes to the index
// buffer and, through the composer's table, to the composed frame.
bool decodeRle8(std::span<const std::uint8_t> data, const DecodeTarget& to, ChangedRect& changed) {
  ByteReader r(data);
  const int w = to.width, h = to.height;
  const std::size_t outStride = to.outStride;
  int x = 0, y = 0;  // y counts rows from the bottom
  std::uint8_t* idx = to.indices + std::size_t(h - 1) * std::size_t(w);
  QRgb* out = to.out + std::size_t(h - 1) * outStride;
  const std::array<QRgb, 256> lut = *to.lut;  // a local copy: byte stores cannot alias it
  while (r.remaining() >= 2) {
    const int a = r.u8();
    const int b = r.u8();
    if (a != 0) {
      if (y >= h || a > w - x) return false;
      changed.add(x, x + a, h - 1 - y);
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
      out -= outStride;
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
      out -= std::ptrdiff_t(dy) * std::ptrdiff_t(outStride);
    } else {
      if (y >= h || b > w - x || r.remaining() < std::size_t(b)) return false;
      const std::uint8_t* lit = r.bytes(std::size_t(b)).data();
      changed.add(x, x + b, h - 1 - y);
      std::memcpy(idx + x, lit, std::size_t(b));
      for (int i = 0; i < b; ++i) out[x + i] = lut[lit[i]];
      if (b & 1) r.skip(1);
      x += b;
    }
  }
  return true;  // no end-of-bitmap code: accepted, as FFmpeg does
}

bool decodeRle4(std::span<const std::uint8_t> data, const DecodeTarget& to, ChangedRect& changed) {
  ByteReader r(data);
  const int w = to.width, h = to.height;
  const std::array<QRgb, 256>& lut = *to.lut;
  int x = 0, y = 0;
  auto put = [&](int px, std::uint8_t v) {
    const std::size_t row = std::size_t(h - 1 - y);
    changed.add(px, px + 1, int(row));
    to.indices[row * std::size_t(w) + std::size_t(px)] = v;
    to.out[row * to.outStride + std::size_t(px)] = lut[v];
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
        put(x + i,
            static_cast<std::uint8_t>((i & 1) ? (lit[std::size_t(i / 2)] & 15) : (lit[std::size_t(i / 2)] >> 4)));
      if (nbytes & 1) r.skip(1);
      x += b;
    }
  }
  return true;
}

bool decodeUncompressed(std::span<const std::uint8_t> data, int bitCount, std::size_t stride, bool topDown,
                        const DecodeTarget& to, ChangedRect& changed) {
  const int h = to.height;
  if (data.size() < stride * std::size_t(h)) return false;  // short frame: keep the previous one
  const std::uint8_t* src = data.data();
  const std::size_t w = std::size_t(to.width);
  const QRgb t = to.transparent;
  const QRgb clear = to.clear;
  const std::array<QRgb, 256>& lut = *to.lut;
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* s = src + stride * std::size_t(topDown ? row : h - 1 - row);
    const std::size_t o = std::size_t(row) * w;
    QRgb* out = to.out + std::size_t(row) * to.outStride;
    if (bitCount == 8) {
      std::memcpy(to.indices + o, s, w);
      for (std::size_t x = 0; x < w; ++x) out[x] = lut[s[x]];
      continue;
    }
    QRgb* rgb = to.rgb + o;
    switch (bitCount) {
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
  changed.addAll(to.width, h);
  return true;
}

}  // namespace media
