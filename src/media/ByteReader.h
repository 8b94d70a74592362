// Bounds-checked little-endian reading of untrusted bytes.
//
// decodeFixed16/32 read from a pointer the caller has already checked.
// ByteReader never reads past its end: a read that does not fit returns 0,
// consumes nothing and sets overrun(), which stays set (FFmpeg's bytestream2
// contract). Callers check remaining() before a read whose failure matters, or
// overrun() after a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace media {

inline std::uint16_t decodeFixed16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t decodeFixed32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool overrun() const { return overrun_; }

  std::uint8_t u8() { return fits(1) ? data_[pos_++] : 0; }
  std::uint16_t u16() {
    if (!fits(2)) return 0;
    pos_ += 2;
    return decodeFixed16(data_.data() + pos_ - 2);
  }
  std::uint32_t u32() {
    if (!fits(4)) return 0;
    pos_ += 4;
    return decodeFixed32(data_.data() + pos_ - 4);
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // The next n bytes, or an empty span (and overrun) if fewer are left.
  std::span<const std::uint8_t> bytes(std::size_t n) {
    if (!fits(n)) return {};
    pos_ += n;
    return data_.subspan(pos_ - n, n);
  }
  // A reader over the next n bytes (empty and overrun if fewer are left).
  ByteReader sub(std::size_t n) { return ByteReader(bytes(n)); }
  void skip(std::size_t n) {
    if (fits(n)) pos_ += n;
  }
  // Moves to an absolute position; false (and overrun) if it is past the end.
  bool seek(std::size_t pos) {
    if (pos > data_.size()) {
      overrun_ = true;
      return false;
    }
    pos_ = pos;
    return true;
  }

 private:
  bool fits(std::size_t n) {
    if (n <= remaining()) return true;
    overrun_ = true;
    return false;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool overrun_ = false;
};

}  // namespace media
