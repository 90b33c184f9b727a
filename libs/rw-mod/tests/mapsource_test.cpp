#include "rw/mod/mapsource.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "fixtures.hpp"

namespace rw_mod {
namespace {

using mapsource::MapSources;
using test::Scratch;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// CRC-32 (reflected 0xEDB88320), written here independently of the package code.
std::uint32_t crc_of(std::string_view text) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : text) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::string tag_of(std::string_view text) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08x-%zu", crc_of(text), text.size());
  return buf;
}

TEST(MapCache, FolderChoice) {
  ::unsetenv("LOCALAPPDATA");
  ::unsetenv("XDG_CACHE_HOME");
  ::setenv("EMBERLANE_MAP_CACHE", "", 1);
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(mapsource::cache_dir(), fs::path("/home/someone/.cache/emberlane/maps"));
  ::setenv("XDG_CACHE_HOME", "/xdg", 1);
  EXPECT_EQ(mapsource::cache_dir(), fs::path("/xdg/emberlane/maps"));
  ::setenv("LOCALAPPDATA", "/local", 1);
  EXPECT_EQ(mapsource::cache_dir(), fs::path("/local/Emberlane/cache/maps"));
  ::setenv("EMBERLANE_MAP_CACHE", "/mine", 1);
  EXPECT_EQ(mapsource::cache_dir(), fs::path("/mine"));
}

TEST(MapSources, LooseBeforePackageAndRootOrder) {
  Scratch dir;
  dir.write("one/map/x.map", "loose one");
  dir.write("one/map.elpak", test::raw_package({{"map/x.map", "packed one"}, {"map/y.map", "packed y"}}));
  dir.write("two/map/y.map", "loose two");
  dir.write("two/map/z.map", "loose z");
  const MapSources src = MapSources::with_cache({dir / "one", dir / "two"}, dir / "cache");

  for (std::string_view name : {"map/x.map", "MAP/X.MAP", "map\\x.map"}) {
    auto p = src.find(name);
    ASSERT_TRUE(p) << name;
    EXPECT_EQ(slurp(*p), "loose one");
  }
  // The first root's package beats a later root's loose file.
  auto y = src.find("map/y.map");
  ASSERT_TRUE(y);
  EXPECT_EQ(*y, dir / "cache" / tag_of("packed y") / "map/y.map");
  EXPECT_EQ(slurp(*y), "packed y");
  EXPECT_EQ(src.find("MAP\\Y.MAP"), y);
  EXPECT_EQ(slurp(*src.find("map/z.map")), "loose z");

  for (std::string_view bad : {"/map/x.map", "map/../map/x.map", "map//x.map", "", "map/absent.map"}) {
    EXPECT_FALSE(src.find(bad)) << bad;
  }
  EXPECT_TRUE(src.contains("map/y.map"));
  EXPECT_TRUE(src.contains("map\\Z.map"));
  EXPECT_FALSE(src.contains("map/w.map"));
}

TEST(MapSources, ReadNeverUnpacks) {
  Scratch dir;
  dir.write("r/map.elpak", test::raw_package({{"map/p.map", "packed"}}));
  const MapSources src = MapSources::with_cache({dir / "r"}, dir / "cache");
  auto bytes = src.read("map\\P.map");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "packed");
  EXPECT_FALSE(src.read("map/q.map"));
  EXPECT_FALSE(fs::exists(dir / "cache"));
}

