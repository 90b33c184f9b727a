#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rw/lua/classic/lex.hpp"

using namespace rw_lua;
using lex::Tok;

namespace {

std::vector<lex::Lexed> lex_ok(std::string_view text, lex::Dialect d) {
  auto r = lex::lex_as(text, d);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : std::vector<lex::Lexed>{};
}

std::vector<Tok> kinds(std::string_view text, lex::Dialect d) {
  std::vector<Tok> out;
  for (const auto& l : lex_ok(text, d)) out.push_back(l.token.kind);
  return out;
}

std::string error_of(std::string_view text, lex::Dialect d) {
  auto r = lex::lex_as(text, d);
  if (r.ok()) return "<ok>";
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Syntax);
  return r.error().message();
}

// Names of the tokens, with payloads, for compact comparisons.
std::string show(std::string_view text, lex::Dialect d) {
  std::string s;
  for (const auto& l : lex_ok(text, d)) {
    if (!s.empty()) s += ' ';
    switch (l.token.kind) {
      case Tok::Name: s += "N:" + l.token.text; break;
      case Tok::Str: s += "S:" + l.token.text; break;
      case Tok::Number: s += "F:" + l.token.spelling(); break;
      case Tok::Integer: s += "I:" + l.token.spelling(); break;
      default: s += l.token.spelling();
    }
  }
  return s;
}

TEST(Lex, EmptyTextsGiveOneEofOnLineOne) {
  for (auto [text, d] : {std::pair<std::string_view, lex::Dialect>{"", 0}, {"", 2}, {"#!/bin/lua", 1}}) {
    auto toks = lex_ok(text, d);
    ASSERT_EQ(toks.size(), 1u);
    EXPECT_EQ(toks[0].token.kind, Tok::Eof);
    EXPECT_EQ(toks[0].line, 1u);
  }
}

TEST(Lex, LongCommentClosingLineDependsOnDialect) {
  const std::string_view text = "a --[[ x ]] b\nc";
  EXPECT_EQ(show(text, 0), "N:a N:c <eof>");
  EXPECT_EQ(show(text, 1), "N:a N:b N:c <eof>");
  // In the 5.5 dialect the rest of the closing line is code.
  EXPECT_EQ(show(text, 2), "N:a N:b N:c <eof>");
  EXPECT_EQ(show("--[==[ ]] ]=] ]==] x\ny", 0), "N:y <eof>");
  EXPECT_EQ(show("-- plain [[ comment\nz", 0), "N:z <eof>");
  EXPECT_EQ(show("--[[ a [[ b ]] c ]] d", 1), "N:d <eof>");
}

TEST(Lex, LongStrings) {
  EXPECT_EQ(show("[==[a]]b]==]", 0), "S:a]]b <eof>");
  const auto k50 = kinds("[==[a]]b]==]", 1);
  EXPECT_EQ(std::vector<Tok>(k50.begin(), k50.begin() + 3), (std::vector<Tok>{Tok::LBracket, Tok::Eq, Tok::LBracket}));
  EXPECT_EQ(show("[=x", 0), "[ = N:x <eof>");
  EXPECT_EQ(show("[[a[[b]]c]]", 1), "S:a[[b]]c <eof>");
  EXPECT_EQ(lex_ok("[[\r\nx]]", 0)[0].token.text, "x");
  EXPECT_EQ(lex_ok("[[\n\rx]]", 0)[0].token.text, "\rx");
  EXPECT_EQ(lex_ok("[[a\r\nb]]", 0)[0].token.text, "a\r\nb");
  auto toks = lex_ok("\n\n[[x\n\ny]] z", 0);
  EXPECT_EQ(toks[0].line, 5u);
  EXPECT_EQ(toks[1].line, 5u);
}

TEST(Lex, Escapes) {
  EXPECT_EQ(lex_ok(R"("\65\066\0677")", 0)[0].token.text, "ABC7");
  EXPECT_EQ(lex_ok(R"("\2560")", 0)[0].token.text, "\x19" "60");
  EXPECT_EQ(lex_ok("\"a\\\nb\\n\\t\\\\\\\"\\'\"", 0)[0].token.text, "a\nb\n\t\\\"'");
  EXPECT_EQ(lex_ok(R"('\a\b\f\r\v')", 0)[0].token.text, "\a\b\f\r\v");
  EXPECT_EQ(lex_ok(R"("\u{41}\u{D800}\x7a")", 2)[0].token.text, "A\xED\xA0\x80z");
  EXPECT_EQ(lex_ok("\"a\\z  \n  b\" c", 2)[1].line, 2u);
  EXPECT_EQ(lex_ok(R"("\[\]")", 1)[0].token.text, "[]");
}

