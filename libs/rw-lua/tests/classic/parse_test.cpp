#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "rw/core/text.hpp"
#include "rw/lua/classic/parse.hpp"

using namespace rw_lua;
using ast::Expr;
using ast::Stat;
using ast::VarRef;

namespace {

std::string show_ref(const VarRef& r) {
  switch (r.kind) {
    case VarRef::Kind::Local: return rw_core::cat("L", r.index);
    case VarRef::Kind::Upvalue: return rw_core::cat("U", r.index);
    case VarRef::Kind::Global: return std::string(r.name->view());
  }
  return "?";
}

// A compact prefix form of an expression.
std::string show(const Expr& e) {
  static const char* const kOps[] = {"+", "-", "*", "/", "^", "..", "==", "~=", "<", ">", "<=", ">="};
  switch (e.kind) {
    case Expr::Kind::Nil: return "nil";
    case Expr::Kind::Number: return rw_core::cat(e.number == 0 && std::signbit(e.number) ? "-" : "",
                                                 std::to_string(e.number).substr(0, 4));
    case Expr::Kind::Str: return rw_core::cat("'", e.str->view(), "'");
    case Expr::Kind::Var: return show_ref(e.var);
    case Expr::Kind::Upval: return "%" + show_ref(e.var);
    case Expr::Kind::Index: return rw_core::cat(show(*e.a), "[", show(*e.b), "]");
    case Expr::Kind::Function: return rw_core::cat("fn:", e.func->name->view());
    case Expr::Kind::Table: {
      std::string s = "{";
      for (const auto& f : e.fields) {
        if (s.size() > 1) s += ",";
        if (f.kind == ast::Field::Kind::Named) s += rw_core::cat(f.name->view(), "=");
        if (f.kind == ast::Field::Kind::Keyed) s += rw_core::cat("[", show(*f.key), "]=");
        s += show(*f.value);
      }
      return s + "}";
    }
    case Expr::Kind::Call:
    case Expr::Kind::MethodCall: {
      std::string s = show(*e.a);
      if (e.kind == Expr::Kind::MethodCall) s += rw_core::cat(":", e.str->view());
      s += "(";
      for (std::size_t i = 0; i < e.args.size(); ++i) s += (i ? "," : "") + show(e.args[i]);
      return s + ")";
    }
    case Expr::Kind::And: return rw_core::cat("(and ", show(*e.a), " ", show(*e.b), ")");
    case Expr::Kind::Or: return rw_core::cat("(or ", show(*e.a), " ", show(*e.b), ")");
    case Expr::Kind::Binary:
      return rw_core::cat("(", kOps[static_cast<int>(e.binop())], " ", show(*e.a), " ", show(*e.b), ")");
    case Expr::Kind::Unary:
      return rw_core::cat("(", e.unop() == ast::UnOp::Neg ? "neg" : "not", " ", show(*e.a), ")");
    case Expr::Kind::Vararg: return "...";
  }
  return "?";
}

ast::Chunk parse_ok(std::string_view text) {
  auto r = parse::parse("t.lua", text);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : ast::Chunk{};
}

// The value expression of "return EXPR".
std::string expr_of(std::string_view text) {
  auto c = parse_ok(rw_core::cat("return ", text));
  if (!c.main || c.main->body.stats.empty()) return "<none>";
  return show(c.main->body.stats[0].exprs.at(0));
}

std::string error_of(std::string_view text) {
  auto r = parse::parse("t.lua", text);
  if (r.ok()) return "<ok>";
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Syntax);
  return r.error().message();
}

TEST(Parse, EmptyChunk) {
  auto c = parse_ok("");
  EXPECT_EQ(c.name, "t.lua");
  EXPECT_TRUE(c.main->body.stats.empty());
  EXPECT_TRUE(c.main->params.empty());
  EXPECT_TRUE(c.main->upvalues.empty());
  EXPECT_EQ(c.main->name->view(), "main");
  EXPECT_EQ(c.main->line, 0u);
  EXPECT_FALSE(c.main->is_vararg);
}

