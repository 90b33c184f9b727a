#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/lua50/exec.hpp"
#include "rw/lua/lua50/load.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "support/chunk50_writer.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;
namespace c50 = rw_lua::test_support::chunk50;
using c50::abc;
using c50::abx;
using c50::asbx;
using c50::Const;
using rw_lua::test_support::fn;

namespace {

// RK operand naming constant k.
constexpr std::uint32_t K(std::uint32_t k) { return 250 + k; }

c50::Function prog(std::vector<std::uint32_t> code, std::vector<Const> constants = {}) {
  c50::Function f;
  f.code = std::move(code);
  f.constants = std::move(constants);
  return f;
}

// Results as text: strings quoted, integers marked, numbers as the
// classic form, other values by type.
std::string show(const std::vector<Value>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    const Value& v = values[i];
    if (v.is_str()) {
      out += rw_core::cat("'", v.str_ptr()->view(), "'");
    } else if (v.is_number()) {
      out += num::format_number(v.number_value());
    } else if (v.is_integer()) {
      out += rw_core::cat("int ", v.integer_value());
    } else if (v.is_bool()) {
      out += v.bool_value() ? "true" : "false";
    } else {
      out += v.type_name();
    }
  }
  return out;
}

// A state and an environment table for closures made straight from chunks.
struct Vm {
  State state;
  Rc<Table> env = state.new_table();

  LuaResult<Value> load(const c50::Function& main) {
    RW_TRY_ASSIGN(auto proto, bc50::undump50("c.lua", c50::write(main)));
    return bcexec50::closure(state, proto, env);
  }
  LuaResult<std::vector<Value>> call(const c50::Function& main, std::vector<Value> args = {}) {
    RW_TRY_ASSIGN(Value f, load(main));
    return interp55::call(state, f, std::move(args));
  }
  std::string outcome(const c50::Function& main, std::vector<Value> args = {}) {
    auto r = call(main, std::move(args));
    if (!r.ok()) return "error: " + r.error().message();
    return show(*r);
  }
};

std::string outcome(const c50::Function& main, std::vector<Value> args = {}) {
  Vm vm;
  return vm.outcome(main, std::move(args));
}

struct Row {
  std::string what;
  c50::Function main;
  std::string want;
};

void expect_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(outcome(row.main), row.want) << row.what;
}

// Values 1..n as Numbers.
std::vector<Value> numbers(std::size_t n) {
  std::vector<Value> out;
  out.reserve(n);
  for (std::size_t i = 1; i <= n; ++i) out.push_back(Value::number(static_cast<double>(i)));
  return out;
}

}  // namespace

