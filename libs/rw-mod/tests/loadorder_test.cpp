#include "rw/mod/loadorder.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace rw_mod {
namespace {

using test::Scratch;
using Strings = std::vector<std::string>;

Strings described(const std::vector<LoadError>& errors) {
  Strings out;
  for (const LoadError& e : errors) out.push_back(e.describe());
  return out;
}

TEST(LoadList, ParseProblems) {
  struct Case {
    std::string json;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF{\"mods\": []}", ""},
      {R"({"mods": []} x)", ""},
      {"[]", "the load list must be a single JSON object"},
      {R"({"mods": {}})", "the load list has no \"mods\" array"},
      {R"({"other": 1})", "the load list has no \"mods\" array"},
      {R"({"mods": [1]})", "entry 0 must be an object"},
      {R"({"mods": [{"id": "a b", "path": "x"}]})", "entry 0 has no plain \"id\""},
      {R"({"mods": [{"id": "a/b", "path": "x"}]})", "entry 0 has no plain \"id\""},
      {R"({"mods": [{"id": "", "path": "x"}]})", "entry 0 has no plain \"id\""},
      {"{\"mods\": [{\"id\": \"" + std::string(65, 'a') + "\", \"path\": \"x\"}]}", "entry 0 has no plain \"id\""},
      {R"({"mods": [{"id": "a", "path": "  "}]})", "entry 0 (\"a\") has no \"path\""},
      {R"({"mods": [{"id": "a", "path": "x", "enabled": "yes"}]})",
       "entry 0 (\"a\"): \"enabled\" must be a boolean, got \"yes\""},
  };
  for (const Case& c : cases) {
    auto list = LoadList::parse(c.json);
    ASSERT_FALSE(list.ok()) << c.json;
    if (c.message.empty()) {
      EXPECT_TRUE(list.error().starts_with("not valid JSON: ")) << list.error();
    } else {
      EXPECT_EQ(list.error(), c.message);
    }
  }
  auto ok = LoadList::parse(R"({"mods": [{"id": " a ", "path": " p ", "enabled": null},
                                          {"id": "b", "path": "q", "enabled": false}]})");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->entries[0].id, "a");
  EXPECT_EQ(ok->entries[0].path, "p");
  EXPECT_TRUE(ok->entries[0].enabled);
  EXPECT_FALSE(ok->entries[1].enabled);
}

std::string entries(int n) {
  std::string s = R"({"mods": [)";
  for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + R"({"id": "m)" + std::to_string(i) + R"(", "path": "x"})";
  return s + "]}";
}

