#include <gtest/gtest.h>

#include <functional>

#include "pak_fixture.hpp"
#include "rw/core/testkit/alloc_peak.hpp"
#include "rw/core/text.hpp"
#include "rw/io/pak.hpp"

using pak_fixture::Bytes;
using rw_io::PakArchive;

namespace {

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string view_text(rw_io::ByteView v) { return std::string(v.begin(), v.end()); }

}  // namespace

TEST(Pak, ListsAndReadsMembers) {
  Bytes file = pak_fixture::build({
      {"Data\\Textures", "Grass.dds", text_bytes("grass!"), 0xBEEF},
      {"", "readme.txt", text_bytes("hello"), 0x0102},
      {"Sounds", "empty.wav", {}, 0},
  });
  auto pak = PakArchive::parse(file);
  ASSERT_TRUE(pak.ok()) << pak.error().display();
  ASSERT_EQ(pak->entries().size(), 3u);
  EXPECT_EQ(pak->version(), 4u);
  EXPECT_EQ(pak->names_start(), 92u + 3 * 16);
  EXPECT_EQ(pak->header_tail(), (std::array<std::uint32_t, 6>{0xA1A2A3A4, 0xB1B2B3B4, 3, 0xC1C2C3C4,
                                                              static_cast<std::uint32_t>(file.size() - 11),
                                                              0xD1D2D3D4}));
  EXPECT_EQ(pak->data_base(), file.size() - 11);  // the name area ends where the data starts

  const auto& e = pak->entries();
  EXPECT_EQ(e[0].name, "Grass.dds");
  EXPECT_EQ(e[0].directory, "Data\\Textures");
  EXPECT_EQ(e[0].full_path(), "Data\\Textures\\Grass.dds");
  EXPECT_EQ(view_text(e[0].raw_name), "sdd.ssarG");
  EXPECT_EQ(view_text(e[0].raw_directory), "serutxeT\\ataD");
  EXPECT_EQ(e[0].name_hash, 0xBEEF);
  EXPECT_EQ(e[0].size, 6u);
  EXPECT_EQ(e[0].offset, 0u);
  EXPECT_EQ(e[1].full_path(), "readme.txt");  // empty directory: no backslash
  EXPECT_EQ(e[1].offset, 6u);
  EXPECT_EQ(e[2].directory_word >> 24, 0x5Au);  // kept whole, top byte included

  EXPECT_EQ(view_text(pak->read(e[0]).value()), "grass!");
  EXPECT_EQ(view_text(pak->read(e[1]).value()), "hello");
  EXPECT_TRUE(pak->read(e[2]).value().empty());
  // Views point into the caller's bytes.
  EXPECT_EQ(pak->read(e[1]).value().data(), file.data() + pak->data_base() + 6);
}

TEST(Pak, EmptyArchiveHasDataBaseAtHeaderEnd) {
  Bytes file = pak_fixture::raw({}, {});
  auto pak = PakArchive::parse(file);
  ASSERT_TRUE(pak.ok());
  EXPECT_TRUE(pak->entries().empty());
  EXPECT_EQ(pak->data_base(), 92u);
}

