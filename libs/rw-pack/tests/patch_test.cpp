#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/pack/archive.hpp"
#include "rw/pack/patch.hpp"

namespace {

using rw_pack::Archive;
using rw_pack::Compression;
using rw_pack::PackError;
using rw_pack::patch::ComposeEntry;
using rw_pack::patch::PatchFile;
using rw_pack::patch::PatchPlan;

bool always(std::uint64_t) { return true; }

const std::vector<fx::Member>& base_members() {
  static const std::vector<fx::Member> m = {
      {"a/keep.txt", fx::Bytes(3000, 'k'), true},
      {"a/stored.bin", fx::random_bytes(2'500'000)},  // copied in several chunks
      {"b/drop.txt", fx::bytes_of("drop")},
      {"c/old.txt", fx::bytes_of("old")},
      {"d/empty", {}},
  };
  return m;
}

struct Fixture {
  fx::TempDir dir;
  std::filesystem::path base;
  fx::Bytes base_bytes;
  Fixture() {
    base_bytes = fx::package(base_members(), {.reserved = 0xfeed});
    base = dir.file("base.elpak", base_bytes);
  }
};

TEST(PackPatch, EmptyPlanRewritesTheSameMembers) {
  Fixture f;
  auto out = f.dir / "out.elpak";
  auto r = rw_pack::patch::patch_archive(f.base, {}, out, always);
  ASSERT_TRUE(r.ok()) << r.error().display();
  // The fixture writes the same layout, so the bytes match exactly.
  EXPECT_EQ(fx::read_file(out), f.base_bytes);
  EXPECT_EQ(r->entries, 5u);
  EXPECT_EQ(r->checked_entries, 5u);
  EXPECT_EQ(r->size, f.base_bytes.size());
  EXPECT_EQ(r->copied_bytes, Archive::open(f.base)->file_len() - Archive::open(f.base)->header().payload_offset);
  EXPECT_EQ(r->verified_bytes, 3000u);
  EXPECT_EQ(Archive::open(out)->header().reserved, 0xfeedu);
}

TEST(PackPatch, RemovesReplacesAndAdds) {
  Fixture f;
  const fx::Bytes new_text(500, 'n');
  PatchPlan plan;
  plan.remove = {"B\\Drop.txt", "b/drop.txt", "zz/never"};
  plan.replace = {PatchFile("C/OLD.txt", f.dir.file("new_old.txt", fx::bytes_of("fresh"))),
                  PatchFile("b/added.txt", f.dir.file("added.txt", new_text)),
                  PatchFile("music.ogg", f.dir.file("m.ogg", fx::Bytes(1000, 0)))};
  plan.tolerate_absent = true;
  std::uint64_t progressed = 0;
  auto r = rw_pack::patch::patch_archive(f.base, plan, std::nullopt, [&](std::uint64_t n) {
    progressed += n;
    return true;
  });
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->absent, std::vector<std::string>{"zz/never"});
  EXPECT_EQ(r->removed, 1u);
  EXPECT_EQ(r->replaced, 1u);
  EXPECT_EQ(r->added, 2u);
  EXPECT_EQ(r->entries, 6u);
  EXPECT_GT(progressed, 0u);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "base.elpak.tmp"));

  auto a = Archive::open(f.base);  // patched in place
  ASSERT_TRUE(a.ok());
  std::vector<std::string> names;
  for (const auto& e : a->entries()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a/keep.txt", "a/stored.bin", "b/added.txt", "c/old.txt", "d/empty",
                                             "music.ogg"}));
  EXPECT_EQ(a->read("c/old.txt").value(), fx::bytes_of("fresh"));
  EXPECT_EQ(a->read("b/added.txt").value(), new_text);
  EXPECT_EQ(a->entry("b/added.txt")->compression, Compression::Zstd);
  EXPECT_EQ(a->entry("music.ogg")->compression, Compression::Stored);
  EXPECT_EQ(a->read("a/stored.bin").value(), base_members()[1].original);
  EXPECT_EQ(a->entry("d/empty")->payload_offset, a->entry("music.ogg")->payload_offset);
}

