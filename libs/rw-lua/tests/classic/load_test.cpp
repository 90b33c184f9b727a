#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "rw/lua/classic/load.hpp"
#include "support/chunk40_writer.hpp"

using namespace rw_lua;
namespace c40 = rw_lua::test_support::chunk40;

namespace {

c40::Function just_end() {
  c40::Function f;
  f.code = {c40::iu(c40::END)};
  return f;
}

std::string refusal(const std::vector<std::uint8_t>& bytes) {
  auto r = bytecode::undump("c.lua", bytes);
  if (r.ok()) return "loaded";
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Runtime);
  EXPECT_TRUE(r.error().traceback().empty());
  return r.error().message();
}

TEST(Bytecode, HeaderRefusals) {
  const std::vector<std::uint8_t> good = c40::write(just_end());
  EXPECT_EQ(refusal(good), "loaded");
  EXPECT_EQ(refusal({}), "unexpected end of file in `c.lua'");
  EXPECT_EQ(refusal({0x1B, 'L', 'u'}), "unexpected end of file in `c.lua'");
  EXPECT_EQ(refusal({0x1B, 'L', 'u', 'a'}), "unexpected end of file in `c.lua'");

  struct Row {
    void (*edit)(c40::Header&);
    std::string_view want;
  };
  const Row rows[] = {
      {[](c40::Header& h) { h.signature[3] = 0x41; }, "bad signature in `c.lua'"},
      {[](c40::Header& h) { h.version = 0x41; }, "`c.lua' too new:\n  read version 4.1; expected at most 4.0"},
      {[](c40::Header& h) { h.version = 0x32; }, "`c.lua' too old:\n  read version 3.2; expected at least 4.0"},
      {[](c40::Header& h) { h.sizes[0] = 8; }, "virtual machine mismatch in `c.lua':\n  int is 4 but read 8"},
      {[](c40::Header& h) { h.sizes[1] = 8; }, "virtual machine mismatch in `c.lua':\n  size_t is 4 but read 8"},
      {[](c40::Header& h) { h.sizes[2] = 2; }, "virtual machine mismatch in `c.lua':\n  Instruction is 4 but read 2"},
      {[](c40::Header& h) { h.sizes[3] = 64; },
       "virtual machine mismatch in `c.lua':\n  SIZE_INSTRUCTION is 32 but read 64"},
      {[](c40::Header& h) { h.sizes[4] = 7; }, "virtual machine mismatch in `c.lua':\n  SIZE_OP is 6 but read 7"},
      {[](c40::Header& h) { h.sizes[5] = 8; }, "virtual machine mismatch in `c.lua':\n  SIZE_B is 9 but read 8"},
      {[](c40::Header& h) { h.sizes[6] = 4; }, "virtual machine mismatch in `c.lua':\n  Number is 8 but read 4"},
      {[](c40::Header& h) { h.test_number = 314159266.0; }, "unknown number format in `c.lua'"},
      {[](c40::Header& h) { h.test_number = NAN; }, "unknown number format in `c.lua'"},
      {[](c40::Header& h) { h.test_number = INFINITY; }, "unknown number format in `c.lua'"},
      {[](c40::Header& h) { h.test_number = 314159265.75; }, "loaded"},
      {[](c40::Header& h) { h.test_number = 314159265.0; }, "loaded"},
  };
  for (const Row& r : rows) {
    c40::Header h;
    r.edit(h);
    EXPECT_EQ(refusal(c40::write(just_end(), h)), r.want);
  }
}

