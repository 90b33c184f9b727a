// The classic string functions. Everything works on bytes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "rw/core/result.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/pattern.hpp"

namespace rw_lua::stdlib {

namespace {

Results one(Value v) {
  std::vector<Value> out;
  out.push_back(std::move(v));
  return out;
}
Value num(double x) { return Value::number(x); }

// A position relative to a string of `len` bytes: negative ones count from
// the end, 0 is the first byte.
std::int64_t relative(std::int64_t p, std::int64_t len) {
  if (p > 0) return p;
  if (p == 0) return 1;
  return len + p + 1;
}

std::int64_t slen(const LStr& s) { return static_cast<std::int64_t>(s->size()); }

Value capture_text(std::string_view subject, const pattern::Capture& c) {
  if (c.end <= c.start || c.end > subject.size()) return Value::str("");
  return Value::str(subject.substr(c.start, c.end - c.start));
}

// Charges `bytes` of output after checking the hard limit.
LuaStatus charge_string(State& state, std::uint64_t bytes) {
  RW_TRY(check_string_size(bytes));
  return state.charge_alloc(bytes);
}

}  // namespace

Results str_len(State&, Args args) {
  RW_TRY_ASSIGN(LStr s, str_arg(args, 0, "strlen"));
  return one(num(static_cast<double>(s->size())));
}

Results str_sub(State&, Args args) {
  RW_TRY_ASSIGN(LStr s, str_arg(args, 0, "strsub"));
  RW_TRY_ASSIGN(const double i, num_arg(args, 1, "strsub"));
  double j = -1;
  if (args.size() >= 3) {
    RW_TRY_ASSIGN(j, num_arg(args, 2, "strsub"));
  }
  const std::int64_t len = slen(s);
  const std::int64_t start = std::clamp<std::int64_t>(relative(whole(i), len), 1, len + 1);
  const std::int64_t end = std::min(relative(whole(j), len), len);
  if (end < start) return one(Value::str(""));
  return one(Value::str(s->view().substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1))));
}

namespace {

Results map_ascii(Args args, std::string_view name, char from, char to, int shift) {
  RW_TRY_ASSIGN(LStr s, str_arg(args, 0, name));
  std::string out(s->view());
  for (char& c : out) {
    if (c >= from && c <= to) c = static_cast<char>(c + shift);
  }
  return one(Value::str(out));
}

}  // namespace

Results str_lower(State&, Args args) { return map_ascii(args, "strlower", 'A', 'Z', 'a' - 'A'); }
Results str_upper(State&, Args args) { return map_ascii(args, "strupper", 'a', 'z', 'A' - 'a'); }

Results str_rep(State& state, Args args) {
  RW_TRY_ASSIGN(LStr s, str_arg(args, 0, "strrep"));
  RW_TRY_ASSIGN(const double nx, num_arg(args, 1, "strrep"));
  std::uint64_t n = 0;
  if (nx >= 18446744073709551616.0) {
    n = UINT64_MAX;
  } else if (nx >= 1) {
    n = static_cast<std::uint64_t>(nx);
  }
  const std::uint64_t len = s->size();
  const std::uint64_t size = len != 0 && n > UINT64_MAX / len ? UINT64_MAX : n * len;
  RW_TRY(charge_string(state, size));
  if (size == 0) return one(Value::str(""));
  RW_TRY(state.charge_work(1 + size / 32));
  // The copies double: a few large copies instead of n small ones.
  return one(Value(value::LuaString::build(static_cast<std::size_t>(size), [&](char* out) {
    std::memcpy(out, s->data(), len);
    for (std::uint64_t done = len; done < size;) {
      const std::uint64_t k = std::min(done, size - done);
      std::memcpy(out + done, out, k);
      done += k;
    }
  })));
}

