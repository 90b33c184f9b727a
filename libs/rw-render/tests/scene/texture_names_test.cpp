#include "rw/render/scene/texture_names.hpp"

#include <gtest/gtest.h>

using namespace rw_render::art;

TEST(TextureNames, StemRuleIsCaseSensitive) {
  EXPECT_EQ(texture_stem("rock.ktx2"), "rock");
  EXPECT_EQ(texture_stem("rock.dds"), "rock");
  EXPECT_EQ(texture_stem("rock.tga"), "rock");
  EXPECT_EQ(texture_stem("rock.DDS"), "rock.DDS");
  EXPECT_EQ(texture_stem("rock.png"), "rock.png");
  EXPECT_EQ(texture_stem(".dds"), "");
  EXPECT_EQ(texture_stem(".ktx2"), "");
  EXPECT_EQ(texture_stem("a.dds.tga"), "a.dds");
}

TEST(TextureNames, ProbeNamesRunFromTheStemDownTheLevels) {
  const auto names = texture_probe_names("tree.dds");
  EXPECT_EQ(names, texture_probe_names("tree"));
  EXPECT_EQ(names[0], "tree.ktx2");
  EXPECT_EQ(names[1], "tree.dds");
  EXPECT_EQ(names[2], "tree.tga");
  EXPECT_EQ(names[3], "tree_l12.tga");
  EXPECT_EQ(names[4], "tree_l12.dds");
  EXPECT_EQ(names[5], "tree_l11.tga");
  EXPECT_EQ(names[27], "tree_l0.tga");
  EXPECT_EQ(names[28], "tree_l0.dds");
  EXPECT_EQ(texture_probe_names("tree.DDS")[0], "tree.DDS.ktx2");
}

TEST(TextureNames, CompanionsAndPaths) {
  EXPECT_EQ(normal_map_name("wall.dds"), "wall_n");
  EXPECT_EQ(normal_map_name("wall"), "wall_n");
  EXPECT_EQ(shipped_path("wall.dds"), "texture/wall.dds");
  EXPECT_TRUE(has_separator("sub/wall.dds"));
  EXPECT_TRUE(has_separator("sub\\wall.dds"));
  EXPECT_FALSE(has_separator("wall.dds"));
}