TEST(BcExec50, LoadsMovesAndOperators) {
  const Const n2 = Const::number(2), n3 = Const::number(3);
  expect_rows({
      {"move", prog({abx(c50::LOADK, 0, 0), abc(c50::MOVE, 1, 0), abc(c50::RETURN, 0, 3)}, {Const::string("a")}),
       "'a', 'a'"},
      {"loadbool skips", prog({abc(c50::LOADBOOL, 0, 1, 1), abc(c50::LOADBOOL, 0, 0), abc(c50::RETURN, 0, 2)}),
       "true"},
      {"loadnil range", prog({abx(c50::LOADK, 0, 0), abx(c50::LOADK, 1, 0), abx(c50::LOADK, 2, 0),
                              abc(c50::LOADNIL, 0, 1), abc(c50::RETURN, 0, 4)}, {n2}),
       "nil, nil, 2"},
      {"loadnil below", prog({abx(c50::LOADK, 0, 0), abx(c50::LOADK, 1, 0), abc(c50::LOADNIL, 1, 0),
                              abc(c50::RETURN, 0, 3)}, {n2}),
       "2, nil"},
      {"missing constant", prog({abx(c50::LOADK, 0, 7), abc(c50::RETURN, 0, 2)}, {n2}), "nil"},
      {"missing upvalue", prog({abx(c50::LOADK, 0, 0), abc(c50::SETUPVAL, 0, 3), abc(c50::GETUPVAL, 0, 3),
                               abc(c50::RETURN, 0, 2)}, {n2}),
       "nil"},
      {"constants", prog({abc(c50::ADD, 0, K(0), K(1)), abc(c50::POW, 1, K(0), K(1)), abc(c50::RETURN, 0, 3)},
                         {n2, n3}),
       "5, 8"},
      {"string arithmetic", prog({abc(c50::SUB, 0, K(0), K(1)), abc(c50::RETURN, 0, 2)},
                                 {Const::string(" 10 "), n3}),
       "7"},
      {"unm", prog({abx(c50::LOADK, 0, 0), abc(c50::UNM, 1, 0), abc(c50::RETURN, 1, 2)}, {Const::string("3")}),
       "-3"},
      {"unm of nil", prog({abc(c50::UNM, 0, 1), abc(c50::RETURN, 0, 2)}),
       "error: attempt to perform arithmetic on a nil value"},
      {"not", prog({abc(c50::NOT, 0, 1), abc(c50::RETURN, 0, 2)}), "true"},
      {"concat", prog({abx(c50::LOADK, 0, 0), abx(c50::LOADK, 1, 1), abx(c50::LOADK, 2, 0),
                       abc(c50::CONCAT, 3, 0, 2), abc(c50::RETURN, 3, 2)},
                      {Const::string("x"), Const::number(1.0 / 3)}),
       "'x0.33333333333333x'"},
      {"concat of one", prog({abx(c50::LOADK, 0, 0), abc(c50::CONCAT, 1, 0, 0), abc(c50::RETURN, 1, 2)}, {n2}),
       "2"},
      {"self", prog({abc(c50::NEWTABLE, 0), abc(c50::SETTABLE, 0, K(0), K(1)), abc(c50::SELF, 1, 0, K(0)),
                     abc(c50::RETURN, 1, 3)},
                    {Const::string("k"), n3}),
       "3, table"},
  });
}

TEST(BcExec50, RegistersBeyondThe250thAreConstants) {
  c50::Function f = prog({abx(c50::LOADK, 249, 0), abc(c50::ADD, 0, 249, K(0)), abc(c50::RETURN, 0, 2)},
                         {Const::number(4)});
  f.max_stack = 250;
  EXPECT_EQ(outcome(f), "8");
}

TEST(BcExec50, TestsAndJumps) {
  // EQ/LT/LE/TEST A B C; JMP +2; false; return; true; return.
  auto test = [](std::uint32_t instr, std::vector<Const> k = {}) {
    return prog({abx(c50::LOADK, 1, 0), instr, asbx(c50::JMP, 0, 2), abc(c50::LOADBOOL, 0, 0),
                 abc(c50::RETURN, 0, 2), abc(c50::LOADBOOL, 0, 1), abc(c50::RETURN, 0, 2)},
                k.empty() ? std::vector<Const>{Const::number(1)} : k);
  };
  const Const one = Const::number(1), two = Const::number(2);
  expect_rows({
      {"eq", test(abc(c50::EQ, 1, K(0), K(0))), "true"},
      {"eq negated", test(abc(c50::EQ, 0, K(0), K(0))), "false"},
      {"eq kinds", test(abc(c50::EQ, 1, K(0), K(1)), {one, Const::string("1")}), "false"},
      {"lt", test(abc(c50::LT, 1, K(0), K(1)), {one, two}), "true"},
      {"le", test(abc(c50::LE, 1, K(1), K(1)), {one, two}), "true"},
      {"lt strings", test(abc(c50::LT, 1, K(0), K(1)), {Const::string("a"), Const::string("b")}), "true"},
      {"lt mixed", test(abc(c50::LT, 1, K(0), K(1)), {one, Const::string("x")}),
       "error: attempt to compare number with string"},
      {"test true", test(abc(c50::TEST, 0, 1, 1)), "true"},
      {"test moves", prog({abx(c50::LOADK, 1, 0), abc(c50::TEST, 0, 1, 1), asbx(c50::JMP, 0, 0),
                           abc(c50::RETURN, 0, 2)}, {Const::number(1)}),
       "1"},
      {"test false", test(abc(c50::TEST, 0, 1, 0)), "false"},
      {"jump to the end", prog({asbx(c50::JMP, 0, 0)}), ""},
      {"jump past the end", prog({asbx(c50::JMP, 0, 1)}), "error: bad jump in bytecode"},
      {"jump before the start", prog({asbx(c50::JMP, 0, -2)}), "error: bad jump in bytecode"},
      // A test must be followed by a JMP when it jumps; when it skips, the
      // next instruction is skipped whatever it is.
      {"test without jmp", prog({abc(c50::EQ, 1, K(0), K(0)), 63u, abc(c50::RETURN, 0, 1)}, {one}),
       "error: bad jump in bytecode"},
      {"test skips anything", prog({abc(c50::EQ, 0, K(0), K(0)), 63u, abc(c50::RETURN, 0, 1)}, {one}), ""},
      {"bad opcode", prog({abc(c50::LOADBOOL, 0, 1), 35u}), "error: bad opcode 35 in bytecode at 1"},
  });
}