Results str_byte(State& state, Args args) {
  RW_TRY_ASSIGN(LStr s, str_arg(args, 0, "strbyte"));
  double i = 1;
  if (args.size() >= 2) {
    RW_TRY_ASSIGN(i, num_arg(args, 1, "strbyte"));
  }
  std::int64_t j = whole(i);
  if (args.size() >= 3) {
    RW_TRY_ASSIGN(const double jx, num_arg(args, 2, "strbyte"));
    j = whole(jx);
  }
  const std::int64_t len = slen(s);
  const std::int64_t start = std::min(std::max<std::int64_t>(relative(whole(i), len), 1), len);
  const std::int64_t end = relative(j, len);
  std::vector<Value> out;
  if (end < start) return out;
  // Only the empty string has start 0; its one position reads 0.
  const std::int64_t last = std::min(end, len);
  RW_TRY(check_list_size(last - start + 1));
  RW_TRY(state.charge_work(static_cast<std::uint64_t>(last - start + 1)));
  out.reserve(static_cast<std::size_t>(last - start + 1));
  for (std::int64_t p = start; p <= last; ++p) {
    out.push_back(num(p >= 1 ? static_cast<std::uint8_t>(s->data()[p - 1]) : 0));
  }
  return out;
}

Results str_char(State&, Args args) {
  std::string out;
  out.reserve(args.size());
  for (std::size_t k = 0; k < args.size(); ++k) {
    RW_TRY_ASSIGN(const double c, num_arg(args, k, "strchar"));
    out += static_cast<char>(static_cast<std::uint8_t>(std::isnan(c) ? 0 : std::clamp(c, 0.0, 255.0)));
  }
  return one(Value::str(out));
}

Results str_find(State& state, Args args) {
  RW_TRY_ASSIGN(LStr s, str_arg(args, 0, "strfind"));
  RW_TRY_ASSIGN(LStr p, str_arg(args, 1, "strfind"));
  std::int64_t init = 1;
  if (auto given = num_arg(args, 2, "strfind"); given.ok()) init = whole(*given);
  const bool plain = args.size() > 3 && args[3].is_number() && args[3].number_value() != 0;
  const std::int64_t len = slen(s);
  const std::int64_t start0 = init > 0 ? init - 1 : init == 0 ? 0 : len + init;
  const std::string_view subject = s->view();
  const std::string_view pat = p->view();

  if (plain) {
    const std::int64_t st = std::clamp<std::int64_t>(start0, 0, len);
    const auto plen = static_cast<std::int64_t>(pat.size());
    if (plen == 0) {
      std::vector<Value> out{num(static_cast<double>(st + 1)), num(static_cast<double>(st))};
      return out;
    }
    if (st + plen > len) return one(Value());
    const std::size_t q = subject.find(pat, static_cast<std::size_t>(st));
    RW_TRY(state.charge_work((q == std::string_view::npos ? subject.size() : q) - static_cast<std::size_t>(st)));
    if (q == std::string_view::npos) return one(Value());
    std::vector<Value> out{num(static_cast<double>(q + 1)), num(static_cast<double>(q) + static_cast<double>(plen))};
    return out;
  }

  RW_TRY_ASSIGN(const std::vector<pattern::Pat> elems, pattern::compile(pat));
  if (start0 > len) return one(Value());
  pattern::Matcher matcher(elems, &state);
  std::vector<pattern::Capture> caps;
  // A pattern that starts with a plain byte can only match where that byte is.
  const bool first_char = !elems.empty() && elems.front().kind == pattern::Pat::Kind::Char;
  for (auto at = static_cast<std::size_t>(std::max<std::int64_t>(start0, 0)); at <= subject.size(); ++at) {
    if (first_char) {
      const void* hit = at < subject.size()
                            ? std::memchr(subject.data() + at, elems.front().byte, subject.size() - at)
                            : nullptr;
      const std::size_t to = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - subject.data())
                                 : subject.size();
      RW_TRY(state.charge_work(to - at));
      if (!hit) break;
      at = to;
    }
    caps.clear();
    RW_TRY_ASSIGN(const std::optional<std::size_t> end, matcher.match(subject, at, caps));
    if (end) {
      std::vector<Value> out{num(static_cast<double>(at + 1)), num(static_cast<double>(*end))};
      for (const pattern::Capture& c : caps) out.push_back(capture_text(subject, c));
      return out;
    }
  }
  return one(Value());
}