TEST(Bytecode, RecordRefusals) {
  std::vector<std::uint8_t> extra = c40::write(just_end());
  extra.push_back(0);
  EXPECT_EQ(refusal(extra), "`c.lua' apparently contains more than one chunk");

  c40::Function empty_code;
  EXPECT_EQ(refusal(c40::write(empty_code)), "bad code in `c.lua'");
  c40::Function no_end;
  no_end.code = {c40::iu(c40::RETURN, 0)};
  EXPECT_EQ(refusal(c40::write(no_end)), "bad code in `c.lua'");

  // Ten locals claimed with nine bytes after the count.
  std::vector<std::uint8_t> head = c40::write(just_end());
  const std::size_t locals_at = 21 + 4 + 6 + 4 + 4 + 1 + 4;  // header, source "=test\0", fields
  head.resize(locals_at);
  for (std::uint8_t b : {10, 0, 0, 0}) head.push_back(b);
  head.resize(head.size() + 9, 0);
  EXPECT_EQ(refusal(head), "unexpected end of file in `c.lua' (local count 10 exceeds 9 bytes left)");

  // Every cut of a good chunk fails cleanly.
  c40::Function rich = just_end();
  rich.strings = {"a", "bc"};
  rich.numbers = {1.5};
  rich.protos = {just_end()};
  rich.lines = {1};
  const std::vector<std::uint8_t> full = c40::write(rich);
  for (std::size_t n = 0; n < full.size(); ++n) {
    const std::string msg = refusal(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<long>(n)));
    EXPECT_TRUE(msg.starts_with("unexpected end of file in `c.lua'")) << n << ": " << msg;
  }
}

TEST(Bytecode, NestingIsBounded) {
  auto nested = [](int depth) {
    c40::Function f = just_end();
    for (int i = 0; i < depth; ++i) {
      c40::Function outer = just_end();
      outer.protos.push_back(std::move(f));
      f = std::move(outer);
    }
    return c40::write(f);
  };
  EXPECT_EQ(refusal(nested(static_cast<int>(bytecode::kMaxNesting))), "loaded");
  EXPECT_EQ(refusal(nested(static_cast<int>(bytecode::kMaxNesting) + 1)), "bad code in `c.lua'");
}

TEST(Bytecode, StringConstantsAndSource) {
  c40::Function f = just_end();
  f.source = c40::Str::absent();
  f.strings = {c40::Str("", true), c40::Str::absent(), c40::Str("ab", false), c40::Str("ab", true),
               c40::Str(std::string("a\0b", 3), false), c40::Str("\xFF" "A", true)};
  auto p = bytecode::undump("c", c40::write(f));
  ASSERT_TRUE(p.ok()) << p.error().message();
  ASSERT_EQ(p->string_values.size(), 6u);
  EXPECT_EQ(p->string_values[0].str_ptr()->view(), "");
  EXPECT_EQ(p->string_names[0].str_ptr()->view(), "");
  EXPECT_TRUE(p->string_values[1].is_nil());
  EXPECT_EQ(p->string_names[1].str_ptr()->view(), "");
  EXPECT_FALSE(p->string_constants[1].has_value());
  EXPECT_EQ(p->string_values[2].str_ptr()->view(), "ab");
  EXPECT_EQ(p->string_values[3].str_ptr()->view(), "ab");
  EXPECT_EQ(p->string_values[4].str_ptr()->view(), std::string_view("a\0b", 3));
  EXPECT_EQ(p->string_values[5].str_ptr()->view(), "\xFF" "A");
  EXPECT_EQ(p->string_names[5].str_ptr()->view(), "\xEF\xBF\xBD" "A");
  EXPECT_FALSE(p->source.has_value());
  EXPECT_EQ(p->source_name->view(), "");
}