TEST(Parse, PrecedenceAndFolding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a..b..c", "(.. (.. a b) c)"},
      {"a or b and c", "(and (or a b) c)"},
      {"not a == b", "(== (not a) b)"},
      {"-2^2", "(neg (^ 2.00 2.00))"},
      {"2^3^2", "(^ 2.00 (^ 3.00 2.00))"},
      {"2^-3", "(^ 2.00 -3.0)"},
      {"-x^2", "(neg (^ x 2.00))"},
      {"-0", "0.00"},
      {"-(1)", "-1.0"},
      {"a+b*c-d/e", "(- (+ a (* b c)) (/ d e))"},
      {"a<b==c>=d", "(>= (== (< a b) c) d)"},
      {"a.b[c]:m(1)", "a['b'][c]:m(1.00)"},
      {"f'x'{1}", "f('x')({1.00})"},
      {"(f)()", "f()"},
      {"{1, 2; x = 3, [10] = 4}", "{1.00,2.00,x=3.00,[10.0]=4.00}"},
      {"{x = 1; 2}", "{2.00,x=1.00}"},
      {"{1,}", "{1.00}"},
      {"function() end", "fn:function@1"},
  };
  for (auto [text, want] : cases) EXPECT_EQ(expr_of(text), want) << text;
}

TEST(Parse, SlotsAndScopes) {
  // a and b share slot 0: the do block gave its slot back.
  auto c = parse_ok("function f() do local a end local b; b = 1 end");
  const auto& body = c.main->body.stats[0].func->body;
  EXPECT_EQ(show(body.stats[2].targets[0]), "L0");

  c = parse_ok("function t:m(x) return self, x end");
  const auto& m = *c.main->body.stats[0].func;
  ASSERT_EQ(m.params.size(), 2u);
  EXPECT_EQ(m.params[0]->view(), "self");
  EXPECT_EQ(m.name->view(), "m");
  EXPECT_EQ(show(c.main->body.stats[0].targets[0]), "t['m']");
  EXPECT_EQ(show(m.body.stats[0].exprs[1]), "L1");

  c = parse_ok("function a.b.c:m(x) end");
  EXPECT_EQ(show(c.main->body.stats[0].targets[0]), "a['b']['c']['m']");

  c = parse_ok("function g(x, ...) return arg end");
  const auto& g = *c.main->body.stats[0].func;
  EXPECT_TRUE(g.is_vararg);
  EXPECT_EQ(g.params.size(), 1u);
  EXPECT_EQ(show(g.body.stats[0].exprs[0]), "L1");

  // The repeat body's local is seen by the condition.
  c = parse_ok("local z repeat local ok = 1 until ok");
  EXPECT_EQ(show(c.main->body.stats[1].exprs[0]), "L1");

  // Local values do not see the names being declared; for loops declare
  // their names at the body's start.
  c = parse_ok("local x = x for k, v, w in t do local y = w end");
  EXPECT_EQ(show(c.main->body.stats[0].exprs[0]), "x");
  EXPECT_EQ(show(c.main->body.stats[1].body.stats[0].exprs[0]), "L3");
}

TEST(Parse, Upvalues) {
  auto c = parse_ok("function f() local x; return function() return %x, %x, %y end end");
  const auto& inner = *c.main->body.stats[0].func->body.stats[1].exprs[0].func;
  ASSERT_EQ(inner.upvalues.size(), 2u);
  EXPECT_EQ(show(inner.body.stats[0].exprs[0]), "%U0");
  EXPECT_EQ(show(inner.body.stats[0].exprs[1]), "%U0");
  EXPECT_EQ(show(inner.body.stats[0].exprs[2]), "%U1");
  EXPECT_EQ(show_ref(inner.upvalues[0].origin), "L0");
  EXPECT_EQ(show_ref(inner.upvalues[1].origin), "y");
}

