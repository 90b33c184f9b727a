#include "rw/render/environment/swing_kind.hpp"

#include <gtest/gtest.h>

using rw_render::SwingKind;

TEST(SwingKind, FamilyFromNameWords) {
  const std::pair<const char*, SwingKind::Value> cases[] = {
      {"", SwingKind::Plant},
      {"OAKTREE", SwingKind::Broadleaf},
      {"campfire", SwingKind::Conifer},  // "fir" inside another word
      {"helmet", SwingKind::Broadleaf},  // "elm"
      {"catalog", SwingKind::Bare},      // "log"
      {"treecut", SwingKind::Bare},      // the bare words come before "tree"
      {"tree fern", SwingKind::Plant},   // plants before trees
      {"pine bush", SwingKind::Conifer}, // conifers before plants
      {"dead_oak", SwingKind::Bare},
      {"Birch_Tree01", SwingKind::Broadleaf},
      {"palmtree", SwingKind::Broadleaf},
      {"lenya_field", SwingKind::Plant},
      {"rock", SwingKind::Plant},
      {"\xC3\x96LTREE", SwingKind::Broadleaf},  // other bytes are kept as they are
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(SwingKind::of_name(name), kind) << name;
}
