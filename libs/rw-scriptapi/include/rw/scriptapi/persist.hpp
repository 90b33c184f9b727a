// The node class table: for every engine node class (its name without the
// "CGds" prefix) the saved class id, the default test interval, whether it is
// a condition or an action, and the layout that turns a node's arguments into
// the typed fields of a saved record and back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rw/save/statemachine.hpp"
#include "rw/scriptapi/model.hpp"

namespace rw_scriptapi::persist {

enum class NodeKind : std::uint8_t { Condition, Action };

// The layout operations, each making one field (`Talk` makes five).
enum class Op : std::uint8_t {
  Int,
  IntOr,
  Signed,
  Float,
  Short,
  Scaled,
  Byte,
  ByteOr,
  Text,
  VarKind,
  VarInt,
  VarText,
  Const,
  NpcOrOwn,
  UnitList,
  ObjectList,
  Talk,
  ItemFlags,
};

struct Step {
  Op op = Op::Int;
  std::uint8_t arg = 0;         // the argument the field comes from
  std::uint8_t fallback = 0;    // the byte of ByteOr
  std::uint32_t param = 0;      // the default of IntOr, the divisor of Scaled, the value of Const
};

struct ClassRow {
  std::string_view name;  // without "CGds"
  std::uint32_t tag = 0;
  std::uint32_t interval = 0;  // 0 for actions
  NodeKind kind = NodeKind::Condition;
  std::uint16_t first_step = 0;
  std::uint16_t step_count = 0;

  std::span<const Step> layout() const noexcept;
};

inline constexpr std::size_t kClassCount = 99;

std::span<const ClassRow> class_table() noexcept;
// The first row of that name, or null.
const ClassRow* class_by_name(std::string_view name) noexcept;
// The first row of that kind and tag, or null. The two kinds number their
// tags separately.
const ClassRow* class_by_tag(NodeKind kind, std::uint32_t tag) noexcept;

// The saved fields of a node, one per step (five for Talk), in step order.
std::vector<rw_save::GdField> body_from_args(std::span<const Step> layout, const model::Node& node);
// Rebuilds the node's arguments (from an empty list), its numbers and its
// talk from saved fields; step i reads field i, extra steps or fields are
// ignored.
void args_from_body(std::span<const Step> layout, const std::vector<rw_save::GdField>& fields, model::Node& node);
// The five fields of a talk: flagged answer id, tag, text, number, answers.
std::vector<rw_save::GdField> talk_fields(const model::Node& node);

}  // namespace rw_scriptapi::persist