TEST(BcExec50, RunningOffTheEndReturnsNothingForOneMoreStep) {
  Vm vm;
  const c50::Function f = prog({abx(c50::LOADK, 0, 0)}, {Const::number(1)});
  ASSERT_TRUE(vm.load(f).ok());
  const std::uint64_t before = vm.state.steps_used;
  EXPECT_EQ(vm.outcome(f), "");
  EXPECT_EQ(vm.state.steps_used - before, 2u);

  vm.state.step_limit = vm.state.steps_used + 1;
  auto r = vm.call(f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(r.error().message(), rw_core::cat("step budget of ", vm.state.step_limit, " statements exhausted"));
}

TEST(BcExec50, GlobalsReadTheEnvironmentFirstAndStoresReachBoth) {
  Vm vm;
  vm.env->raw_set(Value::str("x"), Value::number(1)).value();
  vm.state.set_global("x", Value::number(2));
  vm.state.set_global("y", Value::number(3));
  Rc<Table> mt = vm.state.new_table();
  mt->raw_set(Value::str("__index"), fn([](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
      return std::vector<Value>{Value::str(rw_core::cat("from ", args[1].str_ptr()->view()))};
    })).value();
  vm.state.globals->set_metatable(mt);

  const std::vector<Const> names = {Const::string("x"), Const::string("y"), Const::string("z"),
                                    Const::string("w"), Const::number(9)};
  EXPECT_EQ(vm.outcome(prog({abx(c50::GETGLOBAL, 0, 0), abx(c50::GETGLOBAL, 1, 1), abx(c50::GETGLOBAL, 2, 2),
                             abc(c50::RETURN, 0, 4)},
                            names)),
            "1, 3, 'from z'");

  EXPECT_EQ(vm.outcome(prog({abx(c50::LOADK, 0, 4), abx(c50::SETGLOBAL, 0, 0), abx(c50::SETGLOBAL, 0, 3),
                             abc(c50::RETURN, 0, 1)},
                            names)),
            "");
  EXPECT_EQ(show({vm.env->raw_get_str("x"), vm.state.get_global("x")}), "9, 9");
  EXPECT_EQ(show({vm.env->raw_get_str("w"), vm.state.get_global("w")}), "nil, 9");
}

TEST(BcExec50, CallsPassArgumentsAndPlaceResults) {
  Vm vm;
  vm.state.set_global("f", fn([](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    std::vector<Value> out{Value::number(static_cast<double>(args.size()))};
    out.insert(out.end(), args.begin(), args.end());
    return out;
  }));
  const std::vector<Const> k = {Const::string("f"), Const::number(5), Const::number(6)};
  // Two arguments, three results wanted (the fourth register keeps its value).
  EXPECT_EQ(vm.outcome(prog({abx(c50::LOADK, 3, 1), abx(c50::GETGLOBAL, 0, 0), abx(c50::LOADK, 1, 1),
                             abx(c50::LOADK, 2, 2), abc(c50::CALL, 0, 3, 4), abc(c50::RETURN, 0, 5)},
                            k)),
            "2, 5, 6, 5");
  // Missing results are nil.
  EXPECT_EQ(vm.outcome(prog({abx(c50::GETGLOBAL, 0, 0), abc(c50::CALL, 0, 1, 4), abc(c50::RETURN, 0, 4)}, k)),
            "0, nil, nil");
  // All results, then all of them as the arguments of the next call.
  EXPECT_EQ(vm.outcome(prog({abx(c50::GETGLOBAL, 0, 0), abx(c50::GETGLOBAL, 1, 0), abx(c50::LOADK, 2, 1),
                             abc(c50::CALL, 1, 2, 0), abc(c50::CALL, 0, 0, 0), abc(c50::RETURN, 0, 0)},
                            k)),
            "2, 1, 5");
  // A tail call returns the callee's results.
  EXPECT_EQ(vm.outcome(prog({abx(c50::GETGLOBAL, 0, 0), abx(c50::LOADK, 1, 2), abc(c50::TAILCALL, 0, 2, 0),
                             abc(c50::RETURN, 0, 1)},
                            k)),
            "1, 6");
  EXPECT_EQ(vm.outcome(prog({abx(c50::GETGLOBAL, 0, 1), abc(c50::CALL, 0, 1, 1)}, k)),
            "error: attempt to call a nil value");
}

TEST(BcExec50, ParametersAndVarargs) {
  c50::Function two = prog({abc(c50::RETURN, 0, 3)});
  two.num_params = 2;
  EXPECT_EQ(outcome(two, {Value::integer(7)}), "int 7, nil");
  EXPECT_EQ(outcome(two, {Value::number(1), Value::number(2), Value::number(3)}), "1, 2");

  // R1 := arg.n, R2 := arg[2]
  c50::Function va = prog({abc(c50::GETTABLE, 2, 1, K(0)), abc(c50::GETTABLE, 3, 1, K(1)), abc(c50::RETURN, 2, 3)},
                          {Const::string("n"), Const::number(2)});
  va.num_params = 1;
  va.vararg = 1;
  EXPECT_EQ(outcome(va, {Value::number(1), Value::number(2), Value::str("b")}), "2, 'b'");

  Vm vm;
  ASSERT_TRUE(vm.load(va).ok());
  const std::uint64_t used = vm.state.memory_used;
  EXPECT_EQ(vm.outcome(va, {Value::number(1)}), "0, nil");
  EXPECT_EQ(vm.state.memory_used - used, 48u);
  vm.state.memory_limit = vm.state.memory_used + 95;
  EXPECT_EQ(vm.outcome(va, {Value::number(1), Value::number(2)}),
            rw_core::cat("error: memory budget of ", vm.state.memory_limit, " bytes exhausted"));
}

TEST(BcExec50, AllResultsOfACallFitWhateverTheirNumber) {
  Vm vm;
  vm.state.set_global("unpack", fn([](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    return args[0].table_ptr()->array_slice();
  }));
  Rc<Table> t = vm.state.new_table();
  for (const Value& v : numbers(2000)) t->raw_set(v, v).value();
  vm.state.set_global("t", Value(t));
  // return unpack(t)
  const c50::Function ret = prog({abx(c50::GETGLOBAL, 0, 0), abx(c50::GETGLOBAL, 1, 1), abc(c50::CALL, 0, 2, 0),
                                  abc(c50::RETURN, 0, 0)},
                                 {Const::string("unpack"), Const::string("t")});
  auto r = vm.call(ret);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->size(), 2000u);
  EXPECT_EQ(show({r->front(), r->back()}), "1, 2000");

  // return {unpack(t)}
  const c50::Function list = prog({abc(c50::NEWTABLE, 0), abx(c50::GETGLOBAL, 1, 0), abx(c50::GETGLOBAL, 2, 1),
                                   abc(c50::CALL, 1, 2, 0), abx(c50::SETLISTO, 0, 0), abc(c50::RETURN, 0, 2)},
                                  {Const::string("unpack"), Const::string("t")});
  r = vm.call(list);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(r->front().table_ptr()->array_len(), 2000);
  EXPECT_EQ(show({r->front().table_ptr()->raw_get_int(2000)}), "2000");

  // Past the limit the call fails instead of losing values.
  vm.state.set_global("unpack", fn([](State&, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    return std::vector<Value>(16 + bcexec50::kRegisterHeadroom + bcexec50::kMaxCallResults + 1);
  }));
  EXPECT_EQ(vm.outcome(ret), "error: stack overflow");
}

