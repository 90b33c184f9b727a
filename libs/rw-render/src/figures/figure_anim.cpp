#include "rw/render/figures/figure_anim.hpp"

#include <array>
#include <initializer_list>

#include "rw/core/debug.hpp"
#include "rw/render/figures/figure_motion.hpp"
#include "util/code_set.hpp"
#include "util/name_table.hpp"

namespace rw_render::figure_anim {

namespace {

using Names = std::span<const std::string_view>;
using util::before_plus;
using util::NameTable;

// A short name list kept inside a table row.
template <std::size_t N>
struct Inline {
  std::array<std::string_view, N> items{};
  std::size_t count = 0;
  constexpr Inline(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) items[count++] = n;
  }
  constexpr Names view() const { return {items.data(), count}; }
};

// --- Candidate lists shared by every animation set -------------------------

constexpr std::string_view kIdle[] = {"idle"};
constexpr std::string_view kWalk[] = {"walk", "walk2"};
constexpr std::string_view kWalkSecondFirst[] = {"walk2", "walk"};
constexpr std::string_view kRun[] = {"run", "walk"};
constexpr std::string_view kWarDrum[] = {"walk_drum_faster", "run", "walk"};
constexpr std::string_view kRunWar[] = {"runwar", "run", "walk"};
constexpr std::string_view kAttack[] = {"rightswordempty1",  "rightmaceempty1", "righthand1",
                                        "rightswordweapon1", "rightmaceweapon1", "righthand2",
                                        "lefthand1",         "1",                ""};
constexpr std::string_view kAim[] = {"attackbow_aim_01",     "attackbow_aim_1",    "attackbow_aim",   "attackcrossbow_aim_1",
                                     "attackcrossbow_aim", "attackthrow_aim1", "attackhammer_aim"};
constexpr std::string_view kShoot[] = {"attackbow_shoot_01",     "attackbow_shoot_1",    "attackbow1",
                                       "attackcrossbow_shoot_1", "attackcrossbow_shoot", "attackthrow_shoot1",
                                       "attackhammer_throw"};
constexpr std::string_view kCast[] = {"castdamage", "cast", "attackhammer_aim"};
constexpr std::string_view kResolve[] = {"resolveenemy", "resolve", "attackhammer_throw", "warcry", "resolveself"};
constexpr std::string_view kResolveSelf[] = {"resolveself",  "resolvearea",        "resolve",
                                             "resolveenemy", "attackhammer_throw", "warcry"};
constexpr std::string_view kHitDefault[] = {"hit1", "hit", "hitweak1", "hitweak", "hit2", "hitstrong1"};
constexpr std::string_view kDie[] = {"die"};
constexpr std::string_view kIdleWar[] = {"idlewar", "idlespecial", "idle"};
constexpr std::string_view kTalkIdle[] = {"talkidle"};
constexpr std::string_view kRetreatNames[] = {"retreat", "walk", "walk2"};
constexpr std::string_view kCarryFrontNames[] = {"carryfront", "walk", "walk2"};
constexpr std::string_view kCarryShoulderNames[] = {"carryshoulder", "walk", "walk2"};
constexpr std::string_view kCarryMagicNames[] = {"carrymagic", "walk", "walk2"};

// Special clips: heroes play their own for 1..4; everyone else (and heroes
// for 5 and 6) the general list.
constexpr Inline<1> kHeroSpecial[] = {{"idlespecial4"}, {"idlespecial5"}, {"idlespecial6"}, {"idlespecial7"}};
constexpr Inline<3> kSpecial[] = {{"idlespecial1", "idlespecial", "idle_special1"},
                                  {"idlespecial2", "idle_special2"},
                                  {"idlespecial3"},
                                  {"idlespecial4"},
                                  {"idlespecial5"},
                                  {"idlespecial6"}};

// --- Per animation set (whole-name match) ----------------------------------

// Animation sets that walk with "walk2" first. The small form of one story
// character's figure belongs here too; its name is data of the installed game
// and is not in this table.
constexpr std::string_view kWalkSecondFirstSets[] = {"figure_npc_skeleton"};

// Animation sets that run to war with "runwar". The four boss figures of the
// game's story belong here too; their names are data of the installed game
// and are not in this table.
constexpr NameTable kWarRunSets(std::to_array<std::string_view>({
    "figure_darkelf_siege",      "figure_darkelf_worker",    "figure_dwarf",
    "figure_dwarf_battlepriest", "figure_dwarf_demolisher",  "figure_dwarf_elder",
    "figure_dwarf_siege",        "figure_elf",               "figure_elf_siege",
    "figure_hero_female",        "figure_human_siege_mage",  "figure_npc_basilisk",
    "figure_npc_beastman",       "figure_npc_blade_minion",  "figure_npc_blade_weaver",
    "figure_npc_demon_lesser",   "figure_npc_elemental",     "figure_npc_gargoyle_normal",
    "figure_npc_ghoul",          "figure_npc_giant",         "figure_npc_giantape",
    "figure_npc_giantbeetle",    "figure_npc_giantspider",   "figure_npc_goblin",
    "figure_npc_golem",          "figure_npc_manticore",     "figure_npc_mantis",
    "figure_npc_medusa",         "figure_npc_minotaur",      "figure_npc_mumie",
    "figure_npc_muscleman",      "figure_npc_ogre",          "figure_npc_reptileman",
    "figure_npc_saurian_undead", "figure_npc_scorpionblade", "figure_npc_screamer",
    "figure_npc_vadav",          "figure_npc_smalldragon",   "figure_npc_spectre_normal",
    "figure_npc_succubus_normal", "figure_npc_zombie",       "figure_orc",
    "figure_orc_hornblower",     "figure_orc_siege",         "figure_troll",
    "figure_troll_siege",
}));
static_assert(kWarRunSets.size() == 46 && kWarRunSets.valid());

// Animation sets with a retreat clip. The four boss figures of the game's
// story belong here too; their names are data of the installed game and are
// not in this table.
constexpr NameTable kRetreatSets(std::to_array<std::string_view>({
    "figure_darkelf_worker",      "figure_dwarf",           "figure_dwarf_battlepriest",
    "figure_dwarf_demolisher",    "figure_dwarf_elder",     "figure_elf",
    "figure_elf_bow",             "figure_human",           "figure_npc_basilisk",
    "figure_npc_beastman",        "figure_npc_demon_lesser", "figure_npc_dervish",
    "figure_npc_elemental",       "figure_npc_gargoyle",    "figure_npc_gargoyle_normal",
    "figure_npc_ghoul",           "figure_npc_giant",       "figure_npc_golem",
    "figure_npc_manticore",       "figure_npc_medusa",      "figure_npc_minotaur",
    "figure_npc_muscleman",       "figure_npc_ogre",        "figure_npc_vadav",
    "figure_npc_smalldragon",     "figure_npc_spectre_normal", "figure_npc_succubus_normal",
    "figure_npc_zombie",          "figure_troll",
}));
static_assert(kRetreatSets.size() == 29 && kRetreatSets.valid());

// Carry clips by animation set: front, shoulder, magic (empty: walk instead).
struct CarryRow {
  std::string_view name;
  Names front, shoulder, magic;
};
constexpr Names kNoCarry{};
constexpr NameTable kCarryRows(std::to_array<CarryRow>({
    {"figure_darkelf_worker", kCarryFrontNames, kNoCarry, kCarryFrontNames},
    {"figure_dwarf", kCarryFrontNames, kNoCarry, kNoCarry},
    {"figure_dwarf_battlepriest", kCarryFrontNames, kNoCarry, kNoCarry},
    {"figure_dwarf_elder", kCarryFrontNames, kNoCarry, kNoCarry},
    {"figure_elf", kCarryMagicNames, kCarryShoulderNames, kCarryMagicNames},
    {"figure_elf_bow", kCarryMagicNames, kCarryShoulderNames, kCarryMagicNames},
    {"figure_human", kCarryFrontNames, kCarryShoulderNames, kCarryFrontNames},
    {"figure_orc", kCarryFrontNames, kCarryShoulderNames, kCarryMagicNames},
    {"figure_troll", kCarryFrontNames, kCarryShoulderNames, kNoCarry},
}));
static_assert(kCarryRows.valid());

// Hit clips by animation set (also the Hit variants).
struct NamesRow {
  std::string_view name;
  Names names;
};
constexpr std::string_view kHitNumbered[] = {"hit", "hit2", "hit3", "hit4", "hit5"};
constexpr std::string_view kHitOneToFive[] = {"hit1", "hit2", "hit3", "hit4", "hit5"};
constexpr std::string_view kHitWeak[] = {"hitweak1", "hitweak2", "hitweak3", "hitweak4", "hitweak5"};
constexpr std::string_view kHitGoblin[] = {"hitweak1", "retreat"};
constexpr std::string_view kHitGhoul[] = {"hit", "hitstrong1", "hitweak1"};
constexpr std::string_view kHitOneToThree[] = {"hit1", "hit2", "hit3"};
// Eight rows of the full table are missing: the story character's small
// figure ("hit01", "hit02", "hit03"), one boss figure ("hitweak1",
// "hitweak2"), and the tree-spirit creature, a further creature and four boss
// figures (all "hit1" to "hit3"); their names are data of the installed game.
constexpr NameTable kHitRows(std::to_array<NamesRow>({
    {"figure_human", kHitNumbered},
    {"figure_orc", kHitNumbered},
    {"figure_npc_muscleman", kHitNumbered},
    {"figure_elf", kHitOneToFive},
    {"figure_orc_drummer", kHitOneToFive},
    {"figure_orc_hornblower", kHitOneToFive},
    {"figure_dwarf", kHitWeak},
    {"figure_troll", kHitWeak},
    {"figure_hero_female", kHitWeak},
    {"figure_hero_male", kHitWeak},
    {"figure_npc_goblin", kHitGoblin},
    {"figure_npc_ghoul", kHitGhoul},
    {"figure_npc_succubus_normal", kHitOneToThree},
    {"figure_titan_orc", kHitOneToThree},
    {"figure_titan_troll", kHitOneToThree},
    {"figure_titan_elf", kHitOneToThree},
    {"figure_titan_darkelf", kHitOneToThree},
    {"figure_titan_human", kHitOneToThree},
    {"figure_titan_dwarf", kHitOneToThree},
    {"figure_npc_gladiator", kHitOneToThree},
    {"figure_npc_sabretooth", kHitOneToThree},
    {"figure_npc_toad", kHitOneToThree},
    {"figure_npc_werewolf", kHitOneToThree},
    {"figure_npc_zhuul", kHitOneToThree},
    {"figure_npc_headtoucher", kHitOneToThree},
    {"figure_human_siege_mage", kHitOneToThree},
    {"figure_elf_siege", kHitOneToThree},
    {"figure_dwarf_siege", kHitOneToThree},
    {"figure_orc_siege", kHitOneToThree},
    {"figure_darkelf_siege", kHitOneToThree},
    {"figure_troll_siege", kHitOneToThree},
    {"figure_human_swarm_dog", kHitOneToThree},
    {"figure_troll_swarm_vulture", kHitOneToThree},
    {"figure_orc_swarm_wildboar", kHitOneToThree},
    {"figure_dwarf_swarm_ram", kHitOneToThree},
    {"figure_elf_swarm_pixie", kHitOneToThree},
    {"figure_darkelf_swarm_bat", kHitOneToThree},
    {"figure_npc_mumie", kHitOneToThree},
}));
static_assert(kHitRows.size() == 38 && kHitRows.valid());

// Talk clips by animation set (also the Talk variants and candidates).
constexpr std::string_view kTalkCommon[] = {"talkidle", "talk1", "talk2"};
constexpr std::string_view kTalkHeroMale[] = {"talk3", "talk5", "talk6", "talk7", "talk8"};
constexpr std::string_view kTalkHeroFemale[] = {"talkidle", "talk1", "talk2", "talk3",
                                                "talk5",    "talk6", "talk7", "talk8"};
constexpr std::string_view kTalkGiant[] = {"idlespecial2", "idlespecial3"};
constexpr std::string_view kTalkScreamer[] = {"talk"};
// Two boss figures' rows are missing ("talkidle", "talk1", "talk2", "talk3"
// and "talkidle"); their names are data of the installed game.
constexpr NameTable kTalkRows(std::to_array<NamesRow>({
    {"figure_elf", kTalkCommon},
    {"figure_orc", kTalkCommon},
    {"figure_human", kTalkCommon},
    {"figure_dwarf", kTalkCommon},
    {"figure_darkelf", kTalkCommon},
    {"figure_npc_muscleman", kTalkCommon},
    {"figure_hero_male", kTalkHeroMale},
    {"figure_hero_female", kTalkHeroFemale},
    {"figure_npc_giant", kTalkGiant},
    {"figure_npc_screamer", kTalkScreamer},
}));
static_assert(kTalkRows.valid());

// --- Work clips (animation set before the first '+') -----------------------

struct WorkRow {
  std::uint16_t job;
  Inline<2> names;
  bool loops = false;
};
struct WorkSet {
  std::string_view name;
  std::span<const WorkRow> rows;
};

constexpr WorkRow kHumanWork[] = {
    {5, {"work_sawmill"}},        {18, {"build"}},
    {26, {"cuttreeworker"}},      {35, {"cutstonepike"}},
    {48, {"work_smeltingworks"}}, {54, {"pickaria"}},
    {57, {"work_foodstore"}},     {63, {"work_templeoflight"}},
    {85, {"seed"}, true},         {90, {"harvest"}, true},
    {98, {"fish"}, true},         {113, {"cutstonepike"}},
    {120, {"smithhold", "smithhammer"}, true},
    {122, {"eviscerate"}},        {128, {"attackcrossbow2"}},
    {135, {"work_cattlebreeding"}},
};
constexpr WorkRow kElfWork[] = {
    {5, {"work_sawmill"}, true},      {18, {"build"}},          {26, {"cuttreeaxe"}},
    {35, {"cutstonepike"}},           {54, {"picklenya"}},      {57, {"work_foodstore"}, true},
    {60, {"pickfruits"}},             {63, {"work_ailantary"}, true},
    {78, {"eviscerate"}},             {113, {"cutstonepike"}},  {120, {"work_armory"}, true},
    {122, {"eviscerate"}},            {128, {"attackbow1"}},
};
constexpr WorkRow kDwarfWork[] = {
    {5, {"work_stonemasonhut"}}, {18, {"build"}},           {35, {"cutstoneworker"}},
    {48, {"work_smeltingworks"}}, {57, {"work_foodstore"}}, {113, {"cutstoneworker"}},
    {120, {"work_forge"}},       {135, {"work_swinefarm"}},
};
constexpr WorkRow kOrcWork[] = {
    {18, {"build"}},
    {26, {"cuttreeworker"}},
    {37, {"work_macecarver"}},
    {48, {"work_smeltingworks"}},
    {54, {"picklenya"}},
    {57, {"work_foodstore"}},
    {63, {"work_shamanhut"}},
    {98, {"work_smeltingworks"}, true},
    {113, {"cutstoneworker"}},
    {120, {"work_forge"}},
    {122, {"eviscerate"}},
    {128, {"attackleftweapon2"}},
    {135, {"work_boarbreeding"}},
};
constexpr WorkRow kTrollWork[] = {
    {18, {"build"}},           {26, {"cuttreeworker"}}, {35, {"cutstonepike"}},
    {57, {"work_foodstore"}},  {87, {"eviscerate"}},    {113, {"cutstonepike"}},
    {120, {"work_clubmaker"}}, {122, {"eviscerate"}},   {128, {"attackbothmace1"}},
};
constexpr WorkRow kDarkelfWorkerWork[] = {
    {5, {"workstonemasonhut"}},
    {18, {"build"}},
    {35, {"cutstonepike"}},
    {48, {"worksmeltingworks"}},
    {54, {"pickaria"}},
    {57, {"workfoodstore"}},
    {63, {"workonyxtower"}},
    {85, {"seed"}, true},
    {90, {"pickmushroom"}, true},
    {113, {"cutstonepike"}},
    {120, {"smithhold", "smithhammer"}, true},
    {135, {"workbreeder"}},
};
constexpr NameTable kWorkSets(std::to_array<WorkSet>({
    {"figure_human", kHumanWork},
    {"figure_elf", kElfWork},
    {"figure_dwarf", kDwarfWork},
    {"figure_orc", kOrcWork},
    {"figure_troll", kTrollWork},
    {"figure_darkelf_worker", kDarkelfWorkerWork},
}));
static_assert(std::size(kHumanWork) + std::size(kElfWork) + std::size(kDwarfWork) + std::size(kOrcWork) +
                  std::size(kTrollWork) + std::size(kDarkelfWorkerWork) ==
              71);

// Default work clips by job.
struct DefaultWork {
  std::uint16_t job;
  Inline<5> names;
  bool loops = false;
};
constexpr DefaultWork kDefaultWork[] = {
    {5, {"work_sawmill", "work_stonemasonhut", "workstonemasonhut"}},
    {10, {"dropshoulder1", "dropfront2", "dropfront1"}},
    {18, {"build"}},
    {26, {"cuttreeworker", "cuttreeaxe"}},
    {30, {"dropfront2", "dropfront1", "dropshoulder1"}},
    {35, {"cutstonepike", "cutstoneworker"}},
    {37, {"work_macecarver"}},
    {48, {"work_smeltingworks", "worksmeltingworks"}},
    {54, {"pickaria", "picklenya"}},
    {57, {"work_foodstore", "workfoodstore"}},
    {60, {"pickfruits"}},
    {63, {"work_templeoflight", "work_ailantary", "work_shamanhut", "workonyxtower"}},
    {78, {"eviscerate"}},
    {85, {"seed"}, true},
    {87, {"eviscerate"}},
    {90, {"harvest", "pickmushroom"}, true},
    {98, {"fish", "work_smeltingworks"}, true},
    {113, {"cutstonepike", "cutstoneworker"}},
    {120, {"smithhold", "smithhammer", "work_armory", "work_forge", "work_clubmaker"}, true},
    {122, {"eviscerate"}},
    {128, {"attackcrossbow2", "attackbow1", "attackleftweapon2", "attackbothmace1"}},
    {135, {"work_cattlebreeding", "work_swinefarm", "work_boarbreeding", "workbreeder"}},
};

const WorkSet* work_set(std::string_view animset) { return kWorkSets.find(before_plus(animset)); }

const WorkRow* work_row(std::string_view animset, std::uint16_t job) {
  const WorkSet* set = work_set(animset);
  if (!set) return nullptr;
  for (const WorkRow& row : set->rows)
    if (row.job == job) return &row;
  return nullptr;
}

const DefaultWork* default_work(std::uint16_t job) {
  for (const DefaultWork& row : kDefaultWork)
    if (row.job == job) return &row;
  return nullptr;
}

// --- Grip names ------------------------------------------------------------

constexpr std::string_view kHands[] = {"righthand1", "righthand2", "lefthand1"};
constexpr std::string_view kDagger[] = {"rightdagger1", "rightdagger2"};
constexpr std::string_view kSword[] = {"rightswordempty1", "rightswordweapon1", "rightswordempty2"};
constexpr std::string_view kSwordShield[] = {"rightswordshield1", "rightswordshield2"};
constexpr std::string_view kMace[] = {"rightmaceempty1", "rightmaceweapon1", "rightmaceempty2"};
constexpr std::string_view kMaceShield[] = {"rightmaceshield1", "rightmaceshield2"};
constexpr std::string_view kStaff[] = {"rightstaff1", "bothstaff1", "bothstaff2"};
constexpr std::string_view kBothSword[] = {"bothsword1", "bothmace1", "bothsword2", "bothmace2"};
constexpr std::string_view kBothMace[] = {"bothmace1", "bothsword1", "bothmace2", "bothsword2"};
constexpr std::string_view kBothStaff[] = {"bothstaff1", "bothstaff2"};

Names attack_names_of(std::uint16_t weapon, bool shield) {
  switch (weapon) {
    case 2:
    case 19: return kHands;
    case 3: return kDagger;
    case 4: return shield ? Names(kSwordShield) : Names(kSword);
    case 5:
    case 6:
    case 7:
    case 18: return shield ? Names(kMaceShield) : Names(kMace);
    case 8: return kStaff;
    case 9: return kBothSword;
    case 10:
    case 11:
    case 12: return kBothMace;
    case 13:
    case 14:
    case 15: return kBothStaff;
    default: return {};
  }
}

constexpr std::string_view kBowAim[] = {"attackbow_aim_01", "attackbow_aim_1", "attackbow_aim"};
constexpr std::string_view kBowShoot[] = {"attackbow_shoot_01", "attackbow_shoot_1", "attackbow1"};
constexpr std::string_view kCrossbowAim[] = {"attackcrossbow_aim_1", "attackcrossbow_aim"};
constexpr std::string_view kCrossbowShoot[] = {"attackcrossbow_shoot_1", "attackcrossbow_shoot", "attackcrossbow2"};

// --- Job lists -------------------------------------------------------------

constexpr util::CodeSet kWalkClipJobs{2,  6,  8,  9,  13, 15, 16,  17,  22,  24,  27,  29,  33,  36,  38,  39,
                               45, 49, 53, 55, 58, 61, 66,  72,  73,  77,  79,  80,  84,  86,  88,  89,
                               91, 93, 96, 99, 100, 102, 107, 110, 125, 127, 129, 132, 133, 139, 141};

Names walk_names(std::string_view animset) {
  for (std::string_view s : kWalkSecondFirstSets)
    if (s == animset) return kWalkSecondFirst;
  return kWalk;
}

Names carry_names(ClipKind::Tag tag, std::string_view animset) {
  if (const CarryRow* row = kCarryRows.find(animset)) {
    const Names names = tag == ClipKind::CarryFront ? row->front : tag == ClipKind::CarryShoulder ? row->shoulder : row->magic;
    if (!names.empty()) return names;
  }
  return walk_names(animset);
}

Names special_names(std::uint8_t n, std::string_view animset) {
  if (animset.starts_with("figure_hero") && n >= 1 && n <= 4) return kHeroSpecial[n - 1].view();
  if (n >= 1 && n <= 6) return kSpecial[n - 1].view();
  return {};
}

Names names_row(const auto& table, std::string_view animset) {
  const NamesRow* row = table.find(animset);
  return row ? row->names : Names{};
}

constexpr std::string_view kTagNames[] = {"Idle",          "Walk",       "Run",        "War",        "Attack",
                                          "Aim",           "Shoot",      "Cast",       "Resolve",    "ResolveSelf",
                                          "Hit",           "Die",        "Special",    "IdleWar",    "TalkIdle",
                                          "Talk",          "Retreat",    "CarryFront", "CarryShoulder", "CarryMagic",
                                          "CarryFish",     "Work"};

}  // namespace

