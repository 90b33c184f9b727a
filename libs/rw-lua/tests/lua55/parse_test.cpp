#include <gtest/gtest.h>

#include <string>

#include "rw/core/text.hpp"
#include "rw/lua/lua55/parse.hpp"

using namespace rw_lua;
using ast55::Expr;
using ast55::Stat;
using EK = Expr::Kind;
using SK = Stat::Kind;

namespace {

const char* const kBin[] = {"Add", "Sub", "Mul", "Div", "IDiv", "Mod", "Pow", "Concat", "Eq", "Ne", "Lt",
                            "Le",  "Gt",  "Ge",  "And", "Or",   "BAnd", "BOr", "BXor", "Shl", "Shr"};
const char* const kUn[] = {"Neg", "Not", "Len", "BNot"};

// A compact prefix form of an expression.
std::string show(const Expr& e) {
  switch (e.kind) {
    case EK::Integer: return std::to_string(e.integer);
    case EK::Number: return rw_core::cat("n", static_cast<std::int64_t>(e.number));
    case EK::Name: return std::string(e.str->view());
    case EK::Str: return rw_core::cat("'", e.str->view(), "'");
    case EK::Binary: return rw_core::cat(kBin[e.op], "(", show(*e.a), ", ", show(*e.b), ")");
    case EK::Unary: return rw_core::cat(kUn[e.op], "(", show(*e.a), ")");
    case EK::Paren: return rw_core::cat("(", show(*e.a), ")");
    case EK::Index: return rw_core::cat(show(*e.a), "[", show(*e.b), "]");
    case EK::Vararg: return "...";
    default: return "?";
  }
}

ast55::Chunk parse_ok(const std::string& text, int mode = 2) {
  auto r = parse55::parse55("t", text, mode);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : ast55::Chunk{};
}

std::string parse_err(const std::string& text, int mode = 2) {
  auto r = parse55::parse55("t", text, mode);
  if (r.ok()) return "(parsed)";
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Syntax);
  return r.error().message();
}

std::string returned(const std::string& expr, int mode = 2) {
  auto c = parse_ok("return " + expr, mode);
  if (!c.main || c.main->body.size() != 1) return "(none)";
  return show(c.main->body[0].values[0]);
}

TEST(Parse55, OperatorGrouping) {
  const std::pair<const char*, const char*> cases[] = {
      {"2^3^2", "Pow(2, Pow(3, 2))"},
      {"1 + 2 * 3 == 7 and x or y", "Or(And(Eq(Add(1, Mul(2, 3)), 7), x), y)"},
      {"a < b < c", "Lt(Lt(a, b), c)"},
      {"a .. b .. c", "Concat(a, Concat(b, c))"},
      {"-2^2", "Neg(Pow(2, 2))"},
      {"2^-3", "Pow(2, Neg(3))"},
      {"1 | 2 ~ 3 & 4 << 1", "BOr(1, BXor(2, BAnd(3, Shl(4, 1))))"},
      {"a - b - c", "Sub(Sub(a, b), c)"},
      {"not a == b", "Eq(Not(a), b)"},
      {"#t + 1", "Add(Len(t), 1)"},
      {"~x // 2 % 3", "Mod(IDiv(BNot(x), 2), 3)"},
      {"a .. b + c", "Concat(a, Add(b, c))"},
      {"(a + b) * c", "Mul((Add(a, b)), c)"},
      {"t.x[1]", "t['x'][1]"},
  };
  for (const auto& [text, tree] : cases) EXPECT_EQ(returned(text), tree) << text;
}

TEST(Parse55, NestingLimitBoundary) {
  const auto nested = [](int n) { return "return " + std::string(n, '(') + "1" + std::string(n, ')'); };
  EXPECT_TRUE(parse55::parse55("t", nested(198), 2).ok());
  EXPECT_EQ(parse_err(nested(199)), "t:1: chunk has too many syntax levels near '1'");
  // Deep statement nesting and unary chains hit the same limit.
  std::string dos;
  for (int i = 0; i < 250; ++i) dos += "do ";
  EXPECT_NE(parse_err(dos).find("chunk has too many syntax levels"), std::string::npos);
  std::string nots = "return ";
  for (int i = 0; i < 300; ++i) nots += "not ";
  EXPECT_NE(parse_err(nots + "1").find("too many syntax levels"), std::string::npos);
  // Right-associative operators nest: each operand holds the rest.
  std::string concat = "return a";
  for (int i = 0; i < 300; ++i) concat += " .. a";
  EXPECT_NE(parse_err(concat).find("too many syntax levels"), std::string::npos);
  std::string powers = "return a";
  for (int i = 0; i < 300; ++i) powers += " ^ a";
  EXPECT_NE(parse_err(powers).find("too many syntax levels"), std::string::npos);
  // Left-associative operators and suffixes chain without nesting, in
  // both dialects.
  std::string sum = "return 1";
  std::string dots = "return a";
  std::string mixed = "return a";
  for (int i = 0; i < 10000; ++i) {
    sum += " + 1";
    dots += ".b";
    mixed += i % 3 == 0 ? "[1]" : i % 3 == 1 ? ":m()" : "(2)";
  }
  for (const int mode : {1, 2}) {
    for (const std::string* text : {&sum, &dots, &mixed}) {
      EXPECT_EQ(parse_err(*text, mode), "(parsed)") << mode << " " << text->substr(0, 12);
    }
  }
  EXPECT_TRUE(parse55::parse55("t", "return 1 + 2 + 3 + a.b.c.d:e().f[1]", 2).ok());
}

