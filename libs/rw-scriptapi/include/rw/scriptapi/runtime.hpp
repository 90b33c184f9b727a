// The runtime core of the script host: the shared record that every host
// function reaches, and the host function values that the game-script state
// is given (bound bindings, plain natives and counted no-ops).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rw/lua/value.hpp"
#include "rw/scriptapi/borrow_cell.hpp"
#include "rw/scriptapi/coverage.hpp"
#include "rw/scriptapi/faults.hpp"
#include "rw/scriptapi/model.hpp"
#include "rw/scriptapi/vars.hpp"

namespace rw_lua::vm {
class State;
}

namespace rw_scriptapi {

class ScriptFiles;

// The state of one map's script host, reached by every host function.
struct Shared {
  Model model;
  Vars vars;
  // Alert lines, gap lines, fault texts and summaries, log lines.
  std::vector<std::string> output_lines;
  // (path, error text) of script files whose run failed.
  std::vector<std::pair<std::string, std::string>> load_errors;
  std::string current_file;  // empty outside a file
  Faults faults;
  std::string running_label;  // what is running; "a script call" when empty
  Coverage coverage;
  std::shared_ptr<ScriptFiles> files;
  // (kind, name, place) of the gap lines already written.
  std::set<std::tuple<std::string, std::string, std::string>> gaps_seen;
  std::uint64_t event_tick = 0;
  std::uint32_t platform_id = 0;
  std::uint32_t current_npc = 0;  // the NPC whose definition script runs or ran last
  // The placement values (map cell) that machines made now take.
  std::array<std::uint32_t, 2> current_cell{};

  // Appends a node of the class with the arguments, owned by `current_npc`;
  // its index.
  std::uint64_t new_node(std::string class_name, std::vector<Val> args);
  // Reports a Lua error as a fault once, however often it is handed in.
  void report_fault(rw_lua::LuaError& error);
  // Flushes the fault summaries due at `event_tick` into the output lines.
  void flush_faults(bool force);
};

using SharedCell = BorrowCell<Shared>;
using SharedRef = std::shared_ptr<SharedCell>;

using HostResults = rw_lua::LuaResult<std::vector<rw_lua::Value>>;
using HostArgs = std::span<const rw_lua::Value>;
using HostBody = std::function<HostResults(rw_lua::vm::State&, HostArgs)>;

// A host function value.
class Native final : public rw_lua::LuaFn {
 public:
  Native(std::string name, HostBody body) : name_(std::move(name)), body_(std::move(body)) {}
  // Runs the body; a bare error of the body (no host call, no traceback)
  // names this function as its host call.
  HostResults call(rw_lua::vm::State& state, HostArgs args) override;
  // "function `NAME'".
  std::string describe() const override;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  HostBody body_;
};

// A function that counts `name` as a bound hit, then runs the body.
rw_lua::Value bound(const SharedRef& shared, std::string name, HostBody body);
// A function that runs the body without counting.
rw_lua::Value native(std::string name, HostBody body);
// A counted no-op: counts the call, writes one gap line per place, yields nothing.
rw_lua::Value noop(const SharedRef& shared, std::string name);
// Writes "script gap: NAME (KIND) at PLACE" once per (kind, name, place).
void record_gap(const SharedRef& shared, const std::string& kind, const std::string& name, const std::string& place);

// Runs a script file of the map in the game-script state: none when the file
// system does not hold it, else the chunk's values or its Lua error (reported
// once as a fault). A developer's source folder (`RWSA_SOURCE_DIR`) may
// replace the file's bytes; `RWSA_TRACE` writes a line per run to standard
// error. Every CGds class the file names that has no global yet gets a
// table holding its constructor.
rw_lua::LuaResult<std::optional<std::vector<rw_lua::Value>>> run_file(const SharedRef& shared,
                                                                       rw_lua::vm::State& state,
                                                                       const std::string& path);
// The `dofile` binding: runs a file through `run_file`; nil when it is
// missing or fails (the failure is kept in `load_errors`), 1 when it returns
// nothing.
rw_lua::Value dofile_binding(const SharedRef& shared);

// Lua string bytes as text: Windows-1252, the five bytes without a character
// there becoming the control characters of the same number.
std::string lua_text(std::span<const std::uint8_t> bytes);
// The text of argument `i` (from 0) when it has a byte-string form (strings,
// and numbers in their printed form).
std::optional<std::string> text_arg(HostArgs args, std::size_t i);
// A Lua value as a node argument: nil and false are nil, true is 1, numbers
// are numbers, strings are texts, node objects are node references and
// everything else is "other".
Val to_val(const rw_lua::Value& value);

}  // namespace rw_scriptapi
