#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/mod/aiprofiles.hpp"
#include "rw/mod/package.hpp"
#include "rw/mod/runtime.hpp"

namespace rw_mod {
namespace {

using test::bytes_of;
using test::mod_package;
using test::Scratch;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

ModSet set_of(std::vector<std::pair<std::string, fs::path>> layers, std::size_t session = 0) {
  ModSet set;
  for (auto& [id, dir] : layers) set.mods.push_back(LoadedMod{set.mods.size(), id, "1", dir, {}});
  set.session_layers = session;
  return set;
}

TEST(ActiveSet, RootOrders) {
  Scratch dir;
  dir.mkdir("a/assets");
  dir.mkdir("b");
  dir.write("p.elpak", mod_package("p", {}));
  const ModSet set = set_of({{"a", dir / "a"}, {"p", dir / "p.elpak"}, {"gone", dir / "gone.elpak"}, {"b", dir / "b"}});
  EXPECT_EQ(set.map_roots(), (std::vector<fs::path>{dir / "b", dir / "p.elpak", dir / "a/assets", dir / "a"}));
  EXPECT_EQ(set.named_loose_roots(), (std::vector<std::pair<std::string, fs::path>>{
                                         {"a", dir / "a/assets"}, {"a", dir / "a"}, {"b", dir / "b"}}));
}

TEST(ActiveSet, AssetLayerOrder) {
  namespace gd = rw_assets::gamedata;
  Scratch dir;
  dir.mkdir("a/assets/textures");
  dir.mkdir("a/models_hd");
  dir.mkdir("b/assets/other");   // no asset folder: no layer
  dir.mkdir("c/audio");
  dir.write("p.elpak", mod_package("p", {{"textures/x.ktx2", "x"}}));
  dir.write("broken.elpak", "not a package");
  const ModSet set = set_of({{"a", dir / "a"}, {"p", dir / "p.elpak"}, {"b", dir / "b"}, {"broken", dir / "broken.elpak"},
                             {"c", dir / "c"}});
  testing::internal::CaptureStderr();
  const auto layers = set.asset_layers();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("gamedata: archive unusable (")) << err;
  std::vector<std::string> shown;
  for (const auto& l : layers) {
    if (auto* loose = dynamic_cast<const gd::LooseFolder*>(l.get())) {
      shown.push_back(fs::relative(loose->root(), dir.root()).string());
    } else if (auto* pkg = dynamic_cast<const gd::ArchiveSource*>(l.get())) {
      shown.push_back("package " + pkg->archive().source().filename().string());
    }
  }
  EXPECT_EQ(shown, (Strings{"c", "package p.elpak", "a/assets", "a"}));
  EXPECT_TRUE(layers[1]->contains("textures/x.ktx2"));