ClipKind ClipKind::from_packed(std::uint32_t word) {
  const auto tag = static_cast<std::uint8_t>(word & 0xFF);
  if (tag == Special) return special(static_cast<std::uint8_t>(word >> 8));
  if (tag == Work) return work(static_cast<std::uint16_t>(word >> 16));
  if (tag < std::size(kTagNames)) return ClipKind(static_cast<Tag>(tag));
  return ClipKind(None);
}

std::span<const std::string_view> ClipKind::candidates_for(ClipKind kind, std::string_view animset) {
  switch (kind.tag) {
    case Idle: return kIdle;
    case Walk: return walk_names(animset);
    case Run: return animset == "figure_npc_giant" ? Names(kWalk) : Names(kRun);
    case War:
      if (animset == "figure_orc_drummer") return kWarDrum;
      return kWarRunSets.contains(animset) ? Names(kRunWar) : Names(kRun);
    case Attack: return kAttack;
    case Aim: return kAim;
    case Shoot: return kShoot;
    case Cast: return kCast;
    case Resolve: return kResolve;
    case ResolveSelf: return kResolveSelf;
    case Hit: {
      const Names row = names_row(kHitRows, animset);
      return row.empty() ? Names(kHitDefault) : row;
    }
    case Die: return kDie;
    case Special: return special_names(kind.index, animset);
    case IdleWar: return kIdleWar;
    case TalkIdle: return animset == "figure_npc_gargoyle_normal" ? Names(kTalkIdle) : Names(kIdle);
    case Talk: return talk_variants(animset);
    case Retreat: return kRetreatSets.contains(animset) ? Names(kRetreatNames) : walk_names(animset);
    case CarryFront:
    case CarryShoulder:
    case CarryMagic: return carry_names(kind.tag, animset);
    case CarryFish: return walk_names(animset);
    case Work:
      if (work_set(animset)) {
        const WorkRow* row = work_row(animset, kind.job);
        return row ? row->names.view() : Names{};
      }
      return work_clip(kind.job).names;
    case None: break;
  }
  return {};
}

