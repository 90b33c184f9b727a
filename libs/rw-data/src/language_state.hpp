// Process-wide state shared by the text readers.
#pragma once

#include <cstdint>

namespace rw_data::language {

// Marks that a fallback note was printed for `asked`; true only for the
// first caller per language (languages 31 and above share one mark).
bool take_fallback_note(std::uint8_t asked) noexcept;

}  // namespace rw_data::language
