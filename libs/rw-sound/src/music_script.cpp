// The music library from the music scripts: text through the library's
// reader, precompiled chunks through a recording run.
#include "rw/sound/music_script.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "rw/core/text.hpp"
#include "rw/io/vfs.hpp"
#include "rw/lua/vm.hpp"
#include "util/recording.hpp"

namespace rw_sound {

using rw_audio::stream::ScriptArg;
using rw_audio::stream::ScriptFields;
using rw_audio::stream::StreamLibrary;
using rw_lua::LuaResult;
using rw_lua::Value;

namespace {

using Values = std::vector<Value>;

constexpr std::string_view kTracksPath = "script/sndtracks.lua";
constexpr std::string_view kTransitionsPath = "script/sndtracktransitions.lua";

// Tables nest at most this deep in a recorded argument; deeper ones (and the
// cycles a script can build) are left out.
constexpr unsigned kMaxArgDepth = 16;
// Values and text bytes one recorded argument list may copy: a table that
// references itself many times cannot make the copy grow without bound.
constexpr std::uint64_t kMaxArgUnits = std::uint64_t{16} << 20;

struct ArgBudget {
  std::uint64_t units = kMaxArgUnits;
  bool take(std::uint64_t n) {
    if (n > units) {
      units = 0;
      return false;
    }
    units -= n;
    return true;
  }
};

std::optional<std::string> text_of(const Value& v, ArgBudget& budget) {
  if (!budget.take(1 + v.str_ptr()->size())) return std::nullopt;
  return recording::latin1(v.str_ptr()->view());
}

std::optional<ScriptArg> arg_of(const Value& value, unsigned depth, ArgBudget& budget);

std::optional<ScriptArg> table_arg(const rw_lua::Table& table, unsigned depth, ArgBudget& budget) {
  std::vector<std::pair<std::string, ScriptArg>> named;
  std::vector<std::pair<double, ScriptArg>> numbered;
  for (const auto& [key, value] : table.pairs()) {
    if (!key.is_str() && !key.is_number() && !key.is_integer()) continue;
    std::optional<ScriptArg> arg = arg_of(value, depth + 1, budget);
    if (!arg) continue;
    if (key.is_str()) {
      std::optional<std::string> name = text_of(key, budget);
      if (!name) continue;
      named.emplace_back(std::move(*name), std::move(*arg));
    } else {
      numbered.emplace_back(key.is_integer() ? static_cast<double>(key.integer_value()) : key.number_value(),
                            std::move(*arg));
    }
  }
  if (!named.empty()) return ScriptArg::of_fields(std::move(named));
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ScriptArg> items;
  items.reserve(numbered.size());
  for (auto& [key, arg] : numbered) items.push_back(std::move(arg));
  return ScriptArg::of_list(std::move(items));
}

std::optional<ScriptArg> arg_of(const Value& value, unsigned depth, ArgBudget& budget) {
  if (!budget.take(1)) return std::nullopt;
  switch (value.kind()) {
    case Value::Kind::Number: return ScriptArg::of_number(value.number_value());
    case Value::Kind::Integer: return ScriptArg::of_number(static_cast<double>(value.integer_value()));
    case Value::Kind::Bool: return ScriptArg::of_word(value.bool_value() ? "true" : "false");
    case Value::Kind::Str: {
      std::optional<std::string> text = text_of(value, budget);
      if (!text) return std::nullopt;
      return ScriptArg::of_text(std::move(*text));
    }
    case Value::Kind::Table:
      if (depth >= kMaxArgDepth) return std::nullopt;
      return table_arg(*value.table_ptr(), depth, budget);
    case Value::Kind::Nil:
    case Value::Kind::Function:
    case Value::Kind::UserData: break;
  }
  return std::nullopt;
}

LuaResult<Values> nothing() { return Values{}; }

// ms(minutes, seconds, milliseconds) as one number of milliseconds.
LuaResult<Values> ms_native(rw_lua::State&, std::span<const Value> args) {
  std::int64_t parts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3 && i < args.size(); ++i) {
    if (const std::optional<double> x = args[i].as_number()) parts[i] = recording::trunc_i64(*x);
  }
  return Values{Value::number(static_cast<double>(rw_audio::stream::ms(parts[0], parts[1], parts[2])))};
}

std::string utf8_of(std::span<const std::uint8_t> bytes) {
  return rw_core::lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

LuaResult<std::vector<Value>> RecordedNative::call(rw_lua::State& state, std::span<const Value> args) {
  return body_(state, args);
}

std::string RecordedNative::describe() const { return "function `" + name_ + "'"; }

bool is_precompiled(std::span<const std::uint8_t> bytes) {
  return bytes.size() > 3 && bytes[0] == 0x1B && bytes[1] == 'L' && bytes[2] == 'u' && bytes[3] == 'a';
}

ScriptFields recorded_fields(std::span<const Value> arguments) {
  ScriptFields out;
  if (arguments.empty() || !arguments[0].is_table()) return out;
  ArgBudget budget;
  for (const auto& [key, value] : arguments[0].table_ptr()->pairs()) {
    if (!key.is_str()) continue;
    std::optional<ScriptArg> arg = arg_of(value, 1, budget);
    if (!arg) continue;
    std::optional<std::string> name = text_of(key, budget);
    if (!name) continue;
    out.emplace_back(std::move(*name), std::move(*arg));
  }
  return out;
}

std::optional<ScriptArg> recorded_arg(const Value& value) {
  ArgBudget budget;
  return arg_of(value, 0, budget);
}

void run_compiled(StreamLibrary& library, std::span<const std::uint8_t> bytes, bool addon1, bool addon2,
                  bool transitions) {
  auto cell = std::make_shared<StreamLibrary>(std::move(library));
  library = StreamLibrary();
  const std::string_view chunk = transitions ? kTransitionsPath : kTracksPath;
  {
    rw_lua::State state;
    recording::prepare(state);
    (void)state.set_global("SndAddonInstalled", Value::number(addon1 ? 1 : 0));
    (void)state.set_global("SndAddon2Installed", Value::number(addon2 ? 1 : 0));
    (void)state.set_global("ms", recording::native("ms", ms_native));
    if (transitions) {
      (void)state.set_global("SndAddTransition",
                             recording::native("SndAddTransition", [cell](rw_lua::State&, std::span<const Value> a) {
                               cell->add_transition_call(recorded_fields(a));
                               return nothing();
                             }));
    } else {
      for (const char* name : {"SndAddTrackType", "SndAddTrack", "SndDefineMapPlain", "SndDefineLocationTrack"}) {
        (void)state.set_global(name, recording::native(name, [cell, name](rw_lua::State&, std::span<const Value> a) {
                                 cell->add_track_call(name, recorded_fields(a));
                                 return nothing();
                               }));
      }
      (void)state.set_global("SndAddUiSample", recording::no_op("SndAddUiSample"));
    }
    auto ran = recording::run(state, chunk, bytes);
    if (!ran.ok()) {
      const std::string line = rw_core::cat("sound: ", chunk, ": ", ran.error().display(),
                                            " (the stream library keeps the calls it recorded)\n");
      std::fputs(line.c_str(), stderr);
    }
  }
  if (cell.use_count() == 1) {
    library = std::move(*cell);
  } else {
    library = *cell;
  }
}

rw_core::Result<StreamLibrary> load_stream_library_bytes(std::span<const std::uint8_t> tracks,
                                                         std::span<const std::uint8_t> transitions, bool addon1,
                                                         bool addon2) {
  StreamLibrary library;
  if (is_precompiled(tracks)) {
    run_compiled(library, tracks, addon1, addon2, false);
  } else if (auto read = library.read_track_list(utf8_of(tracks), addon1, addon2); !read.ok()) {
    return std::move(read).error();
  }
  if (is_precompiled(transitions)) {
    run_compiled(library, transitions, addon1, addon2, true);
  } else if (auto read = library.read_transitions(utf8_of(transitions)); !read.ok()) {
    return std::move(read).error();
  }
  return library;
}

rw_core::Result<StreamLibrary> load_stream_library(const rw_io::vfs::Vfs& vfs, bool addon1, bool addon2) {
  auto tracks = vfs.read_virtual(kTracksPath);
  if (!tracks.ok()) return std::move(tracks).error();
  auto transitions = vfs.read_virtual(kTransitionsPath);
  if (!transitions.ok()) return std::move(transitions).error();
  return load_stream_library_bytes(*tracks, *transitions, addon1, addon2);
}

}  // namespace rw_sound