TEST(BcExec50, ClosuresShareCellsUntilAndAfterClose) {
  c50::Function getter = prog({abc(c50::GETUPVAL, 0, 0), abc(c50::RETURN, 0, 2)});
  getter.nups = 1;
  c50::Function setter = prog({abc(c50::SETUPVAL, 0, 0), abc(c50::RETURN, 0, 1)});
  setter.nups = 1;
  setter.num_params = 1;
  c50::Function main = prog(
      {
          abx(c50::LOADK, 0, 0),                            // local x = 10
          abx(c50::CLOSURE, 1, 0), abc(c50::MOVE, 0, 0),    // get
          abx(c50::CLOSURE, 2, 1), abc(c50::MOVE, 0, 0),    // set
          abc(c50::MOVE, 3, 2), abx(c50::LOADK, 4, 1), abc(c50::CALL, 3, 2, 1),  // set(42)
          abc(c50::MOVE, 6, 0),                             // the register reads the cell: 42
          abc(c50::CLOSE, 0),
          abx(c50::LOADK, 0, 2),                            // x = 99 no longer reaches the cell
          abc(c50::MOVE, 3, 1), abc(c50::CALL, 3, 1, 2),    // get() -> 42
          abc(c50::MOVE, 4, 0),                             // 99
          abc(c50::MOVE, 7, 2), abx(c50::LOADK, 8, 3), abc(c50::CALL, 7, 2, 1),  // set(7)
          abc(c50::MOVE, 5, 1), abc(c50::CALL, 5, 1, 2),    // get() -> 7
          abc(c50::RETURN, 3, 5),
      },
      {Const::number(10), Const::number(42), Const::number(99), Const::number(7)});
  main.protos = {getter, setter};
  EXPECT_EQ(outcome(main), "42, 99, 7, 42");
}