std::span<const std::string_view> ClipKind::variants_for(ClipKind kind, std::string_view animset) {
  switch (kind.tag) {
    case Work: {
      const WorkRow* row = work_row(animset, kind.job);
      return row ? row->names.view() : Names{};
    }
    case Talk: return talk_variants(animset);
    case Hit: return names_row(kHitRows, animset);
    default: return {};
  }
}

void debug_fmt(std::string& out, const ClipKind& kind) {
  if (kind.tag >= std::size(kTagNames)) {
    out += "None";
    return;
  }
  rw_core::debug::Tuple<std::string> t(out, kTagNames[kind.tag]);
  if (kind.tag == ClipKind::Special) t.field(kind.index);
  if (kind.tag == ClipKind::Work) t.field(kind.job);
  t.finish();
}

std::vector<std::string_view> Grip::attack_names() const {
  const Names names = attack_names_of(weapon, (shield & 1) != 0);
  return {names.begin(), names.end()};
}

std::vector<std::string_view> Grip::shot_names(bool aim) const {
  Names names;
  if (ranged == 16) names = aim ? Names(kBowAim) : Names(kBowShoot);
  if (ranged == 17) names = aim ? Names(kCrossbowAim) : Names(kCrossbowShoot);
  return {names.begin(), names.end()};
}

