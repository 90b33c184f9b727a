// The feeds of the world's parts into the sync hasher: the walk grid, the
// fog, the visibility filter, the handlers and the script events, and of the
// strategy and hero states the fields that the simulation already changes.
// The loot and experience states feed themselves (src/heroes/).
#include "rw/game/fog.hpp"
#include "rw/game/handlers.hpp"
#include "rw/game/heroes.hpp"
#include "rw/game/map.hpp"
#include "rw/game/rts.hpp"
#include "rw/game/script_events.hpp"
#include "rw/game/sync_hasher.hpp"
#include "rw/game/visibility.hpp"

namespace rw_game {

void map::sync_hash(const MapGrid& grid, world::sync::SyncHasher& h) {
  h.word(grid.edge);
  h.length(grid.cells.size());
  for (const CellState& c : grid.cells) {
    h.word(std::uint64_t{c.flags} | (std::uint64_t{c.sector} << 16) | (std::uint64_t{c.path_bits} << 32) |
           (std::uint64_t{c.tile} << 40));
  }
  h.length(grid.heights.size());
  for (std::size_t i = 0; i < grid.heights.size(); i += 4) {
    std::uint64_t group = 0;
    for (std::size_t j = 0; j < 4 && i + j < grid.heights.size(); ++j) group |= std::uint64_t{grid.heights[i + j]} << (16 * j);
    h.word(group);
  }
  h.length(grid.tiles.size());
  for (const TileEntry& t : grid.tiles) h.bytes(t);
  h.length(grid.blockers.size());
  for (const auto& [cell, height] : grid.blockers) {
    h.word(cell.x);
    h.word(cell.y);
    h.word(height);
  }
}

void fog::sync_hash(const FogOfWar& fog, world::sync::SyncHasher& h) {
  h.word(fog.side);
  h.word(fog.pending);
  h.word(fog.lan ? 1 : 0);
  h.length(fog.cells.size());
  for (std::size_t i = 0; i < fog.cells.size(); i += 8) {
    std::uint64_t chunk = 0;
    for (std::size_t j = 0; j < 8 && i + j < fog.cells.size(); ++j) chunk |= std::uint64_t{fog.cells[i + j]} << (8 * j);
    h.word(chunk);
  }
  h.bytes(fog.lit);
  h.bytes(fog.timer);
}

void visibility::sync_hash(const Visibility& v, world::sync::SyncHasher& h) {
  h.word(v.enabled ? 1 : 0);
  h.word(v.lan ? 1 : 0);
  h.length(v.fogs.size());
  for (const auto& [player, fog] : v.fogs) {
    h.word(player);
    fog::sync_hash(fog, h);
  }
}

void script_events::sync_hash(const ScriptEvents& events, world::sync::SyncHasher& h) {
  h.word(events.granted_life);
  h.word(events.roll);
  h.text(events.ends);
  h.text(events.spared);
}

void handlers::sync_hash(const Handlers& handlers, world::sync::SyncHasher& h) {
  h.word(handlers.rolls->last_hit_roll());
  h.text(handlers.spell_table);
  h.text(handlers.spellbooks);
  h.text(handlers.recasts);
  h.word(handlers.cast_switch);
  h.word(handlers.spell_tag);
  h.word(handlers.spell_word);
  h.text(handlers.critical_marks);
  h.text(handlers.engaged);
}

void handlers::script_hash(const Handlers& handlers, world::sync::SyncHasher& h) {
  h.text(handlers.scheduled_dialogs);
  script_events::sync_hash(handlers.script_events, h);
  h.text(handlers.spell_links);
  h.text(handlers.mod_jobs.jobs);
  h.word(handlers.script_word);
  h.text(handlers.spells_done);
}

// The strategy state feeds its items in a fixed order, each as its debug
// text after a flush: the stocks first, the army levels after the building,
// worker and producer items. The other items take their places in that order
// as the strategy passes that change them land. The events belong to the
// outputs section.
void rts::sync_hash(const RtsState& rts, world::sync::SyncHasher& h) {
  h.text(rts.stocks);
  h.text(rts.army_levels);
}

// The hero state feeds its maps as debug text after a flush each; the map of
// heroes on the map ((player, slot) to figure) comes after the rune boards
// and hero records, which join as the hero module lands. The events belong to
// the outputs section.
void heroes::sync_hash(const HeroState& heroes, world::sync::SyncHasher& h) { h.text(heroes.heroes); }

void handlers::sync_outputs(const Handlers& handlers, world::sync::SyncHasher& h) {
  h.text(handlers.game_events);
  h.text(handlers.script_events.events);
}

}  // namespace rw_game