TEST(LoadList, Bounds) {
  EXPECT_TRUE(LoadList::parse(entries(256)).ok());
  EXPECT_EQ(LoadList::parse(entries(257)).error(), "257 entries; the maximum is 256");
  Scratch dir;
  std::string text = R"({"mods": []})";
  dir.write("mods.json", text + std::string(262'144 - text.size(), ' '));
  EXPECT_TRUE(LoadList::load(dir.root()).ok());
  dir.write("mods.json", text + std::string(262'145 - text.size(), ' '));
  EXPECT_EQ(LoadList::load(dir.root()).error(), (dir / "mods.json").string() + " is 262145 bytes; the maximum is 262144");
  dir.write("mods.json", "[]");
  EXPECT_EQ(LoadList::load(dir.root()).error(), (dir / "mods.json").string() + ": the load list must be a single JSON object");
}

// A mods root with mod folders and a load list naming them.
struct Root {
  Scratch dir;
  void mod(const std::string& folder, const std::string& manifest) { dir.write(folder + "/rwmod.json", manifest); }
  void list(const std::string& json) { dir.write("mods.json", json); }
  LoadPlan::Outcome build() const { return LoadPlan::build(dir.root()); }
};

TEST(LoadPlan, AbsentAndEmptyLists) {
  Root r;
  auto absent = r.build();
  const auto& plan = std::get<LoadPlan>(absent);
  EXPECT_TRUE(plan.mods.empty());
  EXPECT_FALSE(plan.list_path);
  EXPECT_EQ(plan.notes, Strings{(r.dir / "mods.json").string() + " is absent; no mods are enabled (the plain game)"});
  EXPECT_EQ(plan.rule.size(), 215u);
  r.list(R"({"mods": []})");
  auto empty = r.build();
  EXPECT_EQ(std::get<LoadPlan>(empty).list_path, r.dir / "mods.json");
  r.list("{");
  EXPECT_TRUE(std::holds_alternative<std::string>(r.build()));
}

TEST(LoadPlan, PlansInOrderWithNotes) {
  Root r;
  r.mod("a", R"({"id": "a", "version": "1.2.0", "claims": {"buildings": [4]}})");
  r.mod("b", R"({"id": "b", "depends": [{"id": "a", "min_version": "1.2"}], "load_after": ["zz"]})");
  r.mod("camp", R"({"id": "camp", "kind": "campaign"})");
  r.dir.mkdir("bare");
  r.list(R"({"mods": [{"id": "off", "path": "nowhere", "enabled": false}, {"id": "a", "path": "a"},
                      {"id": "camp", "path": "camp"}, {"id": "bare", "path": "bare"}, {"id": "b", "path": ")" +
         (r.dir / "b").string() + R"("}]})");
  auto outcome = r.build();
  ASSERT_TRUE(std::holds_alternative<LoadPlan>(outcome)) << described(std::get<std::vector<LoadError>>(outcome))[0];
  const auto& plan = std::get<LoadPlan>(outcome);
  ASSERT_EQ(plan.mods.size(), 3u);
  EXPECT_EQ(plan.mods[0].id, "a");
  EXPECT_EQ(plan.mods[0].order, 0u);
  EXPECT_EQ(plan.mods[0].claims.buildings, std::vector<std::uint16_t>{4});
  EXPECT_EQ(plan.mods[1].id, "bare");
  EXPECT_FALSE(plan.mods[1].has_manifest);
  EXPECT_EQ(plan.mods[1].name, "bare");
  EXPECT_EQ(plan.mods[2].order, 2u);
  EXPECT_EQ(plan.mods[2].directory, r.dir / "b");
  EXPECT_EQ(plan.notes, (Strings{"entry 0 (\"off\") is disabled and does not load",
                                 "entry 2 (\"camp\") is a campaign: played from the menu, only while it runs; it is not loaded as a mod",
                                 "mod \"bare\" has no rwmod.json (" + (r.dir / "bare/rwmod.json").string() +
                                     "); it loads as version 0 with no dependencies"}));
}

TEST(LoadPlan, EveryProblemSorted) {
  Root r;
  r.mod("a", R"({"id": "a", "version": "1.1.9"})");
  r.mod("b", R"({"id": "b", "depends": [{"id": "a", "min_version": "1.2"}, "later", "gone"], "load_after": ["later"]})");
  r.mod("later", R"({"id": "later"})");
  r.mod("wrong", R"({"id": "other"})");
  r.mod("broken", R"({"id": 1})");
  r.dir.write("bad.elpak", "x");
  r.list(R"({"mods": [{"id": "a", "path": "a"}, {"id": "b", "path": "b"}, {"id": "later", "path": "later"},
                      {"id": "a", "path": "a"}, {"id": "wrong", "path": "wrong"}, {"id": "broken", "path": "broken"},
                      {"id": "pk", "path": "bad.elpak"}]})");
  auto outcome = r.build();
  ASSERT_TRUE(std::holds_alternative<std::vector<LoadError>>(outcome));
  const Strings texts = described(std::get<std::vector<LoadError>>(outcome));
  ASSERT_EQ(texts.size(), 8u) << texts[0];
  // The package's open failure text follows its path.
  EXPECT_TRUE(texts[2].starts_with("entry 6 (\"pk\"): " + (r.dir / "bad.elpak").string() + ": ")) << texts[2];
  EXPECT_EQ(texts, (Strings{
                       "entry 4 names \"wrong\" but its folder declares \"other\"",
                       "entry 5 (\"broken\"): rwmod.json: \"id\" must be a string, got 1",
                       texts[2],
                       "mod \"a\" is listed twice (entries 0 and 3)",
                       "mod \"b\" depends on \"gone\", which is not enabled",
                       "mod \"b\" depends on \"later\", which loads after it",
                       "mod \"b\" must load after \"later\", which loads after it",
                       "mod \"b\" needs \"a\" 1.2 or newer; 1.1.9 is enabled",
                   }));
}

TEST(LoadPlan, Cycles) {
  Root r;
  r.mod("a", R"({"id": "a", "depends": ["c"]})");
  r.mod("b", R"({"id": "b", "depends": ["a"]})");
  r.mod("c", R"({"id": "c", "depends": ["b"]})");
  r.mod("s", R"({"id": "s", "depends": ["s"]})");
  r.list(R"({"mods": [{"id": "a", "path": "a"}, {"id": "b", "path": "b"}, {"id": "c", "path": "c"}]})");
  Strings texts = described(std::get<std::vector<LoadError>>(r.build()));
  EXPECT_EQ(texts, (Strings{"mod \"a\" depends on \"c\", which loads after it",
                            "the dependencies form a cycle: a -> b -> c -> a"}));
  r.list(R"({"mods": [{"id": "s", "path": "s"}]})");
  texts = described(std::get<std::vector<LoadError>>(r.build()));
  EXPECT_EQ(texts, (Strings{"mod \"s\" depends on \"s\", which loads after it", "the dependencies form a cycle: s -> s"}));
}

TEST(LoadPlan, DisabledFirstDoesNotDuplicate) {
  Root r;
  r.mod("a", R"({"id": "a"})");
  r.list(R"({"mods": [{"id": "a", "path": "a", "enabled": false}, {"id": "a", "path": "a"}]})");
  const auto outcome = r.build();
  const auto& plan = std::get<LoadPlan>(outcome);
  ASSERT_EQ(plan.mods.size(), 1u);
  EXPECT_EQ(plan.mods[0].order, 0u);
}

}  // namespace
}  // namespace rw_mod