TEST(Parse55, Messages) {
  const std::pair<const char*, const char*> cases[] = {
      {"return 1 f()", "t:1: '<eof>' expected near 'f'"},
      {"return 1\nend", "t:2: '<eof>' expected near 'end'"},
      {"x", "t:1: syntax error near '<eof>'"},
      {"f() = 1", "t:1: syntax error near '<eof>'"},
      {"local x <const> = 1; x = 2", "t:1: attempt to assign to const variable 'x' near '<eof>'"},
      {"local x <foo> = 1", "t:1: unknown attribute 'foo' near '>'"},
      {"for i = 1, 2 do i = 3 end", "t:1: attempt to assign to const variable 'i' near 'end'"},
      {"for k, v in pairs(t) do v = 3 end", "t:1: attempt to assign to const variable 'v' near 'end'"},
      {"local c <close> = nil\nlocal function f() c = 1 end", "t:2: attempt to assign to const variable 'c' near 'end'"},
      {"if x then", "t:1: 'end' expected near '<eof>'"},
      {"x = = 1", "t:1: unexpected symbol near '='"},
      {"obj:m", "t:1: function arguments expected near '<eof>'"},
      {"local function", "t:1: <name> expected near '<eof>'"},
      {"x = {1, 2", "t:1: '}' expected near '<eof>'"},
      {"::a: x()", "t:1: '::' expected near ':'"},
  };
  for (const auto& [text, msg] : cases) EXPECT_EQ(parse_err(text), msg) << text;
}

TEST(Parse55, Mode1Refusals) {
  EXPECT_EQ(parse_err("return a % b", 1), "t:1: '<eof>' expected near '%'");
  EXPECT_EQ(parse_err("x = #t", 1), "t:1: unexpected symbol near '#'");
  EXPECT_EQ(parse_err("function f(...) return ... end", 1), "t:1: <name> or '(' expected near '...'");
  EXPECT_EQ(parse_err("function f(... a) end", 1), "t:1: ')' expected near 'a'");
  EXPECT_EQ(parse_err("local x <const> = 1", 1), "t:1: unexpected symbol near '<'");
  // Mode 1 has no read-only locals.
  EXPECT_TRUE(parse55::parse55("t", "for i = 1, 2 do i = 3 end", 1).ok());
  auto c = parse_ok("function f(a, ...) end", 1);
  const auto& fn = *c.main->body[0].values[0].func;
  ASSERT_TRUE(fn.vararg_name.has_value());
  EXPECT_EQ((*fn.vararg_name)->view(), "arg");
  ASSERT_TRUE(c.main->vararg_name.has_value());
}

TEST(Parse55, AcceptedForms) {
  // Fields, indexes and dotted function names of read-only locals may be assigned.
  EXPECT_TRUE(parse55::parse55("t", "local t <const> = {}; t.x = 1; function t.f() end", 2).ok());
  EXPECT_TRUE(parse55::parse55("t", "local function f() f = nil end", 2).ok());
  EXPECT_TRUE(parse55::parse55("t", "goto nowhere; break", 2).ok());
  EXPECT_TRUE(parse55::parse55("t", "(f)()", 2).ok());
  EXPECT_TRUE(parse55::parse55("t", "", 2).ok());

  auto c = parse_ok("local t = {1, 2; x = 3, [4] = 5,}");
  const auto& fields = c.main->body[0].values[0].fields;
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_FALSE(fields[0].keyed);
  EXPECT_FALSE(fields[1].keyed);
  EXPECT_TRUE(fields[2].keyed);
  EXPECT_EQ(show(fields[2].key), "'x'");
  EXPECT_EQ(show(fields[3].key), "4");

  auto m = parse_ok("function obj.a:m(x) end");
  const auto& fn = *m.main->body[0].values[0].func;
  EXPECT_EQ(fn.name->view(), "obj.a:m");
  ASSERT_EQ(fn.params.size(), 2u);
  EXPECT_EQ(fn.params[0]->view(), "self");
  EXPECT_EQ(show(m.main->body[0].targets[0]), "obj['a']['m']");

  auto g = parse_ok("global <const> a, b = 1, 2\nglobal *\nglobal function h() end");
  ASSERT_EQ(g.main->body.size(), 3u);
  EXPECT_EQ(g.main->body[0].kind, SK::Global);
  EXPECT_EQ(g.main->body[0].names.size(), 2u);
  EXPECT_EQ(g.main->body[0].values.size(), 2u);
  EXPECT_EQ(g.main->body[1].kind, SK::Global);
  EXPECT_TRUE(g.main->body[1].names.empty());
  EXPECT_EQ(g.main->body[2].kind, SK::Assign);

  auto v = parse_ok("local function f(a, ... rest) return ... end");
  const auto& vf = *v.main->body[0].func;
  EXPECT_TRUE(vf.is_vararg);
  EXPECT_EQ((*vf.vararg_name)->view(), "rest");
  EXPECT_FALSE(v.main->vararg_name.has_value());
  auto r = parse_ok("return;");
  EXPECT_TRUE(r.main->body[0].values.empty());
}

}  // namespace