TEST(Bytecode, ByteOrderTwinsGiveTheSamePrototype) {
  c40::Function inner = just_end();
  inner.num_params = 2;
  inner.vararg = true;
  inner.numbers = {-0.0, 1e300};
  c40::Function f;
  f.source = "@twins.lua";
  f.line_defined = -1;
  f.num_params = -1;
  f.max_stack = -1;
  f.locals = {{"x", 1, 5}, {c40::Str::absent(), -2, 3}};
  f.lines = {3, 4, 4};
  f.strings = {"name", "\x80"};
  f.numbers = {3.25, std::bit_cast<double>(std::uint64_t{0x7FF8000000000123})};
  f.protos = {inner};
  f.code = {c40::iu(c40::PUSHINT, 7), c40::iab(c40::CALL, 70000, 3), c40::iu(c40::END)};
  for (const std::uint8_t flag : {0, 2, 255}) {
    c40::Header h;
    h.big_endian = true;
    h.order_flag_big = flag;
    auto big = bytecode::undump("c", c40::write(f, h));
    auto little = bytecode::undump("c", c40::write(f));
    ASSERT_TRUE(big.ok()) << big.error().message();
    ASSERT_TRUE(little.ok());
    const bytecode::BcProto& a = *big;
    const bytecode::BcProto& b = *little;
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.code[1], c40::iab(c40::CALL, 70000, 3));
    EXPECT_EQ(a.line_info, b.line_info);
    EXPECT_EQ(a.line_info, (std::vector<std::int32_t>{3, 4, 4}));
    EXPECT_EQ(a.string_constants, b.string_constants);
    ASSERT_EQ(a.number_constants.size(), 2u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.number_constants[1]), 0x7FF8000000000123u);
    EXPECT_EQ(a.number_constants[0], b.number_constants[0]);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.source_name->view(), "@twins.lua");
    EXPECT_EQ(a.line_defined, -1);
    EXPECT_EQ(a.num_params, -1);
    EXPECT_EQ(a.max_stack, -1);
    ASSERT_EQ(a.locals.size(), 2u);
    EXPECT_EQ(a.locals[0].name, "x");
    EXPECT_EQ(a.locals[1].start_pc, -2);
    EXPECT_EQ(b.locals[1].end_pc, 3);
    ASSERT_EQ(a.protos.size(), 1u);
    EXPECT_EQ(a.protos[0]->num_params, 2);
    EXPECT_TRUE(a.protos[0]->is_vararg);
    EXPECT_TRUE(std::signbit(a.protos[0]->number_constants[0]));
    EXPECT_EQ(b.protos[0]->number_constants[1], 1e300);
  }
}

TEST(Bytecode, LineInfoInBothForms) {
  c40::Function f;
  f.code = {c40::iu(c40::PUSHNIL, 1), c40::iu(c40::POP, 1), c40::iu(c40::PUSHNIL, 1), c40::iu(c40::POP, 1),
            c40::iu(c40::PUSHNIL, 1), c40::iu(c40::END)};
  const std::vector<std::int32_t> per = {1, 1, 4, 4, 9, 9};
  f.lines = per;
  auto plain = bytecode::undump("c", c40::write(f));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->line_info, per);
  f.lines = c40::compress_lines(per);
  EXPECT_EQ(f.lines, (std::vector<std::int32_t>{0, -2, 2, -4, 4, 2147483647}));
  auto packed = bytecode::undump("c", c40::write(f));
  ASSERT_TRUE(packed.ok());
  EXPECT_EQ(packed->line_info, per);
  // A short plain list is kept as it stands.
  f.lines = {5, 3, 1};
  auto shorter = bytecode::undump("c", c40::write(f));
  ASSERT_TRUE(shorter.ok());
  EXPECT_EQ(shorter->line_info, f.lines);
  // Marks out of order or past the code, and skips without an end mark,
  // are not refused.
  for (const auto& odd : {std::vector<std::int32_t>{3, 1, 2147483647}, std::vector<std::int32_t>{-1, 7},
                          std::vector<std::int32_t>{-2147483647, 0, -2147483647, 1, 2147483647}}) {
    f.lines = odd;
    auto r = bytecode::undump("c", c40::write(f));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->line_info.size(), f.code.size());
  }
  f.lines = {};
  auto none = bytecode::undump("c", c40::write(f));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->line_info.empty());
}

}  // namespace
