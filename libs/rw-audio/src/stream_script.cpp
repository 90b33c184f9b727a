#include "rw/audio/stream_script.hpp"

#include <bit>

#include "stream_numbers.hpp"
#include "util/saturate.hpp"

namespace rw_audio::stream {

bool Table::operator==(const Table& other) const {
  return items == other.items && decls == other.decls && fields == other.fields;
}

bool Call::operator==(const Call& other) const { return name == other.name && args == other.args; }

std::int64_t ms(std::int64_t minutes, std::int64_t seconds, std::int64_t millis) {
  return util::sat_add(util::sat_add(util::sat_mul(minutes, 60000), util::sat_mul(seconds, 1000)), millis);
}

std::optional<std::int64_t> Value::as_ms() const {
  if (const double* x = number()) return detail::whole_number(*x);
  const Call* c = call();
  if (c == nullptr || c->name != "ms" || c->args.empty()) return std::nullopt;
  const auto part = [&](std::size_t i) -> std::optional<std::int64_t> {
    if (i >= c->args.size()) return std::nullopt;
    const double* x = c->args[i].number();
    return x ? detail::whole_number(*x) : std::nullopt;
  };
  const auto minutes = part(0);
  if (!minutes) return std::nullopt;
  return ms(*minutes, part(1).value_or(0), part(2).value_or(0));
}

ScriptArg::ScriptArg() = default;
ScriptArg::~ScriptArg() = default;
ScriptArg::ScriptArg(const ScriptArg&) = default;
ScriptArg::ScriptArg(ScriptArg&&) noexcept = default;
ScriptArg& ScriptArg::operator=(const ScriptArg&) = default;
ScriptArg& ScriptArg::operator=(ScriptArg&&) noexcept = default;

ScriptArg ScriptArg::of_number(double x) {
  ScriptArg a;
  a.number = x;
  return a;
}

ScriptArg ScriptArg::of_text(std::string s) {
  ScriptArg a;
  a.kind = Kind::Text;
  a.text = std::move(s);
  return a;
}

ScriptArg ScriptArg::of_word(std::string s) {
  ScriptArg a;
  a.kind = Kind::Word;
  a.text = std::move(s);
  return a;
}

ScriptArg ScriptArg::of_list(std::vector<ScriptArg> items) {
  ScriptArg a;
  a.kind = Kind::List;
  a.list = std::move(items);
  return a;
}

ScriptArg ScriptArg::of_fields(std::vector<std::pair<std::string, ScriptArg>> named) {
  ScriptArg a;
  a.kind = Kind::Fields;
  a.fields = std::move(named);
  return a;
}

bool ScriptArg::operator==(const ScriptArg& other) const {
  // The number compares as bits so that two recorded not-a-numbers are equal.
  return kind == other.kind && std::bit_cast<std::uint64_t>(number) == std::bit_cast<std::uint64_t>(other.number) &&
         text == other.text && list == other.list && fields == other.fields;
}

Value script_value(const ScriptArg& arg) {
  switch (arg.kind) {
    case ScriptArg::Kind::Number:
      return Value{arg.number};
    case ScriptArg::Kind::Text:
      return Value{arg.text};
    case ScriptArg::Kind::Word:
      return Value{Name{arg.text}};
    case ScriptArg::Kind::List: {
      Table t;
      t.items.reserve(arg.list.size());
      for (const auto& item : arg.list) t.items.push_back(script_value(item));
      return Value{std::move(t)};
    }
    case ScriptArg::Kind::Fields: {
      Table t;
      t.fields = script_fields(arg.fields);
      return Value{std::move(t)};
    }
  }
  return Value{Name{}};
}

FieldMap script_fields(const ScriptFields& args) {
  FieldMap out;
  for (const auto& [name, arg] : args) out.insert_or_assign(name, script_value(arg));
  return out;
}

}  // namespace rw_audio::stream
