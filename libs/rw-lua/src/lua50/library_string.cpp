// The 5.0 string table: the classic string functions, "gfind" over the
// classic "strfind", and a "dump" that refuses.
#include <memory>

#include "lua50/library_tables.hpp"
#include "rw/lua/lua50/library.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::stdlib50 {

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;

void copy_global(State& state, Table& t, std::string_view field, std::string_view global) {
  Value v = state.get_global(global);
  if (!v.is_nil()) setf(t, field, std::move(v));
}

namespace {

// The iterator holds the subject and the pattern as given; it asks the
// global "strfind" anew on every call.
Results gfind50(State& state, Args args, Native&) {
  auto position = std::make_shared<std::int64_t>(1);
  Value iterator = native(
      state,
      [position](State& st, Args, Native& self) -> Results {
        return stdlib55::find_step(st, self.held[0], self.held[1], st.get_global("strfind"), *position);
      },
      {arg(args, 0), arg(args, 1)});
  return std::vector<Value>{std::move(iterator)};
}

Results dump50(State&, Args, Native&) {
  return LuaError::runtime("string.dump: this host cannot emit bytecode");
}

}  // namespace

void install_string50(State& state, Table& overlay) {
  Rc<Table> t = state.new_table();
  static constexpr std::pair<std::string_view, std::string_view> kCopies[] = {
      {"len", "strlen"}, {"sub", "strsub"},   {"lower", "strlower"}, {"upper", "strupper"}, {"rep", "strrep"},
      {"byte", "strbyte"}, {"char", "strchar"}, {"find", "strfind"},  {"gsub", "gsub"},       {"format", "format"},
  };
  for (const auto& [field, global] : kCopies) copy_global(state, *t, field, global);
  setf(*t, "gfind", native(state, gfind50));
  setf(*t, "dump", native(state, dump50));
  setf(*state.registry, "lua50.string", Value(t));
  setf(overlay, "string", Value(std::move(t)));
}

}  // namespace rw_lua::stdlib50
