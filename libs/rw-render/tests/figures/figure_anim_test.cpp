#include "rw/render/figures/figure_anim.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/figure.hpp"

using namespace rw_render::figure_anim;
using rw_render::figure_motion::MotionRecord;

namespace {

using List = std::vector<std::string_view>;

List list(std::span<const std::string_view> names) { return {names.begin(), names.end()}; }

List candidates(ClipKind kind, std::string_view animset) { return list(ClipKind::candidates_for(kind, animset)); }
List variants(ClipKind kind, std::string_view animset) { return list(ClipKind::variants_for(kind, animset)); }

const List kWalk{"walk", "walk2"};

}  // namespace

TEST(ClipKind, PackedFormOrderAndDebugText) {
  EXPECT_EQ(ClipKind(ClipKind::Walk).packed(), 1u);
  EXPECT_EQ(ClipKind::special(5).packed(), 12u | 5u << 8);
  EXPECT_EQ(ClipKind::work(135).packed(), 21u | 135u << 16);
  EXPECT_EQ(ClipKind().packed(), 255u);

  for (std::uint32_t tag = 0; tag <= 21; ++tag) {
    const ClipKind k = ClipKind::from_packed(tag | 7u << 8 | 300u << 16);
    EXPECT_EQ(k.tag, tag);
    EXPECT_EQ(k.index, tag == ClipKind::Special ? 7 : 0) << tag;
    EXPECT_EQ(k.job, tag == ClipKind::Work ? 300 : 0) << tag;
  }
  EXPECT_EQ(ClipKind::from_packed(22), ClipKind::None);
  EXPECT_EQ(ClipKind::from_packed(0xFFFFFFFFu), ClipKind::None);

  EXPECT_LT(ClipKind(ClipKind::Idle), ClipKind(ClipKind::Walk));
  EXPECT_LT(ClipKind(ClipKind::Die), ClipKind::special(1));
  EXPECT_LT(ClipKind::special(1), ClipKind::special(2));
  EXPECT_LT(ClipKind::special(200), ClipKind(ClipKind::IdleWar));
  EXPECT_LT(ClipKind::work(5), ClipKind::work(26));
  EXPECT_LT(ClipKind::work(65535), ClipKind(ClipKind::None));

  using rw_core::debug::to_debug;
  EXPECT_EQ(to_debug(ClipKind(ClipKind::ResolveSelf)), "ResolveSelf");
  EXPECT_EQ(to_debug(ClipKind::special(5)), "Special(5)");
  EXPECT_EQ(to_debug(ClipKind::work(26)), "Work(26)");
  EXPECT_EQ(to_debug(ClipKind()), "None");
  EXPECT_EQ(to_debug(std::vector<ClipKind>{ClipKind::CarryFish, ClipKind::work(5)}), "[CarryFish, Work(5)]");
  EXPECT_EQ(to_debug(Grip{4, 16, 1}), "Grip { weapon: 4, ranged: 16, shield: 1 }");
}

