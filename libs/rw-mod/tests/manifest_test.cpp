#include "rw/mod/manifest.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace rw_mod {
namespace {

using test::Scratch;

TEST(Manifest, BareIdTakesEveryDefault) {
  auto m = ModManifest::parse(std::string_view(R"({"id": "  my-mod  "})"));
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->id, "my-mod");
  EXPECT_EQ(m->name, "my-mod");
  EXPECT_EQ(m->kind, ModKind::Mod);
  EXPECT_EQ(m->version.len, 0);
  EXPECT_EQ(m->version.to_string(), "0");
  EXPECT_TRUE(m->depends.empty() && m->load_after.empty() && m->options.empty() && m->addons.empty() &&
              m->scripts.empty() && m->overlays.empty() && m->claims.spell_lines.empty() &&
              m->claims.buildings.empty());
  EXPECT_EQ(m->author, "");
  EXPECT_EQ(m->licence, "");
}

TEST(Manifest, ReadsEveryKey) {
  auto m = ModManifest::parse(std::string_view(R"({
    "id": "hd", "version": "1.2", "name": " High ", "kind": " Overhaul ", "author": "a", "licence": "l",
    "depends": ["a", {"id": "b", "min_version": "1.2"}, {"id": "c", "min_version": null}],
    "load_after": [" x "],
    "options": [{"key": "hard"}, {"key": "level", "kind": "int", "min": 5},
                {"key": "pick", "kind": "choice", "choices": ["a", "b", "c"], "default": 9}],
    "addons": [{"option": "hard", "platform": 3, "script": "script/hard.lua"}],
    "scripts": [{"script": "script/x.lua"}, {"script": "script/y.lua", "platform": " * "},
                {"script": "script/z.lua", "platform": 7}],
    "overlays": [{"option": "hard", "data": "data/hard/extra"}],
    "claims": {"spell_lines": [1, 1], "buildings": null}})"));
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->kind, ModKind::Overhaul);
  EXPECT_EQ(m->name, "High");
  ASSERT_EQ(m->depends.size(), 3u);
  EXPECT_FALSE(m->depends[0].min_version);
  EXPECT_EQ(m->depends[1].min_version->to_string(), "1.2");
  EXPECT_FALSE(m->depends[2].min_version);
  EXPECT_EQ(m->load_after, std::vector<std::string>{"x"});
  ASSERT_EQ(m->options.size(), 3u);
  EXPECT_TRUE(m->options[0].is_bool());
  EXPECT_EQ(m->options[0].label, "hard");
  EXPECT_EQ(m->options[0].default_value, 0);
  EXPECT_EQ(std::get<IntOption>(m->options[1].kind).max, 100);
  EXPECT_EQ(m->options[1].default_value, 5);
  EXPECT_EQ(m->options[2].default_value, 2);
  EXPECT_EQ(m->addons[0].platform, 3u);
  EXPECT_FALSE(m->scripts[0].platform);
  EXPECT_FALSE(m->scripts[1].platform);
  EXPECT_EQ(m->scripts[2].platform, 7u);
  EXPECT_EQ(m->claims.spell_lines, (std::vector<std::uint16_t>{1, 1}));
  EXPECT_EQ(m->options[0].setting_key("better-ai"), (std::pair<std::string, std::string>{"Mods", "better-ai.hard"}));
}

