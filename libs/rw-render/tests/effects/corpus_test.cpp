// The retail effect scripts load without a problem of their own. Needs
// RUNEWARDEN_CORPUS (a retail install).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "effects/support.hpp"
#include "rw/assets/gamedata_mount.hpp"
#include "rw/io/vfs.hpp"

namespace rw_render::effects {
namespace {

namespace fs = std::filesystem;

TEST(EffectCorpus, RetailScriptsLoadWithoutScriptProblems) {
  const char* root = std::getenv("RUNEWARDEN_CORPUS");
  if (!root || !*root) GTEST_SKIP() << "RUNEWARDEN_CORPUS is not set";
  rw_io::vfs::Vfs vfs;
  const auto mounted = rw_assets::gamedata::mount_install_base(vfs, root, "");
  ASSERT_TRUE(mounted.ok()) << mounted.error().display();
  // The install's archives first, then loose files under the install.
  const FileReader reader = [&](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
    if (auto bytes = vfs.read_virtual(path); bytes.ok()) return std::move(bytes).value();
    std::ifstream in(fs::path(root) / fs::path(std::string(path)), std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  auto lib = EffectLibrary::load(reader);
  ASSERT_TRUE(lib.ok()) << lib.error().display();
  for (const std::string& p : testing::script_problems(*lib)) ADD_FAILURE() << p;
  RecordProperty("objects", static_cast<int>(lib->objects.size()));
  RecordProperty("problems", static_cast<int>(lib->problems.size()));
}

}  // namespace
}  // namespace rw_render::effects
