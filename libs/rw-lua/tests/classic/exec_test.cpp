#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rw/lua/classic/library.hpp"
#include "rw/lua/classic/load.hpp"
#include "rw/lua/run.hpp"
#include "support/chunk40_writer.hpp"
#include "support/classic_library.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;
using namespace rw_lua::test_support::chunk40;
using rw_lua::test_support::fn;
using rw_lua::test_support::show;

namespace {

Function chunk(std::vector<std::uint32_t> code, std::vector<Str> strings = {}) {
  Function f;
  f.code = std::move(code);
  f.strings = std::move(strings);
  return f;
}

LuaResult<std::vector<Value>> exec(State& s, const Function& f) {
  const std::vector<std::uint8_t> bytes = write(f);
  return run_bytecode(s, "c.lua", bytes);
}

std::string outcome(State& s, const Function& f) {
  auto r = exec(s, f);
  if (!r.ok()) return "error: " + r.error().message();
  return show(*r);
}

std::string outcome(const Function& f) {
  State s;
  return outcome(s, f);
}

TEST(Bcexec, PushesAndReturns) {
  EXPECT_EQ(outcome(chunk({iu(END)})), "");
  EXPECT_EQ(outcome(chunk({iu(RETURN, 0), iu(END)})), "");
  EXPECT_EQ(outcome(chunk({iu(PUSHINT, 0), iu(PUSHINT, 33554431), iu(PUSHINT, 33554432), iu(RETURN, 0), iu(END)})),
            "-33554431, 0, 1");
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 1), is(PUSHINT, 2), is(PUSHINT, 3), iu(RETURN, 1), iu(END)})), "2, 3");
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 1), iu(RETURN, 5), iu(END)})), "");
  Function nums = chunk({iu(PUSHNUM, 0), iu(PUSHNEGNUM, 0), iu(PUSHNUM, 9), iu(PUSHNEGNUM, 9), iu(RETURN, 0), iu(END)});
  nums.numbers = {2.5};
  State s;
  auto r = exec(s, nums);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(show(*r), "2.5, -2.5, 0, -0");
  EXPECT_TRUE(std::signbit((*r)[3].number_value()));
  EXPECT_EQ(outcome(chunk({iu(PUSHSTRING, 0), iu(PUSHSTRING, 7), iu(PUSHNIL, 2), iu(POP, 1), iu(RETURN, 0), iu(END)},
                          {"s"})),
            "s, nil, nil");
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 1), is(PUSHINT, 2), iu(POP, 9), is(PUSHINT, 3), iu(RETURN, 0), iu(END)})),
            "3");
  // A jump to the code's end ends the function with no values.
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 1), is(JMP, 1), iu(END)})), "");
}

TEST(Bcexec, GlobalsAndLocals) {
  State s;
  s.set_global("\xEF\xBF\xBD" "A", Value::str("by name"));
  EXPECT_EQ(outcome(s, chunk({iu(GETGLOBAL, 0), iu(PUSHSTRING, 0), iu(GETGLOBAL, 5), iu(RETURN, 0), iu(END)},
                             {"\xFF" "A"})),
            "by name, \xFF" "A, nil");
  EXPECT_EQ(outcome(s, chunk({is(PUSHINT, 4), iu(SETGLOBAL, 0), iu(END)}, {"g"})), "");
  EXPECT_EQ(s.get_global("g").number_value(), 4);
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 4), is(PUSHINT, 5), iu(SETLOCAL, 3), iu(GETLOCAL, 3), iu(GETLOCAL, 2),
                           iu(RETURN, 0), iu(END)})),
            "4, nil, nil, 5, 5, nil");
  // A store far past the frame's limit is refused, not allocated.
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 4), iu(SETLOCAL, 60000000), iu(END)})), "error: stack overflow");
}