TEST(ClipKind, CandidatesByKindAndAnimationSet) {
  struct Case {
    ClipKind kind;
    std::string_view animset;
    List want;
  };
  const Case cases[] = {
      {ClipKind::Idle, "anything", {"idle"}},
      {ClipKind::Walk, "figure_human", kWalk},
      {ClipKind::Walk, "figure_npc_skeleton", {"walk2", "walk"}},
      {ClipKind::Walk, "figure_npc_skeleton+x", kWalk},  // whole-name match
      {ClipKind::Run, "figure_human", {"run", "walk"}},
      {ClipKind::Run, "figure_npc_giant", kWalk},
      {ClipKind::War, "figure_orc_drummer", {"walk_drum_faster", "run", "walk"}},
      {ClipKind::War, "figure_npc_giant", {"runwar", "run", "walk"}},
      {ClipKind::War, "figure_troll_siege", {"runwar", "run", "walk"}},
      {ClipKind::War, "figure_human", {"run", "walk"}},
      {ClipKind::War, "figure_orc+x", {"run", "walk"}},
      {ClipKind::Attack,
       "figure_human",
       {"rightswordempty1", "rightmaceempty1", "righthand1", "rightswordweapon1", "rightmaceweapon1", "righthand2",
        "lefthand1", "1", ""}},
      {ClipKind::Aim,
       "x",
       {"attackbow_aim_01", "attackbow_aim_1", "attackbow_aim", "attackcrossbow_aim_1", "attackcrossbow_aim",
        "attackthrow_aim1", "attackhammer_aim"}},
      {ClipKind::Shoot,
       "x",
       {"attackbow_shoot_01", "attackbow_shoot_1", "attackbow1", "attackcrossbow_shoot_1", "attackcrossbow_shoot",
        "attackthrow_shoot1", "attackhammer_throw"}},
      {ClipKind::Cast, "x", {"castdamage", "cast", "attackhammer_aim"}},
      {ClipKind::Resolve, "x", {"resolveenemy", "resolve", "attackhammer_throw", "warcry", "resolveself"}},
      {ClipKind::ResolveSelf,
       "x",
       {"resolveself", "resolvearea", "resolve", "resolveenemy", "attackhammer_throw", "warcry"}},
      {ClipKind::Hit, "figure_human", {"hit", "hit2", "hit3", "hit4", "hit5"}},
      {ClipKind::Hit, "figure_orc_drummer", {"hit1", "hit2", "hit3", "hit4", "hit5"}},
      {ClipKind::Hit, "figure_hero_male", {"hitweak1", "hitweak2", "hitweak3", "hitweak4", "hitweak5"}},
      {ClipKind::Hit, "figure_npc_goblin", {"hitweak1", "retreat"}},
      {ClipKind::Hit, "figure_npc_ghoul", {"hit", "hitstrong1", "hitweak1"}},
      {ClipKind::Hit, "figure_darkelf_swarm_bat", {"hit1", "hit2", "hit3"}},
      {ClipKind::Hit, "figure_npc_mumie", {"hit1", "hit2", "hit3"}},
      {ClipKind::Hit, "figure_darkelf", {"hit1", "hit", "hitweak1", "hitweak", "hit2", "hitstrong1"}},
      {ClipKind::Die, "x", {"die"}},
      {ClipKind::IdleWar, "x", {"idlewar", "idlespecial", "idle"}},
      {ClipKind::TalkIdle, "figure_npc_gargoyle_normal", {"talkidle"}},
      {ClipKind::TalkIdle, "figure_npc_gargoyle", {"idle"}},
      {ClipKind::Talk, "figure_darkelf", {"talkidle", "talk1", "talk2"}},
      {ClipKind::Talk, "figure_hero_male", {"talk3", "talk5", "talk6", "talk7", "talk8"}},
      {ClipKind::Talk, "figure_npc_giant", {"idlespecial2", "idlespecial3"}},
      {ClipKind::Talk, "figure_npc_screamer", {"talk"}},
      {ClipKind::Talk, "figure_troll", {}},
      {ClipKind::Retreat, "figure_elf_bow", {"retreat", "walk", "walk2"}},
      {ClipKind::Retreat, "figure_orc", kWalk},
      {ClipKind::Retreat, "figure_npc_skeleton", {"walk2", "walk"}},
      {ClipKind::CarryFront, "figure_elf", {"carrymagic", "walk", "walk2"}},
      {ClipKind::CarryShoulder, "figure_elf", {"carryshoulder", "walk", "walk2"}},
      {ClipKind::CarryMagic, "figure_orc", {"carrymagic", "walk", "walk2"}},
      {ClipKind::CarryMagic, "figure_darkelf_worker", {"carryfront", "walk", "walk2"}},
      {ClipKind::CarryShoulder, "figure_dwarf", kWalk},  // no shoulder clip: walks
      {ClipKind::CarryMagic, "figure_troll", kWalk},
      {ClipKind::CarryFront, "figure_npc_goblin", kWalk},
      {ClipKind::CarryFront, "figure_human+x", kWalk},
      {ClipKind::CarryFish, "figure_human", kWalk},
      {ClipKind::CarryFish, "figure_npc_skeleton", {"walk2", "walk"}},
      {ClipKind::work(26), "figure_dwarf", {}},  // the dwarf has work rows, none for 26
      {ClipKind::work(26), "figure_npc_goblin", {"cuttreeworker", "cuttreeaxe"}},
      {ClipKind::work(26), "figure_orc+x", {"cuttreeworker"}},
      {ClipKind::work(26), "figure_elf", {"cuttreeaxe"}},
      {ClipKind::work(120), "figure_darkelf_worker", {"smithhold", "smithhammer"}},
      {ClipKind::work(114), "figure_npc_goblin", {}},  // only work_clip's jobs have defaults
      {ClipKind(), "figure_human", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(candidates(c.kind, c.animset), c.want) << rw_core::debug::to_debug(c.kind) << " " << c.animset;
}

TEST(ClipKind, SpecialClipsOfHeroesAndOthers) {
  EXPECT_EQ(candidates(ClipKind::special(5), "figure_hero_male"), List{"idlespecial5"});
  EXPECT_EQ(candidates(ClipKind::special(4), "figure_hero_male"), List{"idlespecial7"});
  EXPECT_EQ(candidates(ClipKind::special(1), "figure_hero_female+x"), List{"idlespecial4"});
  EXPECT_EQ(candidates(ClipKind::special(0), "figure_hero_male"), List{});
  EXPECT_EQ(candidates(ClipKind::special(7), "figure_hero_male"), List{});
  EXPECT_EQ(candidates(ClipKind::special(1), "figure_orc"), (List{"idlespecial1", "idlespecial", "idle_special1"}));
  EXPECT_EQ(candidates(ClipKind::special(2), "figure_orc"), (List{"idlespecial2", "idle_special2"}));
  EXPECT_EQ(candidates(ClipKind::special(4), "figure_orc"), List{"idlespecial4"});
  EXPECT_EQ(candidates(ClipKind::special(6), "figure_orc"), List{"idlespecial6"});
  EXPECT_EQ(candidates(ClipKind::special(7), "figure_orc"), List{});
}

TEST(ClipKind, VariantsOnlyForWorkTalkAndHit) {
  EXPECT_EQ(variants(ClipKind::work(120), "figure_human+ranger"), (List{"smithhold", "smithhammer"}));
  EXPECT_EQ(variants(ClipKind::work(26), "figure_dwarf"), List{});
  EXPECT_EQ(variants(ClipKind::work(26), "figure_npc_goblin"), List{});  // no defaults among the variants
  EXPECT_EQ(variants(ClipKind::Talk, "figure_hero_female").size(), 8u);
  EXPECT_EQ(variants(ClipKind::Talk, "figure_orc+x"), List{});
  EXPECT_EQ(variants(ClipKind::Hit, "figure_npc_goblin"), (List{"hitweak1", "retreat"}));
  EXPECT_EQ(variants(ClipKind::Hit, "figure_npc_goblin+x"), List{});
  for (ClipKind k : {ClipKind(ClipKind::Walk), ClipKind(ClipKind::Idle), ClipKind::special(1), ClipKind()})
    EXPECT_EQ(variants(k, "figure_human"), List{});
  EXPECT_EQ(list(talk_variants("figure_npc_muscleman")), (List{"talkidle", "talk1", "talk2"}));
}

TEST(Grip, AttackAndShotNames) {
  EXPECT_EQ(Grip({4, 0, 0}).attack_names(), (List{"rightswordempty1", "rightswordweapon1", "rightswordempty2"}));
  EXPECT_EQ(Grip({4, 0, 1}).attack_names(), (List{"rightswordshield1", "rightswordshield2"}));
  EXPECT_EQ(Grip({4, 0, 2}).attack_names(), (List{"rightswordempty1", "rightswordweapon1", "rightswordempty2"}));
  EXPECT_EQ(Grip({4, 0, 3}).attack_names(), (List{"rightswordshield1", "rightswordshield2"}));
  EXPECT_EQ(Grip({18, 0, 1}).attack_names(), (List{"rightmaceshield1", "rightmaceshield2"}));
  EXPECT_EQ(Grip({6, 0, 0}).attack_names(), (List{"rightmaceempty1", "rightmaceweapon1", "rightmaceempty2"}));
  EXPECT_EQ(Grip({19, 0, 1}).attack_names(), (List{"righthand1", "righthand2", "lefthand1"}));
  EXPECT_EQ(Grip({3, 0, 1}).attack_names(), (List{"rightdagger1", "rightdagger2"}));
  EXPECT_EQ(Grip({8, 0, 0}).attack_names(), (List{"rightstaff1", "bothstaff1", "bothstaff2"}));
  EXPECT_EQ(Grip({9, 0, 0}).attack_names(), (List{"bothsword1", "bothmace1", "bothsword2", "bothmace2"}));
  EXPECT_EQ(Grip({11, 0, 1}).attack_names(), (List{"bothmace1", "bothsword1", "bothmace2", "bothsword2"}));
  EXPECT_EQ(Grip({15, 0, 0}).attack_names(), (List{"bothstaff1", "bothstaff2"}));
  for (std::uint16_t other : {0, 1, 16, 17, 20, 65535}) EXPECT_EQ(Grip({other, 0, 0}).attack_names(), List{}) << other;

  EXPECT_EQ(Grip({0, 16, 0}).shot_names(true), (List{"attackbow_aim_01", "attackbow_aim_1", "attackbow_aim"}));
  EXPECT_EQ(Grip({0, 16, 0}).shot_names(false), (List{"attackbow_shoot_01", "attackbow_shoot_1", "attackbow1"}));
  EXPECT_EQ(Grip({0, 17, 1}).shot_names(true), (List{"attackcrossbow_aim_1", "attackcrossbow_aim"}));
  EXPECT_EQ(Grip({0, 17, 0}).shot_names(false),
            (List{"attackcrossbow_shoot_1", "attackcrossbow_shoot", "attackcrossbow2"}));
  EXPECT_EQ(Grip({16, 15, 0}).shot_names(true), List{});
}

TEST(FigureAnim, ClipForEveryListedJob) {
  const std::uint16_t walking[] = {2,  6,  8,  9,  13, 15, 16, 17,  22,  24,  27,  29,  33,  36,  38,  45,
                                   49, 53, 55, 58, 61, 66, 72, 73,  77,  79,  80,  84,  86,  88,  89,  91,
                                   93, 96, 99, 100, 102, 107, 110, 125, 127, 129, 132, 133, 139, 141, 68, 69};
  for (std::uint16_t job : walking) {
    EXPECT_EQ(clip_for_job(job, 0), ClipKind::Walk) << job;
    EXPECT_EQ(clip_for_job(job, 0x20), ClipKind::Run) << job;
    EXPECT_EQ(clip_for_job(job, 0x40), ClipKind::War) << job;
    EXPECT_EQ(clip_for_job(job, 0x60), ClipKind::War) << job;
    EXPECT_EQ(clip_for_job(job, 0xFF9F), ClipKind::Walk) << job;  // only 0x20 and 0x40 count
  }
  for (std::uint16_t flags : {0, 0x20, 0x40}) EXPECT_EQ(clip_for_job(39, flags), ClipKind::War);

  const std::pair<std::uint16_t, ClipKind::Tag> acts[] = {
      {7, ClipKind::Resolve}, {138, ClipKind::Resolve}, {40, ClipKind::Attack}, {41, ClipKind::Die},
      {115, ClipKind::Die},   {124, ClipKind::Die},     {137, ClipKind::Die},   {43, ClipKind::Cast},
      {71, ClipKind::Aim},    {74, ClipKind::Shoot},    {111, ClipKind::Hit},
  };
  for (auto [job, tag] : acts) {
    EXPECT_EQ(clip_for_job(job, 0x60), tag) << job;
    EXPECT_EQ(clip_for_cast(job, 0, true), tag == ClipKind::Resolve ? ClipKind::ResolveSelf : tag) << job;
    EXPECT_EQ(clip_for_cast(job, 0, false), tag) << job;
  }

  const std::uint16_t work_jobs[] = {5,  10, 18, 26, 30, 35, 37, 48,  54,  57,  60,
                                     63, 78, 85, 87, 90, 98, 113, 120, 122, 128, 135};
  for (std::uint16_t job : work_jobs) {
    EXPECT_EQ(clip_for_job(job, 0x40), ClipKind::work(job)) << job;
    EXPECT_FALSE(work_clip(job).names.empty()) << job;
  }
  EXPECT_EQ(clip_for_job(114, 0), ClipKind::work(30));
  for (std::uint16_t job : {0, 1, 42, 105, 144, 145, 146, 256, 65535}) EXPECT_EQ(clip_for_job(job, 0x40), ClipKind::Idle) << job;
}

TEST(FigureAnim, WorkClipsAndLoops) {
  const WorkClip smith = work_clip(120);
  EXPECT_EQ(list(smith.names), (List{"smithhold", "smithhammer", "work_armory", "work_forge", "work_clubmaker"}));
  EXPECT_EQ(smith.job, 120);
  EXPECT_EQ(smith.looping, 1);
  EXPECT_EQ(work_clip(90).looping, 1);
  EXPECT_EQ(work_clip(5).looping, 0);
  const WorkClip none = work_clip(114);
  EXPECT_TRUE(none.names.empty());
  EXPECT_EQ(none.job, 114);
  EXPECT_EQ(none.looping, 2);

  EXPECT_TRUE(work_looped(5, "figure_elf"));      // the elf's row loops, the default does not
  EXPECT_TRUE(work_looped(5, "figure_elf+bow"));  // rows match before the '+'
  EXPECT_FALSE(work_looped(5, "figure_human"));
  EXPECT_FALSE(work_looped(120, "figure_orc"));  // the orc's row does not loop, the default does
  EXPECT_TRUE(work_looped(98, "figure_orc"));
  EXPECT_TRUE(work_looped(120, "figure_npc_goblin"));  // no row: the default
  EXPECT_FALSE(work_looped(26, "figure_dwarf"));
  EXPECT_FALSE(work_looped(114, "figure_human"));
}

TEST(FigureAnim, WorkLibrariesAndSounds) {
  const std::pair<std::string_view, std::uint8_t> libraries[] = {
      {"figure_human", 0},       {"figure_elf", 1},           {"figure_elf_bow", 1},
      {"figure_dwarf", 2},       {"figure_dwarf_battlepriest", 2}, {"figure_dwarf_elder", 2},
      {"figure_orc", 3},         {"figure_darkelf_worker", 4}, {"figure_troll", 5},
      {"figure_orc+rider", 3},   {"figure_darkelf", 255},     {"Figure_human", 255},
      {"", 255},                 {"+figure_human", 255},
  };
  for (auto [name, lib] : libraries) EXPECT_EQ(work_library(name), lib) << name;

  struct Case {
    std::string_view animset;
    std::uint16_t job;
    std::optional<WorkSound> want;
  };
  const WorkSound build{"work_build", 0.0f, 1.4f, false};
  const WorkSound stone{"work_cut_stone", 0.15f, 1.4f, false};
  const WorkSound food{"work_get_food", 0.0f, 1.4f, false};
  const Case cases[] = {
      {"figure_human", 18, build},
      {"figure_troll", 18, build},
      {"figure_darkelf_worker", 18, build},
      {"figure_human", 26, WorkSound{"work_cut_tree", 0.2f, 1.0f, false}},
      {"figure_elf_bow", 26, WorkSound{"work_cut_tree", 0.19f, 2.0f, false}},
      {"figure_orc+x", 26, WorkSound{"work_cut_tree", 0.16f, 2.0f, false}},
      {"figure_troll", 26, WorkSound{"work_cut_tree", 0.2f, 1.0f, false}},
      {"figure_dwarf", 26, std::nullopt},
      {"figure_darkelf_worker", 26, std::nullopt},
      {"figure_dwarf_elder", 35, stone},
      {"figure_orc", 113, stone},
      {"figure_human", 57, food},
      {"figure_elf", 57, std::nullopt},
      {"figure_elf", 60, food},
      {"figure_human", 60, std::nullopt},
      {"figure_human", 135, WorkSound{"work_cattlebreeding", 2.2f, 8.2f, false}},
      {"figure_dwarf", 135, std::nullopt},
      {"figure_human", 98, std::nullopt},  // the fisherman's song is not known here
      {"figure_human", 120, std::nullopt},
      {"figure_npc_goblin", 18, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(job_work_sound(c.animset, c.job), c.want) << c.animset << " " << c.job;

  EXPECT_EQ(job_loop_sound("figure_orc_hornblower+x"), (std::pair<std::string_view, float>{"battle_orcblower", 5.0f}));
  EXPECT_EQ(job_loop_sound("figure_orc_drummer"), (std::pair<std::string_view, float>{"battle_orcdrummer", 5.16f}));
  EXPECT_EQ(job_loop_sound("figure_orc"), std::nullopt);

  EXPECT_TRUE(smith_work_sound("figure_human"));
  EXPECT_TRUE(smith_work_sound("figure_darkelf_worker+x"));
  EXPECT_FALSE(smith_work_sound("figure_dwarf"));
  EXPECT_FALSE(smith_work_sound("figure_npc_goblin"));

  EXPECT_EQ(idle_special_sound("figure_npc_blade_weaver", 1), "idle_npc_bladeweaver");
  EXPECT_EQ(idle_special_sound("figure_npc_blade_weaver", 2), std::nullopt);
  EXPECT_EQ(idle_special_sound("figure_npc_blade_minion+x", 2), "idle_npc_blademinion");
  EXPECT_EQ(idle_special_sound("figure_npc_blade_principal", 1), "idle_npc_blademinion");
  EXPECT_EQ(idle_special_sound("figure_npc_blade_principal", 2), std::nullopt);

  EXPECT_EQ(ranged_release_sound("figure_hero_male"), "battle_fire_arrow");
  EXPECT_EQ(ranged_release_sound("figure_hero_female+cape"), "battle_fire_arrow");
  EXPECT_EQ(ranged_release_sound("figure_hero"), std::nullopt);
}

TEST(FigureAnim, WalkingClipByLifeGoodsAndStance) {
  MotionRecord walker;
  walker.job = 38;
  walker.life = {100, 0, 0, 0};

  const auto clip = [](MotionRecord r, bool standing = false) { return walking_clip(r, standing); };
  MotionRecord r = walker;
  r.life.lost = 75;  // 25 % left
  EXPECT_EQ(clip(r), ClipKind::Retreat);
  r.life.lost = 74;  // 26 %
  EXPECT_EQ(clip(r), ClipKind::Walk);
  r.goods = 1;
  EXPECT_EQ(clip(r), ClipKind::CarryFront);

  const std::pair<std::uint8_t, ClipKind::Tag> goods[] = {{0, ClipKind::Walk},        {3, ClipKind::CarryShoulder},
                                                          {11, ClipKind::CarryFish},  {18, ClipKind::CarryMagic},
                                                          {19, ClipKind::CarryMagic}, {2, ClipKind::CarryFront},
                                                          {255, ClipKind::CarryFront}};
  for (auto [g, tag] : goods) {
    r = walker;
    r.goods = g;
    EXPECT_EQ(clip(r), tag) << int{g};
  }

  // Running or at war: no carry clip, but retreat when hurt or when told to.
  r = walker;
  r.goods = 3;
  r.movement_flags = 0x20;
  EXPECT_EQ(clip(r), ClipKind::Run);
  r.movement_flags = 0x40;
  EXPECT_EQ(clip(r), ClipKind::War);
  r.state_flags = 0x2000;
  EXPECT_EQ(clip(r), ClipKind::Retreat);

  // Life without a maximum counts as low: base + bonus ≤ 0, or a maximum cut to 0.
  using rw_render::figure_motion::Life;
  for (Life life : {Life{10, -10, 0, 0}, Life{-5, 0, 0, 0}, Life{1, 0, 0, -100}, Life{0, 0, 0, 0}}) {
    r = walker;
    r.life = life;
    EXPECT_EQ(clip(r), ClipKind::Retreat) << life.base << " " << life.bonus << " " << int{life.percent};
  }
  r = walker;
  r.life = {50, 50, 150, 50};  // maximum 150, all of it lost
  EXPECT_EQ(clip(r), ClipKind::Retreat);
  r.life.lost = 111;  // 26 % of 150
  EXPECT_EQ(clip(r), ClipKind::Walk);

  // Not walking: standing, held by its state flags, or a job of another stance.
  EXPECT_EQ(clip(walker, true), ClipKind::None);
  for (std::uint32_t flags : {0x080u, 0x100u}) {
    r = walker;
    r.state_flags = flags;
    EXPECT_EQ(clip(r), ClipKind::None) << flags;
  }
  for (std::uint16_t job : {40, 7, 1, 5, 42}) {
    r = walker;
    r.job = job;
    EXPECT_EQ(clip(r), ClipKind::None) << job;
  }
  // A walking stance whose job shows no walking clip keeps that clip.
  r = walker;
  r.job = 144;
  EXPECT_EQ(clip(r), ClipKind::Idle);
  r.job = 69;
  EXPECT_EQ(clip(r), ClipKind::Walk);
}

TEST(FigureAnim, WalkingClipOfASimulationFigure) {
  rw_game::figure::Figure f;
  f.job.job = 38;
  f.job.job_flags = 0x20;
  f.stats[rw_game::figure::kLife] = {100, 0, 80, 0, 0};
  EXPECT_EQ(walking_clip(f, false), ClipKind::Retreat);
  f.stats[rw_game::figure::kLife].spent = 10;
  EXPECT_EQ(walking_clip(f, false), ClipKind::Run);
  f.job.job_flags = 0;
  f.good = 11;
  EXPECT_EQ(walking_clip(f, false), ClipKind::CarryFish);
  f.flags = rw_game::figure::flag::kWaiting;
  EXPECT_EQ(walking_clip(f, false), ClipKind::None);
}

TEST(FigureAnim, HeadingOfDirection) {
  const float steps[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (int d = 0; d < 8; ++d) EXPECT_EQ(heading_of_direction(static_cast<std::uint8_t>(d)), std::atan2(steps[d][1], steps[d][0])) << d;
  EXPECT_EQ(heading_of_direction(4), 3.14159274f);
  EXPECT_EQ(heading_of_direction(12), heading_of_direction(4));
  EXPECT_EQ(heading_of_direction(255), heading_of_direction(7));
}
