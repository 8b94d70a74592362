// Bounds-checked little-endian reading of untrusted bytes: a view read at
// offsets, and a cursor that reads a view front to back.
//
// One overrun rule for both: a read that does not fit yields 0 (an empty view
// or span), consumes nothing and sets overrun(), which stays set (FFmpeg's
// bytestream2 contract). Callers check contains() or remaining() before a read
// whose failure matters, or overrun() after a group of reads. Values are
// decoded byte by byte, whatever the host's byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace media {

inline std::uint16_t decodeFixed16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t decodeFixed32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class ByteView {
 public:
  ByteView() = default;
  explicit ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  ByteView(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> span() const { return bytes_; }
  bool overrun() const { return overrun_; }

  // True when [offset, offset + length) lies inside the view.
  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  std::uint8_t u8(std::size_t at) const { return fits(at, 1) ? bytes_[at] : 0; }
  std::uint16_t u16(std::size_t at) const { return fits(at, 2) ? decodeFixed16(bytes_.data() + at) : 0; }
  std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u32(std::size_t at) const { return fits(at, 4) ? decodeFixed32(bytes_.data() + at) : 0; }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
  float f32(std::size_t at) const { return std::bit_cast<float>(u32(at)); }

  // The view [offset, offset + length), or an empty view (and overrun) when
  // it does not fit.
  ByteView sub(std::uint64_t offset, std::uint64_t length) const {
    if (!fits(offset, length)) return ByteView(bytes_.data(), 0);
    return ByteView(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
  }

 private:
  bool fits(std::uint64_t offset, std::uint64_t length) const {
    if (contains(offset, length)) return true;
    overrun_ = true;
    return false;
  }

  std::span<const std::uint8_t> bytes_;
  mutable bool overrun_ = false;
};

// Reads a view from its start; each read moves on past what it read.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(ByteView view) : view_(view) {}
  explicit ByteReader(std::span<const std::uint8_t> bytes) : view_(bytes) {}

  std::size_t size() const { return view_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return view_.size() - pos_; }
  bool overrun() const { return view_.overrun(); }

  std::uint8_t u8() { return take(1, view_.u8(pos_)); }
  std::uint16_t u16() { return take(2, view_.u16(pos_)); }
  std::uint32_t u32() { return take(4, view_.u32(pos_)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // The next n bytes, or an empty span (and overrun) if fewer are left.
  std::span<const std::uint8_t> bytes(std::size_t n) { return sub(n).view_.span(); }
  // A reader over the next n bytes (empty and overrun if fewer are left).
  ByteReader sub(std::size_t n) {
    const ByteView part = view_.sub(pos_, n);
    if (view_.contains(pos_, n)) pos_ += n;
    return ByteReader(part);
  }
  void skip(std::size_t n) { sub(n); }
  // Moves to an absolute position; false (and overrun) if it is past the end.
  bool seek(std::size_t pos) {
    if (!view_.contains(pos, 0)) {
      view_.sub(pos, 0);  // marks the overrun
      return false;
    }
    pos_ = pos;
    return true;
  }

 private:
  template <class T>
  T take(std::size_t n, T value) {
    if (view_.contains(pos_, n)) pos_ += n;
    return value;
  }

  ByteView view_;
  std::size_t pos_ = 0;
};

}  // namespace media