TEST(Manifest, MessagesOfTheFirstProblem) {
  const std::string id65(65, 'a');
  const std::string label100 = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "\xC3\xA9";  // é: 2 bytes, 1 character
    return s;
  }();
  struct Case {
    std::string json;
    std::string message;  // after "rwmod.json: "
  };
  const std::vector<Case> cases = {
      {"[1]", "the manifest must be a single JSON object"},
      {R"({"id": ""})", "the manifest has no \"id\""},
      {R"({"id": null})", "the manifest has no \"id\""},
      {R"({"id": 5})", "\"id\" must be a string, got 5"},
      {"{\"id\": \"" + id65 + "\"}",
       "\"id\" \"" + id65 + "\" must be a plain name (letters, digits, '_', '-', '.', at most 64 characters)"},
      {R"({"id": "x", "version": 1.2})", "\"version\" must be a string, got 1.2"},
      {R"({"id": "x", "version": "1..2"})", "\"version\" \"1..2\" is not a dotted number"},
      {R"({"id": "x", "depends": {}})", "\"depends\" must be an array, got {}"},
      {R"({"id": "x", "depends": ["bad id"]})", "\"depends\" entry 0 (\"bad id\") is not a plain mod id"},
      {R"({"id": "x", "depends": [{"id": "b", "min_version": " "}]})",
       "\"depends\" entry 0 (\"b\"): \"min_version\" \" \" is not a dotted number"},
      {R"({"id": "x", "depends": [{"id": "b", "min_version": 2}]})",
       "\"depends\" entry 0 (\"b\"): \"min_version\" must be a string, got 2"},
      {R"({"id": "x", "depends": [{"min_version": "1"}]})", "\"depends\" entry 0 has no plain \"id\""},
      {R"({"id": "x", "depends": [true]})", "\"depends\" entry 0 must be a mod id or an object, got true"},
      {R"({"id": "x", "load_after": [1]})", "\"load_after\" entries must be strings, got 1"},
      {R"({"id": "x", "load_after": ["a/b"]})", "\"load_after\" entry \"a/b\" is not a plain mod id"},
      {R"({"id": "x", "kind": "mods"})", "\"kind\" \"mods\" is not one of mod, overlay, pack, campaign, overhaul"},
      {R"({"id": "x", "options": [{"key": "a"}, {"key": " a "}]})", "\"options\" key \"a\" is listed twice"},
      {R"({"id": "x", "options": [{"key": "k", "kind": "Int"}]})",
       "\"options\" entry 0: unknown kind \"Int\" (bool, int or choice)"},
      {R"({"id": "x", "options": [{"key": "k", "kind": "int", "min": 200}]})", "\"options\" entry 0: min is above max"},
      {R"({"id": "x", "options": [{"key": "k", "default": 1.0}]})",
       "\"options\" entry 0: \"default\" is not a whole number"},
      {R"({"id": "x", "options": [{"key": "k", "kind": "int", "max": 2147483648}]})",
       "\"options\" entry 0: \"max\" is not a whole number"},
      {R"({"id": "x", "options": [{"key": "k", "kind": "choice"}]})", "\"options\" entry 0: a choice needs \"choices\""},
      {R"({"id": "x", "options": [{"key": "k", "kind": "choice", "choices": []}]})",
       "\"options\" entry 0: a choice lists 1 to 16 texts"},
      {R"({"id": "x", "options": [{"key": "k", "label": ")" + label100 + "x\"}]}",
       "\"options\" entry 0: the label is too long"},
      {R"({"id": "x", "options": [{"key": "n", "kind": "int"}], "addons": [{"option": "n", "platform": 1, "script": "script/a.lua"}]})",
       "\"addons\" entry 0: option \"n\" is not a bool option"},
      {R"({"id": "x", "options": [{"key": "b"}], "addons": [{"option": "b", "script": "script/a.lua"}]})",
       "\"addons\" entry 0: \"platform\" is not a whole number"},
      {R"({"id": "x", "addons": [{"option": "b", "platform": 1, "script": "script/a.lua"}]})",
       "\"addons\" entry 0: \"option\" \"b\" names no option of this manifest"},
      {R"({"id": "x", "scripts": [{"script": "script/x.lua", "platform": -1}]})",
       "\"scripts\" entry 0: \"platform\" must be a whole number or \"*\""},
      {R"({"id": "x", "options": [{"key": "b"}], "overlays": [{"option": "b", "data": "data/a"}, {"option": "b", "data": "data/a/"}]})",
       "\"overlays\" entry 1: \"data\" \"data/a/\" must be a folder below `data/` (`data/<name>`) with `/` separators and no `..`"},
      {R"({"id": "x", "options": [{"key": "b"}], "overlays": [{"option": "b", "data": "data/a"}, {"option": "b", "data": "data/a"}]})",
       "\"overlays\" entry 1: the folder \"data/a\" is bound twice"},
      {R"({"id": "x", "claims": []})", "\"claims\" must be an object, got []"},
      {R"({"id": "x", "claims": {"buildings": [1, 1, 70000]}})", "a \"buildings\" claim must fit in 16 bits"},
      {R"({"id": "x", "claims": {"spell_lines": [3.0]}})", "a \"spell_lines\" claim must be a number, got 3.0"},
      {R"({"id": "x", "claims": {"spell_lines": {"b": 1, "a": [2]}}})",
       "\"claims\" \"spell_lines\" must be an array of numbers, got {\"a\":[2],\"b\":1}"},
  };
  for (const Case& c : cases) {
    auto m = ModManifest::parse(std::string_view(c.json));
    ASSERT_FALSE(m.ok()) << c.json;
    EXPECT_EQ(m.error(), "rwmod.json: " + c.message) << c.json;
  }
  // A label of exactly 100 characters (200 bytes) is accepted.
  EXPECT_TRUE(ModManifest::parse(R"({"id": "x", "options": [{"key": "k", "label": ")" + label100 + "\"}]}").ok());
}