Results str_gsub(State& state, Args args) {
  RW_TRY_ASSIGN(LStr s, str_arg(args, 0, "gsub"));
  RW_TRY_ASSIGN(LStr p, str_arg(args, 1, "gsub"));
  const Value repl = args.size() > 2 ? args[2] : Value();
  std::optional<LStr> repl_bytes;
  if (!repl.is_function()) {
    repl_bytes = repl.to_bytes();
    if (!repl_bytes) return LuaError::runtime("bad argument #3 to `gsub' (string or function expected)");
  }
  double limit = INFINITY;
  if (args.size() > 3) {
    if (auto given = num_arg(args, 3, "gsub"); given.ok()) limit = *given;
  }
  RW_TRY_ASSIGN(const std::vector<pattern::Pat> elems, pattern::compile(p->view()));
  const bool anchored = pattern::anchored(elems);
  const std::string_view subject = s->view();
  pattern::Matcher matcher(elems, &state);
  std::vector<pattern::Capture> caps;
  std::string out;
  std::string piece;
  double count = 0;
  std::size_t last = 0;
  std::size_t i = 0;
  while (i <= subject.size()) {
    std::optional<std::size_t> end;
    if (count < limit && (!anchored || i == 0)) {
      caps.clear();
      RW_TRY_ASSIGN(end, matcher.match(subject, i, caps));
    }
    if (!end) {
      if (i >= subject.size() || (anchored && i > 0) || !(count < limit)) break;
      ++i;
      continue;
    }
    const std::string_view whole_match = subject.substr(i, *end - i);
    piece.clear();
    if (repl_bytes) {
      const std::string_view r = (*repl_bytes)->view();
      for (std::size_t k = 0; k < r.size(); ++k) {
        if (r[k] != '%' || k + 1 >= r.size()) {
          piece += r[k];
          continue;
        }
        const char d = r[k + 1];
        if (d == '0') {
          piece += whole_match;
          ++k;
        } else if (d >= '1' && d <= '9') {
          const auto idx = static_cast<std::size_t>(d - '1');
          if (idx >= caps.size()) return LuaError::runtime("invalid capture index");
          const pattern::Capture& c = caps[idx];
          if (c.end > c.start && c.end <= subject.size()) piece += subject.substr(c.start, c.end - c.start);
          ++k;
        } else if (d == '%') {
          piece += '%';
          ++k;
        } else {
          piece += '%';
        }
      }
    } else {
      std::vector<Value> call_args;
      call_args.reserve(caps.size() + 1);
      call_args.push_back(Value::str(whole_match));
      for (const pattern::Capture& c : caps) call_args.push_back(capture_text(subject, c));
      RW_TRY_ASSIGN(std::vector<Value> r, interp::call_value(state, repl, std::move(call_args)));
      if (!r.empty()) {
        if (auto bytes = r.front().to_bytes()) piece = (*bytes)->view();
      }
    }
    RW_TRY(check_string_size(out.size() + (i - last) + piece.size()));
    RW_TRY(state.charge_work(1 + piece.size()));
    out.append(subject.substr(last, i - last));
    out += piece;
    RW_TRY(state.charge_alloc(piece.size()));
    count += 1;
    last = *end;
    i = std::max(i + 1, *end);
  }
  RW_TRY(check_string_size(out.size() + (subject.size() - std::min(last, subject.size()))));
  if (last < subject.size()) out.append(subject.substr(last));
  std::vector<Value> result{Value::str(out), num(count)};
  return result;
}

}  // namespace rw_lua::stdlib
