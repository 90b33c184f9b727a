#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "fs_fixture.hpp"
#include "pak_fixture.hpp"
#include "rw/core/text.hpp"
#include "rw/io/file.hpp"
#include "rw/io/vfs.hpp"

namespace fs = std::filesystem;
namespace vfs = rw_io::vfs;
using pak_fixture::Bytes;
using rw_core::ErrorKind;

namespace {

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

const Bytes kZlib = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};  // the zlib stream of no bytes

// A package held in memory, as the package readers of the system provide one.
class MemoryPackage final : public vfs::PackageSource {
 public:
  explicit MemoryPackage(std::vector<std::pair<std::string, std::string>> members) : members_(std::move(members)) {}
  std::string describe() const override { return "MemoryPackage"; }
  std::vector<Member> entries() const override {
    std::vector<Member> out;
    for (const auto& [name, data] : members_) out.push_back({name, data.size()});
    return out;
  }
  rw_core::Result<Bytes> read(std::string_view name) const override {
    for (const auto& [n, data] : members_) {
      if (n == name) return bytes_of(data);
    }
    return rw_core::Error(ErrorKind::Io, rw_core::cat("memory package: no ", name));
  }

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

std::shared_ptr<MemoryPackage> package_of(std::size_t count, std::string_view stem) {
  std::vector<std::pair<std::string, std::string>> members;
  members.reserve(count);
  for (std::size_t i = 0; i < count; ++i) members.emplace_back(std::string(stem) + std::to_string(i), "x");
  return std::make_shared<MemoryPackage>(std::move(members));
}

// Records the reads it is asked for and answers with a marker.
class RecordingReader final : public vfs::ArchiveReader {
 public:
  rw_core::Result<Bytes> read(const fs::path& archive, std::uint64_t offset, std::uint32_t size) const override {
    std::lock_guard g(lock_);
    calls.push_back(rw_core::cat(archive.filename().string(), "@", offset, "+", size));
    return bytes_of("marker");
  }
  mutable std::vector<std::string> calls;

 private:
  mutable std::mutex lock_;
};

fs::path write_pak(const TempDir& dir, const std::string& name, const std::vector<pak_fixture::Member>& members,
                   std::optional<std::uint32_t> index_length = std::nullopt) {
  Bytes b = pak_fixture::build(members, index_length);
  fs::path p = dir.path() / name;
  EXPECT_TRUE(rw_io::write_file_atomic(p, b).ok());
  return p;
}

}  // namespace

TEST(Vfs, NormaliseAndJoin) {
  const std::vector<std::pair<std::string_view, std::string_view>> normal = {
      {"Data\\Textures\\A.DDS", "data/textures/a.dds"}, {"./a//b/", "a/b"}, {"a/../B", "a/../b"},
      {"", ""}, {"/", ""}, {".", ""}, {"\\x\\.\\Y.", "x/y."}, {"\xC3\x9C" "BER", "\xC3\x9C" "ber"},
  };
  for (const auto& [in, want] : normal) EXPECT_EQ(vfs::normalise(in), want) << in;
  EXPECT_EQ(vfs::join_key("", "Data\\X.txt"), "data/x.txt");
  EXPECT_EQ(vfs::join_key("mods", ""), "mods");
  EXPECT_EQ(vfs::join_key("mods", "./A"), "mods/a");
}

TEST(Vfs, FolderMountIndexesRegularFilesSevenFoldersDeep) {
  TempDir root;
  root.write("Readme.TXT", "upper");
  root.write("readme.txt", "lower");
  root.write("1/2/3/4/5/6/7/seven.dat", "7");
  root.write("1/2/3/4/5/6/7/8/eight.dat", "8");
  root.write("Sub/Data.BIN", "bin");
  fs::create_symlink(root.path() / "Sub/Data.BIN", root.path() / "file-link");
  fs::create_symlink(root.path() / "Sub", root.path() / "folder-link");

  vfs::Vfs v;
  auto id = v.add_directory("Mods\\Base\\", root.path());
  ASSERT_TRUE(id.ok()) << id.error().display();
  EXPECT_EQ(*id, 1u);
  EXPECT_EQ(v.keys(), (std::vector<std::string>{"mods/base/1/2/3/4/5/6/7/seven.dat", "mods/base/readme.txt",
                                                "mods/base/sub/data.bin"}));
  // Upper case sorts first by bytes, so Readme.TXT serves the shared key.
  EXPECT_EQ(text(v.read_virtual("MODS/base\\README.txt").value()), "upper");
  EXPECT_EQ(text(v.read_virtual("mods/base/sub/data.bin").value()), "bin");
  EXPECT_EQ(v.resolve_probe("mods/base/sub/data.bin"),
            (vfs::Resolved{"mods/base/sub/data.bin", std::nullopt, 1, false}));
  ASSERT_EQ(v.mounts().size(), 1u);
  EXPECT_EQ(v.mounts()[0].kind, vfs::MountKind::Folder);
  EXPECT_EQ(v.mounts()[0].prefix, "mods/base");
  EXPECT_EQ(v.mounts()[0].keys.size(), 3u);  // the shadowed spelling is not listed twice

  // A file removed after mounting fails to read with the platform's reason.
  fs::remove(root.path() / "Sub/Data.BIN");
  auto gone = v.read_virtual("mods/base/sub/data.bin");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().context(), (std::vector<std::string>{"vfs: read " + (root.path() / "Sub/Data.BIN").string(),
                                                              "No such file or directory"}));
}

