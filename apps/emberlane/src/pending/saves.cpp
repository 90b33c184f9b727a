#include "pending/saves.hpp"

#include "rw/core/text.hpp"

namespace emberlane::saves {

// PENDING(SAVES): replaced by the save folder's own cleaning.
std::optional<std::string> clean_player(std::string_view name) {
  std::string kept;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) continue;
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) continue;
    kept += c;
  }
  const std::string_view trimmed = rw_core::trim(kept);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace emberlane::saves