void debug_fmt(std::string& out, const Grip& grip) {
  rw_core::debug::Struct<std::string>(out, "Grip")
      .field("weapon", grip.weapon)
      .field("ranged", grip.ranged)
      .field("shield", grip.shield)
      .finish();
}

ClipKind clip_for_job(std::uint16_t job, std::uint16_t flags) {
  if (job == 39) return ClipKind::War;
  if (kWalkClipJobs.has(job) || job == 68 || job == 69) {
    if (flags & 0x40) return ClipKind::War;
    if (flags & 0x20) return ClipKind::Run;
    return ClipKind::Walk;
  }
  switch (job) {
    case 7:
    case 138: return ClipKind::Resolve;
    case 40: return ClipKind::Attack;
    case 41:
    case 115:
    case 124:
    case 137: return ClipKind::Die;
    case 43: return ClipKind::Cast;
    case 71: return ClipKind::Aim;
    case 74: return ClipKind::Shoot;
    case 111: return ClipKind::Hit;
    default: break;
  }
  if (default_work(job)) return ClipKind::work(job);
  if (job == 114) return ClipKind::work(30);
  return ClipKind::Idle;
}

ClipKind clip_for_cast(std::uint16_t job, std::uint16_t flags, bool on_self) {
  const ClipKind kind = clip_for_job(job, flags);
  return on_self && kind == ClipKind::Resolve ? ClipKind(ClipKind::ResolveSelf) : kind;
}