TEST(Vfs, LaterMountWinsAndEarlierKeepsItsKeys) {
  TempDir root;
  root.write("a.txt", "a");
  vfs::Vfs v;
  ASSERT_EQ(v.add_directory("", root.path()).value(), 1u);
  ASSERT_EQ(v.add_directory("", root.path()).value(), 2u);
  EXPECT_EQ(v.mounts()[0].keys, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(v.mounts()[1].keys, std::vector<std::string>{"a.txt"});
  ASSERT_NE(v.serving_mount("A.TXT"), nullptr);
  EXPECT_EQ(v.serving_mount("A.TXT")->id, 2u);
  EXPECT_EQ(v.serving_mount("b.txt"), nullptr);

  TempDir paks;
  fs::path a = write_pak(paks, "rw1.pak", {{"Data", "Shared.txt", bytes_of("from a")}, {"", "only-a", bytes_of("A")}});
  fs::path b = write_pak(paks, "rw2.pak", {{"data", "shared.TXT", bytes_of("from b")}});
  ASSERT_EQ(v.add_pak("", a).value(), 3u);
  ASSERT_EQ(v.add_pak("", b).value(), 4u);
  EXPECT_EQ(text(v.read_virtual("data/shared.txt").value()), "from b");
  EXPECT_EQ(text(v.read_virtual("only-a").value()), "A");
  EXPECT_EQ(v.mounts()[2].keys, (std::vector<std::string>{"data/shared.txt", "only-a"}));
  EXPECT_EQ(v.serving_mount("data\\shared.txt")->path, b);
}

TEST(Vfs, ArchiveMembersAreIndexedFromTheIndexRegion) {
  TempDir dir;
  const std::vector<pak_fixture::Member> members = {
      {"Data", "A.txt", bytes_of("first")},
      {"data", "a.TXT", bytes_of("second")},  // same key: the first in table order serves it
      {"Data", "Packed.bin", kZlib},
      {"", "empty", {}},
  };
  fs::path p = write_pak(dir, "rw1.pak", members);
  vfs::Vfs v;
  ASSERT_EQ(v.add_pak("Base", p).value(), 1u);
  EXPECT_EQ(v.keys(), (std::vector<std::string>{"base/data/a.txt", "base/data/packed.bin", "base/empty"}));
  EXPECT_EQ(text(v.read_virtual("base/data/a.txt").value()), "first");
  EXPECT_EQ(v.read_virtual("Base\\Data\\Packed.bin").value(), kZlib);  // stored bytes, not inflated
  EXPECT_TRUE(v.read_virtual("base/empty").value().empty());
  EXPECT_EQ(v.resolve_probe("base/empty")->size, std::nullopt);
  EXPECT_EQ(v.resolve_probe("base/data/a.txt")->size, 5u);

  // The reader is asked for the absolute span: data base + member offset.
  Bytes file = rw_io::read_file(p).value();
  std::uint64_t data_base = file.size() - (5 + 6 + kZlib.size());
  RecordingReader reader;
  EXPECT_EQ(text(v.read_virtual_with("base/data/packed.bin", reader).value()), "marker");
  EXPECT_EQ(reader.calls, std::vector<std::string>{rw_core::cat("rw1.pak@", data_base + 11, "+", kZlib.size())});
}

TEST(Vfs, CompressedFlagSeesOnlyTheBytesParsedAtMountTime) {
  TempDir dir;
  const std::vector<pak_fixture::Member> members = {{"", "packed.bin", kZlib}, {"", "plain.bin", bytes_of("xy")}};
  const std::size_t file_size = pak_fixture::build(members).size();
  const std::size_t names_end = file_size - kZlib.size() - 2;
  struct Case {
    std::uint32_t index_length;
    bool compressed;
  };
  // A sound index length covers the names only; 0 or past the end of the file
  // makes the first parse fail, and the whole file is parsed instead.
  const std::vector<Case> cases = {{static_cast<std::uint32_t>(names_end), false},
                                   {static_cast<std::uint32_t>(file_size), true},
                                   {0, true},
                                   {static_cast<std::uint32_t>(file_size + 1), true}};
  for (const auto& c : cases) {
    fs::path p = write_pak(dir, "rw.pak", members, c.index_length);
    vfs::Vfs v;
    ASSERT_TRUE(v.add_pak("", p).ok()) << c.index_length;
    EXPECT_EQ(v.resolve_probe("packed.bin")->compressed, c.compressed) << c.index_length;
    EXPECT_FALSE(v.resolve_probe("plain.bin")->compressed);
    EXPECT_EQ(v.read_virtual("packed.bin").value(), kZlib);
  }
}

TEST(Vfs, ArchiveMountFailuresLeaveTheVfsUnchanged) {
  TempDir dir;
  fs::path missing = dir.path() / "rw9.pak";
  fs::path bad = dir.path() / "bad.pak";
  Bytes truncated = pak_fixture::build({{"", "a", bytes_of("a")}});
  truncated.resize(100);  // entry table cut short
  ASSERT_TRUE(rw_io::write_file_atomic(bad, truncated).ok());

  vfs::Vfs v;
  auto m = v.add_pak("", missing);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().kind(), ErrorKind::Io);
  EXPECT_EQ(m.error().context(),
            (std::vector<std::string>{"vfs: read pak " + missing.string(), "No such file or directory"}));
  auto b = v.add_pak("", bad);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().kind(), ErrorKind::Parse);
  EXPECT_EQ(b.error().context(),
            (std::vector<std::string>{"vfs: parse pak " + bad.string(),
                                      "rw error [parse]: entry table overruns file: 1 entries need 108 bytes: "
                                      "file is 100 bytes"}));
  auto folder = v.add_pak("", dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(v.mounts().empty());
  EXPECT_TRUE(v.keys().empty());
  EXPECT_EQ(v.add_package("", "p", package_of(1, "k")).value(), 1u);  // no mount id was used up
}