TEST(Bcexec, Tables) {
  State s;
  Rc<Table> t = s.new_table();
  (void)t->raw_set(Value::str("k"), Value::number(5));
  s.set_global("t", Value(t));
  EXPECT_EQ(outcome(s, chunk({iu(GETGLOBAL, 0), iu(PUSHSTRING, 1), iu(GETTABLE), iu(GETGLOBAL, 0), iu(GETDOTTED, 1),
                              iu(PUSHSTRING, 1), iu(GETGLOBAL, 0), iu(GETINDEXED, 2), iu(GETGLOBAL, 0),
                              iu(PUSHSELF, 1), iu(RETURN, 0), iu(END)},
                             {"t", "k"})),
            "5, 5, k, 5, 5, table");
  EXPECT_EQ(outcome(s, chunk({iu(GETGLOBAL, 0), iu(PUSHSTRING, 1), is(PUSHINT, 6), iab(SETTABLE, 3, 3), iu(RETURN, 0),
                              iu(END)},
                             {"t", "j"})),
            "");
  EXPECT_EQ(t->raw_get_str("j").number_value(), 6);
  EXPECT_EQ(outcome(s, chunk({is(PUSHINT, 1), iu(GETDOTTED, 0), iu(END)}, {"x"})),
            "error: attempt to index a number value");

  // SETMAP skips a nil key and still pops the pair.
  auto m = exec(s, chunk({iu(CREATETABLE, 2), iu(PUSHSTRING, 0), is(PUSHINT, 1), iu(PUSHNIL, 1), is(PUSHINT, 2),
                          iu(SETMAP, 2), iu(RETURN, 0), iu(END)},
                         {"a"}));
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->size(), 1u);
  EXPECT_EQ((*m)[0].table_ptr()->size(), 1u);
  EXPECT_EQ((*m)[0].table_ptr()->raw_get_str("a").number_value(), 1);

  auto l = exec(s, chunk({iu(CREATETABLE, 3), is(PUSHINT, 10), is(PUSHINT, 20), is(PUSHINT, 30), iab(SETLIST, 0, 3),
                          iu(RETURN, 0), iu(END)}));
  ASSERT_TRUE(l.ok());
  ASSERT_EQ(l->size(), 1u);
  EXPECT_EQ((*l)[0].table_ptr()->array_slice().size(), 3u);
  EXPECT_EQ((*l)[0].table_ptr()->raw_get_int(3).number_value(), 30);
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 1), is(PUSHINT, 2), is(PUSHINT, 3), is(PUSHINT, 4), iab(SETLIST, 0, 3),
                           iu(END)})),
            "error: attempt to index a non-table value");
  EXPECT_EQ(outcome(chunk({iu(PUSHNIL, 1), iu(SETMAP, 1), iu(END)})), "error: attempt to index a non-table value");
}

// A constructor of more list items than two batches: batch A starts at
// key A * 62 + 1.
TEST(Bcexec, LongConstructorFillsEveryKey) {
  Function f;
  f.max_stack = 64;
  f.code.push_back(iu(CREATETABLE, 130));
  for (std::uint32_t batch = 0, item = 1; item <= 130; ++batch) {
    std::uint32_t count = 0;
    for (; count < 62 && item <= 130; ++count, ++item) f.code.push_back(is(PUSHINT, item));
    f.code.push_back(iab(SETLIST, batch, count));
  }
  f.code.push_back(iu(RETURN, 0));
  f.code.push_back(iu(END));
  State s;
  auto r = exec(s, f);
  ASSERT_TRUE(r.ok()) << r.error().message();
  const Table& t = *(*r)[0].table_ptr();
  EXPECT_EQ(t.size(), 130u);
  for (std::int64_t k = 1; k <= 130; ++k) EXPECT_EQ(t.raw_get_int(k).number_value(), static_cast<double>(k)) << k;
  EXPECT_EQ(s.memory_used, 130u * 48);
}

TEST(Bcexec, ArithmeticAndConcat) {
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 7), is(PUSHINT, 2), iu(SUB), is(PUSHINT, 3), iu(MULT), is(PUSHINT, 2), iu(DIV),
                           is(ADDI, 1), is(PUSHINT, 2), iu(POW), iu(MINUS), iu(RETURN, 0), iu(END)})),
            "-72.25");
  EXPECT_EQ(outcome(chunk({iu(PUSHSTRING, 0), is(PUSHINT, 1), iu(ADD), iu(PUSHSTRING, 1), is(PUSHINT, 1),
                           iu(PUSHSTRING, 2), iu(CONCAT, 3), iu(PUSHNIL, 1), iu(NOT), is(PUSHINT, 5), iu(NOT),
                           iu(RETURN, 0), iu(END)},
                          {"10", "a", "b"})),
            "11, a1b, 1, nil");
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 1), iu(CONCAT, 5), iu(CONCAT, 0), iu(RETURN, 0), iu(END)})), "1");
  EXPECT_EQ(outcome(chunk({iu(CONCAT, 1), iu(RETURN, 0), iu(END)})), "nil");
  EXPECT_EQ(outcome(chunk({iu(PUSHNIL, 1), is(ADDI, 1), iu(END)})),
            "error: attempt to perform arithmetic on a nil value (arithmetic)");
}