TEST(Pak, MalformedArchivesFailWithTheirMessage) {
  using Mutate = std::function<Bytes()>;
  auto one = [](std::uint32_t name_word, std::uint32_t dir_word, Bytes names) {
    return pak_fixture::raw({{0, 0, name_word, dir_word}}, names);
  };
  struct Case {
    const char* what;
    Mutate make;
    rw_core::ErrorKind kind;
    std::string display;
  };
  const std::vector<Case> cases = {
      {"91 bytes", [] { Bytes b = pak_fixture::raw({}, {}); b.pop_back(); return b; }, rw_core::ErrorKind::Parse,
       "rw error [parse]: PAK header field 'header (0x5C bytes)' is out of range: archive is 91 bytes"},
      {"version checked before signature",
       [] { Bytes b = pak_fixture::raw({}, {}); b[0] = 5; b[4] = 'X'; return b; }, rw_core::ErrorKind::Parse,
       "rw error [parse]: unsupported PAK version 5 (expected 4)"},
      {"LF without CR",
       [] { Bytes b = pak_fixture::raw({}, {}); b[25] = '\n'; b[26] = 0; return b; }, rw_core::ErrorKind::Parse,
       "rw error [parse]: bad container signature (expected 'IMMENSE PAKFILE V 4.0\\r\\n')"},
      {"entry table overruns",
       [] { Bytes b = pak_fixture::raw({}, {}); pak_fixture::put32(b, 76, 0xFFFFFFFF); return b; },
       rw_core::ErrorKind::Parse,
       "rw error [parse]: entry table overruns file: 4294967295 entries need 68719476812 bytes: file is 92 bytes"},
      {"directory without NUL", [&] { return one(0, 4, {0, 0, 'a', 0, 'b'}); }, rw_core::ErrorKind::Parse,
       "rw error [parse]: entry 0: directory name-table run at 0x70 has no NUL terminator: "
       "the name table runs off the end of the archive"},
      {"directory past the end", [&] { return one(0, 0x00FFFFFF, {0, 0, 'a', 0}); }, rw_core::ErrorKind::Parse,
       "rw error [parse]: entry 0: directory name-table run at 0x100006b has no NUL terminator: "
       "the name table runs off the end of the archive"},
      {"name record one byte before the end", [&] { return one(4, 0, {0, 'x', 'y', 'z', 7}); },
       rw_core::ErrorKind::Parse, "rw error [parse]: entry 0 field 'name hash' out of range"},
      {"name record two bytes before the end", [&] { return one(3, 0, {0, 'x', 'y', 7, 7}); },
       rw_core::ErrorKind::Parse,
       "rw error [parse]: entry 0: name name-table run at 0x71 has no NUL terminator: "
       "the name table runs off the end of the archive"},
  };
  for (const auto& c : cases) {
    Bytes b = c.make();
    auto pak = PakArchive::parse(b);
    ASSERT_FALSE(pak.ok()) << c.what;
    EXPECT_EQ(pak.error().kind(), c.kind) << c.what;
    EXPECT_EQ(pak.error().display(), c.display) << c.what;
  }
}

