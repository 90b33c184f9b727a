#include "rw/render/figures/walk_cycles.hpp"

#include <gtest/gtest.h>

using namespace rw_render::walk_cycles;
using rw_render::figure_anim::ClipKind;

TEST(WalkCycles, RatesByKind) {
  EXPECT_EQ(walk_cycle("figure_orc", ClipKind::War), 2.2f);
  EXPECT_EQ(walk_cycle("figure_orc", ClipKind::CarryFish), 1.4f);
  EXPECT_EQ(walk_cycle("figure_orc", ClipKind::Idle), 1.3f);
  EXPECT_EQ(walk_cycle("figure_orc", ClipKind::CarryFront), 1.1f);

  struct Case {
    std::string_view animset;
    WalkCycles want;  // walk, run, war, retreat, shoulder, front, magic
  };
  const Case cases[] = {
      {"figure_elf", {1, 3, 3, 1, 1.2f, 1, 1}},
      {"figure_darkelf_worker", {0.8f, 2, 2, 0.8f, 1.4f, 0.7f, 0.7f}},
      {"figure_troll", {1.1f, 2.2f, 2.2f, 1.1f, 1.1f, 1.1f, 1.4f}},
      {"figure_npc_goblin", {1.05f, 1.2f, 2, 0.7f, 1.4f, 1.4f, 1.4f}},
      {"figure_npc_gargoyle_normal", {3, 2.7f, 2.5f, 3, 1.4f, 1.4f, 1.4f}},
      {"figure_animal_wildboar_normal", {1, 2, 2, 1, 1.4f, 1.4f, 1.4f}},
      {"wing_test", {0.6f, 1.4f, 1.4f, 1.4f, 1.4f, 1.4f, 1.4f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cycles_for(c.animset), c.want) << c.animset;
    EXPECT_EQ(walk_cycle(c.animset, ClipKind::Walk), c.want.walk);
    EXPECT_EQ(walk_cycle(c.animset, ClipKind::Run), c.want.run);
    EXPECT_EQ(walk_cycle(c.animset, ClipKind::War), c.want.war);
    EXPECT_EQ(walk_cycle(c.animset, ClipKind::Retreat), c.want.retreat);
    EXPECT_EQ(walk_cycle(c.animset, ClipKind::CarryShoulder), c.want.carry_shoulder);
    EXPECT_EQ(walk_cycle(c.animset, ClipKind::CarryFront), c.want.carry_front);
    EXPECT_EQ(walk_cycle(c.animset, ClipKind::CarryMagic), c.want.carry_magic);
    EXPECT_EQ(walk_cycle(c.animset, ClipKind::work(26)), c.want.walk);
  }
}

TEST(WalkCycles, NormalFormAndDefaults) {
  EXPECT_EQ(cycles_for("figure_npc_spectre"), std::nullopt);
  EXPECT_EQ(walk_cycle("figure_npc_spectre", ClipKind::Walk), 1.0f);
  EXPECT_EQ(walk_cycle("figure_npc_spectre", ClipKind::Retreat), 0.8f);
  EXPECT_EQ(walk_cycle("figure_npc_gargoyle", ClipKind::Walk), 3.0f);
  // A row of its own comes before the "_normal" one.
  EXPECT_EQ(walk_cycle("figure_npc_gargoyle_sitting", ClipKind::Walk), 1.3f);

  for (std::string_view none : {"figure_unknown", "figure_elf+x", "FIGURE_ORC", "", "figure_orc_normal_normal",
                                "a_name_far_longer_than_any_animation_set_name_in_the_table"}) {
    EXPECT_EQ(cycles_for(none), std::nullopt) << none;
    EXPECT_EQ(walk_cycle(none, ClipKind::Run), 2.7f) << none;
    EXPECT_EQ(walk_cycle(none, ClipKind::War), 2.7f);
    EXPECT_EQ(walk_cycle(none, ClipKind::CarryFront), 1.4f);
    EXPECT_EQ(walk_cycle(none, ClipKind::CarryFish), 1.4f);
    EXPECT_EQ(walk_cycle(none, ClipKind::Retreat), 1.4f);
    EXPECT_EQ(walk_cycle(none, ClipKind::Walk), 1.3f);
    EXPECT_EQ(walk_cycle(none, ClipKind::Idle), 1.3f);
  }
}
