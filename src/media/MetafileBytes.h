// Bounds-checked little-endian reading of metafile records. Every read is
// checked against the end of its record; a read that would cross it yields 0
// and marks the view as overrun, so a handler can refuse the record at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace media::metafile {

class RecordView {
 public:
  RecordView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool overrun() const { return overrun_; }

  // True when [offset, offset + length) lies inside the record.
  bool contains(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  template <class T>
  T get(size_t offset) const {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    if (!contains(offset, sizeof(T))) {
      overrun_ = true;
      return value;
    }
    std::memcpy(&value, data_ + offset, sizeof(T));
    return value;
  }
  uint8_t u8(size_t o) const { return get<uint8_t>(o); }
  uint16_t u16(size_t o) const { return get<uint16_t>(o); }
  int16_t i16(size_t o) const { return get<int16_t>(o); }
  uint32_t u32(size_t o) const { return get<uint32_t>(o); }
  int32_t i32(size_t o) const { return get<int32_t>(o); }
  float f32(size_t o) const { return get<float>(o); }

  // A sub-view [offset, offset + length), or an empty view (and overrun) when
  // it does not fit.
  RecordView sub(uint64_t offset, uint64_t length) const {
    if (!contains(offset, length)) {
      overrun_ = true;
      return RecordView(data_, 0);
    }
    return RecordView(data_ + offset, static_cast<size_t>(length));
  }

 private:
  const uint8_t* data_;
  size_t size_;
  mutable bool overrun_ = false;
};

}  // namespace media::metafile
