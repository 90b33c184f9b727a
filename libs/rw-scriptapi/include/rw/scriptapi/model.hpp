// The state machines of a loaded map as one arena: machines, states,
// transitions and condition/action nodes in lists that only grow, every
// reference between records being a position in one of them. A position past
// the end of its list is tolerated: readers check it and skip the record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/save/statemachine.hpp"
#include "rw/scriptapi/dialog.hpp"

namespace rw_scriptapi {

namespace val {
struct Nil {
  bool operator==(const Nil&) const = default;
};
// A script object that is a node: its position in the node list.
struct Node {
  std::uint64_t position = 0;
  bool operator==(const Node&) const = default;
};
// Any other script value (tables, functions, other objects).
struct Other {
  bool operator==(const Other&) const = default;
};
}  // namespace val

// One constructor argument: nil, number, text, node or anything else.
using Val = std::variant<val::Nil, double, std::string, val::Node, val::Other>;

// The header words of a machine imported from a save (the entry's words other
// than its name and states), kept so that export writes them back unchanged.
struct RetailMachine {
  std::array<std::uint32_t, 4> head{};  // head[0] is the entry id
  std::array<std::uint32_t, 7> tail{};
  bool operator==(const RetailMachine&) const = default;
};

// A copy of the saved condition or action a node was imported from.
using RetailNode = std::variant<rw_save::GdCondition, rw_save::GdAction>;

struct Machine {
  std::optional<std::uint64_t> current_state;
  std::string name;
  std::vector<std::uint64_t> states;
  std::optional<RetailMachine> retail;
  std::array<std::uint32_t, 2> placement{};
  std::uint32_t npc = 0;
  std::uint32_t machine_type = 1;
  bool operator==(const Machine&) const = default;
};

namespace model {

struct State {
  std::string name;
  std::vector<std::uint64_t> transitions;
  std::uint64_t machine = 0;
  std::uint32_t position = 0;  // the machine's state count when this one was added
  bool operator==(const State&) const = default;
};

struct Transition {
  std::string name;
  std::vector<std::uint64_t> conditions;
  std::vector<std::uint64_t> actions;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint8_t removed = 0;
  bool operator==(const Transition&) const = default;
};

struct Node {
  std::string class_name;
  std::vector<Val> args;
  std::vector<double> numbers;
  std::optional<Talk> talk;
  std::optional<RetailNode> retail;
  std::optional<std::uint64_t> evaluated_at;
  std::optional<std::uint64_t> latch;
  std::optional<std::uint32_t> interval;
  std::uint64_t facts = 0;
  std::uint32_t script_npc = 0;
  bool negated = false;
  std::uint8_t cached = 2;  // 0 false, 1 true, 2 not yet known

  // Argument i; past the end of the list it reads as Nil.
  const Val& arg(std::size_t i) const noexcept;
  // A fresh node of a class, its facts computed from the class text.
  static Node made(std::string class_name, std::vector<Val> args, std::uint32_t script_npc);
  // The copy a script's "Clone" makes: every field, but not yet evaluated.
  Node cloned() const;
  bool operator==(const Node&) const = default;
};

}  // namespace model

struct Model {
  std::vector<model::Node> nodes;
  std::vector<model::Transition> transitions;
  std::vector<model::State> states;
  std::vector<Machine> machines;
  std::vector<std::uint64_t> latched;

  std::uint64_t add_machine(Machine machine);
  // (added, position): the position is the state list's length before the
  // call, also when nothing was added (bad machine, or one that is full).
  std::pair<bool, std::uint64_t> add_state(std::uint64_t machine, std::string name);
  // (linked, position): the transition is appended in every case and linked
  // to its state only when `from` names one.
  std::pair<bool, std::uint64_t> add_transition(std::uint64_t from, std::string name, std::uint64_t to);
  std::uint64_t add_node(model::Node node);
  // The first machine whose name equals `name` byte for byte.
  std::optional<std::uint64_t> machine_by_name(std::string_view name) const;

  bool operator==(const Model&) const = default;
};

}  // namespace rw_scriptapi