TEST(Bcexec, ConditionalJumps) {
  // push x, push y, jump +2 when taken: 1 when taken, else 0.
  auto two = [](std::uint32_t op, Value x, Value y) {
    State s;
    s.set_global("x", x);
    s.set_global("y", y);
    return outcome(s, chunk({iu(GETGLOBAL, 0), iu(GETGLOBAL, 1), is(op, 2), is(PUSHINT, 0), iu(RETURN, 0),
                             is(PUSHINT, 1), iu(RETURN, 0), iu(END)},
                            {"x", "y"}));
  };
  const Value one = Value::number(1), two_ = Value::number(2), nan = Value::number(NAN);
  EXPECT_EQ(two(JMPEQ, one, Value::str("1")), "0");
  EXPECT_EQ(two(JMPEQ, Value::str("ab"), Value::str("ab")), "1");
  EXPECT_EQ(two(JMPEQ, two_, Value::integer(2)), "1");
  EXPECT_EQ(two(JMPNE, one, two_), "1");
  EXPECT_EQ(two(JMPNE, nan, nan), "1");
  EXPECT_EQ(two(JMPLT, one, two_), "1");
  EXPECT_EQ(two(JMPLT, two_, one), "0");
  EXPECT_EQ(two(JMPLE, one, one), "1");
  EXPECT_EQ(two(JMPLE, nan, one), "1");
  EXPECT_EQ(two(JMPGT, two_, one), "1");
  EXPECT_EQ(two(JMPGE, one, two_), "0");
  EXPECT_EQ(two(JMPGE, Value::str("b"), Value::str("a")), "1");
  EXPECT_EQ(two(JMPLT, one, Value::str("x")), "error: attempt to compare number with string");

  auto single = [](std::uint32_t op, Value x) {
    State s;
    s.set_global("x", x);
    return outcome(s, chunk({iu(GETGLOBAL, 0), is(op, 2), is(PUSHINT, 0), iu(RETURN, 0), is(PUSHINT, 1),
                             iu(RETURN, 0), iu(END)},
                            {"x"}));
  };
  EXPECT_EQ(single(JMPT, Value::boolean(false)), "0");
  EXPECT_EQ(single(JMPF, Value::boolean(false)), "1");
  EXPECT_EQ(single(JMPT, Value::number(0)), "1");
  EXPECT_EQ(single(JMPONT, Value()), "0");
  EXPECT_EQ(single(JMPONT, Value::str("kept")), "kept, 1");
  EXPECT_EQ(single(JMPONF, Value()), "nil, 1");
  EXPECT_EQ(single(JMPONF, Value::number(3)), "0");

  EXPECT_EQ(outcome(chunk({iu(PUSHNILJMP), is(PUSHINT, 5), iu(RETURN, 0), iu(END)})), "nil");
  EXPECT_EQ(outcome(chunk({is(JMP, 2), iu(END)})), "error: bad jump in bytecode");
  EXPECT_EQ(outcome(chunk({is(JMP, -2), iu(END)})), "error: bad jump in bytecode");
}

// for i = "1", "3", 1 do s = s .. i end
Function numeric_for(Str init, Str limit, std::int64_t step) {
  return chunk({iu(PUSHSTRING, 1), iu(PUSHSTRING, 2), is(PUSHINT, step), is(FORPREP, 5), iu(GETGLOBAL, 0),
                iu(GETLOCAL, 0), iu(CONCAT, 2), iu(SETGLOBAL, 0), is(FORLOOP, -5), iu(END)},
               {"s", std::move(init), std::move(limit)});
}