TEST(Pak, NamesDecodeFromReversedBytes) {
  struct Case {
    Bytes reading;  // the name's bytes in reading order; the file stores them reversed
    std::string text;
  };
  const std::vector<Case> cases = {
      {text_bytes("data.pak"), "data.pak"},
      {{0xEF, 0xBB, 0xBF, 0xC3, 0xA9, '.', 't', 'x', 't'}, "\xC3\xA9.txt"},  // UTF-8, mark dropped
      {{0xEF, 0xBB, 0xBF, 0xC3, 0xFF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},         // malformed UTF-8
      {{0xFF, 0xFE, 0x2D, 0x4E, 0x87, 0x65}, "\xE4\xB8\xAD\xE6\x96\x87"},     // UTF-16LE
      {{0xFE, 0xFF, 0x4E, 0x2D, 0x65, 0x87}, "\xE4\xB8\xAD\xE6\x96\x87"},     // UTF-16BE
      {{0xFF, 0xFE, 0x01, 0xDC, 0x2D, 0x4E, 0x41}, "\xEF\xBF\xBD\xE4\xB8\xAD\xEF\xBF\xBD"},  // lone surrogate, odd byte
      {{0xEF, 0xBB}, "\xC3\xAF\xC2\xBB"},                                   // too short for a mark
      {{'e', 0x80, 0x81}, "e\xE2\x82\xAC\xC2\x81"},                          // Windows-1252, C1 kept
      {{0xE9, 0xFF}, "\xC3\xA9\xC3\xBF"},
  };
  for (const auto& c : cases) {
    Bytes names = {0, 0};
    names.insert(names.end(), c.reading.rbegin(), c.reading.rend());
    names.push_back(0);
    names.push_back(0);  // empty directory
    Bytes file = pak_fixture::raw({{0, 0, 0, static_cast<std::uint32_t>(names.size() - 1)}}, names);
    auto pak = PakArchive::parse(file);
    ASSERT_TRUE(pak.ok()) << pak.error().display();
    EXPECT_EQ(pak->entries()[0].name, c.text);
  }
}

TEST(Pak, DataBaseIsPastTheFurthestTerminator) {
  // Two entries: names_start is 124. Entry A's name ends with a NUL at 130 (its
  // directory is that same NUL, so empty); entry B's name runs to a NUL at 170.
  Bytes names = {0, 0, 'd', 'c', 'b', 'a', 0};  // 124..130
  names.push_back(0);
  names.push_back(0);  // B's name hash at 131, name from 133
  while (92 + 32 + names.size() < 170) names.push_back('n');
  names.push_back(0);  // 170
  pak_fixture::Record a{0, 0, 0, 6}, b{0, 0, 7, 6};
  for (auto order : {std::vector{a, b}, std::vector{b, a}}) {
    Bytes file = pak_fixture::raw(order, names, text_bytes("payload"));
    auto pak = PakArchive::parse(file);
    ASSERT_TRUE(pak.ok()) << pak.error().display();
    EXPECT_EQ(pak->data_base(), 171u);
    EXPECT_EQ(pak->entries()[0].directory, "");
  }
}

TEST(Pak, MemberSpanMustLieInsideTheBytes) {
  Bytes file = pak_fixture::build({{"Dir", "a.bin", text_bytes("abcd")}});
  auto pak = PakArchive::parse(file);
  ASSERT_TRUE(pak.ok());
  rw_io::PakEntry e = pak->entries()[0];
  EXPECT_EQ(pak->read(e).value().size(), 4u);  // ends exactly at the end
  e.size = 5;
  auto past = pak->read(e);
  ASSERT_FALSE(past.ok());
  std::uint64_t start = pak->data_base();
  EXPECT_EQ(past.error().display(),
            "rw error [parse]: entry 'Dir\\a.bin' data span 0x" + rw_core::hex(start) + "..0x" +
                rw_core::hex(start + 5) + " is out of range: archive is " + std::to_string(file.size()) + " bytes");
  e.offset = 0xFFFFFFFF;
  e.size = 0xFFFFFFFF;
  EXPECT_EQ(pak->read(e).error().kind(), rw_core::ErrorKind::Parse);
}

TEST(Pak, MountNumbers) {
  const std::vector<std::pair<const char*, std::optional<std::uint32_t>>> cases = {
      {"rw0.pak", 0},         {"RW12.PAK", 12},      {"rw+7.pak", 7},   {"rw007.pak", 7},
      {"dir/Rw4294967295.pak", 4294967295u},         {"rw4294967296.pak", std::nullopt},
      {"rw.pak", std::nullopt}, {"rw-1.pak", std::nullopt}, {"rwx.pak", std::nullopt},
      {"rw1.bak.pak", std::nullopt}, {"data.pak", std::nullopt}, {"rw+.pak", std::nullopt},
      {"rw\xff" "1.pak", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [path, number] : cases) EXPECT_EQ(rw_io::mount_number(path), number) << path;
}

TEST(Pak, MountOrder) {
  std::vector<std::filesystem::path> paths = {"d/rw2.pak", "d/extra.pak", "d/rw10.pak", "d/rw1.pak", "d/RW01.pak",
                                              "d/base.pak"};
  rw_io::sort_mount_order(paths);
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"d/RW01.pak", "d/rw1.pak", "d/rw2.pak", "d/rw10.pak",
                                                       "d/base.pak", "d/extra.pak"}));
  // Paths compare by component: "a/rw1.pak" sorts before "a.x/rw1.pak".
  std::vector<std::filesystem::path> nested = {"a.x/rw1.pak", "a/rw1.pak", "a/rw1.pak"};
  rw_io::sort_mount_order(nested);
  EXPECT_EQ(nested, (std::vector<std::filesystem::path>{"a/rw1.pak", "a/rw1.pak", "a.x/rw1.pak"}));
}

