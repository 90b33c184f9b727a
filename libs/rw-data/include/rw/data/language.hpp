// The game's languages: their code pages, text decoding and encoding, the
// game font's character codes and the process-wide language state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rw_data {

class Database;

namespace language {

struct Language {
  std::string_view code;  // three letters
  std::string_view name;  // as shown to the player
  std::uint8_t id;
  bool base_font;         // the game's base font covers it
};

inline constexpr std::uint8_t kEnglish = 1;
inline constexpr std::uint8_t kGerman = 0;
inline constexpr std::uint8_t kLanguageCount = 7;

// The language of ids 0..6; nullptr otherwise.
const Language* language(std::uint8_t id) noexcept;

// Bytes of a game text: cut at the end marker, decoded by byte-order mark or
// else in the language's code page; malformed input becomes U+FFFD.
std::string decode_text(std::span<const std::uint8_t> bytes, std::uint8_t language);
// The text in the language's code page; none when a character has no byte
// there. Neither padded nor cut.
std::optional<std::vector<std::uint8_t>> encode_text(std::string_view text, std::uint8_t language);
// The game font's character code of `c` in the language.
std::optional<std::uint8_t> font_code_in(char32_t c, std::uint8_t language);
// font_code_in() in the current text language.
std::optional<std::uint8_t> font_code(char32_t c);

// Process-wide state; every value is atomic. All start at English (1).
std::uint8_t text_language() noexcept;
std::uint8_t audio_language() noexcept;
std::uint8_t install_language() noexcept;
// Ids above 6 are refused (false, value kept); otherwise true when the value changed.
bool set_text_language(std::uint8_t id) noexcept;
bool set_audio_language(std::uint8_t id) noexcept;
void set_install_language(std::uint8_t id) noexcept;
// Masks hold language l in bit min(l, 31). The text and speech masks always
// get the install language's bit added.
void set_text_present(std::uint32_t mask) noexcept;
void set_audio_present(std::uint32_t mask) noexcept;
void set_font_present(std::uint32_t mask) noexcept;
bool text_present(std::uint8_t id) noexcept;
bool audio_present(std::uint8_t id) noexcept;
bool font_present(std::uint8_t id) noexcept;
bool text_selectable(std::uint8_t id) noexcept;

// The mask of the language ids found in the database's text table.
std::uint32_t scan_text_languages(const Database& db);

// The mask bit of a language id.
constexpr std::uint32_t language_bit(std::uint32_t id) noexcept { return 1u << (id < 31 ? id : 31); }

}  // namespace language
}  // namespace rw_data
