#include "rw/mod/modfiles.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace rw_mod {
namespace {

using test::bytes_of;
using test::Scratch;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(ModFiles, PackagePathsByExtension) {
  for (const char* p : {"mods/better-ai.ELPAK", "x.elpak", "a.b.ElPaK"}) EXPECT_TRUE(ModFiles::is_package_path(p)) << p;
  for (const char* p : {"mods/better-ai.elpak.bak", "mods/.elpak", "x.elpa", "x"}) EXPECT_FALSE(ModFiles::is_package_path(p)) << p;
}

// The same small mod as a folder and as a package built from it.
struct BothForms {
  Scratch dir;
  fs::path folder;
  fs::path pkg;
  BothForms() {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"rwmod.json", R"({"id": "m"})"}, {"data/units.json", "u"}, {"data/sub/x.json", "x"},
        {"B.txt", "b"}, {"c.txt", "c"}, {"script/a.lua", "a"}, {"script/sub/b.Lua", "b"}, {"a-b", "1"}, {"a/b", "2"}};
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
    for (const auto& [name, text] : files) {
      dir.write("m/" + name, text);
      members.emplace_back(name, bytes_of(text));
    }
    folder = dir / "m";
    pkg = dir.write("m.elpak", *package::build("m", "1", std::nullopt, members));
  }
};

TEST(ModFiles, FolderAndPackageAgree) {
  BothForms both;
  auto f = ModFiles::open(both.folder);
  auto p = ModFiles::open(both.pkg);
  ASSERT_TRUE(f.ok() && p.ok());
  EXPECT_FALSE(f->is_package());
  EXPECT_TRUE(p->is_package());
  EXPECT_EQ((*f->manifest())->id, "m");
  EXPECT_EQ((*p->manifest())->id, "m");

  auto fh = f->hash();
  auto ph = p->hash();
  ASSERT_TRUE(fh.ok() && ph.ok()) << (fh.ok() ? ph.error() : fh.error());
  EXPECT_EQ(fh->hash, ph->hash);
  EXPECT_EQ(fh->hash, (*package::open_with_cache(both.pkg))->index.stream);
  EXPECT_EQ(fh->files, 9u);
  EXPECT_EQ(fh->bytes, ph->bytes);

  for (const ModFiles* m : {&*f, &*p}) {
    EXPECT_EQ(*m->list_dir("data/"), (Strings{"units.json"}));
    EXPECT_EQ(m->files_under("script", ".LUA"), (Strings{"script/a.lua", "script/sub/b.Lua"}));
    const Strings all = m->all_files();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_LT(std::find(all.begin(), all.end(), "B.txt"), std::find(all.begin(), all.end(), "c.txt"));
    EXPECT_EQ(*m->read_limited("data/units.json", 1), std::optional(bytes_of("u")));
    for (const char* absent : {"data/../x", "", "/", "missing.txt", "data", "/../rwmod.json", "data\\..\\x"}) {
      auto r = m->read_limited(absent, 100);
      ASSERT_TRUE(r.ok()) << absent;
      EXPECT_FALSE(*r) << absent;
    }
  }
  // Package names are matched without case; the root lists nothing there.
  EXPECT_EQ(*p->read_limited("Data/Units.json", 1), std::optional(bytes_of("u")));
  EXPECT_EQ(*p->list_dir("DATA"), (Strings{"units.json"}));
  EXPECT_TRUE(p->list_dir("")->empty());
  EXPECT_EQ(f->list_dir("")->size(), 4u);
  EXPECT_EQ(*f->read_limited("/data//units.json", 1), std::optional(bytes_of("u")));
  EXPECT_EQ(*f->read_limited("data\\units.json", 1), std::optional(bytes_of("u")));
  EXPECT_EQ(p->read_limited("data/units.json", 0).error(),
            "data/units.json is 1 bytes in " + both.pkg.string() + "; the maximum is 0");
}