  testing::internal::CaptureStderr();
  set.register_asset_layers();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(gd::layers().size(), 4u);
  ModSet{}.register_asset_layers();
  EXPECT_TRUE(gd::layers().empty());
}

TEST(ActiveSet, SessionIdsAndCounting) {
  Scratch dir;
  for (auto d : {"x", "xa", "xb", "c", "m"}) dir.mkdir(d);
  dir.write("m/rwmod.json", R"({"id": "m", "options": [{"key": "on"}]})");  // an option that is off: not counted
  const ModSet set = set_of({{"overhaul:x", dir / "x"}, {"overhaul:x#a", dir / "xa"}, {"overhaul:x#b", dir / "xb"},
                             {"campaign:c", dir / "c"}, {"m", dir / "m"}},
                            4);
  EXPECT_EQ(set.session_ids(), (Strings{"overhaul:x", "campaign:c"}));
  EXPECT_TRUE(set.counts("nobody"));
  EXPECT_FALSE(set.counts("m"));
  EXPECT_EQ(set.counted_ids(), (Strings{"overhaul:x", "overhaul:x#a", "overhaul:x#b", "campaign:c"}));
  const ModSet on = ModSet(set).with_option("m", "on", 1);
  EXPECT_TRUE(on.counts("m"));
  EXPECT_EQ(on.options.at("m.on"), 1);
}

TEST(ActiveSet, AddonsEventsAndOptions) {
  Scratch dir;
  dir.write("one/rwmod.json", R"({"id": "one",
    "options": [{"key": "gate"}, {"key": "level", "kind": "int", "min": 2, "max": 5, "default": 3}],
    "addons": [{"option": "gate", "platform": 1, "script": "script/zed.lua"},
               {"option": "gate", "platform": 2, "script": "script/other.lua"}],
    "scripts": [{"script": "script/e1.lua"}, {"script": "script/e2.lua", "platform": 2}],
    "overlays": [{"option": "gate", "data": "data/gate"}]})");
  dir.write("two.elpak", mod_package("two", {}, R"(, "options": [{"key": "b"}],
    "addons": [{"option": "b", "platform": 1, "script": "script/zed.lua"},
               {"option": "b", "platform": 1, "script": "script/alpha.lua"}],
    "scripts": [{"script": "script/E1.lua"}, {"script": "script/e3.lua", "platform": 1}])"));
  dir.write("bad/rwmod.json", "{");
  const ModSet set = set_of({{"one", dir / "one"}, {"bad", dir / "bad"}, {"two", dir / "two.elpak"}});
  const auto lookup = [](std::string_view mod, std::string_view key) -> std::optional<std::int32_t> {
    if (mod == "one" && key == "gate") return 7;  // clamps to 1
    if (mod == "one" && key == "level") return 99;
    return std::nullopt;
  };
  EXPECT_EQ(set.addon_layers(1, lookup), (std::vector<AddonLayer>{{"script/alpha.lua", 0, false},
                                                                    {"script/zed.lua", 1, true}}));
  EXPECT_EQ(set.addon_layers(1, nullptr)[1], (AddonLayer{"script/zed.lua", 1, false}));
  EXPECT_EQ(set.event_scripts(1), (Strings{"script/e1.lua", "script/e3.lua"}));
  EXPECT_EQ(set.event_scripts(2), (Strings{"script/e1.lua", "script/e2.lua"}));
  EXPECT_EQ(set.option_value("one", "level", lookup), 5);
  EXPECT_EQ(set.option_value("one", "level", nullptr), 3);
  EXPECT_FALSE(set.option_value("one", "nope", lookup));
  EXPECT_FALSE(set.option_value("bad", "x", lookup));
  EXPECT_FALSE(set.option_value("ghost", "x", lookup));

  EXPECT_TRUE(set.overlay_labels().empty());
  EXPECT_EQ(ModSet(set).with_option("one", "gate", 1).overlay_labels(), (Strings{"one (option gate)"}));
}

TEST(ActiveSet, StoredOptionsAreSetOnce) {
  EXPECT_TRUE(runtime::set_stored_options({{"m.a", 4}}));
  EXPECT_FALSE(runtime::set_stored_options({{"m.a", 9}}));
  EXPECT_EQ(runtime::stored_option("m", "a"), 4);
}

TEST(ActiveSet, ScriptMounts) {
  Scratch dir;
  dir.write("f/script/a.lua", "a");
  dir.write("f/assets/object/o.txt", "o");
  dir.write("f/figure_template/t.txt", "t");
  dir.write("p.elpak", mod_package("p", {{"script/b.lua", "b"}}));
  dir.write("broken.elpak", "no package");
  rw_io::vfs::Vfs vfs;
  const ModSet set = set_of({{"f", dir / "f"}, {"p", dir / "p.elpak"}, {"broken", dir / "broken.elpak"}});
  const Strings notes = set.mount_scripts(vfs);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].starts_with("mods: broken package: ")) << notes[0];
  for (auto key : {"script/a.lua", "object/o.txt", "figure_template/t.txt", "script/b.lua"}) {
    EXPECT_TRUE(vfs.read_virtual(key)) << key;
  }
}

// A profile file with the given races (each an empty profile).
std::string profiles(std::initializer_list<std::pair<int, std::string>> races) {
  std::string out = R"({"version": 1, "races": {)";
  bool first = true;
  for (const auto& [race, marker] : races) {
    out += (first ? "\"" : ", \"") + std::to_string(race) + R"(": {"army": [{"unit": )" + marker + "}]}";
    first = false;
  }
  return out + "}}";
}

