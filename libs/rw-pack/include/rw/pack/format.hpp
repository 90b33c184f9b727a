// The package file (.elpak): byte layout, the fixed-size parts, member names
// and the error value of all package code.
//
// Layout: an 80-byte header block (76-byte header, 4 zero bytes), the index
// (56 bytes per member, sorted by name bytes), the name pool (names back to
// back) and the payload area. All integers little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "rw/core/error.hpp"
#include "rw/core/fatal.hpp"
#include "rw/core/result.hpp"

namespace rw_pack {

using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kMagic[8] = {0x45, 0x4C, 0x50, 0x41, 0x43, 0x4B, 0x00, 0x01};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderBlock = 80;
inline constexpr std::size_t kHeaderSize = 76;
inline constexpr std::size_t kRecordSize = 56;
inline constexpr std::uint64_t kMaxEntries = 4'000'000;
inline constexpr std::size_t kMaxNameLength = 1024;
inline constexpr std::uint64_t kMaxMemberSize = 1'073'741'824;
// Members shorter than this are never worth compressing.
inline constexpr std::size_t kCompressFloor = 64;
inline constexpr int kZstdLevel = 3;
inline constexpr std::size_t kIoBuffer = 1'048'576;

// Progress of a long operation: a byte count; returning false cancels.
using Progress = std::function<bool(std::uint64_t)>;

enum class Compression : std::uint8_t { Stored = 0, Zstd = 1 };

class PackError {
 public:
  enum class Kind : std::uint8_t { NotAnArchive, Malformed, Corrupt, BadName, Missing, Limit, Io };

  PackError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  static PackError not_an_archive(std::string t) { return {Kind::NotAnArchive, std::move(t)}; }
  static PackError malformed(std::string t) { return {Kind::Malformed, std::move(t)}; }
  static PackError corrupt(std::string t) { return {Kind::Corrupt, std::move(t)}; }
  static PackError bad_name(std::string t) { return {Kind::BadName, std::move(t)}; }
  static PackError missing(std::string t) { return {Kind::Missing, std::move(t)}; }
  static PackError limit(std::string t) { return {Kind::Limit, std::move(t)}; }
  static PackError io(std::string t) { return {Kind::Io, std::move(t)}; }
  static PackError cancelled() { return io("cancelled"); }

  Kind kind() const noexcept { return kind_; }
  const std::string& text() const noexcept { return text_; }

  // "malformed: ...", "no entry '...'", ...
  std::string display() const;
  // The shared error: one line, "pack: " and the display; kind by variant.
  rw_core::Error into_error() &&;
  rw_core::Error to_error() const { return PackError(*this).into_error(); }
  operator rw_core::Error() const { return to_error(); }

  bool operator==(const PackError&) const = default;

 private:
  Kind kind_;
  std::string text_;
};

std::string_view variant_name(PackError::Kind kind) noexcept;
// Diagnostic form: Malformed("text").
void debug_fmt(std::string& out, const PackError& e);
void PrintTo(const PackError& e, std::ostream* os);

// A value or a PackError. Works with RW_TRY / RW_TRY_ASSIGN.
template <class T>
class [[nodiscard]] PackResult {
 public:
  PackResult(const T& value) : v_(std::in_place_index<0>, value) {}
  PackResult(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  PackResult(PackError error) : v_(std::in_place_index<1>, std::move(error)) {}
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, PackError> &&
             !std::is_same_v<std::remove_cvref_t<U>, PackResult>)
  PackResult(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  T& value() & { return check(), *std::get_if<0>(&v_); }
  const T& value() const& { return check(), *std::get_if<0>(&v_); }
  T&& value() && { return check(), std::move(*std::get_if<0>(&v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const PackError& error() const& { return check_error(), *std::get_if<1>(&v_); }
  PackError error() && { return check_error(), std::move(*std::get_if<1>(&v_)); }
  // The shared form, for callers outside package code.
  rw_core::Result<T> into_result() && {
    if (ok()) return std::move(*std::get_if<0>(&v_));
    return std::move(*std::get_if<1>(&v_)).into_error();
  }

 private:
  void check() const {
    if (!ok()) rw_core::fatal_unchecked_result(std::get_if<1>(&v_)->to_error());
  }
  void check_error() const {
    if (ok()) rw_core::fatal("PackResult::error() called on a value");
  }
  std::variant<T, PackError> v_;
};

template <>
class [[nodiscard]] PackResult<void> {
 public:
  PackResult() = default;
  PackResult(PackError error) : e_(std::move(error)) {}
  bool ok() const noexcept { return !e_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  void value() const {
    if (e_) rw_core::fatal_unchecked_result(e_->to_error());
  }
  const PackError& error() const& {
    if (!e_) rw_core::fatal("PackResult::error() called on a value");
    return *e_;
  }
  PackError error() && {
    if (!e_) rw_core::fatal("PackResult::error() called on a value");
    return std::move(*e_);
  }

 private:
  std::optional<PackError> e_;
};

using PackStatus = PackResult<void>;

struct Header {
  std::uint32_t version = kVersion;
  std::uint32_t flags = 1;
  std::uint64_t entry_count = 0;
  std::uint64_t index_offset = 0;
  std::uint64_t index_length = 0;
  std::uint64_t payload_offset = 0;
  std::uint64_t name_pool_offset = 0;
  std::uint64_t name_pool_length = 0;
  std::uint64_t reserved = 0;
  std::uint32_t crc32 = 0;

  // From the start of a file (the reader passes the first 80 bytes).
  static PackResult<Header> parse(ByteView bytes);
  // Checks the regions against the file's length; before anything else is read.
  PackStatus validate(std::uint64_t file_len) const;

  // The header a writer puts in front of `entry_count` members laid out in
  // this system's order: index at 80, name pool after it, payloads after that.
  static Header laid_out(std::uint64_t entry_count, std::uint64_t name_pool_length, std::uint64_t reserved);
  // The 80-byte header block, its crc32 computed over bytes 0..71.
  std::array<std::uint8_t, kHeaderBlock> encode() const;

  bool operator==(const Header&) const = default;
};

struct EntryRecord {
  std::uint32_t name_offset = 0;
  std::uint16_t name_length = 0;
  Compression compression = Compression::Stored;
  std::uint64_t payload_offset = 0;
  std::uint64_t stored_size = 0;
  std::uint64_t original_size = 0;
  std::uint32_t crc32 = 0;

  // The record at position `pos` of the index bytes.
  static PackResult<EntryRecord> parse(ByteView index, std::size_t pos);
  // 56 bytes, every unassigned byte zero.
  void encode_into(std::uint8_t* out) const;

  bool operator==(const EntryRecord&) const = default;
};

// The member's name, borrowed from the pool.
PackResult<std::string_view> name_of(const EntryRecord& record, ByteView name_pool);

// The normalised member name: slashes, no empty or "." parts, full Unicode
// lower case; none for a name with a ".." part or no parts at all.
std::optional<std::string> normalise_name(std::string_view name);

// CRC-32 (reflected 0xEDB88320, all-ones initial value and final xor).
std::uint32_t crc32(ByteView bytes, std::uint32_t running = 0);

// "0x" and eight lower-case hexadecimal digits.
std::string hex8(std::uint32_t value);

}  // namespace rw_pack
