// A little-endian reader for the fuzz targets that turn bytes into the saved
// images of the spell table and the visual effects. Every count is checked
// against the bytes left before anything is reserved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace fuzz_image {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <class T>
  std::optional<T> get() {
    if (size_ - pos_ < sizeof(T)) return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t{data_[pos_ + i]} << (8 * i);
    pos_ += sizeof(T);
    return static_cast<T>(v);
  }

  // A count of entries of at least `min_size` bytes each, when that many can
  // still follow.
  template <class T>
  std::optional<std::size_t> count(std::size_t min_size) {
    const auto n = get<T>();
    if (!n || std::size_t{*n} > (size_ - pos_) / min_size) return std::nullopt;
    return std::size_t{*n};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz_image
