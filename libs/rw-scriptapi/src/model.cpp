#include "rw/scriptapi/model.hpp"

#include "rw/scriptapi/pump.hpp"

namespace rw_scriptapi {

namespace model {

const Val& Node::arg(std::size_t i) const noexcept {
  static const Val kNil{};
  return i < args.size() ? args[i] : kNil;
}

Node Node::made(std::string class_name, std::vector<Val> args, std::uint32_t script_npc) {
  Node node;
  node.facts = pump::facts_of(class_name);
  node.class_name = std::move(class_name);
  node.args = std::move(args);
  node.script_npc = script_npc;
  return node;
}

Node Node::cloned() const {
  Node copy = *this;
  copy.evaluated_at.reset();
  copy.cached = 2;
  return copy;
}

}  // namespace model

namespace {
// A state's `position` is 32 bits wide, so a machine holds at most this many.
constexpr std::uint64_t kMaxStatesPerMachine = std::uint64_t{1} << 32;
}  // namespace

std::uint64_t Model::add_machine(Machine machine) {
  machines.push_back(std::move(machine));
  return machines.size() - 1;
}

std::pair<bool, std::uint64_t> Model::add_state(std::uint64_t machine, std::string name) {
  const std::uint64_t p = states.size();
  if (machine >= machines.size()) return {false, p};
  Machine& m = machines[machine];
  if (m.states.size() >= kMaxStatesPerMachine) return {false, p};
  states.push_back(model::State{std::move(name), {}, machine, static_cast<std::uint32_t>(m.states.size())});
  m.states.push_back(p);
  if (!m.current_state) m.current_state = p;
  return {true, p};
}

std::pair<bool, std::uint64_t> Model::add_transition(std::uint64_t from, std::string name, std::uint64_t to) {
  const std::uint64_t t = transitions.size();
  transitions.push_back(model::Transition{std::move(name), {}, {}, from, to, 0});
  if (from >= states.size()) return {false, t};
  states[from].transitions.push_back(t);
  return {true, t};
}

std::uint64_t Model::add_node(model::Node node) {
  nodes.push_back(std::move(node));
  return nodes.size() - 1;
}

std::optional<std::uint64_t> Model::machine_by_name(std::string_view name) const {
  for (std::size_t i = 0; i < machines.size(); ++i) {
    if (machines[i].name == name) return i;
  }
  return std::nullopt;
}

}  // namespace rw_scriptapi
