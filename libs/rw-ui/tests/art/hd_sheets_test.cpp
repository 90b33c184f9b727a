#include "rw/ui/art/hd_sheets.hpp"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "fixture.hpp"
#include "rw/ui/art/asset_loader.hpp"
#include "rw/ui/art/texture.hpp"

using fixture::Picture;
using fixture::RecordingSource;
using fixture::TempDir;
using rw_ui::AssetLoader;
using rw_ui::Texture;

namespace {

constexpr std::uint32_t kOpaque = 0xFF336699, kClear = 0x00336699;

// Opaque top half, transparent bottom half: a reversal of the rows shows.
Picture half_opaque(std::uint32_t side) {
  Picture p = Picture::filled(side, side, kOpaque);
  for (std::uint32_t y = side / 2; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) p.set(x, y, kClear);
  return p;
}

// HD files by lower-case name, and the names asked for.
struct HdSheets {
  std::mutex lock;
  std::map<std::string, rw_ui::Bytes> files;
  std::vector<std::string> asked;

  rw_ui::HdReader reader(const std::shared_ptr<HdSheets>& self) {
    return [self](std::string_view lower) -> std::optional<rw_ui::Bytes> {
      std::lock_guard guard(self->lock);
      self->asked.emplace_back(lower);
      auto it = self->files.find(std::string(lower));
      if (it == self->files.end()) return std::nullopt;
      return it->second;
    };
  }
  std::size_t asks() {
    std::lock_guard guard(lock);
    return asked.size();
  }
};

struct Art {
  TempDir dir;
  std::shared_ptr<RecordingSource::Log> log = std::make_shared<RecordingSource::Log>();
  std::shared_ptr<HdSheets> hd = std::make_shared<HdSheets>();

  AssetLoader loader() const { return AssetLoader(RecordingSource(dir.path(), log)).with_hd_sheets(hd->reader(hd)); }
  // The shipped sheet texture/{name}.tga and its HD copy, `factor` times larger.
  void sheet(const std::string& name, const Picture& shipped, std::uint32_t factor) {
    dir.write("texture/" + name + ".tga", fixture::tga(shipped));
    hd->files[name] = fixture::ktx2(shipped.upscaled(factor));
  }
};

Texture texture_of(const Picture& p) { return *Texture::from_rgba(p.width, p.height, p.rgba); }

std::uint32_t alpha(std::uint32_t texel) { return texel >> 24; }

}  // namespace

TEST(HdSheets, ServesAMatchingSheetUnderTheLowerName) {
  Art art;
  art.sheet("ui_foo", half_opaque(64), 2);
  const auto counts = rw_ui::hd_sheet_counts();
  const auto cost = rw_ui::hd_sheet_cost();

  AssetLoader loader = art.loader();
  const auto hd = loader.load_skin("UI_Foo");
  ASSERT_NE(hd, nullptr);
  EXPECT_EQ(art.hd->asked, std::vector<std::string>{"ui_foo"});
  EXPECT_EQ(hd->width(), 128u);
  EXPECT_EQ(hd->scale(), 2u);
  EXPECT_NE(hd->banded(), nullptr);  // large sheets are kept packed
  EXPECT_EQ(alpha(hd->texel(5, 60)), 255u);
  EXPECT_EQ(alpha(hd->texel(5, 70)), 0u);
  // The shipped texture stays in the loader's texture cache.
  EXPECT_EQ(loader.texture("UI_Foo")->width(), 64u);

  const auto after = rw_ui::hd_sheet_counts();
  EXPECT_EQ(after[0], counts[0] + 1);
  EXPECT_EQ(after[1], counts[1]);
  EXPECT_DOUBLE_EQ(rw_ui::hd_sheet_cost()[3] - cost[3], 128.0 * 128.0 / 1e6);
}

TEST(HdSheets, OnlyUiNamesNotSuppliedByModsGetHdSheets) {
  Art art;
  for (const char* name : {"foo", "ui", "ui_bar", "ui_modded"}) art.sheet(name, half_opaque(8), 2);
  art.log->modded.push_back("texture/ui_modded_l0.dds");  // any candidate counts
  AssetLoader loader = art.loader();
  for (const char* name : {"foo", "ui", "ui_modded"}) {
    const auto t = loader.load_skin(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t, loader.texture(name)) << name;
  }
  EXPECT_TRUE(art.hd->asked.empty());
  EXPECT_EQ(loader.load_skin("ui_bar")->scale(), 2u);
  EXPECT_EQ(loader.load_skin("ui_missing"), nullptr);  // no shipped sheet: no HD one either
}

TEST(HdSheets, HdCopyOfADdsSheetIsFlippedBeforeTheCheck) {
  Art art;
  // Both files hold the same rows in the same order; the loader reads the
  // rows of both bottom up.
  const Picture file_rows = half_opaque(8);
  art.dir.write("texture/ui_d.dds", fixture::dds(file_rows));
  art.hd->files["ui_d"] = fixture::ktx2(file_rows.upscaled(3));
  AssetLoader loader = art.loader();
  const auto hd = loader.load_skin("ui_d");
  ASSERT_NE(hd, nullptr);
  EXPECT_EQ(hd->scale(), 3u);
  EXPECT_EQ(alpha(hd->texel(0, 0)), 0u);
  EXPECT_EQ(alpha(hd->texel(0, 23)), 255u);
}