TEST(Manifest, ScriptAndDataPaths) {
  for (const char* bad : {"script\\x.lua", "script/../x.lua", "script//x.lua", "scripts/x.lua", "script/x.LUA", "script/"}) {
    EXPECT_FALSE(is_plain_script(bad)) << bad;
  }
  EXPECT_TRUE(is_plain_script("script/x.lua"));
  EXPECT_TRUE(is_data_folder("data/hard/extra"));
  for (const char* bad : {"data/", "data/c:d", "data/a/", "data//a", "data/./a", "datax/a"}) {
    EXPECT_FALSE(is_data_folder(bad)) << bad;
  }
}

TEST(Manifest, ListBoundsAreCheckedBeforeEntries) {
  auto list = [](int n, const char* entry) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + entry;
    return s + "]";
  };
  EXPECT_TRUE(ModManifest::parse(R"({"id": "x", "depends": )" + list(64, "\"a\"") + "}").ok());
  auto m = ModManifest::parse(R"({"id": "x", "depends": )" + list(65, "7") + "}");
  EXPECT_EQ(m.error(), "rwmod.json: \"depends\" has 65 entries; the maximum is 64");
}

TEST(ModVersion, ParsesPrintsAndOrders) {
  for (const char* bad : {"1.2.3.4.5", "1..2", "1.2.", "+1", "a1", "1.-2", "4294967296", "", " "}) {
    EXPECT_FALSE(ModVersion::parse(bad)) << bad;
  }
  auto v = ModVersion::parse("007.1");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->parts[0], 7u);
  EXPECT_EQ(v->to_string(), "7.1");
  EXPECT_EQ(ModVersion::parse("1.2.3.4")->len, 4);
  EXPECT_EQ(*ModVersion::parse("2"), *ModVersion::parse("2.0.0.0"));
  EXPECT_GT(*ModVersion::parse("1.10"), *ModVersion::parse("1.9"));
  EXPECT_EQ(ModVersion::parse("2.0")->to_string(), "2.0");
}

TEST(ModOption, ClampsIntoTheKindsRange) {
  ModOption b{"b", "b", "", BoolOption{}, 0};
  ModOption i{"i", "i", "", IntOption{-5, 5}, 0};
  ModOption c{"c", "c", "", ChoiceOption{{"x", "y"}}, 0};
  ModOption none{"n", "n", "", ChoiceOption{}, 0};
  EXPECT_EQ(b.clamp(7), 1);
  EXPECT_EQ(i.clamp(-100), -5);
  EXPECT_EQ(i.clamp(3), 3);
  EXPECT_EQ(c.clamp(9), 1);
  EXPECT_EQ(none.clamp(3), 0);
  auto m = ModManifest::parse(std::string_view(R"({"id": "x", "options": [{"key": "k", "default": true}]})"));
  EXPECT_EQ(m->options[0].default_value, 1);
}

TEST(Manifest, LoadHonoursTheSizeBound) {
  Scratch dir;
  EXPECT_FALSE(ModManifest::load(dir.root()).value());  // no file: none, not an error
  std::string text = R"({"id": "x"})";
  text += std::string(65'536 - text.size(), ' ');
  dir.write("rwmod.json", text);
  EXPECT_TRUE(ModManifest::load(dir.root()).ok());
  dir.write("rwmod.json", text + " ");
  auto m = ModManifest::load(dir.root());
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error(), (dir / "rwmod.json").string() + " is 65537 bytes; the maximum is 65536");
}

TEST(Manifest, RefusesMarksTrailingTextAndDeepNesting) {
  for (std::string bad : {std::string("\xEF\xBB\xBF{\"id\": \"x\"}"), std::string(R"({"id": "x"} x)"),
                          R"({"id": "x", "k": )" + std::string(5000, '[') + std::string(5000, ']') + "}"}) {
    auto m = ModManifest::parse(std::string_view(bad));
    ASSERT_FALSE(m.ok());
    EXPECT_TRUE(m.error().starts_with("rwmod.json: not valid JSON: ")) << m.error();
  }
}

}  // namespace
}  // namespace rw_mod