TEST(Bcexec, NumericFor) {
  State s;
  s.set_global("s", Value::str(""));
  EXPECT_EQ(outcome(s, numeric_for("1", "3", 1)), "");
  EXPECT_EQ(s.get_global("s").str_ptr()->view(), "123");
  s.set_global("s", Value::str(""));
  EXPECT_EQ(outcome(s, numeric_for("5", "1", -2)), "");
  EXPECT_EQ(s.get_global("s").str_ptr()->view(), "531");
  s.set_global("s", Value::str(""));
  EXPECT_EQ(outcome(s, numeric_for("1", "3", 0)), "");
  EXPECT_EQ(s.get_global("s").str_ptr()->view(), "");
  s.step_limit = s.steps_used + 1000;
  EXPECT_EQ(outcome(s, numeric_for("3", "1", 0)), "error: step budget of " + std::to_string(s.step_limit) +
                                                      " instructions exhausted");
  EXPECT_EQ(outcome(numeric_for("1", "x", 1)), "error: `for' limit must be a number");
  EXPECT_EQ(outcome(numeric_for("x", "1", 1)), "error: `for' initial value must be a number");
  EXPECT_EQ(outcome(chunk({iu(CREATETABLE), iu(CREATETABLE), iu(CREATETABLE), is(FORPREP, 0), iu(END)})),
            "error: `for' step must be a number");
  EXPECT_EQ(outcome(chunk({is(PUSHINT, 1), iu(CREATETABLE), is(PUSHINT, 1), is(FORLOOP, 0), iu(END)})),
            "error: invalid `for' step");
  EXPECT_EQ(outcome(chunk({iu(CREATETABLE), is(PUSHINT, 3), is(PUSHINT, 1), is(FORLOOP, 0), iu(END)})),
            "error: `for' index must be a number");
}

TEST(Bcexec, TableFor) {
  // for k, v in t do n = n + v end
  const Function loop = chunk({iu(GETGLOBAL, 0), is(LFORPREP, 5), iu(GETGLOBAL, 1), iu(GETLOCAL, 2), iu(ADD),
                               iu(SETGLOBAL, 1), is(LFORLOOP, -5), iu(RETURN, 0), iu(END)},
                              {"t", "n"});
  State s;
  Rc<Table> t = s.new_table();
  for (int k = 1; k <= 4; ++k) (void)t->raw_set(Value::number(k), Value::number(k * 10));
  s.set_global("t", Value(t));
  s.set_global("n", Value::number(0));
  EXPECT_EQ(outcome(s, loop), "");
  EXPECT_EQ(s.get_global("n").number_value(), 100);
  s.set_global("t", Value(s.new_table()));
  EXPECT_EQ(outcome(s, loop), "");
  s.set_global("t", Value::number(1));
  EXPECT_EQ(outcome(s, loop), "error: `for' table must be a table");
}

