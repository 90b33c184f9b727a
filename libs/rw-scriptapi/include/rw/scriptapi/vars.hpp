// Script variables (integers and texts by scope and name) and the quest book
// of a loaded map.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "rw/save/scriptvars.hpp"

namespace rw_scriptapi {

namespace vars {

// Tag 0 game-wide, 1 an unnamed scope with an id (only met in saved data),
// 2 the current platform, 3 another platform (the id is its number). Ordered
// by tag, then by id; the id takes part only for tags 1 and 3.
struct Scope {
  static constexpr std::uint8_t kGame = 0;
  static constexpr std::uint8_t kIndexed = 1;
  static constexpr std::uint8_t kPlatform = 2;
  static constexpr std::uint8_t kOtherPlatform = 3;

  std::uint8_t tag = kGame;
  std::uint32_t id = 0;

  static constexpr Scope game() noexcept { return {kGame, 0}; }
  static constexpr Scope platform() noexcept { return {kPlatform, 0}; }
  static constexpr Scope other_platform(std::uint32_t number) noexcept { return {kOtherPlatform, number}; }

  constexpr bool carries_id() const noexcept { return tag == kIndexed || tag == kOtherPlatform; }
  constexpr std::strong_ordering operator<=>(const Scope& o) const noexcept {
    if (auto c = tag <=> o.tag; c != 0) return c;
    return carries_id() ? id <=> o.id : std::strong_ordering::equal;
  }
  constexpr bool operator==(const Scope& o) const noexcept { return (*this <=> o) == 0; }
};

struct Nil {
  bool operator==(const Nil&) const = default;
};
// Integer, text, or the nil of a saved row of the nil type.
using VarValue = std::variant<std::int64_t, std::string, Nil>;

}  // namespace vars

struct Vars {
  std::map<std::pair<vars::Scope, std::string>, vars::VarValue> vars;
  std::map<std::uint32_t, std::uint8_t> quests;
  rw_save::scripts::QuestBook book;
  std::uint32_t platform = 0;

  std::optional<vars::VarValue> get(vars::Scope scope, std::string_view name) const;
  void set(vars::Scope scope, std::string name, vars::VarValue value);
  void reset(vars::Scope scope, std::string_view name);
  void set_quest(std::uint32_t quest, std::uint8_t state);
  // The loaded book merged with the quest states the scripts gave; `Vars`
  // itself is not changed.
  rw_save::scripts::QuestBook quest_book() const;
  void load_quest_book(rw_save::scripts::QuestBook book);
};

// The fields of a saved quest row by their meaning: `owner` is the platform,
// the three trailing words are how often the quest was solved, the number
// under which the row was added, and a word carried unchanged.
namespace quest_row {
inline std::uint16_t& solved(rw_save::scripts::QuestRow& r) { return r.extra[0]; }
inline std::uint16_t& order(rw_save::scripts::QuestRow& r) { return r.extra[1]; }
}  // namespace quest_row

}  // namespace rw_scriptapi