TEST(MapSources, UnpacksOnceAndCheckedContent) {
  Scratch dir;
  // The root may name the package file itself.
  const fs::path pkg = dir.write("maps.elpak", test::raw_package({{"map/a.map", "version one"}}));
  {
    const MapSources src = MapSources::with_cache({pkg}, dir / "cache");
    auto first = src.find("map/a.map");
    ASSERT_TRUE(first);
    const std::uint64_t before = rw_pack::package_bytes_read();
    EXPECT_EQ(src.find("map/a.map"), first);
    EXPECT_EQ(rw_pack::package_bytes_read(), before);

    // A cached file of the right size but other bytes (a torn or foreign
    // copy) is not trusted: it is replaced by the member's bytes.
    std::ofstream(*first, std::ios::binary | std::ios::trunc) << "version two";
    EXPECT_EQ(src.find("map/a.map"), first);
    EXPECT_EQ(slurp(*first), "version one");
  }
  // A changed member lands in a new tag folder; the old copy stays.
  dir.write("maps.elpak", test::raw_package({{"map/a.map", "version three"}}));
  const MapSources src = MapSources::with_cache({pkg}, dir / "cache");
  auto changed = src.find("map/a.map");
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, dir / "cache" / tag_of("version three") / "map/a.map");
  EXPECT_EQ(slurp(dir / "cache" / tag_of("version one") / "map/a.map"), "version one");
  // No temporary file is left behind.
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir / "cache")) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST(MapSources, ConcurrentUnpackingLeavesAnIntactMap) {
  Scratch dir;
  std::string big(1 << 20, '\0');
  std::uint32_t state = 7;
  for (char& c : big) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  dir.write("r/map.elpak", test::raw_package({{"map/big.map", big}}));
  const fs::path cache = dir / "cache";
  const fs::path expect = cache / tag_of(big) / "map/big.map";

  // Two processes, forked before any thread of this test exists.
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const MapSources src = MapSources::with_cache({dir / "r"}, cache);
      bool ok = true;
      for (int round = 0; round < 4; ++round) ok = ok && src.find("map/big.map") == expect;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  const MapSources src = MapSources::with_cache({dir / "r"}, cache);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 4; ++round) {
        auto p = src.find("map/big.map");
        // Whatever a caller is given is the whole map, never a partial one.
        if (p == expect && slurp(*p) == big) ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(good.load(), 32);
  EXPECT_EQ(slurp(expect), big);
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(cache)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(MapSources, FolderOf) {
  Scratch dir;
  dir.write("loose/map/Campaign/a.map", "a");
  const std::vector<std::pair<std::string, std::string>> members = {
      {"map/lanfreegame/one.map", "1"}, {"map/lanfreegame/sub/two.map", "22"}, {"map/other.map", "333"}};
  dir.write("packed/map.elpak", test::raw_package(members));
  const MapSources src = MapSources::with_cache({dir / "loose", dir / "packed"}, dir / "cache");

  EXPECT_EQ(src.folder_of("map/campaign"), dir / "loose/map/Campaign");
  // Folder tag: the stamp over every member's CRC-32 in entry (name) order,
  // and the sum of all members' sizes.
  std::uint32_t stamp = 0;
  for (const auto& m : members) stamp = ((stamp << 5) | (stamp >> 27)) ^ crc_of(m.second);
  char tag[48];
  std::snprintf(tag, sizeof tag, "folder-%08x-6", stamp);
  for (std::string_view name : {"map/LanFreeGame", "map/lanfreegame/", "map\\lanfreegame\\\\"}) {
    auto p = src.folder_of(name);
    ASSERT_TRUE(p) << name;
    // The parent of the last member unpacked.
    EXPECT_EQ(*p, dir / "cache" / tag / "map/lanfreegame/sub") << name;
  }
  EXPECT_EQ(slurp(dir / "cache" / tag / "map/lanfreegame/one.map"), "1");
  EXPECT_FALSE(fs::exists(dir / "cache" / tag / "map/other.map"));
  EXPECT_FALSE(src.folder_of("map/../map"));
  EXPECT_FALSE(src.folder_of("/map"));
  EXPECT_FALSE(src.folder_of("map/nothing"));
}

TEST(MapSources, DamagedPackageServesLooseFiles) {
  Scratch dir;
  dir.write("r/map.elpak", "not a package at all");
  dir.write("r/map/a.map", "a");
  dir.mkdir("plain");
  testing::internal::CaptureStderr();
  const MapSources src = MapSources::with_cache({dir / "r", dir / "plain"}, dir / "cache");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("runewarden: note: " + (dir / "r/map.elpak").string() + " is not read: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_FALSE(src.roots()[0].archive);
  EXPECT_TRUE(src.find("map/a.map"));
}

}  // namespace
}  // namespace rw_mod
