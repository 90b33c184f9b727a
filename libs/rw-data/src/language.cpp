#include "rw/data/language.hpp"

#include <array>
#include <atomic>

#include "language_state.hpp"
#include "rw/data/database.hpp"
#include "text_codec.hpp"

namespace rw_data::language {
namespace {

constexpr std::array<Language, kLanguageCount> kLanguages = {{
    {"ger", "Deutsch", 0, true},
    {"eng", "English", 1, true},
    {"fra", "Fran\xc3\xa7" "ais", 2, true},
    {"spa", "Espa\xc3\xb1ol", 3, true},
    {"ita", "Italiano", 4, true},
    {"rus", "Russian", 5, false},
    {"pol", "Polski", 6, false},
}};

std::atomic<std::uint8_t> g_text{kEnglish};
std::atomic<std::uint8_t> g_audio{kEnglish};
std::atomic<std::uint8_t> g_install{kEnglish};
std::atomic<std::uint32_t> g_text_present{language_bit(kEnglish)};
std::atomic<std::uint32_t> g_audio_present{language_bit(kEnglish)};
std::atomic<std::uint32_t> g_font_present{0};
std::atomic<std::uint32_t> g_noted{0};

bool set_checked(std::atomic<std::uint8_t>& slot, std::uint8_t id) noexcept {
  if (id >= kLanguageCount) return false;
  return slot.exchange(id) != id;
}

bool has_bit(const std::atomic<std::uint32_t>& mask, std::uint8_t id) noexcept {
  return (mask.load() & language_bit(id)) != 0;
}

bool uses_windows_1252(std::uint8_t id) noexcept { return codec::code_page_of(id) == codec::CodePage::Windows1252; }

}  // namespace

const Language* language(std::uint8_t id) noexcept { return id < kLanguageCount ? &kLanguages[id] : nullptr; }

std::string decode_text(std::span<const std::uint8_t> bytes, std::uint8_t lang) {
  // Texts end at their first NUL. A UTF-16 text ends at its first NUL unit
  // instead: its NUL bytes are half of most characters.
  const bool utf16 = bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
  std::size_t end = bytes.size();
  if (utf16) {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      if (bytes[i] == 0 && bytes[i + 1] == 0) {
        end = i;
        break;
      }
    }
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == 0) {
        end = i;
        break;
      }
    }
  }
  return codec::decode_marked(bytes.first(end), codec::code_page_of(lang));
}

std::optional<std::vector<std::uint8_t>> encode_text(std::string_view text, std::uint8_t lang) {
  const codec::CodePage page = codec::code_page_of(lang);
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  for (char32_t c : codec::scalars(text)) {
    auto b = codec::encode_char(c, page);
    if (!b) return std::nullopt;
    out.push_back(*b);
  }
  return out;
}

std::optional<std::uint8_t> font_code_in(char32_t c, std::uint8_t lang) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  if (auto b = codec::encode_char(c, codec::code_page_of(lang))) return b;
  if (uses_windows_1252(lang) && c < 0x100) return static_cast<std::uint8_t>(c);
  return std::nullopt;
}

std::optional<std::uint8_t> font_code(char32_t c) { return font_code_in(c, text_language()); }

std::uint8_t text_language() noexcept { return g_text.load(); }
std::uint8_t audio_language() noexcept { return g_audio.load(); }
std::uint8_t install_language() noexcept { return g_install.load(); }
bool set_text_language(std::uint8_t id) noexcept { return set_checked(g_text, id); }
bool set_audio_language(std::uint8_t id) noexcept { return set_checked(g_audio, id); }
void set_install_language(std::uint8_t id) noexcept { g_install.store(id); }
void set_text_present(std::uint32_t mask) noexcept { g_text_present.store(mask | language_bit(install_language())); }
void set_audio_present(std::uint32_t mask) noexcept { g_audio_present.store(mask | language_bit(install_language())); }
void set_font_present(std::uint32_t mask) noexcept { g_font_present.store(mask); }
bool text_present(std::uint8_t id) noexcept { return has_bit(g_text_present, id); }
bool audio_present(std::uint8_t id) noexcept { return has_bit(g_audio_present, id); }

bool font_present(std::uint8_t id) noexcept {
  if (const Language* l = language(id); l != nullptr && l->base_font) return true;
  return has_bit(g_font_present, id);
}

bool text_selectable(std::uint8_t id) noexcept { return text_present(id) && font_present(id); }

std::uint32_t scan_text_languages(const Database& db) {
  const Table* t = db.text_table();
  if (t == nullptr) return 0;
  std::uint32_t mask = 0;
  for (const Record& r : t->records) {
    if (auto l = r.u8("LanguageID")) mask |= language_bit(*l);
  }
  return mask;
}

bool take_fallback_note(std::uint8_t asked) noexcept {
  const std::uint32_t bit = language_bit(asked);
  return (g_noted.fetch_or(bit) & bit) == 0;
}

}  // namespace rw_data::language
