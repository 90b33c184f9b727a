#include "rw/mod/package.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/core/testkit/alloc_peak.hpp"
#include "rw/mod/modfiles.hpp"

namespace rw_mod {
namespace {

using test::bytes_of;
using test::index_for;
using test::raw_package;
using test::Scratch;

const std::string kHead = "emberlane.package.v2\nmod m\nversion 1\nmod set none\n";  // NOLINT

TEST(PackageIndex, ReadsLinesLeniently) {
  auto idx = package::parse_index(
      "emberlane.package.v2\r\nmod m\r\nversion 1.0\r\nmod set 0f3c2a9b7d1e4456 core,m\r\nfiles 2\r\n"
      "0123456789ABCDEF 12 maps/my map.map\r\n0123456789abcdef 0 a\r\njunk\r\nstream 5B1F0E9C3D2A7784 \r\n"
      "stream 0000000000000000\r\n");
  ASSERT_TRUE(idx.ok()) << idx.error();
  EXPECT_EQ(idx->mod_set, "0f3c2a9b7d1e4456");
  ASSERT_EQ(idx->files.size(), 2u);
  EXPECT_EQ(idx->files[0].rel, "maps/my map.map");
  EXPECT_EQ(idx->files[0].bytes, 12u);
  EXPECT_EQ(idx->stream, "5B1F0E9C3D2A7784");
  // A bad first stream line decides: no stream, the later one is ignored.
  auto bad = package::parse_index(kHead + "files 0\nstream xyz\nstream 0123456789abcdef\n");
  EXPECT_FALSE(bad->stream);
  EXPECT_EQ(package::parse_index(kHead + "files 0\n")->mod_set, std::nullopt);
  EXPECT_EQ(package::parse_index("emberlane.package.v2\nmod m\nversion 1\nmod set  x\nfiles 0")->mod_set, "");
}

TEST(PackageIndex, Problems) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "CONTENTS.txt does not carry the schema emberlane.package.v2"},
      {"emberlane.package.v2 \nmod m\n", "CONTENTS.txt does not carry the schema emberlane.package.v2"},
      {"emberlane.package.v2\nmod m\nversion 1\nmod set\nfiles 0\n", "CONTENTS.txt: expected a \"mod set\" line"},
      {"emberlane.package.v2\nmod m\n", "CONTENTS.txt: expected a \"version\" line"},
      {kHead + "files -1\n", "CONTENTS.txt: the file count is not a number"},
      {kHead + "files 50001\n", "CONTENTS.txt lists 50001 files; the maximum is 50000"},
      {kHead + "files 2\n0123456789abcdef 1 a\n", "CONTENTS.txt lists fewer files than it counts"},
      {kHead + "files 1\nzz 12 a.txt\n", "CONTENTS.txt: a file line is malformed: zz 12 a.txt"},
      {kHead + "files 1\n0123456789abcdef x a.txt\n", "CONTENTS.txt: a size is not a number: 0123456789abcdef x a.txt"},
      {kHead + "files 1\n0123456789abcdef 1 \n", "CONTENTS.txt: a file line is malformed: 0123456789abcdef 1 "},
      {kHead + "files 1\nnospace\n", "CONTENTS.txt: a size is not a number: nospace"},
  };
  for (const Case& c : cases) {
    auto idx = package::parse_index(c.text);
    ASSERT_FALSE(idx.ok()) << c.text;
    EXPECT_EQ(idx.error(), c.message);
  }
  // 50,000 files is the largest count accepted.
  std::string many = kHead + "files 50000\n";
  for (int i = 0; i < 50'000; ++i) many += "0123456789abcdef 1 f" + std::to_string(i) + "\n";
  EXPECT_TRUE(package::parse_index(many).ok());
}

TEST(PackageHashes, StreamOrderIsByParts) {
  EXPECT_EQ(package::stream_hash({}), "cbf29ce484222325");
  // a/b is hashed before a-b although "a-b" < "a/b" as plain text.
  const std::string expect = test::fnv_hex(std::string("a/b\0", 4) + std::string("\1\0\0\0\0\0\0\0", 8) + "1" +
                                           std::string("a-b\0", 4) + std::string("\1\0\0\0\0\0\0\0", 8) + "2");
  EXPECT_EQ(package::stream_hash({{"a-b", bytes_of("2")}, {"a/b", bytes_of("1")}}), expect);
}

