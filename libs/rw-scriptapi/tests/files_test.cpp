#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gamedata_fixture.hpp"
#include "rw/scriptapi/files.hpp"

namespace rw_scriptapi {
namespace {

namespace fs = std::filesystem;
using Folder = gdfx::Scratch;

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// An install with a game archive and loose scripts at its root, a mod folder
// and an overlay.
struct Install {
  Folder root;
  Folder mod;
  Folder overlay;

  Install() {
    root.write("pak/rw1.pak", gdfx::pak({{"Script\\P1", "N1.lua", gdfx::bytes_of("base n1")},
                                         {"script\\p1", "n4.lua", gdfx::bytes_of("base n4")}}));
    root.write("script/shared.lua", "base shared");
    mod.write("script/p1/n1.lua", "mod n1");
    mod.write("script/p1/n2.lua", "mod n2");
    mod.write("script/p1/sub/n3.lua", "mod n3");
    mod.write("script/p2/n1.lua", "mod p2");
    overlay.write("script/p1/n2.lua", "overlay n2");
  }

  ScriptFiles open(bool with_overlay = true) const {
    auto files = ScriptFiles::open_mounted(
        root.path(),
        [&](rw_io::vfs::Vfs& vfs) {
          if (!vfs.add_directory("script", mod.path() / "script")) throw std::runtime_error("mod mount");
        },
        with_overlay ? std::optional<fs::path>(overlay.path()) : std::nullopt);
    if (!files) throw std::runtime_error(files.error().display());
    return std::move(files).value();
  }
};

TEST(ScriptFiles, ModOverBaseOverlayOverMod) {
  const Install install;
  const ScriptFiles files = install.open();
  EXPECT_EQ(text(files.read("script/p1/n1.lua")), "mod n1");
  EXPECT_TRUE(files.base_exists("script/p1/n1.lua"));
  EXPECT_TRUE(files.exists("script/p1/n2.lua"));
  EXPECT_FALSE(files.base_exists("script/p1/n2.lua"));
  EXPECT_EQ(text(files.read("script/p1/n2.lua")), "overlay n2");
  EXPECT_EQ(text(files.read("script/shared.lua")), "base shared");  // loose fallback
  EXPECT_EQ(text(files.read("script/none.lua")), "<none>");
  EXPECT_FALSE(files.exists("script/none.lua"));
  EXPECT_FALSE(files.base_exists("script/none.lua"));
}

TEST(ScriptFiles, BackslashesAndCapitals) {
  const Install install;
  install.root.write("Data/Loose.LUA", "loose");
  const ScriptFiles files = install.open();
  EXPECT_EQ(text(files.read("SCRIPT\\P1\\Sub\\N3.lua")), "mod n3");
  EXPECT_TRUE(files.exists("Script\\P2\\N1.LUA"));
  // Loose install files: exists keeps the letter case, base_exists lowers it.
  EXPECT_TRUE(files.exists("Data\\Loose.LUA"));
  EXPECT_FALSE(files.exists("data/loose.lua"));
  EXPECT_FALSE(files.base_exists("Data/Loose.LUA"));
  install.root.write("data/loose.lua", "lower");
  EXPECT_TRUE(files.base_exists("Data/Loose.LUA"));
}

TEST(ScriptFiles, ListsKeysUnderAPrefixInOrder) {
  const Install install;
  const ScriptFiles files = install.open();
  EXPECT_EQ(files.list("Script\\P1\\"), (std::vector<std::string>{"script/p1/n1.lua", "script/p1/n2.lua",
                                                                    "script/p1/n4.lua", "script/p1/sub/n3.lua"}));
  EXPECT_TRUE(files.list("script/p9/").empty());
}

TEST(ScriptFiles, BaseOnlyFileSystemHasNoFurtherMounts) {
  const Install install;
  auto files = ScriptFiles::open_overlaid(install.root.path(), std::nullopt);
  ASSERT_TRUE(files) << files.error().display();
  EXPECT_EQ(text(files->read("script/p1/n1.lua")), "base n1");
  EXPECT_FALSE(files->exists("script/p1/n2.lua"));
  EXPECT_EQ(files->list(""), (std::vector<std::string>{"script/p1/n1.lua", "script/p1/n4.lua"}));
  EXPECT_EQ(files->base_keys, (std::set<std::string>{"script/p1/n1.lua", "script/p1/n4.lua"}));
}

TEST(ScriptFiles, LooseFallbackStaysInsideTheInstall) {
  const Install install;
  const Folder outside;
  const fs::path secret = outside.write("secret.lua", "secret");
  // A file beside the install folder, reachable by climbing one level.
  const fs::path beside = install.root.path().parent_path() / (install.root.path().filename().string() + "-x.lua");
  std::ofstream(beside) << "beside";
  const std::string climb_one = "../" + beside.filename().string();
  const std::string climb_two = "a/../../" + beside.filename().string();
  const ScriptFiles files = install.open();

  for (const std::string& path : {climb_one, climb_two, secret.string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files.read(path), std::nullopt);
    EXPECT_FALSE(files.exists(path));
    EXPECT_FALSE(files.base_exists(path));
  }
  EXPECT_EQ(text(files.read("script/../script/shared.lua")), "base shared");
  fs::remove(beside);
}

// A package of `count` members, enough to fill the key index.
class FullPackage final : public rw_io::vfs::PackageSource {
 public:
  explicit FullPackage(std::size_t count) : count_(count) {}
  std::string describe() const override { return "full"; }
  std::vector<Member> entries() const override {
    std::vector<Member> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) out.push_back({"k" + std::to_string(i), 1});
    return out;
  }
  rw_io::Result<std::vector<std::uint8_t>> read(std::string_view) const override {
    return std::vector<std::uint8_t>{};
  }

 private:
  std::size_t count_;
};

TEST(ScriptFiles, OpeningFailuresNameWhatFailed) {
  const Install install;
  install.root.write("base.elpak", "not a package");
  auto broken = ScriptFiles::open_overlaid(install.root.path(), std::nullopt);
  ASSERT_FALSE(broken);
  ASSERT_EQ(broken.error().context().size(), 1u);
  EXPECT_TRUE(broken.error().context()[0].starts_with("cannot mount " + install.root.path().string() + ": rw error"))
      << broken.error().context()[0];

  // Further mounts that fill the key index leave no room for the overlay.
  const Install good;
  auto overlay = ScriptFiles::open_mounted(
      good.root.path(),
      [](rw_io::vfs::Vfs& vfs) {
        const std::size_t room = rw_io::vfs::kMaxKeys - vfs.keys().size();
        ASSERT_TRUE(vfs.add_package("", "full.pkg", std::make_shared<FullPackage>(room)));
      },
      good.overlay.path());
  ASSERT_FALSE(overlay);
  EXPECT_TRUE(overlay.error().context()[0].starts_with("cannot mount the campaign overlay " +
                                                       good.overlay.path().string() + ": Error { kind: Limit"))
      << overlay.error().context()[0];
}

TEST(ScriptFiles, TextReadingMapsEachByteToItsCharacter) {
  const std::vector<std::uint8_t> bytes = {'a', 0xE9, 0x80, 0xFF};
  EXPECT_EQ(latin1_text(bytes), "a\u00e9\u0080\u00ff");
  EXPECT_EQ(latin1_text({}), "");
}

}  // namespace
}  // namespace rw_scriptapi