TEST(BcExec50, CapturingOneRegisterTwiceSharesOneCell) {
  // function(v) up0 = v; return up1 end, both upvalues the same register.
  c50::Function pair = prog({abc(c50::SETUPVAL, 0, 0), abc(c50::GETUPVAL, 1, 1), abc(c50::RETURN, 1, 2)});
  pair.nups = 2;
  pair.num_params = 1;
  c50::Function main = prog(
      {
          abx(c50::LOADK, 0, 0), abx(c50::CLOSURE, 1, 0), abc(c50::MOVE, 0, 0), abc(c50::MOVE, 0, 0),
          abc(c50::CLOSE, 1),  // above the captured register: it stays open
          abc(c50::MOVE, 2, 1), abx(c50::LOADK, 3, 1), abc(c50::CALL, 2, 2, 2), abc(c50::MOVE, 3, 0),
          abc(c50::RETURN, 2, 3),
      },
      {Const::number(1), Const::number(5)});
  main.protos = {pair};
  EXPECT_EQ(outcome(main), "5, 5");
}

TEST(BcExec50, CellsOutliveTheirFrameAndPassThroughGetupval) {
  // mk() makes a counter over its own local; the counter's inner adder
  // reaches the same local through GETUPVAL.
  c50::Function add = prog({abc(c50::GETUPVAL, 0, 0), abc(c50::ADD, 0, 0, K(0)), abc(c50::SETUPVAL, 0, 0),
                            abc(c50::RETURN, 0, 2)},
                           {Const::number(1)});
  add.nups = 1;
  c50::Function counter = prog({abx(c50::CLOSURE, 0, 0), abc(c50::GETUPVAL, 0, 0), abc(c50::TAILCALL, 0, 1, 0)});
  counter.nups = 1;
  counter.protos = {add};
  c50::Function mk = prog({abx(c50::LOADK, 0, 0), abx(c50::CLOSURE, 1, 0), abc(c50::MOVE, 0, 0),
                           abc(c50::RETURN, 1, 2)},
                          {Const::number(0)});
  mk.protos = {counter};
  c50::Function main = prog({
      abx(c50::CLOSURE, 0, 0), abc(c50::CALL, 0, 1, 2),  // a = mk()
      abx(c50::CLOSURE, 1, 0), abc(c50::CALL, 1, 1, 2),  // b = mk()
      abc(c50::MOVE, 2, 0), abc(c50::CALL, 2, 1, 1),     // a()
      abc(c50::MOVE, 2, 0), abc(c50::CALL, 2, 1, 2),     // a() -> 2
      abc(c50::MOVE, 3, 1), abc(c50::CALL, 3, 1, 2),     // b() -> 1
      abc(c50::RETURN, 2, 3),
  });
  main.protos = {mk};
  EXPECT_EQ(outcome(main), "2, 1");

  // A GETUPVAL capture beyond the closure's cells.
  c50::Function inner = prog({abc(c50::RETURN, 0, 1)});
  inner.nups = 1;
  c50::Function outer = prog({abx(c50::CLOSURE, 0, 0), abc(c50::GETUPVAL, 0, 0), abc(c50::RETURN, 0, 1)});
  outer.protos = {inner};
  c50::Function bad = prog({abx(c50::CLOSURE, 0, 0), abc(c50::CALL, 0, 1, 1), abc(c50::RETURN, 0, 1)});
  bad.protos = {outer};
  EXPECT_EQ(outcome(bad), "error: bad code: closure captures an upvalue");
}

