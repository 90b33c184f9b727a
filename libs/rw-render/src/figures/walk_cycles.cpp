#include "rw/render/figures/walk_cycles.hpp"

#include <array>
#include <cstring>

#include "util/name_table.hpp"

namespace rw_render::walk_cycles {

namespace {

using figure_anim::ClipKind;

struct Row {
  std::string_view name;
  WalkCycles cycles;
};

// Walk / run / war / retreat, carrying at 1.4 on the shoulder, in front and
// by magic.
constexpr WalkCycles rates(float walk, float run, float war, float retreat) {
  return {walk, run, war, retreat, 1.4f, 1.4f, 1.4f};
}
// The same with carry rates of its own: shoulder / front / magic.
constexpr WalkCycles rates(float walk, float run, float war, float retreat, float shoulder, float front, float magic) {
  return {walk, run, war, retreat, shoulder, front, magic};
}

constexpr WalkCycles kSiege = rates(1, 2, 2, 1);
constexpr WalkCycles kBeast = rates(2, 2.8f, 2.8f, 2);
constexpr WalkCycles kSleeper = rates(1.3f, 2.5f, 2.5f, 1.3f);
constexpr WalkCycles kDwarf = rates(1, 2, 2, 1.4f);
constexpr WalkCycles kCattle = rates(1, 3, 3, 1);
constexpr WalkCycles kMusician = rates(1.1f, 2.2f, 2.2f, 1.1f);
constexpr WalkCycles kElf = rates(1, 3, 3, 1, 1.2f, 1, 1);
constexpr WalkCycles kBlade = rates(1.1f, 2.5f, 2.5f, 1.1f);
constexpr WalkCycles kHuman = rates(1.3f, 2.7f, 2.7f, 1.4f);
constexpr WalkCycles kStrider = rates(2.5f, 4, 4, 2.5f);

// Fourteen rows of the full table are missing: ten boss figures (two at
// 1 / 2 / 2 / 1, one at 1 / 2.7 / 2.7 / 1, two at 2 / 5.5 / 5.5 / 5.5, one at
// 2.5 / 3.8 / 3.8 / 2.5, one at 2 / 5.5 / 5.5 / 2, one at 2.4 / 4 / 2.4 / 2.8,
// one at 2.8 / 3 / 3 / 1.5 and one at 3 / 3 / 3 / 3), the small form of one
// story character's figure (2 / 4.3 / 4.3 / 2), the tree-spirit creature
// (1.5 / 2.3 / 2.3 / 1.5), a ghost creature (0.62 / 3.2 / 3.2 / 0.62) and a
// further creature (2 / 2.8 / 2.8 / 2). Their names are data of the
// installed game.
constexpr util::NameTable kRows(std::to_array<Row>({
    {"figure_animal_bear", kSiege},
    {"figure_animal_wildboar_normal", kSiege},
    {"figure_animal_wolf", kSiege},
    {"figure_darkelf_siege", kSiege},
    {"figure_darkelf_swarm_bat", kSiege},
    {"figure_dwarf_siege", kSiege},
    {"figure_dwarf_swarm_ram", kSiege},
    {"figure_elf_siege", kSiege},
    {"figure_elf_swarm_pixie", kSiege},
    {"figure_human_siege_mage", kSiege},
    {"figure_human_swarm_dog", kSiege},
    {"figure_orc_swarm_wildboar", kSiege},
    {"figure_troll_siege", kSiege},
    {"figure_troll_swarm_vulture", kSiege},
    {"figure_npc_sabretooth", kBeast},
    {"figure_npc_screamer", kBeast},
    {"figure_npc_toad", kBeast},
    {"figure_npc_werewolf", kBeast},
    {"figure_npc_zhuul", kBeast},
    {"figure_titan_dwarf", kBeast},
    {"figure_titan_orc", kBeast},
    {"figure_npc_gargoyle_sitting", kSleeper},
    {"figure_npc_minotaur", kSleeper},
    {"figure_npc_sleepingdwarf", kSleeper},
    {"figure_npc_sleepingelf", kSleeper},
    {"figure_npc_sleepinggiant", kSleeper},
    {"figure_dwarf", kDwarf},
    {"figure_dwarf_battlepriest", kDwarf},
    {"figure_dwarf_elder", kDwarf},
    {"figure_animal_buffalo", kCattle},
    {"figure_animal_cattle_normal", kCattle},
    {"figure_npc_dervish", kCattle},
    {"figure_npc_gladiator", kMusician},
    {"figure_orc_drummer", kMusician},
    {"figure_orc_hornblower", kMusician},
    {"figure_npc_mantis", rates(1, 2.7f, 2.7f, 1)},
    {"figure_elf", kElf},
    {"figure_elf_bow", kElf},
    {"figure_npc_blade_minion", kBlade},
    {"figure_npc_blade_weaver", kBlade},
    {"figure_human", kHuman},
    {"figure_npc_muscleman", kHuman},
    {"figure_npc_saurian_undead", rates(2.5f, 3.8f, 3.8f, 2.5f)},
    {"figure_npc_scorpionblade", kStrider},
    {"figure_titan_human", kStrider},
    {"figure_npc_mumie", rates(0.6f, 1.4f, 1.4f, 0.6f)},
    {"wing_test", rates(0.6f, 1.4f, 1.4f, 1.4f)},
    {"figure_animal_deer_young", rates(0.65f, 3, 3, 0.65f)},
    {"figure_npc_ghoul", rates(0.7f, 1.6f, 1.9f, 1)},
    {"figure_npc_skeleton", rates(0.7f, 2.5f, 2.5f, 0.7f)},
    {"figure_npc_manticore", rates(0.7f, 3.8f, 4.2f, 1.2f)},
    {"figure_darkelf_worker", rates(0.8f, 2, 2, 0.8f, 1.4f, 0.7f, 0.7f)},
    {"figure_npc_vadav", rates(0.8f, 2, 2, 0.8f)},
    {"figure_npc_giantape", rates(0.8f, 2.8f, 2.8f, 0.8f)},
    {"figure_animal_deer_old", rates(0.9f, 3.7f, 3.7f, 0.9f)},
    {"figure_animal_moose_normal", rates(0.9f, 4, 4, 0.9f)},
    {"figure_npc_spectre_normal", rates(1, 1.6f, 1.6f, 0.8f)},
    {"figure_npc_beastman", rates(1, 1.7f, 1.7f, 1)},
    {"figure_orc_siege", rates(1, 1.8f, 1.8f, 1)},
    {"figure_npc_goblin", rates(1.05f, 1.2f, 2, 0.7f)},
    {"figure_dwarf_demolisher", rates(1.1f, 2, 2, 1.4f)},
    {"figure_troll", rates(1.1f, 2.2f, 2.2f, 1.1f, 1.1f, 1.1f, 1.4f)},
    {"figure_hero_female", rates(1.15f, 2.8f, 2.8f, 1.15f)},
    {"figure_titan_darkelf", rates(1.2f, 2.3f, 2.3f, 1.2f)},
    {"figure_npc_giantbeetle", rates(1.2f, 3, 3, 1.2f)},
    {"figure_npc_blade_principal", rates(1.3f, 2, 2, 1.3f)},
    {"figure_npc_zombie", rates(1.3f, 2, 2.5f, 1.3f)},
    {"figure_npc_ogre", rates(1.3f, 2.1f, 2.1f, 0.9f)},
    {"figure_orc", rates(1.3f, 2.2f, 2.2f, 1.3f, 1.1f, 1.1f, 1.1f)},
    {"figure_darkelf", rates(1.3f, 2.2f, 2.2f, 1.3f)},
    {"figure_titan_elf", rates(1.4f, 1.8f, 1.8f, 1.4f)},
    {"figure_npc_succubus_normal", rates(1.4f, 2.5f, 2.5f, 1.4f)},
    {"figure_npc_medusa", rates(1.4f, 2.7f, 2.7f, 1.4f)},
    {"figure_npc_basilisk", rates(1.4f, 3, 3, 0.8f)},
    {"figure_animal_rabbit", rates(1.5f, 1, 1, 1.5f)},
    {"figure_npc_golem", rates(1.5f, 2.1f, 2.1f, 0.75f)},
    {"figure_hero_male", rates(1.55f, 3, 3, 1.55f)},
    {"figure_titan_troll", rates(1.6f, 2.5f, 2.5f, 1.6f)},
    {"figure_npc_reptileman", rates(1.6f, 3.5f, 3.5f, 1.6f)},
    {"figure_npc_smalldragon", rates(1.7f, 3.9f, 4.2f, 1.9f)},
    {"figure_npc_giantspider", rates(1.7f, 4, 4, 1.7f)},
    {"figure_npc_headtoucher", rates(1.9f, 2, 2, 1.9f)},
    {"figure_npc_demon_lesser", rates(1.9f, 5.5f, 5.5f, 1.6f)},
    {"figure_npc_giant", rates(2.5f, 1.8f, 1.8f, 2.3f)},
    {"figure_npc_elemental", rates(2.5f, 5, 5, 2.5f)},
    {"figure_npc_gargoyle_normal", rates(3, 2.7f, 2.5f, 3)},
}));
static_assert(kRows.size() == 86 && kRows.valid());

constexpr std::size_t kLongestName = util::kMaxTableName;

const WalkCycles* find(std::string_view name) {
  const Row* row = kRows.find(name);
  return row ? &row->cycles : nullptr;
}

// The row of the name, else of the name followed by "_normal".
const WalkCycles* find_with_normal(std::string_view name) {
  if (const WalkCycles* c = find(name)) return c;
  constexpr std::string_view kSuffix = "_normal";
  if (name.size() + kSuffix.size() > kLongestName) return nullptr;
  char buf[kLongestName];
  std::memcpy(buf, name.data(), name.size());
  std::memcpy(buf + name.size(), kSuffix.data(), kSuffix.size());
  return find(std::string_view(buf, name.size() + kSuffix.size()));
}

}  // namespace

std::optional<WalkCycles> cycles_for(std::string_view animset) {
  const WalkCycles* c = find(animset);
  return c ? std::optional<WalkCycles>(*c) : std::nullopt;
}

float walk_cycle(std::string_view animset, ClipKind kind) {
  const WalkCycles* c = find_with_normal(animset);
  if (!c) {
    switch (kind.tag) {
      case ClipKind::Run:
      case ClipKind::War: return 2.7f;
      case ClipKind::Retreat:
      case ClipKind::CarryFront:
      case ClipKind::CarryShoulder:
      case ClipKind::CarryMagic:
      case ClipKind::CarryFish: return 1.4f;
      default: return 1.3f;
    }
  }
  switch (kind.tag) {
    case ClipKind::Run: return c->run;
    case ClipKind::War: return c->war;
    case ClipKind::Retreat: return c->retreat;
    case ClipKind::CarryFront: return c->carry_front;
    case ClipKind::CarryShoulder: return c->carry_shoulder;
    case ClipKind::CarryMagic: return c->carry_magic;
    case ClipKind::CarryFish: return 1.4f;
    default: return c->walk;
  }
}

}  // namespace rw_render::walk_cycles
