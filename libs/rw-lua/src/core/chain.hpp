// Evaluating chains of syntax-tree nodes that lean on their `a` operand:
// left-associative operators (a + b + c is ((a + b) + c)) and runs of
// suffixes (t.x.y.z). The parsers read such chains in a loop and set no
// limit on their length, so the interpreters must not recurse once per node.
#pragma once

#include <cstddef>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"

namespace rw_lua::detail {

// The value of `top`, a node for which `link` holds: `eval` gives the value
// of an expression, `step(node, left)` the value of a linked node whose `a`
// operand evaluated to `left`. Operands are evaluated in the order plain
// recursion would evaluate them. Short chains recurse through `eval`; long
// ones are walked down once and folded up in a loop.
template <class Expr, class Link, class Eval, class Step>
LuaResult<Value> fold_chain(const Expr& top, Link link, Eval eval, Step step) {
  constexpr std::size_t kShort = 16;
  std::size_t n = 1;
  for (const Expr* x = top.a.get(); link(*x) && n < kShort; x = x->a.get()) ++n;
  if (n < kShort) {
    RW_TRY_ASSIGN(Value left, eval(*top.a));
    return step(top, std::move(left));
  }
  std::vector<const Expr*> nodes;
  for (const Expr* x = &top; link(*x); x = x->a.get()) nodes.push_back(x);
  RW_TRY_ASSIGN(Value acc, eval(*nodes.back()->a));
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    RW_TRY_ASSIGN(acc, step(**it, std::move(acc)));
  }
  return acc;
}

}  // namespace rw_lua::detail