TEST(BcExec50, RecursionThroughACellAndTheDepthLimit) {
  // local function f(n) if n == 0 then return 0 end return n + f(n - 1) end
  c50::Function f = prog({abc(c50::EQ, 1, 0, K(0)), asbx(c50::JMP, 0, 5), abc(c50::GETUPVAL, 1, 0),
                          abc(c50::SUB, 2, 0, K(1)), abc(c50::CALL, 1, 2, 2), abc(c50::ADD, 1, 0, 1),
                          abc(c50::RETURN, 1, 2), abc(c50::RETURN, 0, 2)},
                         {Const::number(0), Const::number(1)});
  f.nups = 1;
  f.num_params = 1;
  f.line_defined = 4;
  f.lines = {5, 5, 6, 6, 6, 6, 6, 5};
  f.source = c50::Str::absent();
  // function(n) local f = <f>; return f(n) end
  c50::Function main = prog({abx(c50::CLOSURE, 1, 0), abc(c50::MOVE, 0, 1), abc(c50::MOVE, 2, 1),
                             abc(c50::MOVE, 3, 0), abc(c50::CALL, 2, 2, 2), abc(c50::RETURN, 2, 2)});
  main.num_params = 1;
  main.source = "@maps/deep.lua";
  main.protos = {f};
  Vm vm;
  auto r = vm.call(main, {Value::number(10)});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(show(*r), "55");

  // The main function is one activation: 63 more nest, the next fails.
  EXPECT_EQ(show(*vm.call(main, {Value::number(62)})), "1953");
  r = vm.call(main, {Value::number(63)});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(r.error().message(), "stack overflow (call depth 64)");
  ASSERT_EQ(r.error().traceback().size(), 64u);
  EXPECT_EQ(r.error().traceback().front(), (error::Frame{"maps/deep.lua", "function@4", 6}));
  EXPECT_EQ(r.error().traceback().back(), (error::Frame{"maps/deep.lua", "function@0", 0}));
  EXPECT_EQ(vm.state.call_depth, 0u);
  EXPECT_TRUE(vm.state.call_stack.empty());

  // At depth 64 a call pushes no record; at 63 it runs.
  Value g = *vm.load(prog({abc(c50::RETURN, 0, 1)}));
  vm.state.call_depth = 64;
  r = interp55::call(vm.state, g, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "stack overflow (call depth 64)");
  EXPECT_TRUE(r.error().traceback().empty());
  vm.state.call_depth = 63;
  EXPECT_TRUE(interp55::call(vm.state, g, {}).ok());
  EXPECT_EQ(vm.state.call_depth, 63u);
  vm.state.call_depth = 0;
}

