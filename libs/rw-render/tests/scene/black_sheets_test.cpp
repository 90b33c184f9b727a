#include "rw/render/scene/black_sheets.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>

#include "rw/render/scene/scene.hpp"
#include "support.hpp"

using namespace rw_render::black_sheet;
using rw_render::scene::Blend;
using rw_render::scene::Material;
using rw_render::scene::Scene;
using rw_render::scene::TextureData;

namespace {

std::vector<std::uint8_t> texels(std::initializer_list<std::pair<std::size_t, std::array<std::uint8_t, 4>>> runs) {
  std::vector<std::uint8_t> rgba;
  for (const auto& [count, t] : runs)
    for (std::size_t i = 0; i < count; ++i) rgba.insert(rgba.end(), t.begin(), t.end());
  return rgba;
}

TextureData picture(const std::string& name, std::vector<std::uint8_t> rgba) {
  const auto width = static_cast<std::uint32_t>(rgba.size() / 4);
  return support::rgba_texture(name, width, 1, std::move(rgba));
}

// Faint dark texels around one transparent one, on opaque white: a black sheet.
TextureData black_sheet(const std::string& name = "sheet") {
  return picture(name, texels({{1, {0, 0, 0, 0}}, {96, {50, 50, 50, 10}}, {150, {255, 255, 255, 255}}}));
}
// The same faint texels alone also make a ground-decal sheet.
TextureData black_and_decal() { return picture("both", texels({{1, {0, 0, 0, 0}}, {96, {50, 50, 50, 10}}})); }
TextureData opaque() { return picture("wall", texels({{4, {9, 9, 9, 255}}})); }

Scene scene_of(std::vector<TextureData> textures, std::size_t materials) {
  Scene s;
  s.textures = std::move(textures);
  s.materials.resize(materials);
  return s;
}

bool marked(const Material& m) { return m.black_sheet && m.blend == Blend{2}; }

}  // namespace

TEST(BlackSheets, ImmediateQuestionsMarkOnlyUnblendedMaterialsOfPlainBlackSheets) {
  Scene s = scene_of({black_sheet(), black_and_decal(), opaque()}, 5);
  s.materials[1].blend = Blend{3};
  BlackSheets sheets;
  sheets.ask(s, 0, 0);
  sheets.ask(s, 1, 0);   // already blended: untouched
  sheets.ask(s, 2, 1);   // both kinds of sheet: never marked
  sheets.ask(s, 3, 2);   // opaque
  sheets.ask(s, 4, 9);   // past the textures
  sheets.ask(s, 99, 0);  // past the materials: decided, nothing marked
  EXPECT_TRUE(marked(s.materials[0]));
  EXPECT_EQ(s.materials[1].blend, Blend{3});
  EXPECT_FALSE(s.materials[1].black_sheet);
  for (std::size_t m : {2, 3, 4}) EXPECT_FALSE(s.materials[m].black_sheet) << m;
  EXPECT_EQ(sheets.decided, (std::map<std::size_t, bool>{{0, true}, {1, false}, {2, false}, {9, false}}));
  EXPECT_TRUE(sheets.pending.empty());
}

TEST(BlackSheets, QueueKeepsTheFirstName) {
  BlackSheets sheets;
  sheets.queue(3, "first");
  sheets.queue(3, "second");
  EXPECT_EQ(sheets.names.at(3), "first");
}

TEST(BlackSheets, SettleAnswersDeferredQuestionsAlikeOnAnyCoreCount) {
  for (const std::size_t cores : {1u, 4u}) {
    SCOPED_TRACE(cores);
    // Texture 1 has given up its pixels and is fetched by name; texture 5
    // lies past the scene and is fetched too; texture 6 has no name.
    TextureData released = black_sheet("released");
    released.pixels = rw_render::scene::TexturePixels::rgba({});
    Scene s = scene_of({black_sheet(), std::move(released), opaque(), black_and_decal()}, 8);
    BlackSheets sheets;
    sheets.deferring = true;
    sheets.queue(1, "released.dds");
    sheets.queue(5, "far.dds");
    const std::vector<std::pair<std::size_t, std::size_t>> questions{{0, 0}, {1, 0}, {2, 1}, {3, 2},
                                                                      {4, 3}, {5, 5}, {6, 6}, {7, 1}};
    for (const auto& [m, t] : questions) sheets.ask(s, m, t);
    EXPECT_EQ(sheets.pending, questions);
    for (const auto& m : s.materials) EXPECT_FALSE(m.black_sheet);

    std::map<std::string, int> fetches;
    sheets.settle(
        s,
        [&](std::string_view name) -> std::optional<TextureData> {
          ++fetches[std::string(name)];
          if (name == "released.dds" || name == "far.dds") return black_sheet(std::string(name));
          return std::nullopt;
        },
        cores);
    EXPECT_EQ(fetches, (std::map<std::string, int>{{"released.dds", 1}, {"far.dds", 1}}));
    EXPECT_FALSE(sheets.deferring);
    EXPECT_TRUE(sheets.pending.empty());
    EXPECT_TRUE(sheets.names.empty());
    EXPECT_EQ(sheets.decided, (std::map<std::size_t, bool>{
                                  {0, true}, {1, true}, {2, false}, {3, false}, {5, true}, {6, false}}));
    const std::vector<bool> want{true, true, true, false, false, true, false, true};
    for (std::size_t m = 0; m < want.size(); ++m) EXPECT_EQ(marked(s.materials[m]), want[m]) << m;

    // After settling, questions are answered at once.
    sheets.ask(s, 3, 0);
    EXPECT_TRUE(marked(s.materials[3]));
  }
}

TEST(BlackSheets, OverCoresKeepsOrderAndChunks) {
  std::vector<int> items(10);
  for (int i = 0; i < 10; ++i) items[static_cast<std::size_t>(i)] = i;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  const auto odd = [&](int i) {
    const std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
    return i % 2 == 1;
  };
  const auto verdicts = over_cores(items, odd, 8);  // chunks of 2: five threads
  ASSERT_EQ(verdicts.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(verdicts[i], i % 2 == 1);
  EXPECT_EQ(threads.size(), 5u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));

  // One core, or one item, stays on the calling thread.
  for (const auto& [list, cores] : {std::pair{items, std::size_t{1}}, std::pair{std::vector<int>{3}, std::size_t{8}}}) {
    threads.clear();
    over_cores(list, odd, cores);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
  }
}

TEST(BlackSheets, AChunkWhoseWorkerThrowsAnswersFalse) {
  const std::vector<int> items{1, 1, 2, 1, 1, 1};
  const auto verdicts = over_cores(
      items,
      [](int i) {
        if (i == 2) throw std::runtime_error("broken texture");
        return true;
      },
      3);
  EXPECT_EQ(verdicts, (std::vector<bool>{true, true, false, false, true, true}));
}
