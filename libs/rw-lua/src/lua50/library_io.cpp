// The 5.0 io table: writes go to the print buffer, there is no standard
// input, and files are read only through the host's reader while the host
// has switched file access on.
#include <charconv>
#include <cmath>
#include <string>

#include "core/text_util.hpp"
#include "lua50/library_results.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/lua50/library.hpp"

namespace rw_lua::stdlib50 {

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;
using detail::none;
using detail::one;
using detail::two;

namespace {

Results nil_result(State&, Args, Native&) { return one(Value()); }
Results true_result(State&, Args, Native&) { return one(Value::boolean(true)); }
Results no_result(State&, Args, Native&) { return none(); }

// A name the reader may see: relative, without ".." parts, backslashes or
// NUL bytes.
bool confined(std::string_view name) {
  if (name.starts_with('/')) return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool io_enabled(const Table& registry) {
  const Value v = registry.raw_get_str("lua50.io");
  if (v.is_bool()) return v.bool_value();
  return !v.is_nil();
}

LuaResult<std::optional<std::vector<std::uint8_t>>> read_file(const Table& registry, std::string_view name) {
  // Held by count, not borrowed from the registry, while the reader runs.
  const Value entry = registry.raw_get_str("lua50.file_reader");
  if (!entry.is_userdata()) return std::optional<std::vector<std::uint8_t>>();
  const Rc<UserData> holder = entry.userdata();
  const FileReader* reader = holder->get<FileReader>();
  if (reader == nullptr || !*reader) return std::optional<std::vector<std::uint8_t>>();
  if (!confined(name)) {
    return LuaError::runtime(rw_core::cat("cannot open ", name,
                                          " (file names must be relative, without '..' parts or backslashes)"));
  }
  return (*reader)(name);
}

LuaStatus write_values(State& state, Args args) {
  const std::size_t from = !args.empty() && args[0].is_table() ? 1 : 0;
  for (std::size_t i = from; i < args.size(); ++i) {
    const Value& v = args[i];
    if (v.is_number()) {
      RW_TRY(stdlib::print_text(state, num::format_number_prec(v.number_value(), 14)));
    } else if (auto bytes = v.to_bytes()) {
      std::string text;
      RW_TRY(stdlib::print_piece(state, text, (*bytes)->view()));
      RW_TRY(stdlib::print_text(state, text));
    } else {
      return LuaError::runtime("bad argument to 'write' (string expected)");
    }
  }
  return {};
}

namespace {

// The count of a read format: the whole text as a decimal number, truncated;
// anything else reads as 0.
std::size_t read_count(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // from_chars would also take hexadecimal forms and "nan(...)"; only plain
  // decimals and the words inf, infinity and nan are counts.
  const auto lower = [](std::string_view t) {
    std::string out(t);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  };
  const std::string word = lower(body);
  if (word == "nan") return 0;
  if (word == "inf" || word == "infinity") return negative ? 0 : SIZE_MAX;
  std::size_t i = 0, digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
    const std::size_t exp_start = j;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j;
    if (j == exp_start) return 0;
    i = j;
  }
  if (i != body.size()) return 0;
  double x = 0;
  std::from_chars(body.data(), body.data() + body.size(), x);
  if (negative || !(x >= 1)) return 0;
  if (x >= 9223372036854775808.0) return SIZE_MAX;
  return static_cast<std::size_t>(x);
}

// The next line of a file: nil at the end.
Value next_line(FileState& f) {
  const auto& c = f.contents;
  if (f.position >= c.size()) return Value();
  std::size_t end = f.position;
  while (end < c.size() && c[end] != '\n') ++end;
  Value line = Value::str(std::span<const std::uint8_t>(c.data() + f.position, end - f.position));
  f.position = end < c.size() ? end + 1 : end;
  return line;
}

LuaError closed_file() { return LuaError::runtime("attempt to use a closed file"); }

Value read_format(FileState& f, std::string_view format) {
  const auto& c = f.contents;
  if (format == "*a" || format == "a") {
    Value all = Value::str(std::span<const std::uint8_t>(c.data() + f.position, c.size() - f.position));
    f.position = c.size();
    return all;
  }
  if (format == "*l" || format == "*L" || format == "l" || format == "L") return next_line(f);
  const std::size_t count = read_count(format);
  if (count == 0) return Value::str("");
  if (f.position >= c.size()) return Value();
  const std::size_t take = std::min(count, c.size() - f.position);
  Value out = Value::str(std::span<const std::uint8_t>(c.data() + f.position, take));
  f.position += take;
  return out;
}

// io.type of a value: "file", "closed file" or nil.
Value file_type(const Value& x) {
  if (!x.is_table() || x.table_ptr()->raw_get_str("__lua50_io_file").is_nil()) return Value();
  const Value closed = x.table_ptr()->raw_get_str("__closed");
  const bool open = closed.is_nil() || (closed.is_bool() && !closed.bool_value());
  return Value::str(open ? "file" : "closed file");
}

// Closes the file behind a file table's close method, if it has one.
void close_state(const Table& t) {
  const Value close = t.raw_get_str("close");
  if (!close.is_function()) return;
  if (auto* n = dynamic_cast<Native*>(close.fn_ptr()); n && n->file) n->file->closed = true;
}

// A file table over a file opened for reading.
Rc<Table> open_file(State& state, std::shared_ptr<FileState> file) {
  Rc<Table> t = state.new_table();
  setf(*t, "__lua50_io_file", Value::boolean(true));
  setf(*t, "read", native(state, [file](State&, Args args, Native&) -> Results {
         if (file->closed) return closed_file();
         const std::size_t at = !args.empty() && args[0].is_table() ? 1 : 0;
         const std::string format = at < args.size() && !args[at].is_nil() ? text(args[at]) : std::string("*l");
         return one(read_format(*file, format));
       }));
  setf(*t, "lines", native(state, [file](State& st, Args, Native&) -> Results { return one(lines_iterator(st, file)); }));
  Value close = native(
      state,
      [](State&, Args, Native& self) -> Results {
        self.file->closed = true;
        setf(*self.held.front().table_ptr(), "__closed", Value::boolean(true));
        return one(Value::boolean(true));
      },
      {Value(t)});
  static_cast<Native*>(close.fn_ptr())->file = std::move(file);
  setf(*t, "close", std::move(close));
  setf(*t, "flush", native(state, true_result));
  setf(*t, "write", native(state, [](State&, Args, Native&) -> Results {
         return LuaError::runtime("attempt to write a read-only file");
       }));
  return t;
}

Results io_open(State& state, Args args, Native&) {
  const std::string name = text(arg(args, 0));
  const std::string mode = args.size() >= 2 && !args[1].is_nil() ? text(args[1]) : std::string("r");
  if (!io_enabled(*state.registry)) return LuaError::runtime("io.open: file access is disabled by the host");
  if (mode != "r" && mode != "rb" && mode != "rt") {
    return two(Value(), Value::str(rw_core::cat("cannot open ", name, " (this host is read-only)")));
  }
  auto read = read_file(*state.registry, name);
  if (!read.ok()) return two(Value(), Value::str(read.error().message()));
  if (!*read) return two(Value(), Value::str("cannot open " + name));
  auto file = std::make_shared<FileState>();
  file->contents = std::move(**read);
  return one(Value(open_file(state, std::move(file))));
}

Results io_lines(State& state, Args args, Native&) {
  const std::string name = text(arg(args, 0));
  if (!io_enabled(*state.registry)) return LuaError::runtime("io.lines: file access is disabled by the host");
  auto read = read_file(*state.registry, name);
  if (!read.ok()) return LuaError::runtime("io.lines: " + read.error().message());
  if (!*read) return LuaError::runtime("io.lines: cannot open " + name);
  auto file = std::make_shared<FileState>();
  file->contents = std::move(**read);
  return one(lines_iterator(state, std::move(file)));
}

Results io_close(State&, Args args, Native&) {
  const Value x = arg(args, 0);
  if (!x.is_table() || x.table_ptr()->raw_get_str("__lua50_io_file").is_nil()) return one(Value());
  setf(*x.table_ptr(), "__closed", Value::boolean(true));
  close_state(*x.table_ptr());
  return one(Value::boolean(true));
}

// Writes and returns the standard-output table it holds.
Results write_out(State& state, Args args, Native& self) {
  RW_TRY(write_values(state, args));
  return one(self.held.front());
}

}  // namespace

Value lines_iterator(State& state, std::shared_ptr<FileState> file) {
  return native(state, [file = std::move(file)](State&, Args, Native&) -> Results {
    if (file->closed) return closed_file();
    return one(next_line(*file));
  });
}

Value unavailable(std::string name) {
  return Value(value::make_rc<Native>([name = std::move(name)](State&, Args, Native&) -> Results {
    return LuaError::runtime(
        rw_core::cat("os.", name, " is not available: this host gives scripts no access to the machine"));
  }));
}

Rc<Table> make_io_table(State& state) {
  Rc<Table> out = state.new_table();
  setf(*out, "__lua50_io_file", Value::boolean(true));
  setf(*out, "write", native(state, write_out, {Value(out)}));
  setf(*out, "flush", native(state, true_result));
  setf(*out, "close", native(state, no_result));
  setf(*out, "read", native(state, nil_result));
  setf(*out, "lines", native(state, [](State& st, Args, Native&) -> Results { return one(native(st, nil_result)); }));

  Rc<Table> io = state.new_table();
  setf(*io, "write", native(state, write_out, {Value(out)}));
  setf(*io, "read", native(state, nil_result));
  setf(*io, "flush", native(state, no_result));
  setf(*io, "stdout", Value(out));
  setf(*io, "stderr", Value(out));
  setf(*io, "type", native(state, [](State&, Args args, Native&) -> Results { return one(file_type(arg(args, 0))); }));
  setf(*io, "close", native(state, io_close));
  setf(*io, "open", native(state, io_open));
  setf(*io, "lines", native(state, io_lines));
  setf(*io, "tmpfile", native(state, [](State&, Args, Native&) -> Results {
         return two(Value(), Value::str("io.tmpfile is not available in this host"));
       }));
  setf(*io, "input", native(state, nil_result));
  setf(*io, "output", native(state, nil_result));
  return io;
}

}  // namespace rw_lua::stdlib50