TEST(BcExec50, NumericForLoop) {
  // R0 index, R1 limit, R2 step (the arguments); counts the iterations.
  c50::Function loop = prog({abx(c50::LOADK, 3, 0), asbx(c50::JMP, 0, 1), abc(c50::ADD, 3, 3, K(1)),
                             asbx(c50::FORLOOP, 0, -2), abc(c50::RETURN, 0, 5)},
                            {Const::number(0), Const::number(1)});
  loop.num_params = 3;
  const Value nan = Value::number(std::numeric_limits<double>::quiet_NaN());
  struct LoopRow {
    std::vector<Value> args;
    std::string want;
  };
  const std::vector<LoopRow> rows = {
      {{Value::number(0), Value::number(5), Value::number(1)}, "5, 5, 1, 5"},
      {{Value::number(10), Value::number(0), Value::number(-2)}, "0, 0, -2, 5"},
      {{Value::number(1), Value::number(5), Value::number(0)}, "1, 5, 0, 0"},
      {{Value::number(0), nan, Value::number(1)}, "0, nan, 1, 0"},
      {{Value::integer(0), Value::integer(3), Value::integer(1)}, "3, int 3, int 1, 3"},
      {{Value::str("0"), Value::str("6"), Value::str(" 2 ")}, "6, '6', ' 2 ', 3"},
      {{Value(), Value::boolean(true), Value::str("2x")}, "error: `for' step must be a number"},
      {{Value(), Value::boolean(true), Value::number(1)}, "error: `for' limit must be a number"},
      {{Value(), Value::number(1), Value::number(1)}, "error: `for' initial value must be a number"},
  };
  for (const LoopRow& row : rows) EXPECT_EQ(outcome(loop, row.args), row.want) << row.want;

  // A step of 0 continues while next >= limit.
  Vm vm;
  vm.state.step_limit = 1000;
  EXPECT_EQ(vm.outcome(loop, {Value::number(5), Value::number(1), Value::number(0)}),
            "error: step budget of 1000 statements exhausted");
}

TEST(BcExec50, GenericForLoop) {
  Vm vm;
  vm.state.set_global("next", fn([](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    const Value key = args.size() > 1 ? args[1] : Value();
    Table::Next n = args[0].table_ptr()->raw_next(&key);
    if (n.outcome != Table::NextOutcome::Pair) return std::vector<Value>{Value()};
    return std::vector<Value>{n.key, n.value};
  }));
  Rc<Table> t = vm.state.new_table();
  for (const Value& v : numbers(4)) t->raw_set(v, Value::number(v.number_value() * 10)).value();
  vm.state.set_global("t", Value(t));
  // for k, v in t do acc = acc + v end: R0 iterator, R1 state, R2 k, R3 v.
  auto loop = [](std::uint32_t first) {
    return prog({first, abx(c50::LOADK, 4, 1), asbx(c50::TFORPREP, 0, 1), abc(c50::ADD, 4, 4, 3),
                 abc(c50::TFORLOOP, 0, 0, 1), asbx(c50::JMP, 0, -3), abc(c50::RETURN, 4, 2)},
                {Const::string("t"), Const::number(0), Const::string("next")});
  };
  EXPECT_EQ(vm.outcome(loop(abx(c50::GETGLOBAL, 0, 0))), "100");
  // An iterator function is called as it is.
  EXPECT_EQ(vm.outcome(prog({abx(c50::GETGLOBAL, 0, 2), abx(c50::GETGLOBAL, 1, 0), abx(c50::LOADK, 4, 1),
                             asbx(c50::TFORPREP, 0, 1), abc(c50::ADD, 4, 4, 3), abc(c50::TFORLOOP, 0, 0, 1),
                             asbx(c50::JMP, 0, -3), abc(c50::RETURN, 4, 2)},
                            {Const::string("t"), Const::number(0), Const::string("next")})),
            "100");
  // The environment's "next" comes first.
  vm.env->raw_set(Value::str("next"), fn([](State&, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    return std::vector<Value>{};
  })).value();
  EXPECT_EQ(vm.outcome(loop(abx(c50::GETGLOBAL, 0, 0))), "0");
  // TFORLOOP must be followed by a JMP.
  vm.env = vm.state.new_table();
  EXPECT_EQ(vm.outcome(prog({abx(c50::GETGLOBAL, 0, 0), abx(c50::GETGLOBAL, 1, 1), abc(c50::TFORLOOP, 0, 0, 1),
                             abc(c50::RETURN, 0, 1)},
                            {Const::string("next"), Const::string("t")})),
            "error: bad jump in bytecode");
}