TEST(Bcexec, CallsAndClosures) {
  State s;
  s.set_global("three", fn([](State&, std::span<const Value>) -> LuaResult<std::vector<Value>> {
                 return std::vector<Value>{Value::number(1), Value::number(2), Value::number(3)};
               }));
  s.set_global("none", fn([](State&, std::span<const Value>) -> LuaResult<std::vector<Value>> {
                 return std::vector<Value>{};
               }));
  s.set_global("echo", fn([](State&, std::span<const Value> a) -> LuaResult<std::vector<Value>> {
                 return std::vector<Value>(a.begin(), a.end());
               }));
  const std::vector<Str> names = {"three", "none", "echo"};
  EXPECT_EQ(outcome(s, chunk({iu(GETGLOBAL, 0), iab(CALL, 0, 2), iu(RETURN, 0), iu(END)}, names)), "1, 2");
  EXPECT_EQ(outcome(s, chunk({iu(GETGLOBAL, 1), iab(CALL, 0, 2), iu(RETURN, 0), iu(END)}, names)), "nil, nil");
  EXPECT_EQ(outcome(s, chunk({iu(GETGLOBAL, 0), iab(CALL, 0, 255), iu(RETURN, 0), iu(END)}, names)), "1, 2, 3");
  EXPECT_EQ(outcome(s, chunk({iu(GETGLOBAL, 0), iab(CALL, 0, 0), iu(RETURN, 0), iu(END)}, names)), "");
  EXPECT_EQ(outcome(s, chunk({is(PUSHINT, 7), iu(GETGLOBAL, 2), is(PUSHINT, 8), is(PUSHINT, 9), iab(CALL, 1, 255),
                              iu(RETURN, 0), iu(END)},
                             names)),
            "7, 8, 9");
  EXPECT_EQ(outcome(s, chunk({iu(GETGLOBAL, 0), is(PUSHINT, 9), iab(TAILCALL, 0, 1), iu(END)}, names)), "2, 3");
  EXPECT_EQ(outcome(s, chunk({is(PUSHINT, 5), iab(CALL, 0, 0), iu(END)})), "error: attempt to call a number value");
  // Results are kept even past the stack's headroom.
  stdlib::install(s);
  Function wide = chunk({iu(GETGLOBAL, 0), iu(PUSHSTRING, 1), is(PUSHINT, 1), is(PUSHINT, 5000), iab(CALL, 0, 255),
                         iu(RETURN, 0), iu(END)},
                        {"strbyte", Str(std::string(5000, 'a'))});
  wide.max_stack = 0;
  auto r = exec(s, wide);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->size(), 5000u);

  // Upvalues are values copied when the closure is made.
  Function inner = chunk({iu(PUSHUPVALUE, 0), iu(PUSHUPVALUE, 5), iu(RETURN, 0), iu(END)});
  Function outer = chunk({is(PUSHINT, 42), iab(CLOSURE, 0, 1), iab(CALL, 0, 255), iu(RETURN, 0), iu(END)});
  outer.protos = {inner};
  EXPECT_EQ(outcome(outer), "42, nil");
  Function bad = chunk({iab(CLOSURE, 1, 0), iu(END)});
  bad.protos = {inner};
  EXPECT_EQ(outcome(bad), "error: bad closure in bytecode");
}

TEST(Bcexec, VarargTable) {
  Function inner = chunk({iu(RETURN, 1), iu(END)});
  inner.num_params = 1;
  inner.vararg = true;
  Function outer = chunk({iab(CLOSURE, 0, 0), is(PUSHINT, 1), is(PUSHINT, 2), is(PUSHINT, 3), iab(CALL, 0, 255),
                          iab(CLOSURE, 0, 0), iab(CALL, 1, 255), iu(RETURN, 0), iu(END)});
  outer.protos = {inner};
  State s;
  auto r = exec(s, outer);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->size(), 2u);
  const Table& three = *(*r)[0].table_ptr();
  EXPECT_EQ(three.raw_get_int(1).number_value(), 2);
  EXPECT_EQ(three.raw_get_int(2).number_value(), 3);
  EXPECT_EQ(three.raw_get_str("n").number_value(), 2);
  EXPECT_EQ((*r)[1].table_ptr()->raw_get_str("n").number_value(), 0);
  EXPECT_EQ(s.memory_used, 144u + 48u);
}