namespace {

// `count` entries whose name and directory records all stand at one place:
// a name of `name_bytes` bytes of `fill` and a directory of `dir_bytes`.
Bytes shared_names(std::size_t count, std::size_t name_bytes, std::size_t dir_bytes, std::uint8_t fill) {
  Bytes names = {0x12, 0x34};
  names.insert(names.end(), name_bytes, fill);
  names.push_back(0);
  const auto dir_at = static_cast<std::uint32_t>(names.size());
  names.insert(names.end(), dir_bytes, fill);
  names.push_back(0);
  return pak_fixture::raw(std::vector<pak_fixture::Record>(count, {0, 0, 0, dir_at}), names);
}

}  // namespace

TEST(Pak, HostileNameTablesStayWithinTheirBudget) {
  struct Case {
    const char* what;
    Bytes file;
    std::string error;       // empty: parses
    std::size_t peak_bound;  // heap bytes parsing may hold at once
  };
  const std::size_t entry = sizeof(rw_io::PakEntry);
  const std::vector<Case> cases = {
      // Every entry points at one 1 MB name: refused before anything is decoded.
      {"2,000 entries at one 1 MB name", shared_names(2000, 1 << 20, 0, 'a'),
       "rw error [limit]: entry 0: name name-table run at 0x7d5e is longer than 1024 bytes", 2000 * entry + (64 << 10)},
      // Shared names are decoded once; each entry holds its own copy.
      {"2,000 entries at one 1,000-byte name", shared_names(2000, 1000, 24, 'a'), "",
       2000 * (entry + 1024 + 64) + (256 << 10)},
      // Each entry's copy of a 1,024-byte name of characters that take three
      // bytes as text: the copies would pass the text budget.
      {"12,000 entries at widening names", shared_names(12000, 1024, 1024, 0x80),
       "rw error [limit]: the entries' names and directories take more than 67108864 bytes of text",
       rw_io::kPakMaxNameTextBytes + 12000 * (entry + 64) + (1 << 20)},
  };
  for (const auto& c : cases) {
    const rw_core::testkit::AllocationPeak heap;
    auto pak = PakArchive::parse(c.file);
    if (c.error.empty()) {
      ASSERT_TRUE(pak.ok()) << c.what << ": " << pak.error().display();
      ASSERT_EQ(pak->entries().size(), 2000u) << c.what;
      EXPECT_EQ(pak->entries().back().name, std::string(1000, 'a')) << c.what;
      EXPECT_EQ(pak->entries().back().raw_name.data(), pak->entries().front().raw_name.data()) << c.what;
    } else {
      ASSERT_FALSE(pak.ok()) << c.what;
      EXPECT_EQ(pak.error().display(), c.error) << c.what;
    }
    EXPECT_LE(heap.peak(), c.peak_bound) << c.what;
  }
}

TEST(Pak, NamesUpTo1024BytesAreRead) {
  for (const std::size_t n : {std::size_t{1024}, std::size_t{1025}}) {
    const Bytes file = shared_names(1, 0, n, 'd');
    auto pak = PakArchive::parse(file);
    if (n <= rw_io::kPakMaxNameBytes) {
      ASSERT_TRUE(pak.ok()) << pak.error().display();
      EXPECT_EQ(pak->entries()[0].directory.size(), n);
    } else {
      ASSERT_FALSE(pak.ok());
      EXPECT_EQ(pak.error().kind(), rw_core::ErrorKind::Limit);
    }
  }
}