TEST(Vfs, PackageMounts) {
  auto pkg = std::make_shared<MemoryPackage>(std::vector<std::pair<std::string, std::string>>{
      {"Textures/Stone.DDS", "stone"}, {"textures\\stone.dds", "second"}, {"empty.txt", ""}});
  vfs::Vfs v;
  ASSERT_EQ(v.add_package("hd", "/install/converted.elpak", pkg).value(), 1u);
  EXPECT_EQ(text(v.read_virtual("HD/textures/stone.dds").value()), "stone");
  EXPECT_EQ(v.resolve_probe("hd/textures/stone.dds"), (vfs::Resolved{"hd/textures/stone.dds", 5u, 1, false}));
  EXPECT_EQ(v.resolve_probe("hd/empty.txt")->size, std::nullopt);
  EXPECT_EQ(v.mounts()[0].kind, vfs::MountKind::Package);
  EXPECT_EQ(v.mounts()[0].path, "/install/converted.elpak");

  // The source's own failure comes back unchanged.
  class Failing final : public vfs::PackageSource {
   public:
    std::string describe() const override { return "Failing"; }
    std::vector<Member> entries() const override { return {{"Broken.bin", 3}}; }
    rw_core::Result<Bytes> read(std::string_view name) const override {
      return rw_core::Error(ErrorKind::Parse, rw_core::cat("pack: bad member ", name));
    }
  };
  ASSERT_TRUE(v.add_package("", "f", std::make_shared<Failing>()).ok());
  EXPECT_EQ(v.read_virtual("broken.bin").error(), rw_core::Error(ErrorKind::Parse, "pack: bad member Broken.bin"));

  // Moving keeps every key reachable (the index views the entries' keys).
  vfs::Vfs moved = std::move(v);
  EXPECT_EQ(text(moved.read_virtual("hd/textures/stone.dds").value()), "stone");
  EXPECT_TRUE(moved.resolve_probe("hd/empty.txt"));  // a key short enough to live inside its entry
  v = std::move(moved);

  auto none = v.read_virtual("No\\Such.File");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), rw_core::Error(ErrorKind::Io, "vfs: no entry for No\\Such.File"));
}

