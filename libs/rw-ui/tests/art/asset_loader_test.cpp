#include "rw/ui/art/asset_loader.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/assets/msb.hpp"
#include "rw/ui/art/texture.hpp"

using fixture::Picture;
using fixture::RecordingSource;
using fixture::TempDir;
using rw_ui::AssetLoader;
using rw_ui::DirSource;
using rw_ui::OverlaySource;

namespace {

// Rows of different colours, so that a reversal shows.
Picture striped() {
  Picture p = Picture::filled(3, 2, 0xFF0000FF);
  for (std::uint32_t x = 0; x < 3; ++x) p.set(x, 1, 0xFFFF0000);
  return p;
}

struct Loader {
  TempDir dir;
  std::shared_ptr<RecordingSource::Log> log = std::make_shared<RecordingSource::Log>();
  AssetLoader make() const { return AssetLoader(RecordingSource(dir.path(), log)); }
};

rw_assets::MsbDocument small_mesh(float x) {
  rw_assets::MsbDocument doc;
  rw_assets::SubMesh sub;
  for (int i = 0; i < 3; ++i) {
    rw_assets::MeshVertex v;
    v.position = {x + static_cast<float>(i), 0, 0};
    v.bone_weights = {0xFF, 0xFF, 0xFF, 0xFF};
    sub.vertices.push_back(v);
  }
  sub.triangles.push_back({0, 1, 2, 0});
  sub.material.assign(rw_assets::kMaterialBlockSize, 0);
  doc.submeshes.push_back(std::move(sub));
  doc.bounds_max = {x + 2, 0, 0};
  return doc;
}

}  // namespace

TEST(AssetLoader, CandidatesInOrder) {
  const auto c = AssetLoader::texture_candidates("Ui_X");
  ASSERT_EQ(c.size(), 28u);
  EXPECT_EQ(c[0], "texture/Ui_X.tga");
  EXPECT_EQ(c[1], "texture/Ui_X.dds");
  EXPECT_EQ(c[2], "texture/Ui_X_l12.tga");
  EXPECT_EQ(c[3], "texture/Ui_X_l12.dds");
  EXPECT_EQ(c[26], "texture/Ui_X_l0.tga");
  EXPECT_EQ(c[27], "texture/Ui_X_l0.dds");
}

TEST(AssetLoader, FindsALevelFileAndReversesDdsRows) {
  Loader l;
  const Picture p = striped();
  l.dir.write("texture/x_l3.dds", fixture::dds(p));
  AssetLoader loader = l.make();
  const auto t = loader.texture("x");
  ASSERT_NE(t, nullptr);
  const auto reads = l.log->take();
  ASSERT_EQ(reads.size(), 22u);  // 21 misses, then the file
  EXPECT_EQ(reads[20], "texture/x_l3.tga");
  EXPECT_EQ(reads[21], "texture/x_l3.dds");
  EXPECT_EQ(t->texel(0, 0), p.at(0, 1));
  EXPECT_EQ(t->texel(2, 1), p.at(2, 0));

  // A second ask is served from the cache.
  EXPECT_EQ(loader.texture("x"), t);
  EXPECT_TRUE(l.log->take().empty());
}

TEST(AssetLoader, TgaBeatsDds) {
  Loader l;
  const Picture p = striped();
  l.dir.write("texture/x.tga", fixture::tga(p));
  l.dir.write("texture/x.dds", fixture::dds(Picture::filled(3, 2, 0xFF00FF00)));
  AssetLoader loader = l.make();
  const auto t = loader.texture("x");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->texel(0, 0), p.at(0, 0));  // TGA rows are taken as decoded
  EXPECT_EQ(l.log->take(), std::vector<std::string>{"texture/x.tga"});
}

TEST(AssetLoader, UndecodableCandidateIsAStoredMiss) {
  Loader l;
  l.dir.write("texture/x.tga", std::string_view("not a picture"));
  l.dir.write("texture/x.dds", fixture::dds(striped()));
  AssetLoader loader = l.make();
  EXPECT_EQ(loader.texture("x"), nullptr);
  EXPECT_EQ(l.log->take(), std::vector<std::string>{"texture/x.tga"});
  EXPECT_EQ(loader.texture("x"), nullptr);
  EXPECT_TRUE(l.log->take().empty());

  // A missing name is stored too: 28 reads once.
  EXPECT_EQ(loader.texture("gone"), nullptr);
  EXPECT_EQ(l.log->take().size(), 28u);
  l.dir.write("texture/gone.tga", fixture::tga(striped()));
  EXPECT_EQ(loader.texture("gone"), nullptr);
  EXPECT_TRUE(l.log->take().empty());
}

