// The state-machine table writer of the test kit, laid out from the kinds'
// field lists as the format describes them, group by group.
#include <string_view>
#include <vector>

#include "rw/save/testkit/fixture.hpp"

namespace rw_save::testkit {

namespace {

struct Group {
  std::string_view fields;  // "u32", "u16", "u8" or "text", separated by spaces
  std::vector<std::uint32_t> codes;
};

const std::vector<Group>& condition_groups() {
  static const std::vector<Group> groups = {
      {"u32 u32", {33, 41, 42, 43}},
      {"u32 u32 u16", {36}},
      {"u32 u32 u32", {1, 10, 14, 16, 22, 32, 34, 37, 44, 47}},
      {"u32 u32 u8 u32", {20, 21}},
      {"u32 u32 u32 u8", {25, 46}},
      {"u32 u32 u32 u32", {2, 11, 15, 18, 19, 23}},
      {"u32 u32 u16 u16 u8", {35, 40}},
      {"u32 u32 u16 u16 u16", {26}},
      {"u32 u32 u8 u16 u8", {39}},
      {"u32 u32 u32 u32 u16", {24, 45}},
      {"u32 u32 u32 u32 u32", {29, 30, 31}},
      {"u32 u32 text u32 u32", {13}},
      {"u32 u32 u16 u16 u16 u32", {5}},
      {"u32 u32 u32 u16 u16 u16", {8, 9}},
      {"u32 u32 u8 u16 u16 u8", {38}},
      {"u32 u32 u16 u32 u8 u32", {17}},
      {"u32 u32 u32 u32 u32 u32", {6, 7}},
      {"u32 u32 u16 u16 u16 u32 u32", {3, 4}},
      {"u32 u32 text u8 u32 text u8 u32 u32", {12}},
  };
  return groups;
}

const std::vector<Group>& action_groups() {
  static const std::vector<Group> groups = {
      {"", {39, 51}},
      {"u32", {13, 29, 33, 37, 52, 58}},
      {"text", {30, 34}},
      {"u8 u8", {3}},
      {"u16 u16", {42, 53, 56}},
      {"u32 u8", {21, 27, 28, 31}},
      {"u32 u16", {9}},
      {"u32 u32", {22, 23, 24, 25, 32, 47, 48, 49}},
      {"text u32", {19, 50}},
      {"text text", {41}},
      {"u8 u8 u8", {4}},
      {"u16 u16 u8", {55}},
      {"u16 u16 u16", {36, 46}},
      {"u16 u16 u32", {11}},
      {"u32 u16 u16", {8}},
      {"u32 u16 u32", {10, 45, 57}},
      {"u32 u32 u32", {20}},
      {"u8 u16 u8 u8", {35}},
      {"u8 u16 u16 u16", {16}},
      {"u32 u32 u32 u8", {14}},
      {"text u32 u8 u32", {2}},
      {"text text u8 u32", {44}},
      {"u32 text text u8", {38}},
      {"u16 u8 u16 u16 u8", {6}},
      {"u16 u16 u16 u16 u32", {5}},
      {"u32 u16 u16 u8 u16", {26}},
      {"text u8 text u32 u32", {1}},
      {"u32 text text u8 u32", {43}},
      {"u8 u16 u16 u16 u16 u16", {15}},
      {"u16 u16 u16 u16 u32 u32", {40}},
      {"u32 u16 u16 u16 u32 u32", {12}},
      {"u32 u16 u32 u8 u16 u16", {7}},
      // The list actions' leading fields; their lists follow.
      {"u32 text text u8", {17}},
      {"u32 u8 u16 u16 u16 u32 u16 u16 u32 u32 u32 u32", {18}},
      {"", {54}},
  };
  return groups;
}

std::string_view fields_of(const std::vector<Group>& groups, std::uint32_t code) {
  for (const Group& g : groups)
    for (std::uint32_t c : g.codes)
      if (c == code) return g.fields;
  return {};
}

// Writes one value of each field named in `fields`, varying with `v`.
void put_fields(Builder& b, std::string_view fields, std::uint32_t& v) {
  while (!fields.empty()) {
    const std::size_t space = fields.find(' ');
    const std::string_view f = fields.substr(0, space);
    fields = space == std::string_view::npos ? std::string_view() : fields.substr(space + 1);
    ++v;
    if (f == "u32") {
      b.u32(v * 2654435761u);
    } else if (f == "u16") {
      b.u16(static_cast<std::uint16_t>(v * 40503u));
    } else if (f == "u8") {
      b.u8(static_cast<std::uint8_t>(v * 37u));
    } else {
      b.text(std::vector<std::uint16_t>{static_cast<std::uint16_t>('a' + v % 26), 0x00E9});
    }
  }
}

void put_leaf_condition(Builder& b, std::uint32_t code, std::uint32_t& v) {
  b.u32(code);
  put_fields(b, fields_of(condition_groups(), code), v);
}

}  // namespace

Bytes state_machine_table(std::size_t machines, std::uint32_t seed) {
  Builder b;
  b.u32(static_cast<std::uint32_t>(machines));
  std::uint32_t v = seed;
  for (std::size_t m = 0; m < machines; ++m) {
    for (std::uint32_t w = 0; w < 4; ++w) b.u32(w == 2 ? 7000 + static_cast<std::uint32_t>(m) : ++v);
    if (m == 0) {
      b.text(std::vector<std::uint16_t>{'s', 0xD800, 'm'});
    } else {
      b.text("machine");
    }
    for (std::uint32_t w = 0; w < 7; ++w) b.u32(++v);
    b.u32(1);  // states
    b.text("idle").u32(++v).u32(2);
    // Transition 0: every condition and every action.
    b.text("go").u32(++v).u32(++v).u32(47);
    for (std::uint32_t code = 1; code <= 47; ++code) {
      if (code == 27 || code == 28) {
        b.u32(code).u32(++v);
        put_leaf_condition(b, 1 + v % 26, v);
        put_leaf_condition(b, 29 + v % 19, v);
      } else {
        put_leaf_condition(b, code, v);
      }
    }
    b.u32(58);
    for (std::uint32_t code = 1; code <= 58; ++code) {
      b.u32(code);
      put_fields(b, fields_of(action_groups(), code), v);
      if (code == 17) {
        b.u32(2);
        for (int i = 0; i < 2; ++i) put_fields(b, "u32 text text u8", v);
      } else if (code == 18) {
        b.u16(2);
        for (int i = 0; i < 2; ++i) put_fields(b, "u16", v);
      } else if (code == 54) {
        b.u32(2);
        for (int i = 0; i < 2; ++i) put_fields(b, "u16 u16 u16 u16", v);
      }
    }
    // Transition 1: empty.
    b.text("stay").u32(++v).u32(++v).u32(0).u32(0);
  }
  return b.bytes;
}

}  // namespace rw_save::testkit
