// Experience: the catalogue's lookups, the state's accessors, the worth of a
// kill, the players' avatars, awarding experience with its level-ups, the
// progress shown for a figure and the death penalty. Nothing here draws from
// a random source.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rw/game/experience.hpp"

namespace rw_game::world {
struct World;
}

namespace rw_game::experience {

// The figure kind of an avatar and of a party hero.
inline constexpr std::uint8_t kAvatarKind = 10;
inline constexpr std::uint8_t kPartyHeroKind = 9;
// Levels above this one gain no further level; experience stops just short.
inline constexpr std::uint8_t kLevelCap = 50;

// Catalogue lookups.
std::optional<UnitXp> unit(const XpCatalog& catalog, std::uint16_t type);
// The experience at which exactly that level is reached.
std::optional<std::uint32_t> required(const XpCatalog& catalog, std::uint8_t level);
// The highest ability level at the highest catalogue level not above `level`; 0 for none.
std::uint8_t ability_max_at_most(const XpCatalog& catalog, std::uint8_t level);

// State accessors; the setters insert or replace.
std::optional<HeroProgress> hero(const XpState& xp, std::uint16_t player);
void set_hero(XpState& xp, std::uint16_t player, HeroProgress progress);
const std::vector<AbilityEntry>* abilities(const XpState& xp, std::uint16_t player);
void set_abilities(XpState& xp, std::uint16_t player, std::vector<AbilityEntry> entries);
void set_kills(XpState& xp, std::uint16_t player, std::uint16_t unit, std::uint32_t count);
// The player's (unit type, kills) in ascending unit order.
std::vector<std::pair<std::uint16_t, std::uint32_t>> kill_counts(const XpState& xp, std::uint16_t player);

// Takes a twentieth of the span of the player's level from its experience,
// never below the start of that level, and queues `Lost`; answers what was taken.
std::uint32_t lose_death_penalty(XpState& xp, std::uint16_t player);

// What the n-th kill of a unit type is worth: the full experience first, less
// with every kill, nothing after ten times the threshold.
std::uint32_t kill_xp(std::uint32_t xp, std::uint16_t threshold, std::uint32_t kill_number);

// The player's avatar: its first figure of the avatar kind, else its first
// player character (unit 0, faction 0, no party hero); none.
std::optional<std::uint16_t> avatar_of(const world::World& w, std::uint16_t player);
// The local player's avatar.
std::optional<std::uint16_t> avatar(const world::World& w);

// Adds experience to the player's progress (created from its avatar's level on
// first use); at most one level is gained per award, none past the level cap.
// Queues `Gained`, and `LevelUp` on a gain. Nothing without a catalogue or avatar.
void award_xp(world::World& w, std::uint16_t player, std::uint32_t amount);

// The progress of the player a player character belongs to, or what its own
// level makes of it; none for other figures.
std::optional<HeroProgress> hero_progress_of(const world::World& w, std::uint16_t figure);

// (experience into the level, the level's span) of a player character; none
// without a catalogue or for other figures.
std::optional<std::pair<std::uint32_t, std::uint32_t>> hero_xp_bar(const world::World& w, std::uint16_t figure);

}  // namespace rw_game::experience
