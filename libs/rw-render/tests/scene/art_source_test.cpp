#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "rw/core/testkit/alloc_peak.hpp"
#include "rw/io/file.hpp"
#include "rw/render/scene/art.hpp"
#include "scene/art_support.hpp"

namespace {

namespace art = rw_render::art;
namespace fs = std::filesystem;
using art_support::Bytes;
using art_support::bytes_of;
using art_support::GameFolder;
using rw_render::texture_source::Outcome;

// The bytes of an outcome that holds file bytes; empty otherwise.
std::string bytes_text(const Outcome& o) {
  const auto* f = o.fetched();
  if (!f || !f->as_bytes()) return {};
  return art_support::text_of(*f->as_bytes());
}

fs::path write_pak(const fs::path& path, const std::vector<pak_fixture::Member>& members) {
  EXPECT_TRUE(rw_io::write_file_atomic(path, pak_fixture::build(members)).ok());
  return path;
}

struct Archives {
  support::TempDir dir;
  fs::path a = write_pak(dir / "a.pak", {{"texture", "one.dds", bytes_of("old-one")}, {"texture", "two.dds", bytes_of("old-two")}});
  fs::path b = write_pak(dir / "b.pak", {{"texture", "three.dds", bytes_of("old-three")}});

  rw_io::vfs::Vfs vfs() const {
    rw_io::vfs::Vfs v;
    EXPECT_TRUE(v.add_pak("", a).ok());
    EXPECT_TRUE(v.add_pak("", b).ok());
    return v;
  }
  // The same layout with other bytes, put in place by a rename: a file held
  // open still reads the old one.
  void replace() {
    write_pak(a, {{"texture", "one.dds", bytes_of("new-one")}, {"texture", "two.dds", bytes_of("new-two")}});
    write_pak(b, {{"texture", "three.dds", bytes_of("new-three")}});
  }
};

}  // namespace

TEST(ArtSource, EachThreadHoldsOneArchiveOpenBetweenReads) {
  Archives archives;
  const rw_io::vfs::Vfs vfs = archives.vfs();
  const rw_render::curated::CuratedTextures none;
  const art::SourceLookup lookup{none, vfs};

  EXPECT_EQ(bytes_text(lookup.bytes("one.dds")), "old-one");
  archives.replace();
  // The held file of a.pak serves the next read.
  EXPECT_EQ(bytes_text(lookup.bytes("two.dds")), "old-two");
  // Another thread opens its own.
  std::string other;
  std::thread([&] { other = bytes_text(lookup.bytes("two.dds")); }).join();
  EXPECT_EQ(other, "new-two");
  // A read from b.pak replaces the held file; a.pak is opened again after it.
  EXPECT_EQ(bytes_text(lookup.bytes("three.dds")), "new-three");
  EXPECT_EQ(bytes_text(lookup.bytes("one.dds")), "new-one");
}

TEST(ArtSource, AMemberPastTheArchiveEndIsAnIoErrorAndAllocatesNothing) {
  support::TempDir dir;
  // One member claiming nearly 4 GiB in a file of a few hundred bytes.
  pak_fixture::Bytes names = {0x12, 0x34};
  const std::string name = "huge.dds", folder = "texture";  // stored reversed
  names.insert(names.end(), name.rbegin(), name.rend());
  names.push_back(0);
  const std::uint32_t dir_at = static_cast<std::uint32_t>(names.size());
  names.insert(names.end(), folder.rbegin(), folder.rend());
  names.push_back(0);
  const fs::path pak = dir / "huge.pak";
  ASSERT_TRUE(rw_io::write_file_atomic(pak, pak_fixture::raw({{0xFFFF0000u, 0, 0, dir_at}}, names, bytes_of("tiny"))).ok());
  rw_io::vfs::Vfs vfs;
  ASSERT_TRUE(vfs.add_pak("", pak).ok());

  const rw_render::curated::CuratedTextures none;
  rw_core::testkit::AllocationPeak peak;
  const Outcome out = art::SourceLookup{none, vfs}.bytes("huge.dds");
  EXPECT_LT(peak.peak(), std::size_t{1} << 20);
  ASSERT_FALSE(out.ok());
  const std::string expected_start = "rw error [io]: read " + pak.string() + " at ";
  EXPECT_TRUE(out.failure_text()->starts_with(expected_start)) << *out.failure_text();
  EXPECT_NE(out.failure_text()->find("pass the end of the file"), std::string::npos) << *out.failure_text();

  // An archive that is gone answers the system's error.
  art::Through through;
  const auto missing = through.read(dir / "gone.pak", 7, 1);
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().context().at(0).starts_with("read " + (dir / "gone.pak").string() + " at 7: "));
}

TEST(ArtSource, SourceBytesFallsBackThroughTheExtensions) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/rock.dds", "rock-dds");
  game.add("texture/units/knight.dds", "knight");
  game.add("texture/moss.tga", "moss-tga");
  game.add("texture/moss.ktx2", "moss-ktx2");
  const art::Art a = art_support::make_art(game);
  EXPECT_EQ(bytes_text(a.source_bytes("rock")), "rock-dds");
  EXPECT_EQ(bytes_text(a.source_bytes("moss")), "moss-ktx2");
  EXPECT_EQ(bytes_text(a.source_bytes("units/knight.dds")), "knight");

  const Outcome missing = a.source_bytes("none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(*missing.failure_text(), game.vfs().read_virtual("texture/none").error().display());
}

