#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rw/core/text.hpp"
#include "rw/lua/lua50/load.hpp"
#include "support/chunk50_writer.hpp"

using namespace rw_lua;
namespace c50 = rw_lua::test_support::chunk50;

namespace {

c50::Function just_return() {
  c50::Function f;
  f.code = {c50::abc(c50::RETURN, 0, 1)};
  return f;
}

std::string refusal(const std::vector<std::uint8_t>& bytes) {
  auto r = bc50::undump50("c.lua", bytes);
  if (r.ok()) return "loaded";
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Runtime);
  EXPECT_TRUE(r.error().traceback().empty());
  return r.error().message();
}

std::string refusal(const c50::Function& f, c50::Header h = {}) { return refusal(c50::write(f, h)); }

// Every field of a prototype tree as one text, constants by kind and bits.
std::string describe(const bc50::Proto50& p) {
  std::string out = rw_core::cat("src=", p.source_text(), " line=", p.line_defined, " nups=", unsigned{p.nups},
                                 " params=", unsigned{p.numparams}, " vararg=", p.is_vararg ? 1 : 0,
                                 " stack=", unsigned{p.maxstacksize}, " lines=[");
  for (const auto l : p.lineinfo) out += rw_core::cat(l, ",");
  out += "] locals=[";
  for (const auto& l : p.locvars) out += rw_core::cat(l.name, ":", l.startpc, "-", l.endpc, ",");
  out += "] ups=[";
  for (const auto& u : p.upvalues) out += u + ",";
  out += "] k=[";
  for (const Value& k : p.constants) {
    if (k.is_nil()) out += "nil,";
    if (k.is_number()) out += rw_core::cat("n", rw_core::hex(std::bit_cast<std::uint64_t>(k.number_value())), ",");
    if (k.is_str()) out += rw_core::cat("s'", k.string()->view(), "',");
  }
  out += "] code=[";
  for (const auto w : p.code) out += rw_core::hex(w) + ",";
  out += "] protos=[";
  for (const auto& n : p.protos) out += "{" + describe(*n) + "}";
  return out + "]";
}

c50::Function rich_function() {
  c50::Function inner = just_return();
  inner.source = c50::Str::absent();
  inner.line_defined = 3;
  inner.nups = 2;
  inner.num_params = 1;
  inner.vararg = 7;
  inner.max_stack = 4;
  inner.upvalue_names = {"a", c50::Str::absent()};
  inner.constants = {c50::Const::number(-0.5)};
  inner.code = {c50::abc(c50::GETUPVAL, 1, 0), c50::abc(c50::RETURN, 0, 1)};

  c50::Function f;
  f.source = "@main.lua";
  f.lines = {1, 2, 2, 3};
  f.locals = {{"x", 0, 3}, {c50::Str::absent(), 1, 2}};
  f.constants = {c50::Const::nil(), c50::Const::number(1.25), c50::Const::string("hi"),
                 c50::Const::string(c50::Str::absent()), c50::Const::string(c50::Str(std::string(1, '\0'), false))};
  f.protos = {inner};
  f.code = {c50::abx(c50::CLOSURE, 0, 0), c50::abc(c50::MOVE, 0, 1), c50::abc(c50::GETUPVAL, 0, 0),
            c50::abc(c50::RETURN, 0, 1)};
  return f;
}