TEST(AiProfiles, MergeOrderAndNotes) {
  Scratch dir;
  dir.write("a/assets/ai/profiles.json", profiles({{1, "10"}, {2, "10"}}));
  dir.write("a/ai/profiles.json", profiles({{1, "11"}}));  // the mod folder after its assets folder
  dir.write("b/ai/profiles.json", profiles({{2, "20"}, {3, "20"}}));
  dir.write("big/ai/profiles.json", std::string(65'537, ' '));
  dir.write("utf/ai/profiles.json", "{\"version\": 1, \"x\": \"\xff\"}");
  dir.write("v2/ai/profiles.json", profiles({{9, "9"}}).replace(12, 1, "2"));
  dir.write("p.elpak", mod_package("p", {{"ai/profiles.json", profiles({{3, "30"}})}}));
  dir.write("huge.elpak", mod_package("huge", {{"ai/profiles.json", std::string(65'537, ' ')}}));
  // The package comes first in load order but wins over every folder.
  const ModSet set = set_of({{"p", dir / "p.elpak"}, {"a", dir / "a"}, {"b", dir / "b"}, {"big", dir / "big"},
                             {"utf", dir / "utf"}, {"v2", dir / "v2"}, {"huge", dir / "huge.elpak"}});
  const aiprofiles::Merged merged = aiprofiles::read_set(set);
  EXPECT_EQ(merged.set.version, 1u);
  std::map<std::uint8_t, std::string> got;
  for (const auto& [race, p] : merged.set.races) got[race] = p.json;
  EXPECT_EQ(got, (std::map<std::uint8_t, std::string>{{1, R"({"army":[{"unit":11}]})"},
                                                       {2, R"({"army":[{"unit":20}]})"},
                                                       {3, R"({"army":[{"unit":30}]})"}}));
  ASSERT_EQ(merged.notes.size(), 4u);
  EXPECT_EQ(merged.notes[0], "mods: big: " + (dir / "big/ai/profiles.json").string() +
                                 ": ai/profiles.json is larger than 65536 bytes; its AI profiles are not read");
  EXPECT_TRUE(merged.notes[1].starts_with("mods: utf: " + (dir / "utf/ai/profiles.json").string() +
                                          ": ai/profiles.json: "))
      << merged.notes[1];
  EXPECT_EQ(merged.notes[2], "mods: v2: " + (dir / "v2/ai/profiles.json").string() +
                                 ": ai/profiles.json: version 2, this build reads 1; its AI profiles are not read");
  EXPECT_TRUE(merged.notes[3].starts_with("mods: " + (dir / "huge.elpak").string() + ": ")) << merged.notes[3];
  EXPECT_TRUE(merged.notes[3].ends_with("; its AI profiles are not read"));

  const aiprofiles::Merged none = aiprofiles::read_set(ModSet{});
  EXPECT_TRUE(none.set.races.empty() && none.notes.empty());
}

TEST(AiProfiles, StructuralReaderAndItsReplacement) {
  const std::pair<std::string, std::string> refused[] = {
      {"{}", "ai/profiles.json: missing field \"version\""},
      {R"({"version": 1, "races": {"256": {}}})", "ai/profiles.json: race \"256\" is not a race number (0..=255)"},
      {R"({"version": 1, "races": {"x": {}}})", "ai/profiles.json: race \"x\" is not a race number (0..=255)"},
      {R"({"version": 1, "races": {"3": 5}})", "ai/profiles.json: race 3: a profile must be an object, got 5"},
  };
  for (const auto& [text, message] : refused) {
    auto r = AiProfileSet::from_json(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), message);
  }
  EXPECT_EQ(aiprofiles::parse("m", bytes_of(std::string(65'536, ' '))).error().rfind("m: ai/profiles.json: ", 0), 0u);

  aiprofiles::set_reader([](std::string_view) -> TextResult<AiProfileSet> { return fail("ai/profiles.json: mine"); });
  EXPECT_EQ(aiprofiles::parse("m", bytes_of(R"({"version": 1})")).error(), "m: ai/profiles.json: mine");
  aiprofiles::set_reader(nullptr);
  EXPECT_TRUE(aiprofiles::parse("m", bytes_of(R"({"version": 1})")));
}

}  // namespace
}  // namespace rw_mod