TEST(ArtSource, AnswersOfTheReadAheadComeFirst) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/rock.dds", "rock-dds");
  const art::Art a = art_support::make_art(game);
  auto job = std::make_shared<rw_render::texture_source::Prefetched>(std::vector<std::string>{"rock", "grass"}, 0);
  job->fill(1, [](const std::string& name) {
    return name == "rock" ? Outcome::failure("recorded failure") : Outcome{rw_render::texture_source::Fetched::bytes(bytes_of("ahead"))};
  });
  a.prefetched.install(job);
  const Outcome rock = a.source_bytes("rock");
  ASSERT_FALSE(rock.ok());
  EXPECT_EQ(*rock.failure_text(), "recorded failure");
  EXPECT_EQ(bytes_text(a.source_bytes("grass")), "ahead");
  // Taken once; then the store reads the file itself.
  EXPECT_EQ(bytes_text(a.source_bytes("rock")), "rock-dds");
}

TEST(ArtSource, CuratedCopiesServeNamesWithoutAFolder) {
  art_support::ConvertedFolder converted;
  converted.add("textures/knight.ktx2", art_support::ktx2(8, 8));
  converted.add("textures/rock.ktx2", art_support::dds());
  rw_render::curated::CuratedTextures index = converted.index();

  GameFolder game;
  game.add("texture/knight.dds", "shipped-knight");
  game.add("texture/rock.dds", "shipped-rock");
  game.add("texture/units/knight.dds", "shipped-units-knight");
  const rw_io::vfs::Vfs vfs = game.vfs();
  const art::SourceLookup lookup{index, vfs};

  const std::uint64_t converted_before = rw_render::curated::converted_loads();
  const std::uint64_t raw_before = rw_render::curated::raw_loads();
  const Outcome knight = lookup.bytes("knight.dds");
  ASSERT_TRUE(knight.ok());
  ASSERT_NE(knight.fetched()->as_blocks(), nullptr);
  EXPECT_EQ(knight.fetched()->as_blocks()->width, 8u);
  EXPECT_EQ(rw_render::curated::converted_loads(), converted_before + 1);

  EXPECT_EQ(bytes_text(lookup.bytes("units/knight.dds")), "shipped-units-knight");
  EXPECT_EQ(rw_render::curated::raw_loads(), raw_before + 1);

  testing::internal::CaptureStderr();
  const Outcome rock = lookup.bytes("Rock.DDS");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bytes_text(rock), "shipped-rock") << (rock.ok() ? "" : *rock.failure_text());
  EXPECT_EQ(err, "curated: " + (converted.path() / "textures" / "rock.ktx2").string() +
                     " unusable (not KTX2); reading the shipped texture\n");
}

TEST(ArtSource, TheReadAheadReadsOnItsOwnThread) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/rock.dds", "rock-dds");
  const art::Art a = art_support::make_art(game);

  ASSERT_TRUE(a.prefetch_textures({"rock.dds", "none.dds", "rock.dds"}).ok());
  const auto first = a.prefetched.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->budget, std::uint64_t{256} << 20);
  EXPECT_EQ(first->slots.size(), 2u);
  // Taking a slot that no worker started yet would leave it unread: wait
  // until the thread has read both.
  const auto ready = [&](const char* name) {
    for (int i = 0; i < 2000; ++i) {
      if (auto out = first->take_if_ready(name)) return out;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return first->take_if_ready(name);
  };
  const auto rock = ready("rock.dds");
  ASSERT_TRUE(rock.has_value());
  EXPECT_EQ(bytes_text(*rock), "rock-dds");
  const auto none = ready("none.dds");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->ok());

  // A new read-ahead replaces and cancels the one before; the async one
  // keeps at most 64 MiB.
  ASSERT_TRUE(a.prefetch_textures_async({"rock.dds"}).ok());
  EXPECT_TRUE(first->cancelled);
  EXPECT_EQ(a.prefetched.get()->budget, std::uint64_t{64} << 20);
  ::setenv("EMBERLANE_TEXTURE_BUDGET_MIB", "8", 1);
  ASSERT_TRUE(a.prefetch_textures_async({"rock.dds"}).ok());
  EXPECT_EQ(a.prefetched.get()->budget, std::uint64_t{8} << 20);

  const auto last = a.prefetched.get();
  a.end_read_ahead();
  EXPECT_TRUE(last->cancelled);
  EXPECT_FALSE(a.prefetched);

  ::setenv("EMBERLANE_NO_TEXTURE_PREFETCH", "", 1);
  ASSERT_TRUE(a.prefetch_textures({"rock.dds"}).ok());
  EXPECT_FALSE(a.prefetched);
  ::unsetenv("EMBERLANE_NO_TEXTURE_PREFETCH");
  ASSERT_TRUE(a.prefetch_textures({}).ok());
  EXPECT_FALSE(a.prefetched);
}