TEST(Bc50, LoadsEveryFieldAndTheByteOrderTwinIsIdentical) {
  auto little = bc50::undump50("c.lua", c50::write(rich_function()));
  auto big = bc50::undump50("c.lua", c50::write_big_endian(rich_function()));
  ASSERT_TRUE(little.ok()) << little.error().message();
  ASSERT_TRUE(big.ok()) << big.error().message();
  EXPECT_EQ(describe(**little), describe(**big));

  const bc50::Proto50& p = **little;
  EXPECT_EQ(p.source_text(), "@main.lua");
  EXPECT_EQ(p.lineinfo, (std::vector<std::int32_t>{1, 2, 2, 3}));
  EXPECT_EQ(p.locvars, (std::vector<bc50::LocVar50>{{"x", 0, 3}, {"", 1, 2}}));
  ASSERT_EQ(p.constants.size(), 5u);
  EXPECT_TRUE(p.constants[0].is_nil());
  EXPECT_EQ(p.constants[1].number_value(), 1.25);
  EXPECT_EQ(p.constants[2].string()->view(), "hi");
  EXPECT_TRUE(p.constants[3].is_nil());  // absent string constant
  ASSERT_TRUE(p.constants[4].is_str());  // size 1 holding a zero: empty
  EXPECT_EQ(p.constants[4].string()->view(), "");
  ASSERT_EQ(p.protos.size(), 1u);
  const bc50::Proto50& inner = *p.protos[0];
  EXPECT_EQ(inner.source, p.source);  // absent source shares the parent's
  EXPECT_EQ(inner.line_defined, 3);
  EXPECT_EQ(inner.nups, 2);
  EXPECT_TRUE(inner.is_vararg);
  EXPECT_EQ(inner.upvalues, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(inner.code.size(), 2u);
}

TEST(Bc50, SourcesFallBackToTheParentAndTheChunkName) {
  c50::Function inner = just_return();
  inner.source = c50::Str(std::string(1, '\0'), false);  // present but empty
  c50::Function f = just_return();
  f.source = c50::Str::absent();
  f.protos = {inner};
  auto p = bc50::undump50("chunk", c50::write(f));
  ASSERT_TRUE(p.ok()) << p.error().message();
  EXPECT_EQ((*p)->source_text(), "chunk");
  EXPECT_EQ((*p)->protos[0]->source_text(), "chunk");

  f.source = "\xff@x";  // invalid UTF-8 is replaced
  auto q = bc50::undump50("chunk", c50::write(f));
  ASSERT_TRUE(q.ok());
  EXPECT_EQ((*q)->source_text(), "\xEF\xBF\xBD@x");
  EXPECT_EQ((*q)->protos[0]->source_text(), "\xEF\xBF\xBD@x");
}

TEST(Bc50, HeaderRefusals) {
  const auto good = c50::write(just_return());
  EXPECT_EQ(refusal(good), "loaded");
  EXPECT_EQ(refusal({0x1B, 'L', 'u'}), "unexpected end of file in `c.lua'");
  EXPECT_EQ(refusal({0x1B, 'L', 'u', 'a'}), "unexpected end of file in `c.lua'");
  EXPECT_EQ(refusal({0x1B, 'L', 'u', 'b', 0x50}), "bad signature in `c.lua'");

  struct Case {
    void (*edit)(c50::Header&);
    const char* text;
  } cases[] = {
      {[](c50::Header& h) { h.version = 0x51; }, "`c.lua' too new:\n  read version 5.1; expected 5.0"},
      {[](c50::Header& h) { h.version = 0x40; }, "`c.lua' too old:\n  read version 4.0; expected 5.0"},
      {[](c50::Header& h) { h.order_flag = 2; }, "`c.lua' has no byte order flag (2)"},
      {[](c50::Header& h) { h.sizes[1] = 8; }, "virtual machine mismatch in `c.lua':\n  size of size_t is 4 but read 8"},
      {[](c50::Header& h) { h.sizes[6] = 8; }, "virtual machine mismatch in `c.lua':\n  size of C is 9 but read 8"},
      {[](c50::Header& h) { h.sizes[7] = 4; }, "virtual machine mismatch in `c.lua':\n  size of number is 8 but read 4"},
      {[](c50::Header& h) { h.test_number = 31415926.9; }, "loaded"},
      {[](c50::Header& h) { h.test_number = 31415925.99; }, "unknown number format in `c.lua'"},
      {[](c50::Header& h) { h.test_number = std::numeric_limits<double>::quiet_NaN(); },
       "unknown number format in `c.lua'"},
      {[](c50::Header& h) { h.test_number = 1e300; }, "unknown number format in `c.lua'"},
      {[](c50::Header& h) {
         h.big_endian = true;
         h.test_number = 31415926.0;
       },
       "loaded"},
  };
  for (const Case& c : cases) {
    c50::Header h;
    c.edit(h);
    EXPECT_EQ(refusal(just_return(), h), c.text);
  }

  // The header alone, and a header cut inside the test number.
  EXPECT_EQ(refusal(std::vector<std::uint8_t>(good.begin(), good.begin() + 22)), "unexpected end of file in `c.lua'");
  EXPECT_EQ(refusal(std::vector<std::uint8_t>(good.begin(), good.begin() + 20)), "unexpected end of file in `c.lua'");

  auto trailing = good;
  trailing.push_back(0);
  EXPECT_EQ(refusal(trailing), "`c.lua' apparently contains more than one chunk");
}

TEST(Bc50, BodyRefusals) {
  c50::Function negative_line = just_return();
  negative_line.line_defined = -1;
  EXPECT_EQ(refusal(negative_line), "bad integer in `c.lua'");

  c50::Function negative_line_info = just_return();
  negative_line_info.lines = {-5};
  EXPECT_EQ(refusal(negative_line_info), "bad integer in `c.lua'");

  // Code count 1 with one word after it: 4 bytes left, equal to the count.
  c50::Function huge_code = just_return();
  huge_code.code_count = 5;
  EXPECT_EQ(refusal(huge_code), "unexpected end of file in `c.lua' (instruction count 5 exceeds 4 bytes left)");
  c50::Function exact = just_return();
  exact.code_count = 4;  // within the bytes left, but the words run short
  EXPECT_EQ(refusal(exact), "unexpected end of file in `c.lua'");

  c50::Function huge_consts = just_return();
  huge_consts.constant_count = 0x7FFFFFFF;
  EXPECT_EQ(refusal(huge_consts).rfind("unexpected end of file in `c.lua' (constant count 2147483647 exceeds ", 0), 0u);
  huge_consts.constant_count = 0x80000000u;
  EXPECT_EQ(refusal(huge_consts), "bad integer in `c.lua'");

  c50::Function ups = just_return();
  ups.nups = 3;
  EXPECT_EQ(refusal(ups), "loaded");  // no names at all is fine
  ups.upvalue_names = {"a", "b"};
  EXPECT_EQ(refusal(ups), "bad nupvalues in `c.lua': read 2; expected 3");

  c50::Function boolean = just_return();
  boolean.constants = {c50::Const::raw(1)};
  EXPECT_EQ(refusal(boolean), "bad constant type (1) in `c.lua'");

  // A refusal inside a nested function ends the whole load.
  c50::Function outer = just_return();
  outer.protos = {boolean};
  EXPECT_EQ(refusal(outer), "bad constant type (1) in `c.lua'");
}

TEST(Bc50, CodeChecks) {
  const std::string params = "bad code in `c.lua': prototype declares more parameters than its stack";
  c50::Function f = just_return();
  f.max_stack = 251;
  f.num_params = 0;
  EXPECT_EQ(refusal(f), params);
  f.max_stack = 250;
  EXPECT_EQ(refusal(f), "loaded");
  f.max_stack = 2;
  f.num_params = 3;
  EXPECT_EQ(refusal(f), params);

  c50::Function one_up = just_return();
  one_up.nups = 1;
  c50::Function closes = just_return();
  closes.protos = {one_up};
  closes.code = {c50::abc(c50::RETURN, 0, 1), c50::abx(c50::CLOSURE, 0, 0)};
  EXPECT_EQ(refusal(closes), "bad code in `c.lua': closure captures past the code");
  closes.protos[0].nups = 0;
  EXPECT_EQ(refusal(closes), "loaded");

  closes.protos[0].nups = 1;
  closes.code = {c50::abx(c50::CLOSURE, 0, 0), c50::abc(c50::LOADNIL, 0, 0)};
  EXPECT_EQ(refusal(closes), "bad code in `c.lua': closure capture is not GETUPVAL or MOVE");
  // Capture words are not examined as instructions: a capture that looks
  // like a CLOSURE of a missing function passes.
  closes.code = {c50::abx(c50::CLOSURE, 0, 0), c50::abc(c50::GETUPVAL, 0, 0), c50::abc(c50::RETURN, 0, 1)};
  EXPECT_EQ(refusal(closes), "loaded");
  closes.code = {c50::abx(c50::CLOSURE, 0, 1)};
  EXPECT_EQ(refusal(closes), "bad code in `c.lua': closure of an undefined nested function 1");

  // The stack rule of a nested function is checked on the way in.
  c50::Function nested_bad = just_return();
  nested_bad.max_stack = 251;
  c50::Function outer = just_return();
  outer.protos = {nested_bad};
  EXPECT_EQ(refusal(outer), params);
}

TEST(Bc50, NestingIsBounded) {
  auto nest = [](std::size_t depth) {
    c50::Function f = just_return();
    for (std::size_t i = 0; i < depth; ++i) {
      c50::Function outer = just_return();
      outer.protos = {std::move(f)};
      f = std::move(outer);
    }
    return f;
  };
  EXPECT_EQ(refusal(nest(bc50::kMaxNesting)), "loaded");
  EXPECT_EQ(refusal(nest(bc50::kMaxNesting + 1)), "bad code in `c.lua': functions nested too deeply");
}

TEST(Bc50, FixSourcesFillsEmptySourcesDownTheTree) {
  auto leaf = std::make_shared<bc50::Proto50>();
  auto mid = std::make_shared<bc50::Proto50>();
  mid->protos = {leaf};
  bc50::Proto50 top;
  top.source = std::make_shared<const std::string>("");
  top.protos = {mid};
  bc50::fix_sources(top, std::make_shared<const std::string>("=root"));
  EXPECT_EQ(top.source_text(), "=root");
  EXPECT_EQ(leaf->source_text(), "=root");

  leaf->source = std::make_shared<const std::string>("=own");
  mid->source = std::make_shared<const std::string>("=mid");
  bc50::fix_sources(top, std::make_shared<const std::string>("=other"));
  EXPECT_EQ(top.source_text(), "=root");
  EXPECT_EQ(leaf->source_text(), "=own");
}

}  // namespace
