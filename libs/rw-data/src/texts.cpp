// Text lookups of the database: by id and language, with the fallback order
// asked -> install -> English -> German.
#include <algorithm>
#include <cstdio>

#include "language_state.hpp"
#include "rw/core/text.hpp"
#include "rw/data/database.hpp"
#include "rw/data/language.hpp"

namespace rw_data {
namespace {

// A row without a readable language counts as English.
std::uint8_t row_language(const Record& r) { return r.u8("LanguageID").value_or(language::kEnglish); }

// The languages to try for `asked`, in order, without repeats.
std::vector<std::uint8_t> fallback_order(std::uint8_t asked) {
  std::vector<std::uint8_t> order{asked};
  for (std::uint8_t l : {language::install_language(), language::kEnglish, language::kGerman}) {
    if (std::find(order.begin(), order.end(), l) == order.end()) order.push_back(l);
  }
  return order;
}

}  // namespace

std::vector<const Record*> Database::text_by_id(std::uint16_t text_id) const {
  std::vector<const Record*> out;
  const Table* t = text_table();
  if (t == nullptr) return out;
  const std::vector<std::uint32_t>* rows = text_index.rows(text_id, t);
  if (rows == nullptr) return out;
  for (std::uint32_t i : *rows) {
    if (i < t->records.size()) out.push_back(&t->records[i]);
  }
  return out;
}

std::optional<std::string> Database::text_exact(std::uint16_t text_id, std::uint8_t language) const {
  for (const Record* r : text_by_id(text_id)) {
    if (row_language(*r) == language) return r->text_in("Content", language);
  }
  return std::nullopt;
}

std::optional<std::string> Database::text(std::uint16_t text_id, std::uint8_t language) const {
  for (std::uint8_t l : fallback_order(language)) {
    auto found = text_exact(text_id, l);
    if (!found) continue;
    if (l != language && language::take_fallback_note(language)) {
      std::string line = rw_core::cat("runewarden: note: text ", text_id, " has no row in language ", language,
                                      "; falling back to language ", l, " (logged once per language)\n");
      std::fputs(line.c_str(), stderr);
    }
    return found;
  }
  return std::nullopt;
}

std::optional<std::string> Database::text_now(std::uint16_t text_id) const {
  return text(text_id, language::text_language());
}

std::map<std::uint16_t, std::string> Database::text_map(std::uint8_t language) const {
  std::map<std::uint16_t, std::string> out;
  const Table* t = text_table();
  if (t == nullptr) return out;
  for (std::uint8_t l : fallback_order(language)) {
    for (const Record& r : t->records) {
      if (row_language(r) != l) continue;
      auto id = r.u16("TextID");
      if (!id || out.contains(*id)) continue;
      if (auto s = r.text_in("Content", l)) out.emplace(*id, std::move(*s));
    }
  }
  return out;
}

std::map<std::uint16_t, std::string> Database::text_map_now() const { return text_map(language::text_language()); }

std::optional<std::string> Database::item_name(std::uint16_t item_id) const {
  const Table* items = table(kItemsTableId);
  if (items == nullptr) return std::nullopt;
  auto rows = items->find_u16("ItemID", item_id);
  if (rows.empty()) return std::nullopt;
  auto name_id = rows.front()->u16("NameID");
  if (!name_id) return std::nullopt;
  return text_now(*name_id);
}

}  // namespace rw_data
