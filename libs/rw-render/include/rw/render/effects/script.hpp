// The Lua side of the effect library: the handles through which the effect
// scripts reach library records, the host function object, the method
// dispatch, the numeric constants of the scripts and the table helpers that
// the host functions share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_render::effects {

class EffectLibrary;
struct SoundIds;

using Args = std::span<const rw_lua::Value>;
using Results = rw_lua::LuaResult<std::vector<rw_lua::Value>>;

// The interpreter tag of every handle user data.
inline constexpr std::int64_t kHandleTag = 41;

namespace handle {
struct Movie {
  std::size_t index = 0;
};
struct Track {
  std::size_t index = 0;
};
struct Object {
  std::size_t index = 0;
};
struct Element {
  std::size_t object = 0;
  std::size_t element = 0;
};
struct ObjectLibrary {};
struct Colour {
  std::array<float, 4> rgba{1, 1, 1, 1};
};
struct Equipment {
  std::uint16_t item = 0;
  std::uint8_t variant = 0;
};
}  // namespace handle

// The host object behind every effect value a script holds.
struct Handle {
  std::variant<handle::Movie, handle::Track, handle::Object, handle::Element, handle::ObjectLibrary,
               handle::Colour, handle::Equipment>
      v;
};

// A user data of tag 41 holding the handle.
rw_lua::Value handle_value(Handle handle);
// The handle a value holds, or nullptr when it is not a handle user data.
const Handle* handle_of(const rw_lua::Value& value);

// A host function: a name, by which the interpreter describes it in error
// messages, and the operation. Unless made with Charge::None, every call is
// charged to the state's memory budget for the records it may add to the
// library (kHostCallBytes and the bytes of its string arguments), so a
// script that loops over host calls meets the budget.
class Native final : public rw_lua::LuaFn {
 public:
  using Function = std::function<Results(rw_lua::State& state, Args args)>;
  enum class Charge : std::uint8_t { Records, None };

  Native(std::string name, Function function, Charge charge = Charge::Records)
      : name_(std::move(name)), function_(std::move(function)), charge_(charge) {}

  Results call(rw_lua::State& state, Args args) override;
  // "function `NAME'"
  std::string describe() const override;

  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
  Function function_;
  Charge charge_;
};

// The most one host call adds to the library beside copies of its string
// arguments (one record and its map or list entry).
inline constexpr std::uint64_t kHostCallBytes = 256;

// A function value of a new Native.
rw_lua::Value native_value(std::string name, Native::Function function,
                           Native::Charge charge = Native::Charge::Records);

// Runs the method `name` of a handle with the arguments that follow the
// handle. Returns no value, one new handle or one number; method names that
// a handle does not have are recorded in the library's problems (except on
// track and colour handles, which ignore them).
std::vector<rw_lua::Value> method(EffectLibrary& library, const Handle& handle, std::string_view name,
                                  Args args);

// The "gettable" tag method of handles: given (handle, key) it returns a
// Native named after the key that calls `method` on a copy of the handle,
// dropping its own first argument (the handle again, from a colon call).
// Nil when the first argument is not a handle or the key has no text form.
rw_lua::Value handle_gettable(std::shared_ptr<EffectLibrary> library);

// ---- table helpers ----

// The (key, value) pairs of a table in its storage order; none for any
// value that is not a table.
std::vector<std::pair<rw_lua::Value, rw_lua::Value>> table_pairs(const rw_lua::Value& value);
// A new table holding each (text key, value) by a raw store, or the first
// store's error.
rw_lua::LuaResult<rw_lua::Rc<rw_lua::Table>> table_of(std::span<const std::pair<std::string, rw_lua::Value>> pairs);
// Bytes as text, each byte the character of the same code (Latin-1), held
// as UTF-8.
std::string lua_string(std::string_view bytes);
// A new table mapping every sound name (as a string of its UTF-8 bytes) to
// its id.
rw_lua::LuaResult<rw_lua::Rc<rw_lua::Table>> sound_id_table(const SoundIds& sounds);

// ---- the numeric constants of the effect scripts ----

struct ScriptConstant {
  std::string_view name;
  double value;
};
inline constexpr std::size_t kScriptConstantCount = 337;
// In the order they are installed.
extern const std::array<ScriptConstant, kScriptConstantCount> kScriptConstants;

}  // namespace rw_render::effects
