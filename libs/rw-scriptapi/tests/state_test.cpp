#include <gtest/gtest.h>

#include "rw/lua/run.hpp"
#include "rw/lua/vm.hpp"
#include "rw/scriptapi/objects.hpp"
#include "rw/scriptapi/state.hpp"

namespace rw_scriptapi {
namespace {

using rw_lua::Value;

struct Built {
  SharedRef shared = std::make_shared<SharedCell>();
  std::unique_ptr<rw_lua::State> state;

  explicit Built(const Surface& surface = {}, std::uint32_t platform = 3) {
    shared->borrow_mut()->platform_id = platform;
    auto r = build_state(shared, surface);
    if (!r.ok()) ADD_FAILURE() << r.error().message();
    else state = std::move(r).value();
  }
  Value global(std::string_view name) const { return state->get_global(name); }
  Value field(std::string_view table, std::string_view key) const {
    Value t = global(table);
    return t.is_table() ? t.table()->raw_get(Value::str(key)) : Value();
  }
  auto run(std::string_view source) { return rw_lua::run(*state, "test", source); }
};

TEST(BuildState, PublishesVersionPlatformConstantsAndObjects) {
  Built b({}, 7);
  ASSERT_TRUE(b.state);
  EXPECT_EQ(b.global("_VERSION").to_bytes().value()->view(), "Zar_Odeziz 4.01");
  EXPECT_EQ(b.global("PlatformID").as_number(), std::optional<double>(7));
  EXPECT_EQ(b.global("SkillLevel").as_number(), std::optional<double>(0));
  EXPECT_EQ(b.global("kGdEffectNone").as_number(), std::optional<double>(0));
  EXPECT_EQ(b.global("kGtAllianceNone").as_number(), std::optional<double>(255));
  EXPECT_EQ(objects::obj_of(b.global("GdsDebug")), (Obj{Obj::kDebug, 0}));
  EXPECT_EQ(objects::obj_of(b.global("GdsMain")), (Obj{Obj::kMain, 0}));
  EXPECT_EQ(b.field("CGdsDebug", "kRead").as_number(), std::optional<double>(1));
  EXPECT_EQ(b.field("CGdsDebug", "kModify").as_number(), std::optional<double>(2));
  EXPECT_EQ(b.field("CGdsDebug", "kNoise").as_number(), std::optional<double>(0));
  EXPECT_EQ(b.field("CGdsFigureJob", "kJobIdle").as_number(), std::optional<double>(0));
  EXPECT_TRUE(b.field("CGdsFigureJob", "new").is_function());
  // A host function row that the scripts define themselves stays unset.
  EXPECT_TRUE(b.global("AddDialogToggleSystem").is_nil());
  EXPECT_TRUE(b.field("Ai", "Enemies").is_nil());
  EXPECT_TRUE(b.field("INP_Keyboard", "KC_F1").is_nil());
  EXPECT_TRUE(b.field("Snd", "Play").is_function());
  EXPECT_TRUE(b.global("read").is_function());
  EXPECT_TRUE(b.global("dir_readdirectory").is_function());
  EXPECT_TRUE(b.global("Events").is_table());
  EXPECT_TRUE(b.global("Wardweave").is_table());
  EXPECT_TRUE(b.global("CGdFigure").is_table());
}

TEST(BuildState, PrecedenceBetweenConstantsHostTablesAndClasses) {
  using rw_script::host_surface_table::HostRow;
  using rw_script::member_surface_table::MemberRow;
  using rw_script::surface::SurfaceRow;
  const HostRow host[] = {{"AddDialogToggleSystem", 0}, {"CMnuContainer", 1}, {"kGdEffectNone", 1}, {"remove", 0}};
  const MemberRow members[] = {{"CMnuContainer", "new", 0}, {"kGdEffectNone", "x", 0}};
  const SurfaceRow functions[] = {{"Foo", std::nullopt},
                                  {"Bar", "CMnuContainer"},
                                  {"Baz", "CMine"},
                                  {"kGdEffectNone", std::nullopt}};
  const std::string_view classes[] = {"CMnuContainer", "CMine"};
  Built b(Surface{host, functions, classes, members});
  ASSERT_TRUE(b.state);
  EXPECT_EQ(b.global("kGdEffectNone").as_number(), std::optional<double>(0));
  EXPECT_TRUE(b.global("AddDialogToggleSystem").is_nil());
  EXPECT_TRUE(b.global("remove").is_function());
  EXPECT_TRUE(b.global("Foo").is_function());
  EXPECT_TRUE(b.field("CMnuContainer", "new").is_function());  // a no-op: not a CGds table
  EXPECT_TRUE(b.field("CMnuContainer", "Bar").is_nil());
  EXPECT_TRUE(b.field("CMine", "Baz").is_function());
}

TEST(BuildState, NoOpsCountAndWriteOneGapLinePerPlace) {
  Built b;
  ASSERT_TRUE(b.state);
  b.shared->borrow_mut()->current_file = "script/p1/n1.lua";
  ASSERT_TRUE(b.run("read() read(1)").ok());
  b.shared->borrow_mut()->current_file.clear();
  ASSERT_TRUE(b.run("remove()").ok());
  auto s = b.shared->borrow();
  EXPECT_EQ(s->coverage.noop.at("read"), 2u);
  EXPECT_EQ(s->output_lines, (std::vector<std::string>{"script gap: read (recorded no-op) at script/p1/n1.lua",
                                                       "script gap: remove (recorded no-op) at outside a file"}));
}

TEST(BuildState, MemberTableStopsBelowDepthFour) {
  using rw_script::member_surface_table::MemberRow;
  const MemberRow members[] = {{"T", "m", 0}};
  Surface surface;
  surface.members = members;
  Built b;
  ASSERT_TRUE(b.state);
  auto at4 = member_table(b.shared, *b.state, "T", 4, surface);
  auto at5 = member_table(b.shared, *b.state, "T", 5, surface);
  ASSERT_TRUE(at4.ok() && at5.ok());
  EXPECT_TRUE(at4.value().table()->raw_get(Value::str("m")).is_function());
  EXPECT_TRUE(at5.value().table()->raw_get(Value::str("m")).is_nil());
}

TEST(BuildState, BindingsAndObjectMethods) {
  Built b;
  ASSERT_TRUE(b.state);
  ASSERT_TRUE(b.run("_ALERT('hi') _ALERT() g = globals() x = openfile('nope') closefile(1)").ok());
  EXPECT_TRUE(b.global("g").is_table());
  EXPECT_TRUE(b.global("x").is_nil());
  auto r = b.run("GdsMain:Foo()");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message().find("script API not bound: GdsMain:Foo"), std::string::npos) << r.error().message();
  auto s = b.shared->borrow();
  EXPECT_EQ(s->output_lines[0], "ALERT: hi");
  EXPECT_EQ(s->output_lines[1], "ALERT: ");
  EXPECT_EQ(s->coverage.bound.at("globals"), 1u);
  EXPECT_EQ(s->coverage.unbound.at("GdsMain:Foo"), 1u);
}

}  // namespace
}  // namespace rw_scriptapi