TEST(ModFiles, FolderReadsUpToTheLimit) {
  Scratch dir;
  dir.write("f.bin", std::string(10, 'x'));
  auto m = ModFiles::folder(dir.root());
  EXPECT_EQ((*m.read_limited("f.bin", 10))->size(), 10u);
  EXPECT_EQ(m.read_limited("f.bin", 9).error(), (dir / "f.bin").string() + " is 10 bytes; the maximum is 9");
  // A file outside the mod folder is never reached through "..".
  dir.write("outside.txt", "secret");
  auto inner = ModFiles::folder(dir.mkdir("mod"));
  EXPECT_FALSE(*inner.read_limited("../outside.txt", 100));
}

// A folder mod is read as its hash sees it: a file link and a folder link
// inside it are refused by name, and listings leave them out.
TEST(ModFiles, FolderReadsRefuseSymbolicLinks) {
  Scratch dir;
  dir.write("outside/secret.json", "s");
  dir.write("outside/data/units.json", "u");
  dir.write("m/rwmod.json", R"({"id": "m"})");
  dir.write("m/data/own.json", "o");
  const auto unlinked = ModFiles::folder(dir / "m").hash();
  ASSERT_TRUE(unlinked.ok());
  fs::create_symlink(dir / "outside/secret.json", dir / "m/data/linked.json");
  fs::create_symlink(dir / "outside/data", dir / "m/more");
  const auto m = ModFiles::folder(dir / "m");
  const auto refused = [](const fs::path& link) {
    return link.string() + " is a symbolic link; a mod folder is read without following links";
  };
  struct Case {
    const char* path;
    fs::path link;
  };
  for (const Case& c : {Case{"data/linked.json", dir / "m/data/linked.json"}, Case{"more/units.json", dir / "m/more"},
                        Case{"./more//units.json", dir / "m/more"}}) {
    const auto r = m.read_limited(c.path, 100);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error(), refused(c.link)) << c.path;
  }
  EXPECT_EQ(m.list_dir("more").error(), refused(dir / "m/more"));
  EXPECT_EQ(*m.list_dir("data"), Strings{"own.json"});
  EXPECT_EQ(m.all_files(), (Strings{"data/own.json", "rwmod.json"}));
  EXPECT_TRUE(m.files_under("more", ".json").empty());
  EXPECT_EQ(*m.read_limited("data/own.json", 100), std::optional(bytes_of("o")));
  // What is read is what is hashed: the links change nothing there.
  EXPECT_EQ(m.hash()->hash, unlinked->hash);

  // A manifest that is a link is refused too.
  dir.write("n/data/x.json", "x");
  fs::create_symlink(dir / "m/rwmod.json", dir / "n/rwmod.json");
  EXPECT_EQ(ModFiles::folder(dir / "n").manifest().error(), refused(dir / "n/rwmod.json"));
  // The mod folder itself may be a link: it is read and hashed through it.
  fs::create_symlink(dir / "m", dir / "alias");
  const auto alias = ModFiles::folder(dir / "alias");
  EXPECT_EQ((*alias.manifest())->id, "m");
  EXPECT_EQ(alias.hash()->hash, unlinked->hash);
}

TEST(ModFiles, WalkStopsBelowSevenLevels) {
  Scratch dir;
  dir.write("1/2/3/4/5/6/7/seven.txt", "7");
  dir.write("1/2/3/4/5/6/7/8/eight.txt", "8");
  const Strings all = ModFiles::folder(dir.root()).all_files();
  EXPECT_EQ(all, (Strings{"1/2/3/4/5/6/7/seven.txt"}));
}

TEST(ModFiles, EmptyPackageHash) {
  Scratch dir;
  // A package whose index records no stream line and lists only the manifest.
  const std::string manifest = R"({"id": "m"})";
  const auto path = dir.write("e.elpak", test::raw_package({{"CONTENTS.txt", test::index_for("m", {{"rwmod.json", manifest}})},
                                                            {"rwmod.json", manifest}}));
  auto h = ModFiles::open(path)->hash();
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->files, 1u);
  EXPECT_EQ(h->hash, test::fnv_hex(std::string("rwmod.json") + std::string(1, '\0') + std::string(1, '\x0b') +
                                   std::string(7, '\0') + manifest));
}

}  // namespace
}  // namespace rw_mod
