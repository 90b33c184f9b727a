// The 5.0 library: one overlay table kept in the state's registry
// ("lua50.G") whose entries shadow the state's globals for 5.0 chunks. It
// holds the base functions, the string, table, math and os tables (mostly
// copies of the classic functions) and an io table that writes to the print
// buffer and reads files only through a reader the host installs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/lua55/library.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::stdlib50 {

// A file opened for reading: its bytes, the next read position and whether
// it was closed.
struct FileState {
  std::vector<std::uint8_t> contents;
  std::size_t position = 0;
  bool closed = false;
};

// The function object of every 5.0 library function. It takes the argument
// values as they are (integers included). Values it keeps between calls go
// in `held`, so that cycles through them can be freed with the state; any
// other data the callable owns it captures itself.
class Native final : public LuaFn {
 public:
  using Fn = std::function<LuaResult<std::vector<Value>>(State& state, std::span<const Value> args, Native& self)>;
  explicit Native(Fn fn, std::vector<Value> values = {}) : held(std::move(values)), fn_(std::move(fn)) {}

  // Forwards to the function; running out of host memory is a memory error.
  LuaResult<std::vector<Value>> call(State& state, std::span<const Value> args) override;
  bool raw_values() const override { return true; }
  void each_ref(value::RefSink& sink) const override;
  void clear_refs() override;

  std::vector<Value> held;
  // The file a file table's close method closes, so that io.close can close
  // it too.
  std::shared_ptr<FileState> file;

 private:
  Fn fn_;
};

// A new function value over a native. A native that holds values is
// tracked by the state.
Value native(State& state, Native::Fn fn, std::vector<Value> held = {});

// ---- registration ----

// The overlay of the state, built and filled on first use.
Rc<Table> overlay50(State& state);
// Fills `overlay` with the whole 5.0 library. The classic library must be
// installed in the state already: the copies are read from its globals.
void install(State& state, Table& overlay);

// ---- helpers shared by the library ----

// The 5.x library's helpers, under the names the 5.0 library uses: the
// registry table under a name, argument access and checks ("num" takes
// numbers, integers and wholly numeric strings), and "setf", an uncharged
// raw store under a string key whose failure is dropped.
using stdlib55::arg;
using stdlib55::arg_type;
using stdlib55::check_table;
using stdlib55::num;
using stdlib55::registry_table;
inline void setf(Table& t, std::string_view name, Value v) { stdlib55::set(t, name, std::move(v)); }
// The text of a string or number, invalid UTF-8 replaced; other values give
// the empty text.
std::string text(const Value& v);

// The base functions other code names directly.
LuaResult<std::vector<Value>> getmetatable50(State& state, std::span<const Value> args, Native& self);
LuaResult<std::vector<Value>> setmetatable50(State& state, std::span<const Value> args, Native& self);
LuaResult<std::vector<Value>> next50(State& state, std::span<const Value> args, Native& self);
LuaResult<std::vector<Value>> ipairs_next(State& state, std::span<const Value> args, Native& self);
LuaResult<std::vector<Value>> print50(State& state, std::span<const Value> args, Native& self);
LuaResult<std::vector<Value>> tonumber50(State& state, std::span<const Value> args, Native& self);
LuaResult<std::vector<Value>> unpack50(State& state, std::span<const Value> args, Native& self);
// The border of a table argument ("getn" and table.getn).
LuaResult<std::vector<Value>> getn50(State& state, std::span<const Value> args, Native& self);

// ---- io and host file access ----

// The host's file reader: the whole file, or nothing. Installed by a host as
// user data holding a FileReader under the registry key "lua50.file_reader";
// file access is switched on by a true value under "lua50.io".
using FileReader = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view name)>;

// The access switch: a boolean counts as itself, nil as off, anything else
// as on.
bool io_enabled(const Table& registry);
// The file through the host's reader: nothing without a reader or when the
// reader answers nothing. A name that would leave the reader's folder (an
// absolute path, a ".." part, a backslash, a NUL byte) is refused with an
// error before the reader sees it.
LuaResult<std::optional<std::vector<std::uint8_t>>> read_file(const Table& registry, std::string_view name);
// Appends the arguments' text to the print buffer, a leading table skipped.
LuaStatus write_values(State& state, std::span<const Value> args);

// A function that returns the file's next line per call.
Value lines_iterator(State& state, std::shared_ptr<FileState> file);
// A function that always fails with "os.{name} is not available: ...".
Value unavailable(std::string name);
// Builds the standard-output file table and the io table.
Rc<Table> make_io_table(State& state);

}  // namespace rw_lua::stdlib50