TEST(Parse, ErrorMessages) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {";", "<name> or '[ expected;\n  last token read: `;' at line 1 in t.lua"},
      {"x = 1;;", "<name> or '[ expected;\n  last token read: `;' at line 1 in t.lua"},
      {"return 1\nx = 2", "<eof> expected;\n  last token read: `x' at line 2 in t.lua"},
      {"do return 1\nx = 2 end",
       "`end' expected (to close `do' at line 1);\n  last token read: `x' at line 2 in t.lua"},
      {"local", "<name> expected;\n  last token read: `<eof>' at line 1 in t.lua"},
      {"\nf() = 1", "syntax error;\n  last token read: `' at line 2 in t.lua"},
      {"x\ny = 1", "syntax error;\n  last token read: `y' at line 2 in t.lua"},
      {"function f() %g = 1 end", "syntax error;\n  last token read: `' at line 1 in t.lua"},
      {"t = {1, x = 2}", "`}' expected;\n  last token read: `x' at line 1 in t.lua"},
      {"while 1 do\n\nx()", "`end' expected (to close `while' at line 1);\n  last token read: `<eof>' at line 3 in t.lua"},
      {"if x then", "`end' expected (to close `if' at line 1);\n  last token read: `<eof>' at line 1 in t.lua"},
      {"if x y()", "`then' expected;\n  last token read: `y' at line 1 in t.lua"},
      {"for k, v t do end", "`in' expected;\n  last token read: `t' at line 1 in t.lua"},
      {"f(1\n,2", "`)' expected (to close `(' at line 1);\n  last token read: `<eof>' at line 2 in t.lua"},
      {"x = (nil):m()", "`)' expected (to close `(' at line 1);\n  last token read: `:' at line 1 in t.lua"},
      {"x = 1 + *", "<expression> expected;\n  last token read: `*' at line 1 in t.lua"},
      {"x = true", "<ok>"},
      {"function a.b-c() end", "syntax error;\n  last token read: `-' at line 1 in t.lua"},
      {"local x\nfunction f() return x end",
       "cannot access a variable in outer scope;\n  last token read: `x' at line 2 in t.lua"},
      {"local x\ny = %x", "upvalue must be global or local to immediately outer scope;\n  last token read: `x' at line 2 in t.lua"},
      {"y = %x", "cannot access upvalue in main;\n  last token read: `x' at line 1 in t.lua"},
      {"function f() local x; function g() return function() return %x end end end",
       "`x' is not visible where `function@1' is defined;\n  last token read: `x' at line 1 in t.lua"},
      {"x = 'a\xff'", "<ok>"},
      {"x = 'a\xff' y", "syntax error;\n  last token read: `<eof>' at line 1 in t.lua"},
      {"x = 1..2", "malformed number '1..2' at line 1"},
  };
  for (auto [text, want] : cases) EXPECT_EQ(error_of(text), want) << text;
}

TEST(Parse, ParenthesisedCallStatementsAndSemicolons) {
  EXPECT_EQ(error_of("(f)(); (g()) x = {x = 1; 2, 3;}"), "<ok>");
  EXPECT_EQ(error_of("for i = 1, 2 do end for k in t, 2 do end"), "<ok>");
}

TEST(Parse, DeepNestingIsASyntaxError) {
  const std::string parens = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_NE(error_of("x = " + parens).find("chunk has too many syntax levels"), std::string::npos);
  std::string blocks;
  for (int i = 0; i < 100000; ++i) blocks += "do ";
  EXPECT_NE(error_of(blocks).find("chunk has too many syntax levels"), std::string::npos);
  std::string powers = "x = a";
  for (int i = 0; i < 300; ++i) powers += "^a";
  EXPECT_NE(error_of(powers).find("chunk has too many syntax levels"), std::string::npos);
  std::string nots = "x = ";
  for (int i = 0; i < 100000; ++i) nots += "not ";
  EXPECT_NE(error_of(nots + "1").find("chunk has too many syntax levels"), std::string::npos);
  // Ordinary depths are fine.
  EXPECT_EQ(error_of("x = " + std::string(50, '(') + "1" + std::string(50, ')')), "<ok>");
}

// Chains of left-associative operators and runs of suffixes are read in a
// loop: their length is not nesting.
TEST(Parse, LongFlatChainsParse) {
  std::string sum = "x = a";
  std::string concat = "x = a";
  std::string logic = "x = a";
  std::string fields = "x = a";
  std::string calls = "f";
  for (int i = 0; i < 20000; ++i) {
    sum += i % 2 ? "+a" : "*a";
    concat += "..a";
    logic += i % 2 ? " and a" : " or a";
    fields += ".b";
    calls += ":m()";
  }
  for (const std::string* text : {&sum, &concat, &logic, &fields, &calls}) {
    EXPECT_EQ(error_of(*text), "<ok>") << text->substr(0, 12);
  }
}

}  // namespace