TEST(PackageBuild, IndexTextAndRoundTrip) {
  auto bytes = package::build("m", "1.2.0", package::ModSetStamp{"0f3c2a9b7d1e4456", {"core", "m"}},
                              {{"rwmod.json", bytes_of(R"({"id": "m"})")}, {"a-b", bytes_of("2")}, {"a/b", bytes_of("1")}});
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  Scratch dir;
  const auto path = dir.write("m.elpak", *bytes);
  auto pkg = package::verify(path);
  ASSERT_TRUE(pkg.ok()) << pkg.error();
  const auto& index = (*pkg)->index;
  EXPECT_EQ(index.mod_set, "0f3c2a9b7d1e4456");
  ASSERT_EQ(index.files.size(), 3u);
  EXPECT_EQ(index.files[0].rel, "a-b");  // the index lists names in byte order
  EXPECT_EQ(index.files[1].rel, "a/b");
  EXPECT_EQ(index.files[0].hash, test::fnv_hex("2"));
  EXPECT_EQ((*pkg)->manifest.id, "m");

  EXPECT_EQ(package::index_text("m", "1", package::ModSetStamp{"", {}}, {}),
            "emberlane.package.v2\nmod m\nversion 1\nmod set  -\nfiles 0\n");
  auto empty = package::build("e", "0", std::nullopt, {});
  ASSERT_TRUE(empty.ok());
  auto archive = rw_pack::Archive::open_memory(std::make_shared<const std::vector<std::uint8_t>>(*empty));
  auto contents = archive->read("CONTENTS.txt");
  EXPECT_EQ(std::string(contents->begin(), contents->end()),
            "emberlane.package.v2\nmod e\nversion 0\nmod set none\nfiles 0\nstream cbf29ce484222325\n");
}

TEST(PackageOpen, ChecksNamesMembersAndManifest) {
  const std::string manifest = R"({"id": "m"})";
  using Members = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    Members members;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"rwmod.json", manifest}}, "the package has no CONTENTS.txt"},
      {{{"CONTENTS.txt", "\xFF"}, {"rwmod.json", manifest}}, "CONTENTS.txt is not UTF-8"},
      {{{"CONTENTS.txt", index_for("bad id", {{"rwmod.json", manifest}})}, {"rwmod.json", manifest}},
       "the package names mod \"bad id\", which is not a plain id"},
      {{{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}, {"x.txt", "x"}})}, {"rwmod.json", manifest}},
       "CONTENTS.txt lists \"x.txt\", which names no file"},
      {{{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}, {"a//b", "x"}})}, {"rwmod.json", manifest}},
       "CONTENTS.txt lists \"a//b\", which is not a plain relative path"},
      {{{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}, {"Data/A.json", "1"}, {"data/a.json", "1"}})},
        {"rwmod.json", manifest},
        {"data/a.json", "1"}},
       "CONTENTS.txt lists \"data/a.json\" twice (names are compared without case)"},
      {{{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}})}, {"rwmod.json", manifest}, {"extra", "1"}},
       "the index lists 1 files and the archive holds 2; they must list the same files"},
      {{{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}, {"CONTENTS.txt", "x"}})}, {"rwmod.json", manifest}},
       "the index lists 2 files and the archive holds 1; they must list the same files"},
      {{{"CONTENTS.txt", index_for("m", {})}}, "the package has no rwmod.json"},
      {{{"CONTENTS.txt", index_for("m", {{"rwmod.json", "{}"}})}, {"rwmod.json", "{}"}},
       "rwmod.json: the manifest has no \"id\""},
      {{{"CONTENTS.txt", index_for("m", {{"rwmod.json", R"({"id": "n"})"}})}, {"rwmod.json", R"({"id": "n"})"}},
       "rwmod.json names \"n\", the index \"m\""},
  };
  Scratch dir;
  int n = 0;
  for (const Case& c : cases) {
    const auto path = dir.write("p" + std::to_string(n++) + ".elpak", raw_package(c.members));
    auto pkg = package::open_checked(path);
    ASSERT_FALSE(pkg.ok()) << c.message;
    EXPECT_EQ(pkg.error(), c.message);
  }
  const auto garbage = dir.write("g.elpak", "not a package");
  EXPECT_TRUE(package::open_checked(garbage).error().starts_with(garbage.string() + ": "));
}