ClipKind walking_clip(const figure_motion::MotionRecord& figure, bool standing) {
  if (figure_motion::Stance::of(figure.job, figure.state_flags, standing).value != figure_motion::Stance::kWalking)
    return ClipKind::None;
  const ClipKind kind = clip_for_job(figure.job, figure.movement_flags);
  const bool moving = kind == ClipKind::Walk || kind == ClipKind::Run || kind == ClipKind::War;
  if (moving && (figure.life.percent_left() < 26 || (figure.state_flags & 0x2000) != 0)) return ClipKind::Retreat;
  if (kind != ClipKind::Walk) return kind;
  switch (figure.goods) {
    case 0: return ClipKind::Walk;
    case 3: return ClipKind::CarryShoulder;
    case 11: return ClipKind::CarryFish;
    case 18:
    case 19: return ClipKind::CarryMagic;
    default: return ClipKind::CarryFront;
  }
}

ClipKind walking_clip(const rw_game::figure::Figure& figure, bool standing) {
  return walking_clip(figure_motion::record_of(figure), standing);
}

WorkClip work_clip(std::uint16_t job) {
  const DefaultWork* row = default_work(job);
  if (!row) return {{}, job, 2};
  return {row->names.view(), job, static_cast<std::uint8_t>(row->loops ? 1 : 0)};
}

