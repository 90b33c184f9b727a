#include "rw/scriptapi/vars.hpp"

#include <algorithm>
#include <set>

namespace rw_scriptapi {

namespace {
constexpr std::uint8_t kSolved = 4;

// Normalises the id of scopes that carry none, so equal scopes share a key.
vars::Scope key_scope(vars::Scope s) noexcept { return s.carries_id() ? s : vars::Scope{s.tag, 0}; }
}  // namespace

std::optional<vars::VarValue> Vars::get(vars::Scope scope, std::string_view name) const {
  auto it = vars.find({key_scope(scope), std::string(name)});
  if (it == vars.end()) return std::nullopt;
  return it->second;
}

void Vars::set(vars::Scope scope, std::string name, vars::VarValue value) {
  vars.insert_or_assign({key_scope(scope), std::move(name)}, std::move(value));
}

void Vars::reset(vars::Scope scope, std::string_view name) { vars.erase({key_scope(scope), std::string(name)}); }

void Vars::set_quest(std::uint32_t quest, std::uint8_t state) { quests.insert_or_assign(quest, state); }

rw_save::scripts::QuestBook Vars::quest_book() const {
  rw_save::scripts::QuestBook out;
  out.rows = book.rows;
  std::set<std::uint32_t> seen;
  for (auto& row : out.rows) {
    if (row.owner != platform) continue;
    seen.insert(row.quest_id);
    auto it = quests.find(row.quest_id);
    if (it == quests.end()) {
      row.state = 0;
      continue;
    }
    std::uint16_t& solved = quest_row::solved(row);
    if (it->second == kSolved && row.state != kSolved && solved != UINT16_MAX) ++solved;
    row.state = it->second;
  }
  std::uint32_t counter = book.head;
  for (const auto& [quest, state] : quests) {
    if (state == 0 || seen.contains(quest)) continue;
    rw_save::scripts::QuestRow row;
    row.owner = platform;
    row.quest_id = quest;
    row.state = state;
    quest_row::solved(row) = state == kSolved ? 1 : 0;
    quest_row::order(row) = static_cast<std::uint16_t>(std::min<std::uint32_t>(counter, UINT16_MAX));
    out.rows.push_back(row);
    if (counter != UINT32_MAX) ++counter;
  }
  std::stable_sort(out.rows.begin(), out.rows.end(), [](const auto& a, const auto& b) {
    return std::pair(a.owner, a.quest_id) < std::pair(b.owner, b.quest_id);
  });
  out.head = counter;
  return out;
}

void Vars::load_quest_book(rw_save::scripts::QuestBook loaded) {
  for (const auto& row : loaded.rows) {
    if (row.owner != 0) {
      platform = row.owner;
      break;
    }
  }
  quests.clear();
  for (const auto& row : loaded.rows) {
    if (row.owner == platform) {
      quests.insert_or_assign(row.quest_id, static_cast<std::uint8_t>(std::min<std::uint32_t>(row.state, 255)));
    }
  }
  book = std::move(loaded);
}

}  // namespace rw_scriptapi
