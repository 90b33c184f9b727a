// Little-endian reading of borrowed bytes, with the one short-read error that
// every binary reader of the system reports; UTF-16LE text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_io {

using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_core::Status;

using ByteView = std::span<const std::uint8_t>;

// A reading position over bytes it does not own. A failed read leaves the
// position where it was.
class Cursor {
 public:
  explicit Cursor(ByteView bytes, std::size_t pos = 0) noexcept : bytes_(bytes), pos_(pos) {}

  Result<std::uint8_t> u8();
  Result<std::uint16_t> u16();
  Result<std::uint32_t> u32();
  Result<std::uint64_t> u64();
  Result<std::int8_t> i8();
  Result<std::int16_t> i16();
  Result<std::int32_t> i32();
  // The IEEE single whose bit pattern is the next little-endian u32.
  Result<float> f32();
  // A view of the next n bytes (no copy).
  Result<ByteView> bytes(std::size_t n);
  Status seek(std::size_t target);
  Status skip(std::size_t n);

  std::size_t pos() const noexcept { return pos_; }
  std::size_t len() const noexcept { return bytes_.size(); }
  // Bytes left after the position; 0 when the position lies beyond the end.
  std::size_t remaining() const noexcept { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
  bool at_end() const noexcept { return pos_ >= bytes_.size(); }
  ByteView data() const noexcept { return bytes_; }

  // The short-read error: "read {what} at offset 0x{offset}",
  // "need {need} bytes, {remaining} remaining".
  static Error parse(std::string_view what, std::size_t offset, std::size_t need, std::size_t remaining);

 private:
  Result<ByteView> take(std::size_t n);

  ByteView bytes_;
  std::size_t pos_;
};

// The picture readers know the same reader under this name.
using Reader = Cursor;

// The short-read error of a failed read of `wanted` bytes at `offset`.
inline Error short_read(std::size_t offset, std::size_t wanted, std::size_t available) {
  return Cursor::parse("bytes", offset, wanted, available);
}

// UTF-16LE bytes as 16-bit units; an odd byte count fails.
Result<std::vector<std::uint16_t>> utf16le_units(ByteView bytes);

struct Utf16Text {
  std::string text;                  // UTF-8
  std::vector<std::uint16_t> units;  // as read, for writing back byte for byte
  bool lossy = false;                // a unit had to be replaced by U+FFFD
};

Result<Utf16Text> utf16le_decode(ByteView bytes);

}  // namespace rw_io
