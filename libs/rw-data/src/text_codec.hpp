// Decoders and the single-byte code pages behind the record and language
// readers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rw_data::codec {

enum class CodePage : std::uint8_t { Windows1250, Windows1251, Windows1252 };

CodePage code_page_of(std::uint8_t language) noexcept;

std::string decode_single_byte(std::span<const std::uint8_t> bytes, CodePage page);
std::string decode_utf8(std::span<const std::uint8_t> bytes);
std::string decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian);
// A byte-order mark picks UTF-8 or UTF-16 (the mark is dropped); otherwise
// the bytes are in `page`.
std::string decode_marked(std::span<const std::uint8_t> bytes, CodePage page);

// The byte of `c` in `page`, none when it has none.
std::optional<std::uint8_t> encode_char(char32_t c, CodePage page) noexcept;

// UTF-8 text as scalar values; malformed input gives U+FFFD (which no
// single-byte page maps).
std::u32string scalars(std::string_view text);

}  // namespace rw_data::codec
