#include "rw/io/cursor.hpp"

#include <cstring>

#include "rw/core/le.hpp"
#include "rw/core/text.hpp"

namespace rw_io {

Error Cursor::parse(std::string_view what, std::size_t offset, std::size_t need, std::size_t remaining) {
  return Error(ErrorKind::Parse, std::vector<std::string>{
                                     rw_core::cat("read ", what, " at offset 0x", rw_core::hex(offset)),
                                     rw_core::cat("need ", need, " bytes, ", remaining, " remaining"),
                                 });
}

Result<ByteView> Cursor::take(std::size_t n) {
  const std::size_t len = bytes_.size();
  if (pos_ > len || n > len - pos_) return parse("bytes", pos_, n, remaining());
  ByteView view = bytes_.subspan(pos_, n);
  pos_ += n;
  return view;
}

namespace le = rw_core::le;

Result<std::uint8_t> Cursor::u8() {
  RW_TRY_ASSIGN(auto v, take(1));
  return v[0];
}
Result<std::uint16_t> Cursor::u16() {
  RW_TRY_ASSIGN(auto v, take(2));
  return le::u16(v.data());
}
Result<std::uint32_t> Cursor::u32() {
  RW_TRY_ASSIGN(auto v, take(4));
  return le::u32(v.data());
}
Result<std::uint64_t> Cursor::u64() {
  RW_TRY_ASSIGN(auto v, take(8));
  return le::u64(v.data());
}
Result<std::int8_t> Cursor::i8() {
  RW_TRY_ASSIGN(auto v, take(1));
  return static_cast<std::int8_t>(v[0]);
}
Result<std::int16_t> Cursor::i16() {
  RW_TRY_ASSIGN(auto v, take(2));
  return static_cast<std::int16_t>(le::u16(v.data()));
}
Result<std::int32_t> Cursor::i32() {
  RW_TRY_ASSIGN(auto v, take(4));
  return static_cast<std::int32_t>(le::u32(v.data()));
}
Result<float> Cursor::f32() {
  RW_TRY_ASSIGN(auto v, take(4));
  return le::f32(v.data());
}
Result<ByteView> Cursor::bytes(std::size_t n) { return take(n); }

Status Cursor::seek(std::size_t target) {
  if (target > bytes_.size()) return parse("seek", target, target, remaining());
  pos_ = target;
  return {};
}

Status Cursor::skip(std::size_t n) {
  if (n > SIZE_MAX - pos_) return parse("skip", pos_, n, remaining());
  const std::size_t target = pos_ + n;
  if (target > bytes_.size()) return parse("seek", target, target, remaining());
  pos_ = target;
  return {};
}

Result<std::vector<std::uint16_t>> utf16le_units(ByteView bytes) {
  if (bytes.size() % 2 != 0)
    return Error(ErrorKind::Parse, rw_core::cat("utf-16le payload of ", bytes.size(), " bytes is odd"));
  std::vector<std::uint16_t> units(bytes.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = le::u16(bytes, 2 * i);
  return units;
}

Result<Utf16Text> utf16le_decode(ByteView bytes) {
  Utf16Text out;
  RW_TRY_ASSIGN(out.units, utf16le_units(bytes));
  const auto& u = out.units;
  out.text.reserve(u.size());
  for (std::size_t i = 0; i < u.size(); ++i) {
    const char32_t c = u[i];
    if (c < 0xD800 || c > 0xDFFF) {
      rw_core::append_utf8(out.text, c);
    } else if (c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      rw_core::append_utf8(out.text, 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00));
      ++i;
    } else {
      rw_core::append_utf8(out.text, 0xFFFD);
      out.lossy = true;
    }
  }
  return out;
}

}  // namespace rw_io