TEST(AssetLoader, MeshPaths) {
  Loader l;
  l.dir.write("mesh/Foo.MSB", small_mesh(1).write());
  l.dir.write("mesh/bar.msb", small_mesh(5).write());
  AssetLoader loader = l.make();

  auto foo = loader.mesh("Foo.MSB");
  ASSERT_TRUE(foo.ok()) << foo.error().display();
  EXPECT_EQ(foo->submeshes[0].vertices[0].position[0], 1.0f);
  EXPECT_EQ(l.log->take(), std::vector<std::string>{"mesh/Foo.MSB"});

  auto bar = loader.mesh("bar");
  ASSERT_TRUE(bar.ok()) << bar.error().display();
  EXPECT_EQ(bar->submeshes[0].vertices[0].position[0], 5.0f);
  EXPECT_EQ(l.log->take(), std::vector<std::string>{"mesh/bar.msb"});

  Loader empty;
  auto missing = empty.make().mesh("foo");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), rw_core::Error(rw_core::ErrorKind::Io, "ui mesh not found: mesh/foo.msb"));
  EXPECT_EQ(empty.log->take(), std::vector<std::string>{"mesh/foo.msb"});

  // The parser's own error passes through.
  l.dir.write("mesh/broken.msb", std::string_view("xx"));
  auto broken = loader.mesh("broken");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), rw_assets::MsbDocument::parse(rw_ui::Bytes{'x', 'x'}).error());
}

TEST(DirSource, ReadsCaseInsensitively) {
  TempDir dir;
  dir.write("Texture/UI_A.tga", std::string_view("a"));
  const DirSource source(dir.path());
  EXPECT_EQ(source.read("texture/ui_a.tga"), rw_ui::Bytes{'a'});
  EXPECT_FALSE(source.read("texture/ui_b.tga").has_value());
  EXPECT_FALSE(source.overridden("texture/ui_a.tga"));
  EXPECT_EQ(source.copies("texture/ui_a.tga"), std::vector<rw_ui::Bytes>{rw_ui::Bytes{'a'}});
  EXPECT_TRUE(source.copies("texture/ui_b.tga").empty());
}

TEST(OverlaySource, PrefixedFilesComeFromTheFolders) {
  TempDir base, first, second;
  first.write("a/b/font_fonttable_x.tga", std::string_view("first"));
  second.write("a/b/font_fonttable_x.tga", std::string_view("second"));
  second.write("a/b/font_fonttable_y.tga", std::string_view("second y"));
  first.write("a/b/other.tga", std::string_view("other"));
  base.write("a/b/font_fonttable_z.tga", std::string_view("base z"));
  first.write("a/b/font_fonttable_z.tga", std::string_view("first z"));

  const OverlaySource<DirSource> source(DirSource(base.path()), {first.path(), second.path()}, "font_fonttable_");
  auto text = [&](std::string_view path) {
    auto bytes = source.read(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
  };
  EXPECT_EQ(text("a/b/font_fonttable_x.tga"), "first");
  EXPECT_EQ(text("A/B/FONT_FONTTABLE_Y.TGA"), "<none>");  // the prefix compares case-sensitively
  EXPECT_EQ(text("A/B/font_fonttable_y.TGA"), "second y");
  EXPECT_EQ(text("a/b/other.tga"), "<none>");
  EXPECT_EQ(text("a/b/font_fonttable_z.tga"), "base z");
  EXPECT_EQ(text("font_fonttable_x.tga"), "<none>");

  // Copies: the base's when it has one, else the one the folders give.
  const std::vector<rw_ui::Bytes> first_copy = {rw_ui::Bytes{'f', 'i', 'r', 's', 't'}};
  EXPECT_EQ(source.copies("a/b/font_fonttable_x.tga"), first_copy);
  EXPECT_EQ(source.copies("a/b/font_fonttable_z.tga").size(), 1u);
  EXPECT_EQ(source.copies("a/b/font_fonttable_z.tga")[0][0], 'b');
  EXPECT_TRUE(source.copies("a/b/other.tga").empty());
}

TEST(OverlaySource, AsksItsBaseFirstAndForwardsOverridden) {
  auto log = std::make_shared<RecordingSource::Log>();
  TempDir base, folder;
  folder.write("font_fonttable_q.tga", std::string_view("q"));
  log->modded.push_back("font_fonttable_q.tga");
  const OverlaySource<RecordingSource> source(RecordingSource(base.path(), log), {folder.path()}, "font_fonttable_");
  EXPECT_EQ(source.read("font_fonttable_q.tga"), rw_ui::Bytes{'q'});
  EXPECT_EQ(log->take(), std::vector<std::string>{"font_fonttable_q.tga"});
  EXPECT_TRUE(source.overridden("font_fonttable_q.tga"));
  EXPECT_FALSE(source.overridden("font_fonttable_r.tga"));
}