bool work_looped(std::uint16_t job, std::string_view animset) {
  if (const WorkRow* row = work_row(animset, job)) return row->loops;
  return work_clip(job).looping == 1;
}

std::uint8_t work_library(std::string_view name) {
  struct Library {
    std::string_view name;
    std::uint8_t index;
  };
  static constexpr NameTable kLibraries(std::to_array<Library>({
      {"figure_human", 0},
      {"figure_elf", 1},
      {"figure_elf_bow", 1},
      {"figure_dwarf", 2},
      {"figure_dwarf_battlepriest", 2},
      {"figure_dwarf_elder", 2},
      {"figure_orc", 3},
      {"figure_darkelf_worker", 4},
      {"figure_troll", 5},
  }));
  const Library* lib = kLibraries.find(before_plus(name));
  return lib ? lib->index : 255;
}

std::optional<WorkSound> job_work_sound(std::string_view animset, std::uint16_t job) {
  const std::uint8_t library = work_library(animset);
  if (library == 255) return std::nullopt;
  switch (job) {
    case 18: return WorkSound{"work_build", 0.0f, 1.4f, false};
    case 26:
      switch (library) {
        case 0: return WorkSound{"work_cut_tree", 0.2f, 1.0f, false};
        case 1: return WorkSound{"work_cut_tree", 0.19f, 2.0f, false};
        case 3: return WorkSound{"work_cut_tree", 0.16f, 2.0f, false};
        case 5: return WorkSound{"work_cut_tree", 0.2f, 1.0f, false};
        default: return std::nullopt;
      }
    case 35:
    case 113: return WorkSound{"work_cut_stone", 0.15f, 1.4f, false};
    case 57:
      if (library == 0) return WorkSound{"work_get_food", 0.0f, 1.4f, false};
      return std::nullopt;
    case 60:
      if (library == 1) return WorkSound{"work_get_food", 0.0f, 1.4f, false};
      return std::nullopt;
    // The fisherman's song (job 98, library 0: delay 1.0, value 1.0,
    // looping) is missing: its cue name is data of the installed game.
    case 135:
      if (library == 0) return WorkSound{"work_cattlebreeding", 2.2f, 8.2f, false};
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<std::pair<std::string_view, float>> job_loop_sound(std::string_view animset) {
  const std::string_view name = before_plus(animset);
  if (name == "figure_orc_hornblower") return std::pair<std::string_view, float>{"battle_orcblower", 5.0f};
  if (name == "figure_orc_drummer") return std::pair<std::string_view, float>{"battle_orcdrummer", 5.16f};
  return std::nullopt;
}

bool smith_work_sound(std::string_view animset) {
  const std::uint8_t library = work_library(animset);
  return library == 0 || library == 4;
}

std::optional<std::string_view> idle_special_sound(std::string_view animset, std::uint8_t special) {
  const std::string_view name = before_plus(animset);
  if (name == "figure_npc_blade_weaver" && special == 1) return "idle_npc_bladeweaver";
  if (name == "figure_npc_blade_minion" && special == 2) return "idle_npc_blademinion";
  if (name == "figure_npc_blade_principal" && special == 1) return "idle_npc_blademinion";
  return std::nullopt;
}

std::optional<std::string_view> ranged_release_sound(std::string_view animset) {
  const std::string_view name = before_plus(animset);
  if (name == "figure_hero_male" || name == "figure_hero_female") return "battle_fire_arrow";
  return std::nullopt;
}

std::span<const std::string_view> talk_variants(std::string_view animset) { return names_row(kTalkRows, animset); }

float heading_of_direction(std::uint8_t direction) {
  // atan2 of the unit steps (1, 0), (1, −1), (0, −1), (−1, −1), (−1, 0),
  // (−1, 1), (0, 1), (1, 1) as f32.
  static constexpr float kHeadings[8] = {0.0f,         -0.78539819f, -1.5707964f, -2.3561945f,
                                         3.14159274f,  2.3561945f,   1.5707964f,  0.78539819f};
  return kHeadings[direction & 7];
}

}  // namespace rw_render::figure_anim
