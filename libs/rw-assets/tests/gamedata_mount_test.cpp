#include "rw/assets/gamedata_mount.hpp"

#include <gtest/gtest.h>

#include "gamedata_fixture.hpp"
#include "rw/assets/gamedata.hpp"

namespace rw_assets::gamedata {
namespace {

using gdfx::bytes_of;
using gdfx::Scratch;

std::string text(const rw_core::Result<std::vector<std::uint8_t>>& r) {
  return r ? std::string(r->begin(), r->end()) : "<" + r.error().display() + ">";
}

std::string text(const std::optional<std::vector<std::uint8_t>>& b) {
  return b ? std::string(b->begin(), b->end()) : "<none>";
}

// base.elpak, two game archives (one with an upper-case extension) and two
// patch packages that hold the same members.
void write_install(const Scratch& dir) {
  dir.write("base.elpak", gdfx::package({{"data/a.txt", "base"}, {"data/b.txt", "base"}, {"data/c.txt", "base"}}));
  dir.write("pak/rw1.pak", gdfx::pak({{"Data", "A.txt", bytes_of("rw1")}, {"data", "b.txt", bytes_of("rw1")}}));
  dir.write("pak/RW2.PAK", gdfx::pak({{"data", "B.TXT", bytes_of("rw2")}}));
  dir.write("pak/readme.txt", "not an archive");
  dir.write("patches/p1.elpak", gdfx::package({{"data/c.txt", "p1"}, {"textures/x.ktx2", "p1"}}));
  dir.write("patches/p2.elpak", gdfx::package({{"data/c.txt", "p2"}, {"textures/x.ktx2", "p2"}}));
}

TEST(GamedataMount, InstallMountsBaseArchivesAndPatchesInOrder) {
  Scratch dir;
  write_install(dir);
  rw_io::vfs::Vfs vfs;
  EXPECT_EQ(mount_install_base(vfs, dir.path(), "").value(), (MountSummary{2, 2, true}));
  EXPECT_EQ(vfs.mounts().size(), 5u);
  EXPECT_EQ(text(vfs.read_virtual("data/a.txt")), "rw1");  // a game archive replaces the base package's file
  EXPECT_EQ(text(vfs.read_virtual("data/b.txt")), "rw2");  // archives mount in the game's order
  EXPECT_EQ(text(vfs.read_virtual("data/c.txt")), "p2");   // the later patch wins
  EXPECT_EQ(text(Sources::for_dir(dir.path()).read("textures/x.ktx2")), "p2");

  rw_io::vfs::Vfs unpatched;
  EXPECT_EQ(mount_install_unpatched(unpatched, dir.path(), "Game/").value(), (MountSummary{2, 0, true}));
  EXPECT_EQ(text(unpatched.read_virtual("game/data/c.txt")), "base");

  Scratch empty;
  rw_io::vfs::Vfs none;
  EXPECT_EQ(mount_install_base(none, empty.path(), "").value(), (MountSummary{0, 0, false}));
  EXPECT_TRUE(none.mounts().empty());
}

TEST(GamedataMount, CorruptPatchIsSkippedWithOneWarning) {
  Scratch dir;
  write_install(dir);
  dir.write("patches/p3.elpak", "this is not a package");
  rw_io::vfs::Vfs vfs;
  testing::internal::CaptureStderr();
  EXPECT_EQ(mount_install_base(vfs, dir.path(), "").value(), (MountSummary{2, 2, true}));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("gamedata: patch package unusable (")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(text(vfs.read_virtual("data/c.txt")), "p2");
  // The layers skip it the same way.
  testing::internal::CaptureStderr();
  EXPECT_EQ(text(Sources::for_dir(dir.path()).read("textures/x.ktx2")), "p2");
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(GamedataMount, BrokenBasePackageAndArchiveFail) {
  Scratch dir;
  dir.write("base.elpak", "junk");
  rw_io::vfs::Vfs vfs;
  auto r = mount_install_base(vfs, dir.path(), "");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().context().at(0).starts_with("pack: ")) << r.error().display();
  EXPECT_TRUE(vfs.mounts().empty());

  Scratch second;
  second.write("base.elpak", gdfx::package({{"a", "1"}}));
  second.write("pak/rw1.pak", "junk");
  rw_io::vfs::Vfs partial;
  EXPECT_FALSE(mount_install_base(partial, second.path(), "").ok());
  EXPECT_EQ(partial.mounts().size(), 1u);  // mounts made before the failure stay
}

TEST(GamedataMount, FolderOfAPackageMountsAtItsRoot) {
  Scratch dir;
  dir.write("audio.elpak", gdfx::package({{"audio/theme.ogg", "t"}, {"audio/sub/a.ogg", "a"}, {"other/x", "x"}}));
  dir.write("empty/audio.elpak", gdfx::package({{"music/theme.ogg", "t"}}));
  rw_io::vfs::Vfs vfs;
  auto id = mount_folder_pack(vfs, dir.path(), "audio", "").value();
  ASSERT_TRUE(id);
  EXPECT_EQ(vfs.keys(), (std::vector<std::string>{"sub/a.ogg", "theme.ogg"}));
  EXPECT_EQ(text(vfs.read_virtual("Theme.ogg")), "t");
  EXPECT_EQ(mount_archive_folder(vfs, dir / "audio.elpak", "Audio", "snd").value(), std::optional(*id + 1));
  EXPECT_EQ(text(vfs.read_virtual("snd/sub/a.ogg")), "a");

  EXPECT_EQ(mount_folder_pack(vfs, dir / "empty", "audio", "").value(), std::nullopt);
  EXPECT_EQ(mount_folder_pack(vfs, dir / "missing", "audio", "").value(), std::nullopt);
  EXPECT_EQ(mount_root_pack(vfs, dir / "missing.elpak", "").value(), std::nullopt);
  EXPECT_EQ(vfs.mounts().size(), 2u);
  dir.write("bad.elpak", "junk");
  EXPECT_FALSE(mount_archive_folder(vfs, dir / "bad.elpak", "audio", "").ok());
  EXPECT_FALSE(mount_root_pack(vfs, dir / "bad.elpak", "").ok());

  EXPECT_TRUE(mount_root_pack(vfs, dir / "audio.elpak", "").value());
  EXPECT_EQ(text(vfs.read_virtual("other/x")), "x");
  const auto& src = vfs.mounts().back();
  EXPECT_EQ(src.path, dir / "audio.elpak");
}

TEST(GamedataMount, FolderPackSourceListsAndReadsWithoutItsStrip) {
  Scratch dir;
  auto archive = rw_pack::Archive::open(dir.write("a.elpak", gdfx::package({{"audio/x.ogg", "x"}, {"b", "b"}}))).value();
  FolderPackSource s(std::move(archive), "audio/");
  ASSERT_EQ(s.entries().size(), 1u);
  EXPECT_EQ(s.entries()[0].name, "x.ogg");
  EXPECT_EQ(s.entries()[0].size, 1u);
  EXPECT_EQ(text(s.read("x.ogg")), "x");
  EXPECT_FALSE(s.read("b").ok());
  EXPECT_EQ(s.describe(), "FolderPackSource { archive: Archive { source: \"" + (dir / "a.elpak").string() +
                              "\", entries: 2, len: " + std::to_string(s.archive().file_len()) +
                              " }, strip: \"audio/\" }");
}

TEST(GamedataMount, BasePackNames) {
  Scratch dir;
  EXPECT_TRUE(base_pack_names(dir.path()).empty());
  dir.write("base.elpak", gdfx::package({{"b/x", "1"}, {"a", "2"}}));
  EXPECT_EQ(base_pack_names(dir.path()), (std::vector<std::string>{"a", "b/x"}));
  EXPECT_EQ(videos_pack_path(dir.path()), dir / "videos.elpak");
}

}  // namespace
}  // namespace rw_assets::gamedata