// The index and the manifest are refused by the sizes the archive states for
// them, before a byte of them is read: a few KiB of package can state a
// manifest of hundreds of MiB.
TEST(PackageOpen, OversizedIndexAndManifestAreRefusedUnread) {
  // Both members compress (white space after the manifest, blank lines after
  // the index), so that their stated sizes are free.
  const std::string manifest = R"({"id": "m"})" + std::string(200, ' ');
  const auto good = raw_package(
      {{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}}) + std::string(200, '\n')}, {"rwmod.json", manifest}});
  // The package with the stated size of one member raised, in its index record.
  const auto stating = [&good](std::string_view member, std::uint64_t size) {
    std::vector<std::uint8_t> out = good;
    const auto archive = rw_pack::Archive::open_memory(std::make_shared<const std::vector<std::uint8_t>>(good)).value();
    const auto& entries = archive.entries();
    const auto name = rw_pack::normalise_name(member).value();
    const auto at = static_cast<std::size_t>(
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; }) - entries.begin());
    EXPECT_EQ(entries.at(at).compression, rw_pack::Compression::Zstd);
    for (int i = 0; i < 8; ++i) out[80 + 56 * at + 24 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
  };
  struct Case {
    const char* member;
    std::uint64_t size;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"rwmod.json", 65'537, "rwmod.json is 65537 bytes; the maximum is 65536"},
      {"rwmod.json", std::uint64_t{200} << 20, "rwmod.json is 209715200 bytes; the maximum is 65536"},
      {"CONTENTS.txt", package::kMaxIndexBytes + 1, "CONTENTS.txt is 53265537 bytes; the maximum is 53265536"},
      {"CONTENTS.txt", std::uint64_t{1} << 30, "CONTENTS.txt is 1073741824 bytes; the maximum is 53265536"},
  };
  Scratch dir;
  int n = 0;
  for (const Case& c : cases) {
    const auto path = dir.write("o" + std::to_string(n++) + ".elpak", stating(c.member, c.size));
    const rw_core::testkit::AllocationPeak heap;
    const auto pkg = package::open_checked(path);
    ASSERT_FALSE(pkg.ok()) << c.message;
    EXPECT_EQ(pkg.error(), c.message);
    EXPECT_LE(heap.peak(), std::size_t{64} << 10) << c.message;
  }
  // A manifest of exactly 65,536 bytes opens.
  std::string largest = manifest;
  largest.resize(65'536, ' ');
  const auto at_limit = dir.write("l.elpak", raw_package({{"CONTENTS.txt", index_for("m", {{"rwmod.json", largest}})},
                                                           {"rwmod.json", largest}}));
  EXPECT_TRUE(package::open_checked(at_limit).ok());
}

