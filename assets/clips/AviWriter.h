// AviWriter: writes a silent AVI 1.0 clip with one BI_RLE8 video stream and a
// 256-colour palette, as a Windows animation control and FFmpeg's msrle
// decoder play it: RIFF 'AVI ' { LIST hdrl { avih, LIST strl { strh, strf } },
// LIST movi { 00dc... }, idx1 }, AVIF_HASINDEX set.
//
// The first frame is a key frame; each later frame is written as a delta frame
// (changed spans only, skips over unchanged pixels) unless that is more than
// 3 times the size of a key frame (a delta frame decodes faster). The bytes depend only on the frames, size, rate and palette.
#pragma once

#include <QRgb>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace clips {

// One frame of palette indices, rows top-down, `width` bytes per row, as
// BI_RLE8 (bottom-up). A key frame paints every pixel.
std::vector<std::uint8_t> encodeRle8Key(std::span<const std::uint8_t> pixels, int width, int height);
// The change from `previous` to `pixels`; unchanged pixels are skipped.
std::vector<std::uint8_t> encodeRle8Delta(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> pixels,
                                          int width, int height);

class AviWriter {
 public:
  // Frame rate rate/scale frames per second; palette of at most 256 entries
  // (padded with black). Throws std::invalid_argument on a bad size or rate.
  AviWriter(int width, int height, std::uint32_t rate, std::uint32_t scale, std::vector<QRgb> palette);

  // Appends a frame of width*height palette indices, rows top-down.
  void addFrame(std::span<const std::uint8_t> pixels);
  int frameCount() const { return static_cast<int>(chunks_.size()); }
  int keyFrameCount() const;

  std::vector<std::uint8_t> bytes() const;
  // Writes bytes() to `path`; throws std::runtime_error if it cannot.
  void save(const std::string& path) const;

 private:
  struct Chunk {
    std::vector<std::uint8_t> data;
    bool key;
  };
  int width_, height_;
  std::uint32_t rate_, scale_;
  std::vector<QRgb> palette_;
  std::vector<std::uint8_t> previous_;
  std::vector<Chunk> chunks_;
};

}  // namespace clips