TEST(PackPatch, PlanningFailuresWriteNothing) {
  Fixture f;
  auto file = f.dir.file("f.txt", fx::bytes_of("f"));
  std::filesystem::create_directories(f.dir / "folder");
  struct Case {
    PatchPlan plan;
    PackError error;
  } cases[] = {
      {{{"c/old.txt"}, {PatchFile("C\\Old.TXT", file)}, false},
       PackError::malformed("'c/old.txt' is removed and replaced in one patch")},
      {{{}, {PatchFile("x/y", file), PatchFile("X//./Y", file)}, false},
       PackError::malformed("'x/y' is replaced twice in one patch")},
      {{{"zz/never"}, {}, false}, PackError::missing("zz/never")},
      {{{"../up"}, {}, false}, PackError::bad_name("'../up' names no entry")},
      {{{}, {PatchFile("dir", f.dir / "folder")}, false},
       PackError::io((f.dir / "folder").string() + " is not a file")},
  };
  for (const auto& c : cases) {
    auto r = rw_pack::patch::patch_archive(f.base, c.plan, std::nullopt, always);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(fx::read_file(f.base), f.base_bytes);
    EXPECT_EQ(f.dir.listing(), (std::vector<std::string>{"base.elpak", "f.txt", "folder"}));
  }
}

TEST(PackPatch, DamageAndCancellationLeaveTheTargetAlone) {
  Fixture f;
  const auto a = Archive::open(f.base).value();
  fx::Bytes stored_bad = f.base_bytes;
  stored_bad[a.entry("c/old.txt")->payload_offset] ^= 1;
  fx::Bytes zstd_bad = f.base_bytes;
  const auto& keep = *a.entry("a/keep.txt");
  zstd_bad[keep.payload_offset + keep.stored_size - 2] ^= 0x55;

  auto target = f.dir / "target.elpak";
  const fx::Bytes previous = fx::package({{"previous", fx::bytes_of("p")}});
  struct Case {
    fx::Bytes base;
    bool cancel;
    PackError::Kind kind;
    std::string prefix;
  } cases[] = {
      {stored_bad, false, PackError::Kind::Corrupt,
       "entry 'c/old.txt': its payload does not match the stored crc32; the pack was not rewritten"},
      {zstd_bad, false, PackError::Kind::Corrupt, "entry 'a/keep.txt': "},
      {f.base_bytes, true, PackError::Kind::Io, "cancelled"},
  };
  for (const auto& c : cases) {
    fx::write_file(f.base, c.base);
    fx::write_file(target, previous);
    auto r = rw_pack::patch::patch_archive(f.base, {}, target, [&](std::uint64_t) { return !c.cancel; });
    ASSERT_FALSE(r.ok()) << c.prefix;
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().text().rfind(c.prefix, 0), 0u) << r.error().text();
    EXPECT_EQ(fx::read_file(target), previous);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "target.elpak.tmp"));
  }
}

TEST(PackPatch, Compose) {
  Fixture f;
  auto other = f.dir.file("sub/other.elpak", fx::package({{"x", fx::bytes_of("from other")}}));
  auto out = f.dir / "composed.elpak";
  const std::vector<ComposeEntry> entries = {
      ComposeEntry::member("a/keep.txt", f.base),
      ComposeEntry::member("c/old.txt", f.dir.path() / "." / "base.elpak"),  // same package, other spelling
      ComposeEntry::member("x", other),
      ComposeEntry::file("Loose/File.TXT", f.dir.file("loose.txt", fx::Bytes(100, 'l'))),
  };
  auto r = rw_pack::patch::compose_archive(entries, out, always);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->added, 4u);
  EXPECT_EQ(r->entries, 4u);
  auto a = Archive::open(out);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->read("x").value(), fx::bytes_of("from other"));
  EXPECT_EQ(a->read("loose/file.txt").value(), fx::Bytes(100, 'l'));
  EXPECT_EQ(a->read("a/keep.txt").value(), fx::Bytes(3000, 'k'));
  EXPECT_EQ(a->header().reserved, 0u);

  auto empty = rw_pack::patch::compose_archive({}, f.dir / "empty.elpak", always);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(fx::read_file(f.dir / "empty.elpak"), fx::package({}));

  struct Case {
    std::vector<ComposeEntry> entries;
    PackError error;
  } cases[] = {
      {{ComposeEntry::member("x", other), ComposeEntry::file("X", f.base)}, PackError::malformed("'x' is composed twice")},
      {{ComposeEntry::member("nope", other)}, PackError::missing("nope")},
  };
  for (const auto& c : cases) {
    auto bad = rw_pack::patch::compose_archive(c.entries, out, always);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), c.error);
    EXPECT_TRUE(Archive::open(out).ok());
  }
}

}  // namespace