TEST(Bcexec, ErrorsCarryTheLineOfTheFailingInstruction) {
  Function f = chunk({iu(PUSHNIL, 1), iu(POP, 1), iu(PUSHNIL, 1), iu(POP, 1), iu(49), iu(END)});
  f.source = "@script/x.lua";
  f.lines = {10, 10, 11, 12, 12};
  State s;
  auto r = exec(s, f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid opcode 49 in bytecode");
  ASSERT_EQ(r.error().traceback().size(), 1u);
  EXPECT_EQ(r.error().traceback()[0].line, 12u);
  EXPECT_EQ(r.error().traceback()[0].source, "script/x.lua");
  EXPECT_TRUE(s.call_stack.empty());
  EXPECT_EQ(s.call_depth, 0u);

  // The compressed form points at the same lines; a nested function's own
  // line comes first in the traceback.
  Function inner = chunk({iu(PUSHNIL, 1), is(PUSHINT, 1), iu(ADD), iu(END)});
  inner.lines = compress_lines({7, 7, 9, 9});
  inner.line_defined = 6;
  Function outer = chunk({iu(PUSHNIL, 1), iab(CLOSURE, 0, 0), iab(CALL, 1, 0), iu(END)});
  outer.lines = compress_lines({1, 2, 3, 3});
  outer.protos = {inner};
  auto nested = exec(s, outer);
  ASSERT_FALSE(nested.ok());
  ASSERT_EQ(nested.error().traceback().size(), 2u);
  EXPECT_EQ(nested.error().traceback()[0].line, 9u);
  EXPECT_EQ(nested.error().traceback()[0].function, "function@6");
  EXPECT_EQ(nested.error().traceback()[1].line, 3u);
}

TEST(Bcexec, Limits) {
  EXPECT_EQ(outcome(chunk({iu(50), iu(END)})), "error: invalid opcode 50 in bytecode");
  Function flat = chunk({iu(PUSHNIL, 4096), iu(END)});
  flat.max_stack = 0;
  EXPECT_EQ(outcome(flat), "");
  flat.code = {iu(PUSHNIL, 4097), iu(END)};
  EXPECT_EQ(outcome(flat), "error: stack overflow");
  // A huge declared stack counts as 65536 values.
  flat.max_stack = 2147483647;
  flat.code = {iu(PUSHNIL, 65536 + 4096), iu(PUSHNIL, 1), iu(END)};
  EXPECT_EQ(outcome(flat), "error: stack overflow");
  flat.num_params = 2147483647;
  EXPECT_EQ(outcome(flat), "error: stack overflow");

  // f calls itself through a global until the call depth runs out.
  Function self = chunk({iu(GETGLOBAL, 0), iab(CALL, 0, 0), iu(END)}, {"f"});
  Function main = chunk({iab(CLOSURE, 0, 0), iu(SETGLOBAL, 0), iu(GETGLOBAL, 0), iab(CALL, 0, 0), iu(END)}, {"f"});
  main.protos = {self};
  State s;
  auto r = exec(s, main);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(r.error().message(), "stack overflow (call depth 64)");
  EXPECT_EQ(s.call_depth, 0u);

  State b;
  b.step_limit = 3;
  b.count_opcodes = true;
  auto spin = exec(b, chunk({is(JMP, -1), iu(END)}));
  ASSERT_FALSE(spin.ok());
  EXPECT_EQ(spin.error().message(), "step budget of 3 instructions exhausted");
  EXPECT_EQ(b.steps_used, 3u);
  EXPECT_EQ(b.opcode_counts[JMP], 3u);

  State m;
  m.memory_limit = 48 * 2;
  EXPECT_EQ(outcome(m, chunk({iu(CREATETABLE), is(PUSHINT, 1), is(PUSHINT, 2), is(PUSHINT, 3), iab(SETLIST, 0, 3),
                              iu(END)})),
            "error: memory budget of 96 bytes exhausted");
}

TEST(Bcexec, ChunksCallTheLibraryAndClassicFunctions) {
  test_support::LibState lib;
  ASSERT_TRUE(lib.run("function twice(x) return x * 2 end").ok());
  Function f = chunk({iu(GETGLOBAL, 0), iu(GETGLOBAL, 1), iu(PUSHSTRING, 2), iab(CALL, 1, 1), iab(CALL, 0, 1),
                      iu(SETGLOBAL, 3), iu(END)},
                     {"twice", "strlen", "abcd", "out"});
  auto r = exec(lib.state, f);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(lib.eval("out"), "8");
  // A chunk is a function value the classic side can call again.
  auto proto = bytecode::undump("c", write(chunk({is(PUSHINT, 3), iu(RETURN, 0), iu(END)})));
  ASSERT_TRUE(proto.ok());
  lib.state.set_global("pre", bytecode::chunk_value(std::move(*proto)));
  EXPECT_EQ(lib.eval("pre() + pre()"), "6");
  EXPECT_EQ(lib.eval("type(pre), tostring(pre)"), "function, function");
}

TEST(Bcexec, MalformedChunksFailWithTheLoaderMessage) {
  State s;
  const std::vector<std::uint8_t> junk = {1, 2, 3};
  auto r = run_bytecode(s, "script/sndenvsounds.lua", junk);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "unexpected end of file in `script/sndenvsounds.lua'");
}

}  // namespace
