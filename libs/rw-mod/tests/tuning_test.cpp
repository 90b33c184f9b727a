#include "rw/mod/tuning.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace rw_mod {
namespace {

using test::Scratch;

TEST(TuningFiles, OneRecordPerPlannedMod) {
  Scratch root;
  root.write("a/tuning.conf", "[camera]\n");
  root.mkdir("b");
  root.write("c/tuning.conf", std::string(262'145, '#'));
  root.write("mods.json", R"({"mods": [{"id": "a", "path": "a"}, {"id": "b", "path": "b"}, {"id": "c", "path": "c"}]})");
  const auto outcome = LoadPlan::build(root.root());
  const auto files = tuning::files(std::get<LoadPlan>(outcome));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(std::get<std::string>(files[0].content), "[camera]\n");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(files[1].content));
  const auto* failed = std::get_if<rw_config::ModTuningFile::Failed>(&files[2].content);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error, (root / "c/tuning.conf").string() + " is 262145 bytes; the maximum is 262144");
  const auto layers = tuning::layers(std::get<LoadPlan>(outcome));
  ASSERT_EQ(layers.problems.size(), 1u);
  EXPECT_EQ(layers.problems[0], "mod \"c\": " + failed->error + " (ignored)");
}

}  // namespace
}  // namespace rw_mod
