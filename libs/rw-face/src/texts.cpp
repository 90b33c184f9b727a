#include "rw/face/texts.hpp"

#include "rw/core/text.hpp"
#include "rw/core/unicode_space.hpp"
#include "rw/data/database.hpp"

namespace rw_face::texts {

std::unordered_map<std::string, std::string> tag_texts(const rw_data::Database& db, std::uint8_t language) {
  std::unordered_map<std::string, std::string> out;
  const rw_data::Table* table = db.text_table();
  if (table == nullptr) return out;
  for (const rw_data::Record& record : table->records) {
    if (const auto lang = record.u8("Language"); lang && *lang != language) continue;
    const auto tag = record.display_text("Tag");
    if (!tag) continue;
    const std::string_view trimmed = rw_core::trim_unicode_space(*tag);
    if (trimmed.empty()) continue;
    std::string key = rw_core::ascii_lower(trimmed);
    if (out.contains(key)) continue;
    auto text = record.display_text("String");
    if (!text) continue;
    out.emplace(std::move(key), std::move(*text));
  }
  return out;
}

}  // namespace rw_face::texts
