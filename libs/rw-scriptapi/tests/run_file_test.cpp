// Each test runs in its own process, so the environment switches set here
// reach no other test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "rw/core/testkit/temp_dir.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/vm.hpp"
#include "support/chunk40_writer.hpp"
#include "rw/scriptapi/files.hpp"
#include "rw/scriptapi/objects.hpp"
#include "rw/scriptapi/runtime.hpp"
#include "../src/source_dir.hpp"

namespace rw_scriptapi {
namespace {

using rw_core::testkit::TempDir;
using rw_lua::Value;

struct Host {
  TempDir install{"rw-scr-install"};
  SharedRef shared = std::make_shared<SharedCell>();
  rw_lua::State state;

  Host() {
    auto files = std::make_shared<ScriptFiles>();
    files->root = install.path();
    shared->borrow_mut()->files = files;
    rw_lua::stdlib::install(state);
    state.set_global("dofile", dofile_binding(shared));
  }
  auto run(const std::string& path) { return run_file(shared, state, path); }
};

TEST(RunFile, ConstructorsDeclaredFromTheFileMakeNodes) {
  Host h;
  h.install.write("script/a.lua",
                  "x = CGdsFigureGoto:new(5, 10)\n"
                  "y = CGdsFigureGoto.new(5, 10)\n"
                  "z = CGdsFigureGoto.new({}, 3)\n"
                  "-- CGds alone, xCGdsGlued and CGdsTaken\n");
  h.state.set_global("CGdsTaken", Value::number(7));
  auto r = h.run("script/a.lua");
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_TRUE(r.value().has_value());
  auto s = h.shared->borrow();
  ASSERT_EQ(s->model.nodes.size(), 3u);
  EXPECT_EQ(s->model.nodes[0].class_name, "CGdsFigureGoto");
  EXPECT_EQ(s->model.nodes[0].args, (std::vector<Val>{5.0, 10.0}));
  EXPECT_EQ(s->model.nodes[1].args, s->model.nodes[0].args);
  EXPECT_EQ(s->model.nodes[2].args, (std::vector<Val>{3.0}));
  EXPECT_EQ(s->coverage.bound.at("CGdsFigureGoto:new"), 3u);
  EXPECT_EQ(objects::obj_of(h.state.get_global("y")), (Obj{Obj::kNode, 1}));
  EXPECT_TRUE(h.state.get_global("CGds").is_nil());
  EXPECT_TRUE(h.state.get_global("CGdsGlued").is_table());
  EXPECT_EQ(h.state.get_global("CGdsTaken").number_value(), 7);
  EXPECT_TRUE(s->current_file.empty());
}

TEST(RunFile, ShortFileIsNotScanned) {
  Host h;
  h.install.write("script/short.lua", "CGds");
  ASSERT_FALSE(h.run("script/short.lua").ok());  // not a chunk, but no scan either
  EXPECT_TRUE(h.state.get_global("CGds").is_nil());
  EXPECT_FALSE(h.run("script/missing.lua").value().has_value());
}

TEST(RunFile, PrecompiledChunksRunWhateverTheirName) {
  namespace c40 = rw_lua::test_support::chunk40;
  c40::Function f;
  f.strings = {"x"};
  f.code = {c40::is(c40::PUSHINT, 7), c40::iu(c40::SETGLOBAL, 0), c40::iu(c40::END)};
  Host h;
  h.install.write("script/compiled.txt", std::span<const std::uint8_t>(c40::write(f)));
  auto r = h.run("script/compiled.txt");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(h.state.get_global("x").as_number(), std::optional<double>(7));
}

TEST(RunFile, MissingFileWritesNoTraceLine) {
  Host h;
  ::setenv("RWSA_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(h.run("script/missing.lua").value().has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RunFile, DofileResultsAndOneFaultPerError) {
  Host h;
  h.install.write("script/empty.lua", "local a = 1\n");
  h.install.write("script/bad.lua", "\nerror('broken')\n");
  h.install.write("script/main.lua",
                  "e = dofile('script/empty.lua')\n"
                  "m = dofile('script/missing.lua')\n"
                  "b = dofile('script/bad.lua')\n"
                  "seen = CURRENT\n");
  auto r = h.run("script/main.lua");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(h.state.get_global("e").as_number(), std::optional<double>(1));
  EXPECT_TRUE(h.state.get_global("m").is_nil());
  EXPECT_TRUE(h.state.get_global("b").is_nil());
  auto s = h.shared->borrow();
  ASSERT_EQ(s->load_errors.size(), 1u);
  EXPECT_EQ(s->load_errors[0].first, "script/bad.lua");
  EXPECT_EQ(s->faults.counts.size(), 1u);
  EXPECT_EQ(s->output_lines.size(), 1u);
  EXPECT_EQ(s->coverage.bound.at("dofile"), 3u);
}

TEST(RunFile, NativeErrorRaisedFromAScriptNamesItsHostCall) {
  Host h;
  h.state.set_global("fails", native("fails", [](rw_lua::State&, HostArgs) -> HostResults {
                       return rw_lua::LuaError::runtime("refused");
                     }));
  h.install.write("script/calls.lua", "local a = 1\nfails(a)\n");
  auto r = h.run("script/calls.lua");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().note(), std::optional<std::string>("fails"));
  auto s = h.shared->borrow();
  ASSERT_EQ(s->output_lines.size(), 1u);
  EXPECT_NE(s->output_lines[0].find("refused"), std::string::npos) << s->output_lines[0];
  EXPECT_NE(s->output_lines[0].find("in host call `fails'"), std::string::npos) << s->output_lines[0];
}

TEST(RunFile, FailingFileIsReportedOnceAndRestoresTheCurrentFile) {
  Host h;
  h.install.write("script/bad.lua", "error('x')\n");
  h.shared->borrow_mut()->current_file = "outer.lua";
  auto r = h.run("script/bad.lua");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().flag());
  auto s = h.shared->borrow();
  EXPECT_EQ(s->current_file, "outer.lua");
  EXPECT_EQ(s->output_lines.size(), 1u);
}

TEST(RunFile, SourceFolderReplacesFilesWithoutRegardToCase) {
  Host h;
  TempDir src("rw-scr-src");
  h.install.write("script/gdsbase.lua", "which = 'archive'\n");
  src.write("Script/gdsbase.LUA", "which = 'source'\n");
  src.write("Script/only.lua", "which = 'only'\n");
  ::setenv("RWSA_SOURCE_DIR", src.path().c_str(), 1);
  ::setenv("RWSA_TRACE", "", 1);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(h.run("script\\gdsbase.lua").ok());
  EXPECT_FALSE(h.run("script/only.lua").value().has_value());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "run script\\gdsbase.lua (17 bytes)\n");
  EXPECT_EQ(h.state.get_global("which").to_bytes().value()->view(), "source");
}

TEST(RunFile, SourceFolderKeepsScriptPathsInside) {
  TempDir root("rw-scr-root");
  root.write("src/script/x.lua", "inside");
  root.write("secret.lua", "outside");
  const auto folder = root / "src";
  auto text = [](const std::optional<std::vector<std::uint8_t>>& b) {
    return b ? std::string(b->begin(), b->end()) : std::string("<none>");
  };
  EXPECT_EQ(text(source_dir::replacement(folder, "./././SCRIPT\\X.Lua")), "inside");
  EXPECT_EQ(text(source_dir::replacement(folder, "script/../script/x.lua")), "inside");
  EXPECT_EQ(text(source_dir::replacement(folder, "../secret.lua")), "<none>");
  EXPECT_EQ(text(source_dir::replacement(folder, "script/../../secret.lua")), "<none>");
  EXPECT_EQ(text(source_dir::replacement(folder, (root / "secret.lua").string())), "<none>");
  EXPECT_EQ(text(source_dir::replacement(folder, "script")), "<none>");
  EXPECT_EQ(text(source_dir::replacement(root / "nope", "script/x.lua")), "<none>");
}

}  // namespace
}  // namespace rw_scriptapi
