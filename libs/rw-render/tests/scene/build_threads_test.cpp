#include "rw/render/scene/build_threads.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

using rw_render::live::scene_build_threads;
using rw_render::live::scene_build_threads_of;

TEST(SceneBuildThreads, SettingIsClampedElseCoresCappedAtSix) {
  EXPECT_EQ(scene_build_threads_of(0, 8), 1u);
  EXPECT_EQ(scene_build_threads_of(20, 8), 16u);
  EXPECT_EQ(scene_build_threads_of(3, 8), 3u);
  EXPECT_EQ(scene_build_threads_of(std::nullopt, 12), 6u);
  EXPECT_EQ(scene_build_threads_of(std::nullopt, 4), 4u);
  EXPECT_EQ(scene_build_threads_of(std::nullopt, 0), 1u);
}

TEST(SceneBuildThreads, ReadsTheVariable) {
  const struct {
    const char* text;
    std::size_t want;
  } cases[] = {{" 8 ", 8}, {"+3", 3}, {"0", 1}, {"20", 16}};
  for (const auto& c : cases) {
    ::setenv("EMBERLANE_SCENE_THREADS", c.text, 1);
    EXPECT_EQ(scene_build_threads(), c.want) << c.text;
  }
  const std::size_t fallback = scene_build_threads_of(std::nullopt, std::thread::hardware_concurrency());
  for (const char* text : {"-2", "", "many"}) {
    ::setenv("EMBERLANE_SCENE_THREADS", text, 1);
    EXPECT_EQ(scene_build_threads(), fallback) << text;
  }
  ::unsetenv("EMBERLANE_SCENE_THREADS");
  EXPECT_EQ(scene_build_threads(), fallback);
}