TEST(BcExec50, ListStores) {
  const std::vector<Const> k = {Const::string("a"), Const::string("b"), Const::string("c"), Const::string("t")};
  auto list = [&](std::uint32_t setlist) {
    return prog({abc(c50::NEWTABLE, 0), abx(c50::LOADK, 1, 0), abx(c50::LOADK, 2, 1), abx(c50::LOADK, 3, 2),
                 setlist, abc(c50::RETURN, 0, 2)},
                k);
  };
  auto contents = [](const c50::Function& f) {
    Vm vm;
    auto r = vm.call(f);
    if (!r.ok()) return "error: " + r.error().message();
    std::string out;
    for (const auto& [key, v] : r->front().table_ptr()->pairs()) out += show({key, v}) + "; ";
    return out;
  };
  EXPECT_EQ(contents(list(abx(c50::SETLIST, 0, 2))), "1, 'a'; 2, 'b'; 3, 'c'; ");
  EXPECT_EQ(contents(list(abx(c50::SETLIST, 0, 33))), "33, 'a'; 34, 'b'; ");
  EXPECT_EQ(contents(list(abx(c50::SETLIST, 1, 0))), "error: attempt to index a non-table value");

  // Over the memory budget nothing is stored.
  Vm vm;
  Rc<Table> t = vm.state.new_table();
  vm.state.set_global("t", Value(t));
  const c50::Function f = prog({abx(c50::GETGLOBAL, 0, 3), abx(c50::LOADK, 1, 0), abx(c50::LOADK, 2, 1),
                                abx(c50::SETLIST, 0, 1), abc(c50::RETURN, 0, 1)},
                               k);
  ASSERT_TRUE(vm.load(f).ok());
  vm.state.memory_limit = vm.state.memory_used + 95;
  EXPECT_EQ(vm.outcome(f), rw_core::cat("error: memory budget of ", vm.state.memory_limit, " bytes exhausted"));
  EXPECT_EQ(t->size(), 0u);
  vm.state.memory_limit += 1;
  EXPECT_EQ(vm.outcome(f), "");
  EXPECT_EQ(t->size(), 2u);
}

TEST(BcExec50, IndexingUsesMetatableEvents) {
  Vm vm;
  Rc<Table> proto = vm.state.new_table();
  proto->raw_set(Value::str("k"), Value::number(4)).value();
  Rc<Table> mt = vm.state.new_table();
  mt->raw_set(Value::str("__index"), Value(proto)).value();
  mt->raw_set(Value::str("__add"), fn([](State&, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    return std::vector<Value>{Value::str("added")};
  })).value();
  Rc<Table> obj = vm.state.new_table();
  obj->set_metatable(mt);
  vm.state.set_global("o", Value(obj));
  EXPECT_EQ(vm.outcome(prog({abx(c50::GETGLOBAL, 0, 0), abc(c50::GETTABLE, 1, 0, K(1)),
                             abc(c50::ADD, 2, 0, K(2)), abc(c50::RETURN, 1, 3)},
                            {Const::string("o"), Const::string("k"), Const::number(1)})),
            "4, 'added'");
  EXPECT_EQ(vm.outcome(prog({abc(c50::GETTABLE, 0, 1, K(0)), abc(c50::RETURN, 0, 2)}, {Const::string("k")})),
            "error: attempt to index a nil value");
}

TEST(BcExec50, ErrorsCarryTheCallStack) {
  c50::Function f = prog({abx(c50::GETGLOBAL, 0, 0), abc(c50::CALL, 0, 1, 1)}, {Const::string("missing")});
  f.source = "@maps/a.lua";
  f.line_defined = 3;
  f.lines = {7, 8};
  Vm vm;
  Value g = *vm.load(f);
  EXPECT_EQ(g.fn_ptr()->describe(), "<lua function @3>");
  auto r = interp55::call(vm.state, g, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Runtime);
  EXPECT_EQ(r.error().message(), "attempt to call a nil value");
  EXPECT_EQ(r.error().traceback(), (std::vector<error::Frame>{{"maps/a.lua", "function@3", 8}}));
  EXPECT_EQ(vm.state.call_depth, 0u);
  EXPECT_TRUE(vm.state.call_stack.empty());
}
