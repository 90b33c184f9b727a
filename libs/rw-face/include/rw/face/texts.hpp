// The texts of the game's spoken lines, by the tag that is also the stem of
// the line's speech clip, from the game database's text table.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace rw_data {
class Database;
}

namespace rw_face::texts {

// Tag (trimmed, ASCII lower-cased) to the line's text in `language`; records
// without a language serve every language, and the first record of a tag
// wins. No text table gives an empty map.
std::unordered_map<std::string, std::string> tag_texts(const rw_data::Database& db, std::uint8_t language);

}  // namespace rw_face::texts
