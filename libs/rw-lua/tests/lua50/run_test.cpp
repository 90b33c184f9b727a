#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rw/lua/classic/library.hpp"
#include "rw/lua/lua50/exec.hpp"
#include "rw/lua/lua50/library.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/run.hpp"
#include "support/chunk50_writer.hpp"
#include "support/classic_library.hpp"

using namespace rw_lua;
namespace c50 = rw_lua::test_support::chunk50;
using c50::abc;
using c50::abx;
using c50::Const;
using rw_lua::test_support::show;

namespace {

// return x, 1 / 3 .. "" (x a global), with a nested function so that the
// byte order reaches every record kind.
c50::Function chunk() {
  c50::Function inner;
  inner.code = {abc(c50::RETURN, 0, 1)};
  c50::Function f;
  f.source = "@mods/m.lua";
  f.lines = {1, 1, 1, 2, 2};
  f.constants = {Const::string("x"), Const::number(1.0 / 3), Const::string("")};
  f.protos = {inner};
  f.code = {abx(c50::GETGLOBAL, 0, 0), abx(c50::LOADK, 1, 1), abx(c50::LOADK, 2, 2), abc(c50::CONCAT, 1, 1, 2),
            abc(c50::RETURN, 0, 3)};
  return f;
}

std::string call_text(State& s, LuaResult<Value> f) {
  if (!f.ok()) return "error: " + f.error().message();
  auto r = interp55::call(s, *f, {});
  if (!r.ok()) return "error: " + r.error().message();
  return show(*r);
}

}  // namespace

TEST(Load50, PrecompiledChunksRunInTheOverlayInEitherByteOrder) {
  State s;
  s.set_global("x", Value::str("global"));
  for (const auto& bytes : {c50::write(chunk()), c50::write_big_endian(chunk())}) {
    EXPECT_EQ(call_text(s, load50(s, "m.lua", bytes)), "global, 0.33333333333333");
  }
  // The overlay comes before the globals, and both kinds of 5.0 function
  // share it.
  Rc<Table> overlay = stdlib50::overlay50(s);
  stdlib50::setf(*overlay, "x", Value::str("overlay"));
  EXPECT_EQ(call_text(s, load50(s, "m.lua", c50::write(chunk()))), "overlay, 0.33333333333333");
  EXPECT_EQ(call_text(s, load50(s, "t.lua", "return x")), "overlay");

  auto f = load50(s, "m.lua", c50::write(chunk()));
  ASSERT_TRUE(f.ok());
  const auto* closure = dynamic_cast<const bcexec50::Closure50*>(f->fn_ptr());
  ASSERT_NE(closure, nullptr);
  EXPECT_EQ(closure->env(), overlay);
  EXPECT_EQ(closure->proto().source_text(), "@mods/m.lua");
}

TEST(Load50, TextIsParsedInThe50DialectAndNotRun) {
  State s;
  auto f = load50(s, "t.lua", "n = (n or 0) + 1; return 1 / 3 .. ''");
  ASSERT_TRUE(f.ok()) << f.error().message();
  EXPECT_TRUE(s.get_global("n").is_nil());
  EXPECT_EQ(call_text(s, std::move(f)), "0.33333333333333");
  EXPECT_EQ(show({s.get_global("n")}), "1");

  // run sends "--!lua50" text through the same route.
  auto r = run(s, "t.lua", "\n  --!lua50\nreturn 1 / 3 .. '', n");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(show(*r), "0.33333333333333, 1");
}

TEST(Load50, Refusals) {
  State s;
  c50::Function captures = chunk();
  captures.nups = 2;
  EXPECT_EQ(call_text(s, load50(s, "m.lua", c50::write(captures))),
            "error: `m.lua' is not a main chunk: it captures 2 upvalues");
  // Four signature bytes go to the chunk reader, three are text.
  EXPECT_EQ(call_text(s, load50(s, "m.lua", std::string_view("\x1bLua", 4))),
            "error: unexpected end of file in `m.lua'");
  auto text = load50(s, "m.lua", std::string_view("\x1bLu", 3));
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().kind(), LuaErrorKind::Syntax);
  auto syntax = run(s, "t.lua", "--!lua50\nreturn 1 end");
  ASSERT_FALSE(syntax.ok());
  EXPECT_EQ(syntax.error().message(), "t.lua:2: '<eof>' expected near 'end'");
}

TEST(Load50, PrecompiledChunksUseThe50Library) {
  State s;
  stdlib::install(s);
  Rc<Table> t = s.new_table();
  for (int i = 1; i <= 2000; ++i) ASSERT_TRUE(t->raw_set(Value::number(i), Value::number(i)).ok());
  s.set_global("t", Value(t));
  // print(1 / 3); return unpack(t)
  c50::Function f;
  f.constants = {Const::string("print"), Const::number(1.0 / 3), Const::string("unpack"), Const::string("t")};
  f.code = {abx(c50::GETGLOBAL, 0, 0), abx(c50::LOADK, 1, 1), abc(c50::CALL, 0, 2, 1),
            abx(c50::GETGLOBAL, 0, 2), abx(c50::GETGLOBAL, 1, 3), abc(c50::CALL, 0, 2, 0), abc(c50::RETURN, 0, 0)};
  auto fn = load50(s, "m.lua", c50::write(f));
  ASSERT_TRUE(fn.ok()) << fn.error().message();
  auto r = interp55::call(s, *fn, {});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(s.output, "0.33333333333333\n");
  ASSERT_EQ(r->size(), 2000u);
  EXPECT_EQ(show({r->front(), r->back()}), "1, 2000");
}
