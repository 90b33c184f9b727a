// Decodes the input as a saved state-machine table and carries every
// condition and action through the class table's layouts: fields to node
// arguments, then back to fields.
#include <cstddef>
#include <cstdint>

#include "rw/save/statemachine.hpp"
#include "rw/scriptapi/persist.hpp"

namespace {

using rw_scriptapi::persist::NodeKind;

void carry(NodeKind kind, std::uint32_t tag, const std::vector<rw_save::GdField>& fields) {
  const auto* row = rw_scriptapi::persist::class_by_tag(kind, tag);
  if (row == nullptr) return;
  rw_scriptapi::model::Node node;
  rw_scriptapi::persist::args_from_body(row->layout(), fields, node);
  const auto body = rw_scriptapi::persist::body_from_args(row->layout(), node);
  std::size_t expected = 0;
  for (const auto& step : row->layout()) expected += step.op == rw_scriptapi::persist::Op::Talk ? 5 : 1;
  if (body.size() != expected) __builtin_trap();
}

void walk(const rw_save::GdCondition& c) {
  carry(NodeKind::Condition, c.kind, c.fields);
  for (const auto& f : c.fields) {
    if (const auto* nested = std::get_if<rw_save::GdField::Nested>(&f.value)) walk(nested->condition());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = rw_save::GdStateMachineTable::decode(rw_save::ByteView(data, size), rw_save::kStateMachineVersion);
  if (!table.ok()) return 0;
  for (const auto& entry : table->entries) {
    for (const auto& state : entry.states) {
      for (const auto& t : state.transitions) {
        for (const auto& c : t.conditions) walk(c);
        for (const auto& a : t.actions) carry(NodeKind::Action, a.kind, a.fields);
      }
    }
  }
  return 0;
}