TEST(HdSheets, RefusalIsReportedOncePerNameAndCountedEachTime) {
  Art art;
  const Picture shipped = half_opaque(8);
  art.dir.write("texture/ui_bad.tga", fixture::tga(shipped));
  art.dir.write("texture/ui_junk.tga", fixture::tga(shipped));
  art.hd->files["ui_bad"] = fixture::ktx2(Picture::filled(16, 16, kOpaque));  // alpha does not match
  art.hd->files["ui_junk"] = rw_ui::Bytes{'n', 'o', 't', ' ', 'k', 't', 'x'};
  const auto before = rw_ui::hd_sheet_counts();

  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    AssetLoader loader = art.loader();
    EXPECT_EQ(loader.load_skin("UI_Bad"), loader.texture("UI_Bad"));
    EXPECT_EQ(loader.load_skin("ui_junk"), loader.texture("ui_junk"));
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "rw-ui: the HD copy of ui_bad is not the shipped sheet upscaled with its alpha; drawing the shipped one\n"
            "rw-ui: the HD copy of ui_junk is not the shipped sheet upscaled with its alpha; drawing the shipped one\n");
  const auto after = rw_ui::hd_sheet_counts();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1] + 4);
}

TEST(HdSheets, CoverageCheck) {
  Picture shipped = Picture::filled(10, 10, 0xFF000000);
  shipped.set(9, 9, 0x64000000);  // alpha 100
  const Picture exact = shipped.upscaled(2);
  // Whole HD blocks made transparent: each is one mismatching shipped texel.
  auto with_holes = [&](int holes) {
    Picture p = exact;
    for (int i = 0; i < holes; ++i)
      for (std::uint32_t d = 0; d < 4; ++d) p.set(2 * i + d % 2, d / 2, 0);
    return p;
  };
  // The block of alpha 100 at 148 is within the tolerance of 48; at 149 it is not.
  auto near = [&](std::uint32_t a) {
    Picture p = with_holes(2);
    for (std::uint32_t d = 0; d < 4; ++d) p.set(18 + d % 2, 18 + d / 2, a << 24);
    return p;
  };
  struct Case {
    const char* what;
    Picture hd;
    bool match;
  };
  const Case cases[] = {
      {"exact factor 2", exact, true},
      {"factor 3", shipped.upscaled(3), true},
      {"2x wide, 3x tall", Picture::filled(20, 30, 0xFF000000), false},
      {"factor 1", shipped, false},
      {"not a whole factor", Picture::filled(21, 21, 0xFF000000), false},
      {"2 % mismatching", with_holes(2), true},
      {"one more", with_holes(3), false},
      {"2 % and one at the tolerance", near(148), true},
      {"2 % and one past the tolerance", near(149), false},
  };
  const Texture base = texture_of(shipped);
  for (const Case& c : cases) EXPECT_EQ(rw_ui::hd_sheet_matches(base, texture_of(c.hd)), c.match) << c.what;
  // Packed HD sheets read the same.
  const Picture big = Picture::filled(64, 64, 0xFF000000).upscaled(2);
  EXPECT_TRUE(rw_ui::hd_sheet_matches(texture_of(Picture::filled(64, 64, 0xFF000000)), texture_of(big).packed()));
}

TEST(HdSheets, LoadersSharingACacheDecodeOnce) {
  Art art;
  art.sheet("ui_s", half_opaque(8), 2);
  auto cache = std::make_shared<rw_ui::SheetCache>();
  {
    AssetLoader a = art.loader().with_sheet_cache(cache);
    AssetLoader b = art.loader().with_sheet_cache(cache);
    const auto ta = a.skin_texture("ui_s");
    ASSERT_NE(ta, nullptr);
    EXPECT_EQ(ta->scale(), 2u);
    EXPECT_EQ(b.skin_texture("ui_s"), ta);
    EXPECT_EQ(a.skin_texture("ui_s"), ta);
    EXPECT_EQ(art.hd->asks(), 1u);
    // Misses are shared as well.
    EXPECT_EQ(a.skin_texture("ui_none"), nullptr);
    EXPECT_EQ(b.skin_texture("ui_none"), nullptr);
    // ui_s: the shipped texture, then the shipped file's kind; ui_none: its
    // 28 candidates once.
    EXPECT_EQ(art.log->take().size(), 2u + 28u);
  }
  // Nobody holds the sheet any more: it is decoded again.
  AssetLoader c = art.loader().with_sheet_cache(cache);
  EXPECT_NE(c.skin_texture("ui_s"), nullptr);
  EXPECT_EQ(art.hd->asks(), 2u);
}

TEST(HdSheets, ConcurrentAsksOfOneNameLoadOnce) {
  Art art;
  art.sheet("ui_c", half_opaque(32), 2);
  auto cache = std::make_shared<rw_ui::SheetCache>();
  std::vector<std::shared_ptr<const Texture>> got(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i, loader = art.loader().with_sheet_cache(cache)]() mutable {
      got[i] = loader.skin_texture("ui_c");
      if (i == 0) (void)loader.skin_texture("ui_other");
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(art.hd->asks(), 1u);
  ASSERT_NE(got[0], nullptr);
  for (const auto& t : got) EXPECT_EQ(t, got[0]);
}

TEST(HdSheets, WithoutReaderOrCacheSkinTextureIsTexture) {
  TempDir dir;
  dir.write("texture/ui_p.tga", fixture::tga(half_opaque(8)));
  AssetLoader loader{rw_ui::DirSource(dir.path())};
  const auto skin = loader.skin_texture("ui_p");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin, loader.texture("ui_p"));
  EXPECT_EQ(loader.skin_texture("ui_q"), nullptr);
}