TEST(Vfs, IndexGrowsAcrossManyMountsAndKeepsEveryKey) {
  // Mount m places keys k{50m} .. k{50m+99}: half of them replace the
  // previous mount's keys, half are new, so the index grows many times
  // between lookups while keys are being replaced.
  vfs::Vfs v;
  constexpr std::size_t kMounts = 40;
  for (std::size_t m = 0; m < kMounts; ++m) {
    std::vector<std::pair<std::string, std::string>> members;
    for (std::size_t k = 50 * m; k < 50 * m + 100; ++k) members.emplace_back("K" + std::to_string(k), "x");
    ASSERT_EQ(v.add_package("", "p", std::make_shared<MemoryPackage>(std::move(members))).value(), m + 1);
  }
  EXPECT_EQ(v.keys().size(), 50 * kMounts + 50);
  for (std::size_t k = 0; k < 50 * kMounts + 50; ++k) {
    const auto found = v.resolve_probe("k" + std::to_string(k));
    ASSERT_TRUE(found) << k;
    EXPECT_EQ(found->key, "k" + std::to_string(k));
    EXPECT_EQ(found->mount, std::min<std::size_t>(k / 50 + 1, kMounts)) << k;  // the latest mount that names it
  }
  EXPECT_FALSE(v.resolve_probe("k" + std::to_string(50 * kMounts + 50)));
  EXPECT_FALSE(v.resolve_probe("k"));
}

TEST(Vfs, KeyCapRefusesWholeMountsOnly) {
  vfs::Vfs v;
  // One mount that alone exceeds the cap places nothing.
  auto over = v.add_package("", "big", package_of(vfs::kMaxKeys + 1, "k"));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), rw_core::Error(ErrorKind::Limit, "vfs: refusing to index more than 200000 entries"));
  EXPECT_TRUE(v.keys().empty());
  EXPECT_TRUE(v.mounts().empty());

  ASSERT_EQ(v.add_package("", "full", package_of(vfs::kMaxKeys - 1, "k")).value(), 1u);
  // Keys that only replace existing ones do not count.
  ASSERT_EQ(v.add_package("", "replace", package_of(10, "k")).value(), 2u);
  EXPECT_EQ(v.serving_mount("k3")->id, 2u);
  ASSERT_EQ(v.add_package("", "last", package_of(1, "fresh")).value(), 3u);

  auto refused = v.add_package("", "more", std::make_shared<MemoryPackage>(
                                                std::vector<std::pair<std::string, std::string>>{
                                                    {"k5", "replacing"}, {"new", "n"}}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), rw_core::Error(ErrorKind::Limit, "vfs: refusing to index more than 200000 entries"));
  EXPECT_EQ(v.mounts().size(), 3u);
  EXPECT_EQ(v.serving_mount("k5")->id, 2u);  // the refused mount replaced nothing
  EXPECT_FALSE(v.resolve_probe("new"));
  EXPECT_EQ(v.keys().size(), vfs::kMaxKeys);
  EXPECT_EQ(v.add_package("", "again", package_of(1, "k")).value(), 4u);
}

TEST(Vfs, DefaultArchiveReaderErrors) {
  TempDir dir;
  fs::path p = dir.path() / "rw1.pak";
  ASSERT_TRUE(rw_io::write_file_atomic(p, bytes_of("0123456789")).ok());
  vfs::FileArchiveReader reader;
  EXPECT_EQ(text(reader.read(p, 2, 3).value()), "234");
  EXPECT_EQ(reader.read(p, 5, 6).error().context(),
            (std::vector<std::string>{"vfs: read 6 bytes at 5 of " + p.string(), "unexpected end of file"}));
  EXPECT_EQ(reader.read(p, 0xFFFFFFFFFFFFFFFFull, 1).error().context()[0],
            "vfs: seek " + p.string() + " to 18446744073709551615");
  EXPECT_EQ(reader.read(dir.path() / "none.pak", 0, 1).error().context(),
            (std::vector<std::string>{"vfs: open " + (dir.path() / "none.pak").string(),
                                      "No such file or directory"}));
}

// The read audit is process-wide and decided once; this test relies on running
// in its own process, as ctest runs every test case.
TEST(Vfs, LookupsAreAudited) {
  TempDir dir;
  fs::path log = dir.path() / "audit.txt";
  ::setenv("EMBERLANE_READ_AUDIT", log.c_str(), 1);
  fs::path pak = write_pak(dir, "rw1.pak", {{"Data", "A.txt", bytes_of("a")}});
  vfs::Vfs v;
  ASSERT_TRUE(v.add_pak("", pak).ok());
  ASSERT_TRUE(v.add_package("", "/mods/", package_of(1, "m")).ok());

  EXPECT_TRUE(v.resolve("Data\\A.TXT"));
  EXPECT_TRUE(v.resolve_probe("data/missing.txt") == std::nullopt);  // probes are not recorded
  EXPECT_FALSE(v.read_virtual("Data/Missing.txt").ok());
  EXPECT_TRUE(v.read_virtual("M0").ok());
  v.audit("Lost/Key", true, 77);  // a mount id that matches no mount records a miss
  EXPECT_EQ(text(rw_io::read_file(log).value()),
            "HIT\tvfs\tdata/a.txt\trw1.pak\n"
            "MISS\tvfs\tdata/missing.txt\n"
            "HIT\tvfs\tm0\tmods\n"
            "MISS\tvfs\tlost/key\n");
}
