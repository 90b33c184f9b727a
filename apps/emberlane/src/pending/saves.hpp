// Stand-in for the save folder's name cleaning until saving lands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace emberlane::saves {

// PENDING(SAVES): the player's name made fit for a file name: characters a
// file name must not hold dropped, blanks trimmed from both ends; none when
// nothing is left.
std::optional<std::string> clean_player(std::string_view name);

}  // namespace emberlane::saves