TEST(PackageVerify, RefusesChangedMembersAndStaleStreams) {
  const std::string manifest = R"({"id": "m"})";
  Scratch dir;
  // The index's hash of a.txt is for other content of the same size.
  auto changed = dir.write("c.elpak", raw_package({{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}, {"a.txt", "old"}})},
                                                   {"rwmod.json", manifest},
                                                   {"a.txt", "new"}}));
  ASSERT_TRUE(package::open_with_cache(changed).ok());  // opening reads no member content
  EXPECT_EQ(package::verify(changed).error(), "\"a.txt\" fails its hash in the index");
  auto shorter = dir.write("s.elpak", raw_package({{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}, {"a.txt", "long"}})},
                                                   {"rwmod.json", manifest},
                                                   {"a.txt", "x"}}));
  EXPECT_EQ(package::verify(shorter).error(), "\"a.txt\" is 1 bytes; the index says 4");
  // Every member matches, but the recorded stream hash is for other content.
  auto stale = dir.write("t.elpak", raw_package({{"CONTENTS.txt", index_for("m", {{"rwmod.json", manifest}}, "0123456789abcdef")},
                                                 {"rwmod.json", manifest}}));
  auto v = package::verify(stale);
  ASSERT_FALSE(v.ok());
  EXPECT_TRUE(v.error().starts_with("the stream hash 0123456789abcdef in the index does not match")) << v.error();
  // Upper-case digits open but fail the textual hash comparison.
  std::string hash = test::fnv_hex(manifest);
  for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(hash, test::fnv_hex(manifest));
  const std::string upper = kHead + "files 1\n" + hash + " " + std::to_string(manifest.size()) + " rwmod.json\n";
  auto up = dir.write("u.elpak", raw_package({{"CONTENTS.txt", upper}, {"rwmod.json", manifest}}));
  ASSERT_TRUE(package::open_checked(up).ok());
  EXPECT_EQ(package::verify(up).error(), "\"rwmod.json\" fails its hash in the index");
}

TEST(PackageCache, SharesReplacesAndEmpties) {
  Scratch dir;
  auto make = [&](const std::string& id, const std::string& extra) {
    return *package::build(id, "1", std::nullopt, {{"rwmod.json", bytes_of(R"({"id": ")" + id + R"("})")}, {"x", bytes_of(extra)}});
  };
  const auto path = dir.write("a.elpak", make("a", "1"));
  auto first = package::open_with_cache(path);
  auto again = package::open_with_cache(dir.root() / "." / "a.elpak");
  ASSERT_TRUE(first.ok() && again.ok());
  EXPECT_EQ(first->get(), again->get());
  EXPECT_EQ((*again)->path, path);  // the form the first open used
  dir.write("a.elpak", make("a", "22"));  // another size: a new stamp
  auto rewritten = package::open_with_cache(path);
  EXPECT_NE(rewritten->get(), first->get());
  EXPECT_EQ((*first)->index.files.size(), 2u);  // the old holder keeps its package

  for (std::size_t i = 0; i < package::kCacheCapacity + 1; ++i) {
    const std::string id = "p" + std::to_string(i);
    ASSERT_TRUE(package::open_with_cache(dir.write(id + ".elpak", make(id, "1"))).ok());
  }
  EXPECT_LE(package::cached_count(), package::kCacheCapacity);
  EXPECT_GE(package::cached_count(), 1u);
}

TEST(PackageMount, ServesMembersButNotTheIndex) {
  Scratch dir;
  const auto path = dir.write("m.elpak", *package::build("m", "1", std::nullopt,
                                                        {{"rwmod.json", bytes_of(R"({"id": "m"})")}, {"Data/Units.json", bytes_of("u")}}));
  rw_io::vfs::Vfs vfs;
  auto id = package::mount(vfs, "", path);
  ASSERT_TRUE(id.ok()) << id.error().display();
  EXPECT_EQ(vfs.read_virtual("DATA/units.json").value(), bytes_of("u"));
  EXPECT_FALSE(vfs.read_virtual("contents.txt").ok());
  auto bad = package::mount(vfs, "", dir.write("b.elpak", "x"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), rw_core::ErrorKind::Parse);
  EXPECT_EQ(bad.error().context().front(), "package " + (dir / "b.elpak").string());
}

TEST(PackagePaths, PlainRelativePaths) {
  for (const char* good : {"a", "maps/my map.map", "d\xC3\xA9j\xC3\xA0/x"}) EXPECT_TRUE(package::is_plain_path(good)) << good;
  for (const char* bad : {"", "/a", "a/", "a//b", "./a", "a/..", "c:x", "a\\b", "a\tb", "a\xC2\x85"}) {
    EXPECT_FALSE(package::is_plain_path(bad)) << bad;
  }
  EXPECT_FALSE(package::is_plain_path(std::string(1025, 'a')));
  EXPECT_EQ(package::file_name_for("better-ai"), "better-ai.elpak");
}

}  // namespace
}  // namespace rw_mod