TEST(Lex, ErrorsAndTheirLines) {
  struct Case {
    std::string_view text;
    lex::Dialect d;
    std::string_view message;
  };
  const Case cases[] = {
      {"a $", 0, "unexpected symbol at line 1"},
      {"\xC3\xA9", 0, "unexpected symbol at line 1"},
      {"x ~ y", 0, "unexpected symbol at line 1"},
      {"\n\"abc\nd\"", 0, "unfinished string at line 2"},
      {"'abc", 0, "unfinished string at line 1"},
      {"'abc\\", 0, "unfinished escape at line 1"},
      {R"('\q')", 0, "invalid escape sequence at line 1"},
      {R"('\x41')", 0, "invalid escape sequence at line 1"},
      {R"('\[')", 0, "invalid escape sequence at line 1"},
      {R"('\z')", 1, "invalid escape sequence at line 1"},
      {R"('\x4')", 2, "hexadecimal digit expected at line 1"},
      {R"('\u41')", 2, "missing `{` in \\u{xxxx} at line 1"},
      {R"('\u{}')", 2, "hexadecimal digit expected in \\u{...} at line 1"},
      {R"('\u{41')", 2, "missing `}` in \\u{xxxx} at line 1"},
      {R"('\u{110000}')", 2, "UTF-8 value too large at line 1"},
      {R"('\u{000000041FFFFFFFF}')", 2, "UTF-8 value too large at line 1"},
      {"[[\n\nabc", 0, "unfinished long string at line 3"},
      {"--[[\nabc", 0, "unfinished long comment at line 2"},
      {"--[[ [[ ]]", 1, "unfinished long comment at line 1"},
      {"x = 1..2", 0, "malformed number '1..2' at line 1"},
      {"\n3e", 0, "malformed number '3e' at line 2"},
      {"1e+", 2, "malformed number '1e+' at line 1"},
      {"0x1.2.3", 0, "malformed number at line 1"},
      {"0x1p", 2, "malformed number at line 1"},
      {"0x1p-", 0, "malformed number at line 1"},
      {"0x1p2147483648", 0, "malformed number at line 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text, c.d), c.message) << c.text;
}

TEST(Lex, Numbers) {
  EXPECT_EQ(show("3 3.0 .5 1e2 0x10 0x.8 0x1p4 0x", 0), "F:3 F:3 F:0.5 F:100 F:16 F:0.5 F:16 F:0 <eof>");
  EXPECT_EQ(show("3 3.0 1e2 0x10 0x7fffffffffffffff 0xffffffffffffffff 9223372036854775808", 2),
            "I:3 F:3 F:100 I:16 I:9223372036854775807 F:1.844674407370955e+19 F:9.223372036854776e+18 <eof>");
  EXPECT_EQ(show("0x10", 1), "F:0 N:x10 <eof>");
  EXPECT_EQ(show("3abc 2E1x", 0), "F:3 N:abc F:20 N:x <eof>");
}

TEST(Lex, OperatorsAndKeywordsByDialect) {
  EXPECT_EQ(show("a // b :: c << d >> e", 0), "N:a / / N:b : : N:c < < N:d > > N:e <eof>");
  EXPECT_EQ(show("a // b :: c << d >> e & f | g ~ h", 2), "N:a // N:b :: N:c << N:d >> N:e & N:f | N:g ~ N:h <eof>");
  EXPECT_EQ(show("true false goto global", 0), "N:true N:false N:goto N:global <eof>");
  EXPECT_EQ(show("true false goto global", 1), "true false N:goto N:global <eof>");
  EXPECT_EQ(show("true false goto global", 2), "true false goto global <eof>");
  EXPECT_EQ(show("== ~= <= >= < > = ... .. . # % ^", 0), "== ~= <= >= < > = ... .. . # % ^ <eof>");
  EXPECT_EQ(show("#x\ny", 1), "N:y <eof>");
  EXPECT_EQ(show("#x\ny", 0), "# N:x N:y <eof>");
}

TEST(Lex, TokenEqualityComparesPayloads) {
  lex::Token a(Tok::Number), b(Tok::Number);
  a.number = 1;
  b.number = 1;
  EXPECT_EQ(a, b);
  b.number = 2;
  EXPECT_NE(a, b);
  lex::Token s(Tok::Str), n(Tok::Name);
  s.text = n.text = "x";
  EXPECT_NE(s, n);
  EXPECT_EQ(lex::Token(Tok::Eof).spelling(), "<eof>");
}

}  // namespace
